// The test plug-in module: its log, class factory and exports.
#include "test_plugin.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

#include "vplat/com/object.h"
#include "vplat/machine.h"

namespace vpstest {

std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

// The lock keeps lines from several threads whole and in call order, and the stream is opened for
// append and closed again within the call, so a line has left this module's buffers when note
// returns. A path that does not map drops the line without an error.
void note(const std::string& line) {
  static std::mutex m;
  std::lock_guard g(m);
  if (auto path = vplat::map_path(u"c:\\vpstest.log")) std::ofstream(*path, std::ios::app) << line << "\n";
}

std::string fact(const char* name) { return vplat::machine_fact(name).value_or(""); }

// The comparison takes the whole fact, so one call name at a time can be made to fail.
bool failing(const char* call) { return fact("vpstest.fail") == call; }

// "0x", eight digits and the terminator take 11 of the 16 bytes; E_FAIL, for one, gives
// "0x80004005".
std::string hr_text(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

// Shared by both objects; who ("ui" or "ps") is only the prefix of the log line. The size mode
// needs no output buffer, while the other modes refuse one that is null or smaller than
// TestDevmode.
HRESULT devmode(const char* who, DWORD mode, POEMDMPARAM p) {
  note(std::string(who) + ".DevMode " + std::to_string(mode));
  if (!p) return E_INVALIDARG;
  auto* out = static_cast<TestDevmode*>(p->pOEMDMOut);
  switch (mode) {
    case OEMDM_SIZE: p->cbBufSize = sizeof(TestDevmode); return S_OK;
    case OEMDM_DEFAULT:
      if (!out || p->cbBufSize < sizeof(TestDevmode)) return E_FAIL;
      *out = TestDevmode{{sizeof(TestDevmode), kSignature, 1}, kDefaultValue};
      return S_OK;
    case OEMDM_MERGE:
    case OEMDM_CONVERT: {
      if (!out || p->cbBufSize < sizeof(TestDevmode)) return E_FAIL;
      // Zeroed so that a missing input part fails the signature test below instead of being read
      // uninitialised.
      TestDevmode in{};
      if (p->pOEMDMIn) std::memcpy(&in, p->pOEMDMIn, sizeof in);
      // Only the value moves, and only from a part with this plug-in's signature. Otherwise the
      // output keeps what it held, for example 7 after OEMDM_DEFAULT.
      if (in.header.dwSignature == kSignature) out->value = in.value;
      note(std::string(who) + ".DevMode took value " + std::to_string(out->value));
      return S_OK;
    }
    default: return E_INVALIDARG;
  }
}

HRESULT info(const char* who, DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
  note(std::string(who) + ".GetInfo " + std::to_string(mode));
  // The size is reported before the buffer is checked, so a call with a null buffer fails with
  // E_FAIL but still learns that 4 bytes are needed.
  if (needed) *needed = sizeof(DWORD);
  if (!buffer || size < sizeof(DWORD)) return E_FAIL;
  const DWORD v = mode == OEMGI_GETSIGNATURE ? kSignature : mode == OEMGI_GETINTERFACEVERSION ? 0x10000 : 1;
  std::memcpy(buffer, &v, sizeof v);
  return S_OK;
}

namespace {

class Factory final : public vplat::com::Object<IClassFactory, IID_IClassFactory> {
 public:
  explicit Factory(const CLSID& clsid) : clsid_(clsid) { ++g_objects; }
  ~Factory() override { --g_objects; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // DllGetClassObject builds a factory for just the two known classes, so whatever is not the
    // user-interface class is the rendering class.
    IUnknown* object = clsid_ == CLSID_OEMUI ? make_ui() : make_render();
    const HRESULT hr = object->QueryInterface(riid, ppv);
    // Gives up the creation reference: after a successful query the caller's reference remains,
    // after a refused one the object goes away here.
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    lock ? ++g_locks : --g_locks;
    return S_OK;
  }

 private:
  CLSID clsid_;
};

}  // namespace
}  // namespace vpstest

using namespace vpstest;

// The output pointer is cleared before the class is checked, so a refusal leaves null behind.
VPLAT_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  const bool ui = rclsid == CLSID_OEMUI;
  note(std::string("DllGetClassObject ") + (ui ? "ui" : rclsid == CLSID_OEMRENDER ? "render" : "other"));
  if (!ui && !(rclsid == CLSID_OEMRENDER)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* f = new Factory(rclsid);
  const HRESULT hr = f->QueryInterface(riid, ppv);
  f->Release();
  return hr;
}

VPLAT_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
  // Factories count in g_objects as well, so a host must release those too before the answer can
  // be S_OK.
  const bool can = g_objects == 0 && g_locks == 0 && fact("vpstest.keep") != "1";
  note(std::string("DllCanUnloadNow ") + (can ? "S_OK" : "S_FALSE"));
  return can ? S_OK : S_FALSE;
}
