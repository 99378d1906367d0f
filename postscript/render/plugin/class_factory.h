// The module's class factory: the plug-in object of CLSID_OEMRENDER.
#pragma once

#include "plugin/rendering_unknown.h"

namespace tamsrend {

// Joins the reference counting of RenderingUnknown to IClassFactory. AddRef and Release forward to
// the base so that both bases share one count, and the private destructor keeps outside code from
// deleting an object that is still referenced.
class PluginClassFactory final : public RenderingUnknown, public IClassFactory, public OnProcessHeap {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return RenderingUnknown::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return RenderingUnknown::Release(); }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) override;

 private:
  ~PluginClassFactory() override = default;
};

}  // namespace tamsrend
