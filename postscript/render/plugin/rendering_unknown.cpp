// The module's COM object base and its object count.
#include "plugin/rendering_unknown.h"

#include "pscommon/log/log.h"
#include "pscommon/module/memory.h"

namespace tamsrend {
namespace {

// Keeps the module-wide object count and gives COM objects their shared reference counting. A
// RenderingUnknown raises g_objects when constructed, and its last Release lowers it after the
// delete. Interlocked calls keep both counts right across threads.
LONG g_objects = 0;

}  // namespace

void AddModuleObject() { InterlockedIncrement(&g_objects); }
void RemoveModuleObject() { InterlockedDecrement(&g_objects); }
// Swapping 0 for 0 changes nothing, so this is an atomic read of the count.
LONG ModuleObjectCount() { return InterlockedCompareExchange(&g_objects, 0, 0); }

HRESULT RenderingUnknown::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown) return Answer(this, ppv);
  PS_LOG(Error, "RenderingUnknown", "unsupported interface id.\n");
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG RenderingUnknown::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG RenderingUnknown::Release() {
  const LONG left = InterlockedDecrement(&references_);
  if (left > 0) return static_cast<ULONG>(left);
  delete this;
  RemoveModuleObject();
  return 0;
}

HRESULT RenderingUnknown::Answer(IUnknown* self, void** ppv) {
  self->AddRef();
  *ppv = self;
  return S_OK;
}

// Because this is noexcept, a null result makes the new expression yield null and skip the
// constructor, so g_objects stays unchanged.
void* OnProcessHeap::operator new(std::size_t size) noexcept { return HeapAlloc(GetProcessHeap(), 0, size); }
void OnProcessHeap::operator delete(void* block) noexcept {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}

void* OnModuleHeap::operator new(std::size_t size) noexcept {
  return pscommon::AllocMemory(static_cast<DWORD>(size));
}
void OnModuleHeap::operator delete(void* block) noexcept { pscommon::FreeMemory(block); }

}  // namespace tamsrend
