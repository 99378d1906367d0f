// The recorder's driver entry points, PDEV, surface, document and page
// calls, escapes and device font.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "recorder.h"
#include "vplat/machine.h"

namespace vrec {
namespace {

// Acts as a printer driver for tests: it answers the graphics engine's DDI calls and writes what
// it was asked into one in-memory log. DrvEnableDriver hands the engine g_functions, and through
// that table the engine makes a PDEV, then a surface, then documents and pages. The PDEV built by
// RecEnablePDEV carries the state the later calls share, and pdev_of recovers it from a handle or
// a surface. Text goes through note, which appends to g_log and, while a document is open on the
// PDEV, also sends the line to the spooler as job data.
std::mutex g_log_lock;
// Shared by all PDEVs and by notes that have none; reads and writes here hold g_log_lock. It grows
// until vrec_clear empties it.
std::string g_log;

// Base 0 lets strtol follow the prefix, so "0x24EB" and "9451" give the same number and "010"
// gives 8. The fallback serves only when the fact is absent: text that is no number gives 0.
long fact(const char* name, long fallback) {
  const auto v = vplat::machine_fact(name);
  return v ? std::strtol(v->c_str(), nullptr, 0) : fallback;
}

// The device font: fixed pitch, 1000 units per em, every glyph 600 wide.
struct DeviceFont {
  // Held as 64-bit words, not bytes, so that the IFIMETRICS laid over the storage is aligned for
  // its pointer-sized offsets.
  std::vector<std::uint64_t> ifi;
  // Words again for alignment: an FD_GLYPHSET with its single run lies over them.
  std::vector<std::uint64_t> glyphs;
};

// Builds both tables on the first call and returns the same object afterwards; the language runs
// the initialiser once even if two threads arrive together. RecQueryFont and RecQueryFontTree give
// out pointers into these vectors, so neither may be resized once built.
DeviceFont& device_font() {
  // A plain static: it goes with the module when the module is unloaded.
  static DeviceFont font = [] {
    DeviceFont result;
    auto* df = &result;
    const std::u16string family = u"VRec Mono", face = u"VRec Mono";
    // Both names with their terminators at two bytes a unit: "VRec Mono" has 9 units, so (10 + 10)
    // * 2 = 40 bytes.
    const std::size_t names = (family.size() + 1 + face.size() + 1) * 2;
    // Adding 7 before dividing rounds up to whole words, and one spare word follows. The zero fill
    // matters: metrics not set below read as 0.
    df->ifi.assign((sizeof(IFIMETRICS) + names + 7) / 8 + 1, 0);
    auto* ifi = reinterpret_cast<IFIMETRICS*>(df->ifi.data());
    // The names lie behind the structure in the same block, so the size has to count them too.
    ifi->cjThis = static_cast<ULONG>(sizeof(IFIMETRICS) + names);
    ifi->dpwszFamilyName = sizeof(IFIMETRICS);
    // Offsets are in bytes from the start of the structure. The face name begins after the family
    // name and its terminator, 20 bytes past the structure's end.
    ifi->dpwszFaceName = static_cast<PTRDIFF>(sizeof(IFIMETRICS) + (family.size() + 1) * 2);
    // Style and unique name reuse the two strings already stored, which keeps all four offsets
    // inside cjThis.
    ifi->dpwszStyleName = ifi->dpwszFamilyName;
    ifi->dpwszUniqueName = ifi->dpwszFaceName;
    auto* base = reinterpret_cast<std::uint8_t*>(ifi);
    std::memcpy(base + ifi->dpwszFamilyName, family.c_str(), (family.size() + 1) * 2);
    std::memcpy(base + ifi->dpwszFaceName, face.c_str(), (face.size() + 1) * 2);
    ifi->jWinCharSet = ANSI_CHARSET;
    ifi->jWinPitchAndFamily = FIXED_PITCH | FF_MODERN;
    ifi->usWinWeight = 400;
    ifi->flInfo = FM_INFO_ARB_XFORMS | FM_INFO_NOT_CONTIGUOUS | FM_INFO_RIGHT_HANDED | FM_INFO_CONSTANT_WIDTH;
    ifi->fwdUnitsPerEm = 1000;
    // Ascender 800 and descender 200 fill the em of 1000. The Windows descender is a positive
    // distance, while the Mac and typographic ones below are negative coordinates.
    ifi->fwdWinAscender = 800;
    ifi->fwdWinDescender = 200;
    ifi->fwdMacAscender = 800;
    ifi->fwdMacDescender = -200;
    ifi->fwdTypoAscender = 800;
    ifi->fwdTypoDescender = -200;
    // Must agree with the 600 used in RecQueryFontData and RecQueryAdvanceWidths, or the metrics
    // and the measured widths would differ.
    ifi->fwdAveCharWidth = 600;
    ifi->fwdMaxCharInc = 600;
    ifi->fwdUnderscoreSize = 50;
    ifi->fwdUnderscorePosition = -100;
    ifi->fwdStrikeoutSize = 50;
    ifi->fwdStrikeoutPosition = 300;
    // The same range, 0x20 to 0x7E, is given to the glyph set below; change both together. The
    // default character 0x3F is the question mark.
    ifi->chFirstChar = 0x20;
    ifi->chLastChar = 0x7E;
    ifi->chDefaultChar = 0x3F;
    ifi->chBreakChar = 0x20;
    ifi->wcFirstChar = 0x20;
    ifi->wcLastChar = 0x7E;
    ifi->wcDefaultChar = 0x3F;
    ifi->wcBreakChar = 0x20;
    ifi->ptlBaseline = {1, 0};
    ifi->ptlAspect = {300, 300};
    ifi->ptlCaret = {0, 1};
    ifi->rclFontBox = {0, 800, 600, -200};
    // 32 bytes: with 32-bit ULONG and 64-bit pointers, the four header fields take 16 and the one
    // WCRUN takes 16. A second run would need more words.
    df->glyphs.assign(4, 0);
    auto* gs = reinterpret_cast<FD_GLYPHSET*>(df->glyphs.data());
    gs->cjThis = sizeof(FD_GLYPHSET);
    // With this flag a glyph handle is the character code itself, which is why the run below can
    // have a null handle array.
    gs->flAccel = GS_UNICODE_HANDLES;
    // The upper bound is exclusive: 0x7F - 0x20 = 95 glyphs, the last one 0x7E.
    gs->cGlyphsSupported = 0x7F - 0x20;
    gs->cRuns = 1;
    gs->awcrun[0] = WCRUN{0x20, 0x7F - 0x20, nullptr};
    // Moving the vectors out keeps their buffers, and the metrics refer to their names by offset,
    // so nothing inside goes stale.
    return result;
  }();
  return font;
}

}  // namespace

// Gives null for a null handle and for one whose first check, the four tag bytes, does not match.
// The tag is read through the handle, so it must point at readable memory.
Pdev* pdev_of(DHPDEV d) {
  auto* p = reinterpret_cast<Pdev*>(d);
  return p && std::memcmp(p->tag, "VREC", 4) == 0 ? p : nullptr;
}

// Document and page calls get a surface, not a PDEV handle; a null surface and a PDEV with another
// tag both come back as null.
Pdev* pdev_of(SURFOBJ* so) { return so ? pdev_of(so->dhpdev) : nullptr; }

// The vrec.fail fact names one call, matched exactly. RecEnablePDEV copies it, so changing the
// fact later affects only PDEVs made afterwards. A null PDEV answers false, so callers test for
// null themselves.
bool failing(const Pdev* p, const char* call) { return p && p->fail == call; }

// Cuts the text to 1023 characters and the terminator. It uses up ap, so a caller that needs the
// arguments again must va_copy first.
std::string vformat(const char* fmt, va_list ap) {
  char buf[1024];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  return buf;
}

std::string format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = vformat(fmt, ap);
  va_end(ap);
  return s;
}

