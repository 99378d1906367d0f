// The escape tap: a graphics DLL that passes every call to another one and
// records the escapes it is sent.
#include "escape_tap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "vplat/ddi.h"
#include "vplat/machine.h"

namespace {

// Passes a graphics DLL's calls through while keeping a record of some of them. DrvEnableDriver
// loads the target, copies its function table and swaps the escape, text and PDEV entries for the
// Tap functions, which forward through the pointers saved at that moment. All functions share the
// one Tap; its lock covers the calls, the handler and the devmode, while the pointers and the
// table are written without it. The vtap_ exports read, clear or steer what the Tap functions use.
struct Tap {
  std::mutex lock;
  HMODULE target = nullptr;
  PFN_DrvEscape escape = nullptr;
  PFN_DrvEnablePDEV enable_pdev = nullptr;
  PFN_DrvTextOut text_out = nullptr;
  PFN_DrvDisableDriver disable = nullptr;
  PFN_DrvQueryDriverInfo query = nullptr;
  // The recording DLL's log, when the target is that DLL: escapes are noted
  // there among the drawing calls.
  void (*note)(const char*) = nullptr;
  // DrvEnableDriver hands out this array's address, so it has to outlive that call.
  DRVFN table[INDEX_LAST + 1] = {};
  ULONG rows = 0;
  std::vector<vtap::Call> calls;
  vtap::Handler handler;
  std::vector<std::uint8_t> devmode;
};

// A plain static: it goes with the module.
Tap& State() {
  static Tap tap;
  return tap;
}

ULONG APIENTRY TapEscape(SURFOBJ* pso, ULONG code, ULONG cj_in, PVOID pv_in, ULONG cj_out, PVOID pv_out) {
  Tap& t = State();
  vtap::Call call;
  call.code = code;
  if (pv_in) call.in.assign(static_cast<const std::uint8_t*>(pv_in), static_cast<const std::uint8_t*>(pv_in) + cj_in);
  call.out_size = cj_out;
  vtap::Handler handler;
  {
    std::lock_guard g(t.lock);
    // Copied so that the handler runs with the lock released: it may itself call vtap_calls or
    // vtap_set_handler, and std::mutex is not recursive.
    handler = t.handler;
  }
  std::optional<int> answer;
  if (handler) {
    // A null output buffer gives the handler an empty span, whatever cj_out says.
    std::span<std::uint8_t> out;
    if (pv_out) out = {static_cast<std::uint8_t*>(pv_out), cj_out};
    answer = handler(code, call.in, out);
  }
  // Only nullopt forwards: a handler's 0 is an answer and keeps the escape from the target. A
  // target without an escape entry answers 0.
  if (!answer) answer = static_cast<int>(t.escape ? t.escape(pso, code, cj_in, pv_in, cj_out, pv_out) : 0);
  call.answer = *answer;
  if (t.note) {
    // The longest line is 50 characters (8 hex digits, 10 for the size, 11 for the answer), so 64
    // hold it.
    char line[64];
    std::snprintf(line, sizeof line, "escape 0x%04X in=%u answer=%d", static_cast<unsigned>(code),
                  static_cast<unsigned>(cj_in), *answer);
    t.note(line);
  }
  // Takes all cj_out bytes, not just those the answer wrote.
  if (pv_out)
    call.out.assign(static_cast<const std::uint8_t*>(pv_out), static_cast<const std::uint8_t*>(pv_out) + cj_out);
  std::lock_guard g(t.lock);
  t.calls.push_back(std::move(call));
  return static_cast<ULONG>(*answer);
}

BOOL APIENTRY TapTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* extra, RECTL* opaque,
                         BRUSHOBJ* fore, BRUSHOBJ* back, POINTL* org, MIX mix) {
  Tap& t = State();
  vtap::Call call;
  call.code = vtap::kTextOut;
  if (pstro && pstro->pwszOrg) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(pstro->pwszOrg);
    // Two bytes a glyph: "Doc" is recorded as 6 bytes.
    call.in.assign(b, b + 2 * std::size_t{pstro->cGlyphs});
  }
  const BOOL drawn = t.text_out ? t.text_out(pso, pstro, pfo, pco, extra, opaque, fore, back, org, mix) : FALSE;
  call.answer = drawn;
  std::lock_guard g(t.lock);
  t.calls.push_back(std::move(call));
  return drawn;
}

