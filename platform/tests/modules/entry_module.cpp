// A test module with an entry function. It writes each entry call into the
// machine fact "test.events" ("A" attach, "D" detach) and the handle it got
// into "test.entry_handle"; "test.fail_attach" = "1" makes the attach fail;
// "test.attach_loads" names a module that the attach loads and the detach
// frees, as a driver loads its helper library.
#include <string>

#include "vplat/machine.h"
#include "vplat/windows.h"

namespace {

HMODULE g_helper = nullptr;

void record(const char* event, HINSTANCE module) {
  vplat::set_machine_fact("test.events", vplat::machine_fact("test.events").value_or("") + event);
  vplat::set_machine_fact("test.entry_handle", std::to_string(reinterpret_cast<std::uintptr_t>(module)));
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    record("A", module);
    if (vplat::machine_fact("test.fail_attach").value_or("") == "1") return FALSE;
    if (auto helper = vplat::machine_fact("test.attach_loads")) g_helper = LoadLibraryW(vplat::from_utf8(*helper).c_str());
  } else if (reason == DLL_PROCESS_DETACH) {
    record("D", module);
    if (g_helper) FreeLibrary(g_helper);
    g_helper = nullptr;
  }
  return TRUE;
}

}  // namespace

VPLAT_DLL_ENTRY(DllMain)

VPLAT_EXPORT int TestAdd(int a, int b) { return a + b; }

// The module that holds this function, as the module itself finds it.
VPLAT_EXPORT HMODULE TestSelfHandle() {
  HMODULE h = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&TestSelfHandle), &h);
  return h;
}