// A null p means log only. With a PDEV, its in_doc flag decides whether the line also becomes part
// of the print job.
void note(Pdev* p, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // The newline is added after the cut, so a shortened line still ends properly.
  std::string line = vformat(fmt, ap) + "\n";
  va_end(ap);
  {
    // The lock covers only the append. It is released before WritePrinter, since the mutex is not
    // recursive and a spooler call that led back to note would otherwise block.
    std::lock_guard g(g_log_lock);
    g_log += line;
  }
  // Callers depend on this test for their order of steps: RecStartDoc sets in_doc before its note
  // and RecEndDoc clears it after its own, so both lines reach the job.
  if (p && p->in_doc && p->printer) {
    DWORD written = 0;
    WritePrinter(p->printer, line.data(), static_cast<DWORD>(line.size()), &written);
  }
}

}  // namespace vrec

using namespace vrec;

// ---------------------------------------------------------------- the log, for tests

VPLAT_EXPORT const char* vrec_log() {
  // Static so that the returned pointer outlives the lock and later notes. The next call
  // overwrites it, so take a copy of the text before calling again.
  static std::string copy;
  std::lock_guard g(g_log_lock);
  copy = g_log;
  return copy.c_str();
}

// Empties the log but not the copy last returned by vrec_log, which keeps its text.
VPLAT_EXPORT void vrec_clear() {
  std::lock_guard g(g_log_lock);
  g_log.clear();
}

