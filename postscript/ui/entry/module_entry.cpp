// The module entry and the two COM exports of tamsui. Its copy of the
// common library starts at the process attach (a failed start-up fails the
// load) and stops at the detach, after the pages' activation context is let
// go.
#include "entry/oem_ui.h"
#include "pscommon/module/module.h"
#include "sheet/sheet_assembly.h"
#include "vplat/pshost/plugin_ids.h"

namespace {

BOOL WINAPI PluginDllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) tamsui::ReleasePageActivationContext();
  return pscommon::RunModuleEntry(instance, reason);
}

}  // namespace

VPLAT_DLL_ENTRY(PluginDllMain)

VPLAT_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (rclsid != CLSID_OEMUI) return CLASS_E_CLASSNOTAVAILABLE;
  IClassFactory* factory = tamsui::CreateUiClassFactory();
  if (!factory) return E_OUTOFMEMORY;
  const HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}

VPLAT_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow() { return tamsui::ModuleLockCount() == 0 ? S_OK : S_FALSE; }
