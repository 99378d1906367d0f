// The module entry of tamsrend: its copy of the common library starts at the
// process attach (a failed start-up fails the load) and stops at the
// detach; the exports of a COM in-process server.
#include "plugin/class_factory.h"
#include "pscommon/log/log.h"
#include "pscommon/module/module.h"
#include "vplat/pshost/plugin_ids.h"

namespace {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  return pscommon::RunModuleEntry(instance, reason);
}

}  // namespace

VPLAT_DLL_ENTRY(DllMain)

extern "C" {

VPLAT_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
  return tamsrend::ModuleObjectCount() == 0 ? S_OK : S_FALSE;
}

VPLAT_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!(rclsid == CLSID_OEMRENDER)) {
    PS_LOG(Error, "DllGetClassObject", "unsupported class id.\n");
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  auto* factory = new tamsrend::PluginClassFactory;
  if (!factory) {
    PS_LOG(Error, "DllGetClassObject", "cannot create the PluginClassFactory.\n");
    return E_OUTOFMEMORY;
  }
  // A failed QueryInterface leaves no reference: the factory goes.
  const HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}

}  // extern "C"