// Lets the recorder's user-interface DLL write into the same log.
VPLAT_EXPORT void vrec_note(const char* line) { note(nullptr, "%s", line); }

// ---------------------------------------------------------------- PDEV and surface

static DHPDEV APIENTRY RecEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF*, ULONG cjCaps,
                                     ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                     LPWSTR pwszDeviceName, HANDLE hDriver) {
  // Belongs to the engine, as the returned handle, until RecDisablePDEV deletes it; only the
  // forced failure below deletes it earlier.
  auto* p = new Pdev;
  p->hdev = hdev;
  p->printer = hDriver;
  // The facts are read once for each PDEV, so a test has to set them before the device is created.
  p->hooks = static_cast<FLONG>(fact("vrec.hooks", 0x24EB));
  p->fonts = static_cast<ULONG>(fact("vrec.fonts", 1));
  p->glyph_art = fact("vrec.glyph_art", 0) != 0;
  p->dpi = fact("vrec.dpi", 300);
  p->fail = vplat::machine_fact("vrec.fail").value_or("");
  // A null name is measured as an empty string and so passed on with length 0.
  const std::size_t name_len = std::char_traits<char16_t>::length(pwszDeviceName ? pwszDeviceName : u"");
  const std::size_t port_len = std::char_traits<char16_t>::length(pwszLogAddress ? pwszLogAddress : u"");
  // Written before the failure check, so a test sees the attempt even when the call is made to
  // fail. A -1 marks a missing DEVMODE.
  note(p, "DrvEnablePDEV device=\"%s\" port=\"%s\" patterns=%u caps=%u devinfo=%u printer=%s dmSize=%d "
          "dmDriverExtra=%d paper=%d copies=%d orientation=%d",
       utf8(pwszDeviceName, name_len).c_str(), utf8(pwszLogAddress, port_len).c_str(), cPat, cjCaps, cjDevInfo,
       hDriver ? "yes" : "no", pdm ? pdm->dmSize : -1, pdm ? pdm->dmDriverExtra : -1, pdm ? pdm->dmPaperSize : -1,
       pdm ? pdm->dmCopies : -1, pdm ? pdm->dmOrientation : -1);
  // Kept as text for RecStartDoc, which adds it to its own line.
  if (pdm)
    p->settings = format("paper=%d orientation=%d copies=%d collate=%d duplex=%d color=%d", pdm->dmPaperSize,
                         pdm->dmOrientation, pdm->dmCopies, pdm->dmCollate, pdm->dmDuplex, pdm->dmColor);
  // A null answer leaves the engine no handle to disable, so the PDEV has to go here. The palette
  // is created further down, so there is none to release yet.
  if (failing(p, "DrvEnablePDEV")) {
    delete p;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The paper in tenths of a millimetre; margins of 1/6 inch all round.
  LONG w = 2100, h = 2970;
  // Paper other than Letter and A5 keeps the A4 size set above.
  if (pdm && pdm->dmPaperSize == DMPAPER_LETTER) w = 2159, h = 2794;
  if (pdm && pdm->dmPaperSize == DMPAPER_A5) w = 1480, h = 2100;
  // Swapped after the size is chosen, so landscape works for each paper.
  if (pdm && pdm->dmOrientation == DMORIENT_LANDSCAPE) std::swap(w, h);
  // 254 tenths of a millimetre make an inch. A4 at 300 dpi: 2100 * 300 / 254 = 2480 wide, 2970 *
  // 300 / 254 = 3507 high, margin 50, which leaves 2380 by 3407 printable.
  const LONG pw = w * p->dpi / 254, ph = h * p->dpi / 254, margin = p->dpi / 6;
  p->printable = {pw - 2 * margin, ph - 2 * margin};
  GDIINFO gi{};
  gi.ulVersion = 0x400;
  gi.ulTechnology = 2;
  // Back to whole millimetres, rounding down: 2380 pixels at 300 dpi give 201, and 3407 give 288.
  gi.ulHorzSize = static_cast<ULONG>(p->printable.cx * 254 / p->dpi / 10);
  gi.ulVertSize = static_cast<ULONG>(p->printable.cy * 254 / p->dpi / 10);
  gi.ulHorzRes = static_cast<ULONG>(p->printable.cx);
  gi.ulVertRes = static_cast<ULONG>(p->printable.cy);
  gi.cBitsPixel = 24;
  gi.cPlanes = 1;
  gi.ulNumColors = 16;
  gi.ulLogPixelsX = gi.ulLogPixelsY = static_cast<ULONG>(p->dpi);
  gi.flTextCaps = 0x19F7;
  gi.ulAspectX = gi.ulAspectY = static_cast<ULONG>(p->dpi);
  // Resolution along the diagonal, by the square root of 2 in integers: 300 * 1414 / 1000 = 424.
  gi.ulAspectXY = static_cast<ULONG>(p->dpi * 1414 / 1000);
  gi.xStyleStep = gi.yStyleStep = 1;
  gi.denStyleStep = p->dpi / 25;
  // Offset and physical size describe the whole sheet, the resolution fields only the printable
  // part: 50 + 2380 + 50 = 2480.
  gi.ptlPhysOffset = {margin, margin};
  gi.szlPhysSize = {pw, ph};
  // Copies no more than the engine's buffer holds; a shorter buffer gets the leading fields.
  // DEVINFO is cut the same way below.
  std::memcpy(pdevcaps, &gi, std::min<std::size_t>(cjCaps, sizeof gi));
  DEVINFO di{};
  di.flGraphicsCaps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL |
                      GCAPS_HALFTONE | GCAPS_OPAQUERECT;
  // Has to match RecQueryFont, which answers for face 1 only, and only when p->fonts is set.
  di.cFonts = p->fonts ? 1 : 0;
  di.iDitherFormat = BMF_24BPP;
  // Owned by the PDEV and deleted in RecDisablePDEV.
  p->palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  di.hpalDefault = p->palette;
  std::memcpy(pdi, &di, std::min<std::size_t>(cjDevInfo, sizeof di));
  return reinterpret_cast<DHPDEV>(p);
}

static void APIENTRY RecCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  Pdev* p = pdev_of(dhpdev);
  // RecEnableSurface passes this handle to EngAssociateSurface, so it has to be current before the
  // surface is made.
  if (p) p->hdev = hdev;
  note(p, "DrvCompletePDEV");
}

