// A small in-process COM server for the COM runtime's tests. Its one class
// (kCounterClass of com_server.h) makes counter objects that answer
// IUnknown and ICounter; the module can be unloaded when no object and no
// server lock is alive. The object count is a machine fact
// ("comtest.objects"), so that a test reads it without loading the module.
#include <atomic>
#include <string>

#include "com_server.h"
#include "vplat/com/object.h"
#include "vplat/machine.h"

namespace {

std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

void publish() { vplat::set_machine_fact("comtest.objects", std::to_string(g_objects.load())); }

class Counter final : public vplat::com::Object<ICounter, IID_ICounter> {
 public:
  Counter() {
    ++g_objects;
    publish();
  }
  ~Counter() override {
    --g_objects;
    publish();
  }
  HRESULT STDMETHODCALLTYPE Add(LONG n) override {
    value_ += n;
    return S_OK;
  }
  LONG STDMETHODCALLTYPE Value() override { return value_; }

 private:
  LONG value_ = 0;
};

class Factory final : public vplat::com::Object<IClassFactory, IID_IClassFactory> {
 public:
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* c = new Counter;
    const HRESULT hr = c->QueryInterface(riid, ppv);
    c->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    lock ? ++g_locks : --g_locks;
    return S_OK;
  }
};

}  // namespace

VPLAT_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!(rclsid == kCounterClass)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* f = new Factory;
  const HRESULT hr = f->QueryInterface(riid, ppv);
  f->Release();
  return hr;
}

VPLAT_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }
