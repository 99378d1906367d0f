// The job-accounting input component's stand-in.
#include <atomic>
#include <cstring>
#include <fstream>
#include <string>

#include "jobacct/job_account_input.h"
#include "vplat/com/com_services.h"
#include "vplat/com/object.h"
#include "vplat/machine.h"
#include "vplat/modules.h"

namespace {

// Serves one COM class in process, its answers scripted by machine facts instead of a real dialog.
// DllGetClassObject hands out a Factory, whose CreateInstance makes the JobAccountInput that the
// caller then drives. Its working calls append a line to a log, so a test can read back what the
// caller sent. The two counters here feed DllCanUnloadNow, and the module handle kept by DllMain
// lets DllRegisterServer find the file's own path.
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};
HMODULE g_module = nullptr;

// Each call, one line.
void Record(const std::string& line) {
  // The file is opened for append and closed on every call, so each line is on disk when the call
  // returns. When the path can't be mapped, the line is dropped and the call goes on.
  if (const auto path = vplat::map_path(u"c:\\jobacct.log")) std::ofstream(*path, std::ios::app) << line << "\n";
}

// Walks the texts up to the empty one that ends the list: "A=1\0B=2\0\0" becomes "A=1|B=2". Null
// gives an empty string.
std::string Joined(const char* multi) {
  std::string out;
  for (const char* s = multi; s && *s; s += std::strlen(s) + 1) out += (out.empty() ? "" : "|") + std::string(s);
  return out;
}

class JobAccountInput final : public vplat::com::Object<IJobAccountInput, IID_IJobAccountInput> {
 public:
  JobAccountInput() { ++g_objects; }
  ~JobAccountInput() override { --g_objects; }

  HRESULT STDMETHODCALLTYPE SetLanguage(DWORD language) override {
    Record("language " + std::to_string(language));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reserved() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetFieldRules(const char* field, const char* rules) override {
    if (!field || !rules) return E_INVALIDARG;
    Record("rules " + std::string(field) + " " + Joined(rules));
    // The fact names a single field to turn down. The call is logged before this check, so refused
    // rules show up in the log too.
    const auto refused = vplat::machine_fact("jobacct.refuse");
    return refused && *refused == field ? E_INVALIDARG : S_OK;
  }
  HRESULT STDMETHODCALLTYPE RunDialog(HWND, const char* first_field, char* answer, DWORD size) override {
    if (!first_field || !answer || size < 2) return E_INVALIDARG;
    Record("dialog " + std::string(first_field) + " " + std::to_string(size));
    // With no fact set, the dialog counts as cancelled and the answer buffer stays untouched.
    const std::string given = vplat::machine_fact("jobacct.answer").value_or("cancel");
    if (given == "cancel") return S_FALSE;
    // The texts as a multi-string: '|' ends each; cut to the room given.
    std::string multi;
    for (char c : given) multi += c == '|' ? '\0' : c;
    // Two terminators: one ends the last text, the other the list. "a=1|b=2" thus takes 9 bytes.
    multi.append(2, '\0');
    std::memcpy(answer, multi.data(), std::min<std::size_t>(multi.size(), size));
    return S_OK;
  }
};

class Factory final : public vplat::com::Object<IClassFactory, IID_IClassFactory> {
 public:
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* object = new JobAccountInput;
    const HRESULT hr = object->QueryInterface(riid, ppv);
    // Drops the reference held here, leaving the caller's from QueryInterface; if that failed,
    // nothing else holds the object.
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    g_locks += lock ? 1 : -1;
    return S_OK;
  }
};

}  // namespace

VPLAT_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (clsid != CLSID_JobAccountInput) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new Factory;
  const HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}

VPLAT_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

// Registers the class as served by this module, where it was installed.
VPLAT_EXPORT HRESULT STDMETHODCALLTYPE DllRegisterServer() {
  WCHAR path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
  // A return equal to the buffer size means the path was truncated, and a cut path must not be
  // registered.
  if (n == 0 || n >= MAX_PATH) return E_FAIL;
  return vplat::com::register_inproc_class(CLSID_JobAccountInput, path) ? S_OK : E_FAIL;
}


namespace {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

}  // namespace

VPLAT_DLL_ENTRY(DllMain)
