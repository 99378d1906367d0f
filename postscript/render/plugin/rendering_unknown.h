// The base of every COM object of the module: its reference count, IUnknown
// for IID_IUnknown, and the module's count of live objects and server
// locks, which DllCanUnloadNow answers from.
#pragma once

#include <cstddef>
#include <new>

#include "vplat/com/unknown.h"
#include "vplat/windows.h"

namespace tamsrend {

// The module's live objects plus outstanding LockServer(TRUE) calls.
void AddModuleObject();
void RemoveModuleObject();
LONG ModuleObjectCount();

class RenderingUnknown : public IUnknown {
 public:
  RenderingUnknown() { AddModuleObject(); }
  RenderingUnknown(const RenderingUnknown&) = delete;
  RenderingUnknown& operator=(const RenderingUnknown&) = delete;

  // IID_IUnknown: this object, with a reference; anything else is logged
  // and answered E_NOINTERFACE with null stored.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  // The last release destroys the object, then counts it out.
  ULONG STDMETHODCALLTYPE Release() override;

 protected:
  virtual ~RenderingUnknown() = default;
  // Hands out `self` (an interface of this object) with a reference.
  HRESULT Answer(IUnknown* self, void** ppv);

 private:
  LONG references_ = 1;
};

// Objects that live on the process heap (the class factory and the plug-in
// object): `new` answers null when the heap cannot give the block.
struct OnProcessHeap {
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block) noexcept;
};
// Objects on the module's private heap, likewise.
struct OnModuleHeap {
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block) noexcept;
};

}  // namespace tamsrend
