// The COM runtime: apartments per thread, registered in-process classes and
// the server modules COM keeps loaded for them.
#include <algorithm>
#include <mutex>
#include <vector>

#include "com/guid_text.h"
#include "vplat/com/com.h"
#include "vplat/com/com_services.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/modules.h"
#include "vplat/registry.h"

namespace vplat::com {
namespace {

struct Apartment {
  int entered = 0;  // successful CoInitialize(Ex) calls not yet undone
  DWORD kind = COINIT_APARTMENTTHREADED;
};

thread_local Apartment t_apartment;

// A server module COM loaded, with the one reference COM holds on it.
struct Server {
  HMODULE module = nullptr;
  PFN_DllGetClassObject get_class_object = nullptr;
  PFN_DllCanUnloadNow can_unload_now = nullptr;
};

struct Runtime {
  std::mutex m;
  int threads_in_apartments = 0;
  std::vector<Server> servers;
};

Runtime& runtime() {
  // Left alive at exit: servers still loaded then go with the process.
  static auto* r = new Runtime;
  return *r;
}

std::u16string class_key(const CLSID& clsid) { return u"CLSID\\" + guid_text(clsid) + u"\\InprocServer32"; }

// The server module of a registered class, as the registry names it.
std::u16string server_path(const CLSID& clsid) {
  HKEY key = nullptr;
  const std::u16string name = class_key(clsid);
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  WCHAR path[MAX_PATH + 1] = {};
  DWORD type = 0, size = sizeof path - sizeof(WCHAR);
  const LSTATUS r = RegQueryValueExW(key, u"", nullptr, &type, reinterpret_cast<LPBYTE>(path), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  return std::u16string(wview(path));
}

// The loaded server of a module path, loading it on first use. COM keeps one
// reference per module, however many classes it serves.
HRESULT server_for(const std::u16string& path, Server& out) {
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return CO_E_DLLNOTFOUND;
  Runtime& r = runtime();
  std::lock_guard g(r.m);
  auto it = std::find_if(r.servers.begin(), r.servers.end(), [&](const Server& s) { return s.module == module; });
  if (it != r.servers.end()) {
    FreeLibrary(module);
    out = *it;
    return S_OK;
  }
  Server s;
  s.module = module;
  s.get_class_object = reinterpret_cast<PFN_DllGetClassObject>(GetProcAddress(module, "DllGetClassObject"));
  s.can_unload_now = reinterpret_cast<PFN_DllCanUnloadNow>(GetProcAddress(module, "DllCanUnloadNow"));
  if (!s.get_class_object) {
    FreeLibrary(module);
    return CO_E_ERRORINDLL;
  }
  r.servers.push_back(s);
  out = s;
  return S_OK;
}

void free_servers(bool only_unused) {
  Runtime& r = runtime();
  std::vector<Server> servers;
  {
    std::lock_guard g(r.m);
    servers = r.servers;
  }
  // The servers are asked without the lock: their answer may call back into COM.
  std::vector<HMODULE> freed;
  for (const Server& s : servers)
    if (!only_unused || (s.can_unload_now && s.can_unload_now() == S_OK)) freed.push_back(s.module);
  {
    std::lock_guard g(r.m);
    std::erase_if(r.servers, [&](const Server& s) {
      return std::find(freed.begin(), freed.end(), s.module) != freed.end();
    });
  }
  for (HMODULE m : freed) FreeLibrary(m);
}

}  // namespace

std::u16string guid_text(const GUID& guid) { return u"{" + format_guid(guid, GuidCase::kUpper) + u"}"; }

bool register_inproc_class(const CLSID& clsid, std::u16string_view module_path) {
  HKEY key = nullptr;
  const std::u16string name = class_key(clsid);
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const std::u16string path(module_path);
  const std::u16string model = u"Both";
  const bool ok =
      RegSetValueExW(key, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                     static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS &&
      RegSetValueExW(key, u"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(model.c_str()),
                     static_cast<DWORD>((model.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

std::size_t loaded_server_count() {
  Runtime& r = runtime();
  std::lock_guard g(r.m);
  return r.servers.size();
}

}  // namespace vplat::com

using namespace vplat::com;

extern "C" {

HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD co_init) {
  // A COM call answers an armed failure as its HRESULT.
  VPLAT_FAIL_POINT("CoInitializeEx", static_cast<DWORD>(E_OUTOFMEMORY), vplat::kAnswersError);
  if (reserved || (co_init & ~COINIT_APARTMENTTHREADED) != 0) return E_INVALIDARG;
  Apartment& a = t_apartment;
  if (a.entered > 0) {
    if (a.kind != co_init) return RPC_E_CHANGED_MODE;
    ++a.entered;
    return S_FALSE;
  }
  a.entered = 1;
  a.kind = co_init;
  Runtime& r = runtime();
  std::lock_guard g(r.m);
  ++r.threads_in_apartments;
  return S_OK;
}

HRESULT WINAPI CoInitialize(LPVOID reserved) {
  // A COM call answers an armed failure as its HRESULT.
  VPLAT_FAIL_POINT("CoInitialize", static_cast<DWORD>(E_OUTOFMEMORY), vplat::kAnswersError);
  return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void WINAPI CoUninitialize() {
  Apartment& a = t_apartment;
  if (a.entered == 0 || --a.entered > 0) return;
  bool last = false;
  {
    Runtime& r = runtime();
    std::lock_guard g(r.m);
    last = --r.threads_in_apartments == 0;
  }
  if (last) free_servers(false);
}

HRESULT WINAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv) {
  if (ppv) *ppv = nullptr;
  // A COM call answers an armed failure as its HRESULT.
  VPLAT_FAIL_POINT("CoGetClassObject", static_cast<DWORD>(REGDB_E_CLASSNOTREG), vplat::kAnswersError);
  if (!ppv) return E_POINTER;
  if (t_apartment.entered == 0) return CO_E_NOTINITIALIZED;
  if (pvReserved) return E_INVALIDARG;
  if (!(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  const std::u16string path = server_path(rclsid);
  if (path.empty()) return REGDB_E_CLASSNOTREG;
  Server s;
  if (HRESULT hr = server_for(path, s); FAILED(hr)) return hr;
  const HRESULT hr = s.get_class_object(rclsid, riid, ppv);
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (ppv) *ppv = nullptr;
  // A COM call answers an armed failure as its HRESULT.
  VPLAT_FAIL_POINT("CoCreateInstance", static_cast<DWORD>(REGDB_E_CLASSNOTREG), vplat::kAnswersError);
  if (!ppv) return E_POINTER;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, reinterpret_cast<LPVOID*>(&factory));
  if (FAILED(hr)) return hr;
  if (!factory) return E_NOINTERFACE;
  hr = factory->CreateInstance(pUnkOuter, riid, ppv);
  factory->Release();
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

void WINAPI CoFreeUnusedLibraries() { free_servers(true); }

}  // extern "C"