static BOOL APIENTRY RecResetPDEV(DHPDEV old_pdev, DHPDEV new_pdev) {
  Pdev* o = pdev_of(old_pdev);
  Pdev* n = pdev_of(new_pdev);
  // The job moves to the new device.
  if (o && n) {
    // Moved before the note, so the reset line goes into the job through the new PDEV, while later
    // lines of the old one stay out of it.
    n->in_doc = o->in_doc;
    o->in_doc = false;
  }
  note(n, "DrvResetPDEV old=%s new=%s", o ? "ok" : "bad", n ? "ok" : "bad");
  return o && n && !failing(n, "DrvResetPDEV");
}

static void APIENTRY RecDisablePDEV(DHPDEV dhpdev) {
  Pdev* p = pdev_of(dhpdev);
  // Logged first, while the PDEV still exists. The surface is not released here; that is the work
  // of RecDisableSurface, which comes earlier.
  note(p, "DrvDisablePDEV");
  if (!p) return;
  EngDeletePalette(p->palette);
  delete p;
}

static HSURF APIENTRY RecEnableSurface(DHPDEV dhpdev) {
  Pdev* p = pdev_of(dhpdev);
  if (!p) return nullptr;
  if (failing(p, "DrvEnableSurface")) {
    note(p, "DrvEnableSurface failed");
    return nullptr;
  }
  // The surface is as large as the printable area, not the sheet, and carries the PDEV as its own
  // handle.
  p->surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(p), p->printable, BMF_24BPP);
  // The hook flags tell the engine which drawing calls to pass to this driver for the surface.
  const BOOL ok = EngAssociateSurface(p->surface, p->hdev, p->hooks);
  note(p, "DrvEnableSurface size=%dx%d hooks=0x%X associated=%d", p->printable.cx, p->printable.cy,
       static_cast<unsigned>(p->hooks), ok);
  return p->surface;
}