DHPDEV APIENTRY TapEnablePDEV(DEVMODEW* pdm, LPWSTR address, ULONG patterns, HSURF* surfaces, ULONG cj_caps,
                              ULONG* caps, ULONG cj_devinfo, DEVINFO* devinfo, HDEV hdev, LPWSTR device,
                              HANDLE printer) {
  Tap& t = State();
  {
    std::lock_guard g(t.lock);
    t.devmode.clear();
    if (pdm) {
      const auto* b = reinterpret_cast<const std::uint8_t*>(pdm);
      // The driver's private data follows the public part, so both sizes count.
      t.devmode.assign(b, b + pdm->dmSize + pdm->dmDriverExtra);
    }
  }
  return t.enable_pdev(pdm, address, patterns, surfaces, cj_caps, caps, cj_devinfo, devinfo, hdev, device, printer);
}

// Loads the graphics DLL behind the tap when it is not loaded.
bool LoadTarget(Tap& t) {
  // Either DrvQueryDriverInfo or DrvEnableDriver may come first; the second finds the target
  // loaded.
  if (t.target) return true;
  const std::string name = vplat::machine_fact("vtap.target").value_or("vorlgfx.dll");
  t.target = LoadLibraryW(vplat::from_utf8(name).c_str());
  if (!t.target) return false;
  t.disable = reinterpret_cast<PFN_DrvDisableDriver>(GetProcAddress(t.target, "DrvDisableDriver"));
  t.query = reinterpret_cast<PFN_DrvQueryDriverInfo>(GetProcAddress(t.target, "DrvQueryDriverInfo"));
  t.note = reinterpret_cast<void (*)(const char*)>(GetProcAddress(t.target, "vrec_note"));
  return true;
}

}  // namespace

VPLAT_EXPORT BOOL APIENTRY DrvEnableDriver(ULONG version, ULONG cj, DRVENABLEDATA* pded) {
  Tap& t = State();
  LoadTarget(t);
  auto enable = t.target ? reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(t.target, "DrvEnableDriver")) : nullptr;
  DRVENABLEDATA inner{};
  if (!enable || !pded || cj < sizeof(DRVENABLEDATA) || !enable(version, sizeof inner, &inner)) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  // Rows beyond the table's capacity are dropped.
  t.rows = std::min<ULONG>(inner.c, INDEX_LAST + 1);
  for (ULONG i = 0; i < t.rows; ++i) {
    // The row is copied before its pointer is swapped, leaving the target's own table as it was.
    t.table[i] = inner.pdrvfn[i];
    if (t.table[i].iFunc == INDEX_DrvEscape) {
      t.escape = reinterpret_cast<PFN_DrvEscape>(t.table[i].pfn);
      t.table[i].pfn = reinterpret_cast<PFN>(&TapEscape);
    } else if (t.table[i].iFunc == INDEX_DrvTextOut) {
      t.text_out = reinterpret_cast<PFN_DrvTextOut>(t.table[i].pfn);
      t.table[i].pfn = reinterpret_cast<PFN>(&TapTextOut);
    } else if (t.table[i].iFunc == INDEX_DrvEnablePDEV) {
      t.enable_pdev = reinterpret_cast<PFN_DrvEnablePDEV>(t.table[i].pfn);
      t.table[i].pfn = reinterpret_cast<PFN>(&TapEnablePDEV);
    }
  }
  pded->iDriverVersion = inner.iDriverVersion;
  pded->c = t.rows;
  pded->pdrvfn = t.table;
  return TRUE;
}

VPLAT_EXPORT void APIENTRY DrvDisableDriver() {
  Tap& t = State();
  // Has to precede FreeLibrary, which may unmap the target's code. The pointers into it are then
  // cleared, but the recorded calls, handler and devmode stay readable.
  if (t.disable) t.disable();
  if (t.target) FreeLibrary(t.target);
  t.target = nullptr;
  t.disable = nullptr;
  t.query = nullptr;
  t.note = nullptr;
  t.escape = nullptr;
  t.enable_pdev = nullptr;
  t.text_out = nullptr;
}

VPLAT_EXPORT BOOL APIENTRY DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  Tap& t = State();
  return LoadTarget(t) && t.query ? t.query(mode, buffer, size, needed) : FALSE;
}

VPLAT_EXPORT void vtap_calls(std::vector<vtap::Call>* out) {
  Tap& t = State();
  std::lock_guard g(t.lock);
  *out = t.calls;
}

VPLAT_EXPORT void vtap_clear() {
  Tap& t = State();
  std::lock_guard g(t.lock);
  t.calls.clear();
}

VPLAT_EXPORT void vtap_set_handler(vtap::Handler handler) {
  Tap& t = State();
  std::lock_guard g(t.lock);
  // An empty handler sends escapes to the target again; an escape already under way keeps its own
  // copy.
  t.handler = std::move(handler);
}

VPLAT_EXPORT void vtap_last_devmode(std::vector<std::uint8_t>* out) {
  Tap& t = State();
  std::lock_guard g(t.lock);
  *out = t.devmode;
}
