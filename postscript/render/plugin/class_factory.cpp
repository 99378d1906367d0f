// The class factory.
#include "plugin/class_factory.h"

#include "plugin/rendering_system.h"
#include "pscommon/log/log.h"

namespace tamsrend {

// Hands out plug-in objects through COM: QueryInterface adds IClassFactory to what the base
// answers, CreateInstance makes a PluginRenderingSystem and asks it for the wanted interface, and
// LockServer moves the module's object count.
HRESULT PluginClassFactory::QueryInterface(REFIID riid, void** ppv) {
  if (ppv && riid == IID_IClassFactory) return Answer(static_cast<IClassFactory*>(this), ppv);
  return RenderingUnknown::QueryInterface(riid, ppv);
}

HRESULT PluginClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) {
  if (pUnkOuter) {
    PS_LOG(Error, "PluginClassFactory", "non-Null pUnknownOuter.\n");
    return CLASS_E_NOAGGREGATION;
  }
  auto* object = new PluginRenderingSystem;
  if (!object) {
    PS_LOG(Error, "PluginClassFactory", "cannot create the PluginRenderingSystem.\n");
    return E_OUTOFMEMORY;
  }
  const HRESULT hr = object->QueryInterface(riid, ppv);
  // Gives up the creation reference: after a successful query the caller's interface holds the
  // object, after a failed one nothing does and it goes away.
  object->Release();
  return hr;
}

HRESULT PluginClassFactory::LockServer(BOOL fLock) {
  if (fLock)
    AddModuleObject();
  else
    RemoveModuleObject();
  return S_OK;
}

}  // namespace tamsrend