static void APIENTRY RecDisableSurface(DHPDEV dhpdev) {
  Pdev* p = pdev_of(dhpdev);
  note(p, "DrvDisableSurface");
  if (p && p->surface) EngDeleteSurface(p->surface);
  // Cleared so that a repeated call finds nothing to delete.
  if (p) p->surface = nullptr;
}

// ---------------------------------------------------------------- documents and pages

static BOOL APIENTRY RecStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  Pdev* p = pdev_of(pso);
  if (!p) return FALSE;
  // Set before the note, so the start line is the first text of the job. With a failure armed it
  // stays false and the line goes to the log alone.
  p->in_doc = !failing(p, "DrvStartDoc");
  const std::size_t n = std::char_traits<char16_t>::length(pwszDocName ? pwszDocName : u"");
  note(p, "DrvStartDoc doc=\"%s\" job=%u %s", utf8(pwszDocName, n).c_str(), dwJobId, p->settings.c_str());
  return p->in_doc;
}

static BOOL APIENTRY RecStartPage(SURFOBJ* pso) {
  Pdev* p = pdev_of(pso);
  // Logged even without a PDEV; only the answer below tells that case apart, and RecSendPage and
  // RecEndDoc do the same.
  note(p, "DrvStartPage");
  return p && !failing(p, "DrvStartPage");
}

static BOOL APIENTRY RecSendPage(SURFOBJ* pso) {
  Pdev* p = pdev_of(pso);
  note(p, "DrvSendPage");
  return p && !failing(p, "DrvSendPage");
}

static BOOL APIENTRY RecEndDoc(SURFOBJ* pso, FLONG fl) {
  Pdev* p = pdev_of(pso);
  note(p, "DrvEndDoc fl=%u", static_cast<unsigned>(fl));
  // Cleared after the note, and also when a failure is armed, so nothing later is written to the
  // job.
  if (p) p->in_doc = false;
  return p && !failing(p, "DrvEndDoc");
}

// Escapes: QUERYESCSUPPORT, GETTECHNOLOGY ("VRec") and 0x7F00, which copies
// its input to its output and answers the input size.
static ULONG APIENTRY RecEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  Pdev* p = pdev_of(pso);
  std::string head;
  // At most the first 16 input bytes, as hex: "job!" is logged as 6A6F6221. A null input leaves
  // the brackets empty.
  for (ULONG i = 0; i < cjIn && i < 16 && pvIn; ++i) head += format("%02X", static_cast<const BYTE*>(pvIn)[i]);
  note(p, "DrvEscape code=0x%X in=%u [%s] out=%u", iEsc, cjIn, head.c_str(), cjOut);
  switch (iEsc) {
    case 8: {
      if (!pvIn || cjIn < 2) return 0;
      // The escape asked about comes low byte first: 14 00 means 20, which is answered with 1.
      // Reading single bytes makes no demand on the alignment of pvIn.
      const USHORT asked = static_cast<USHORT>(static_cast<const BYTE*>(pvIn)[0] | (static_cast<const BYTE*>(pvIn)[1] << 8));
      return asked == 8 || asked == 20 || asked == 0x7F00 ? 1 : 0;
    }
    case 20:
      // Five bytes: the four letters and the terminator.
      if (!pvOut || cjOut < 5) return 0;
      std::memcpy(pvOut, "VRec", 5);
      return 1;
    case 0x7F00:
      // Copies only what fits in both buffers: 4 bytes in and 8 out copy 4 and leave the other 4
      // as the caller set them.
      if (pvOut && pvIn) std::memcpy(pvOut, pvIn, std::min(cjIn, cjOut));
      return cjIn;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------- device font

static IFIMETRICS* APIENTRY RecQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG_PTR* pid) {
  Pdev* p = pdev_of(dhpdev);
  note(p, "DrvQueryFont face=%u", iFace);
  if (pid) *pid = 0;
  // Faces count from 1 and there is one, so another number or a PDEV without fonts gets null.
  if (!p || iFace != 1 || !p->fonts) return nullptr;
  return reinterpret_cast<IFIMETRICS*>(device_font().ifi.data());
}

static PVOID APIENTRY RecQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
  note(pdev_of(dhpdev), "DrvQueryFontTree face=%u mode=%u", iFace, iMode);
  if (pid) *pid = 0;
  // Only the glyph set is offered; other modes, such as kerning pairs, get null.
  return iMode == QFT_GLYPHSET ? device_font().glyphs.data() : nullptr;
}

// Device pixels per design unit along the baseline, from the font's transform.
static double unit_scale(FONTOBJ* pfo) {
  XFORML x{};
  XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(pfo), &x);
  // The length of the transform's first row, so rotation does not change the result: a row of (3,
  // 4) gives 5.
  return std::sqrt(static_cast<double>(x.eM11) * x.eM11 + static_cast<double>(x.eM12) * x.eM12);
}

static LONG APIENTRY RecQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID,
                                      ULONG) {
  note(pdev_of(dhpdev), "DrvQueryFontData mode=%u hg=%u", iMode, hg);
  if (iMode != QFD_GLYPHANDBITMAP || !pgd) return static_cast<LONG>(FD_ERROR);
  // In sixteenths of a pixel: at a scale of 0.05, 600 units are 30 pixels, stored as 480.
  const FIX adv = static_cast<FIX>(std::lround(600 * unit_scale(pfo) * 16));
  *pgd = GLYPHDATA{};
  pgd->hg = hg;
  pgd->fxD = pgd->fxAB = adv;
  // The high part takes whole pixels, so the shift drops the sixteenths: 480 >> 4 = 30.
  pgd->ptqD.x.u.HighPart = adv >> 4;
  // No bytes of glyph bitmap are supplied; only the metrics are filled.
  return 0;
}

static BOOL APIENTRY RecQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH*, PVOID pvWidths,
                                           ULONG cGlyphs) {
  note(pdev_of(dhpdev), "DrvQueryAdvanceWidths mode=%u count=%u", iMode, cGlyphs);
  auto* w = static_cast<USHORT*>(pvWidths);
  // The same formula as in RecQueryFontData, so both calls report equal widths; change them
  // together. The handles are ignored because each glyph is equally wide. A USHORT holds up to
  // 4095 whole pixels in this form.
  for (ULONG i = 0; i < cGlyphs; ++i) w[i] = static_cast<USHORT>(std::lround(600 * unit_scale(pfo) * 16));
  return TRUE;
}

static ULONG APIENTRY RecGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) {
  // The string from format is a temporary, but it lives until the whole call to note has ended,
  // which is long enough.
  note(pdev_of(dhpdev), "DrvGetGlyphMode font=%s",
       !pfo ? "-" : (pfo->flFontType & DEVICE_FONTTYPE) ? format("device:%u", pfo->iFace).c_str() : "truetype");
  return FO_GLYPHBITS;
}

// ---------------------------------------------------------------- driver level

BOOL APIENTRY RecRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);
BOOL APIENTRY RecTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX);
BOOL APIENTRY RecStrokePath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
BOOL APIENTRY RecFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
BOOL APIENTRY RecStrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                   POINTL*, MIX, FLONG);
BOOL APIENTRY RecBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                        POINTL*, ROP4);
BOOL APIENTRY RecCopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
BOOL APIENTRY RecStretchBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                            RECTL*, POINTL*, ULONG);
BOOL APIENTRY RecStretchBltROP(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                               RECTL*, POINTL*, ULONG, BRUSHOBJ*, DWORD);

// The casts to PFN drop the signatures, so the compiler cannot tell when a parameter list differs
// from what the DDI passes. The engine goes by the index in each row, not by position. Static,
// because DrvEnableDriver gives out its address.
static DRVFN g_functions[] = {
    {INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(RecEnablePDEV)},
    {INDEX_DrvResetPDEV, reinterpret_cast<PFN>(RecResetPDEV)},
    {INDEX_DrvCompletePDEV, reinterpret_cast<PFN>(RecCompletePDEV)},
    {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(RecDisablePDEV)},
    {INDEX_DrvEnableSurface, reinterpret_cast<PFN>(RecEnableSurface)},
    {INDEX_DrvDisableSurface, reinterpret_cast<PFN>(RecDisableSurface)},
    {INDEX_DrvBitBlt, reinterpret_cast<PFN>(RecBitBlt)},
    {INDEX_DrvStretchBlt, reinterpret_cast<PFN>(RecStretchBlt)},
    {INDEX_DrvCopyBits, reinterpret_cast<PFN>(RecCopyBits)},
    {INDEX_DrvTextOut, reinterpret_cast<PFN>(RecTextOut)},
    {INDEX_DrvQueryFont, reinterpret_cast<PFN>(RecQueryFont)},
    {INDEX_DrvQueryFontTree, reinterpret_cast<PFN>(RecQueryFontTree)},
    {INDEX_DrvQueryFontData, reinterpret_cast<PFN>(RecQueryFontData)},
    {INDEX_DrvQueryAdvanceWidths, reinterpret_cast<PFN>(RecQueryAdvanceWidths)},
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(RecSendPage)},
    {INDEX_DrvStrokePath, reinterpret_cast<PFN>(RecStrokePath)},
    {INDEX_DrvFillPath, reinterpret_cast<PFN>(RecFillPath)},
    {INDEX_DrvStrokeAndFillPath, reinterpret_cast<PFN>(RecStrokeAndFillPath)},
    {INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(RecRealizeBrush)},
    {INDEX_DrvStartPage, reinterpret_cast<PFN>(RecStartPage)},
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(RecStartDoc)},
    {INDEX_DrvEscape, reinterpret_cast<PFN>(RecEscape)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(RecEndDoc)},
    {INDEX_DrvGetGlyphMode, reinterpret_cast<PFN>(RecGetGlyphMode)},
    {INDEX_DrvStretchBltROP, reinterpret_cast<PFN>(RecStretchBltROP)},
};

VPLAT_EXPORT BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  note(nullptr, "DrvEnableDriver version=0x%X cj=%u", iEngineVersion, cj);
  // An older engine version, or a structure too short for the fields written below, is refused
  // before pded is touched.
  if (iEngineVersion < 0x20000 || cj < sizeof(DRVENABLEDATA) || !pded) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  pded->iDriverVersion = 0x20000;
  // Counted from the table, so a new row needs no other change.
  pded->c = sizeof g_functions / sizeof g_functions[0];
  pded->pdrvfn = g_functions;
  return TRUE;
}

VPLAT_EXPORT void APIENTRY DrvDisableDriver() { note(nullptr, "DrvDisableDriver"); }

VPLAT_EXPORT BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
  note(nullptr, "DrvQueryDriverInfo mode=%u", dwMode);
  if (dwMode != DRVQUERY_USERMODE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The size is reported before the buffer is checked, so a caller can ask with a null buffer
  // first and call again with enough room.
  if (pcbNeeded) *pcbNeeded = sizeof(DWORD);
  if (!pBuffer || cbBuf < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *static_cast<DWORD*>(pBuffer) = 1;
  return TRUE;
}
