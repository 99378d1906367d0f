// A small in-process COM server for the COM runtime's tests. Its one class
// (kCounterClass of com_server.h) makes counter objects that answer
// IUnknown and ICounter; the module can be unloaded when no object and no
// server lock is alive. The object count is a machine fact
// ("comtest.objects"), so that a test reads it without loading the module.
#include <atomic>
#include <string>

#include "com_server.h"
#include "vplat/com/unknown.h"
#include "vplat/machine.h"

namespace {

std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

void publish() { vplat::set_machine_fact("comtest.objects", std::to_string(g_objects.load())); }

class Counter final : public ICounter {
 public:
  Counter() {
    ++g_objects;
    publish();
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ICounter) {
      *ppv = static_cast<ICounter*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const long left = --refs_;
    if (left == 0) {
      delete this;
      --g_objects;
      publish();
    }
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE Add(LONG n) override {
    value_ += n;
    return S_OK;
  }
  LONG STDMETHODCALLTYPE Value() override { return value_; }

 private:
  std::atomic<long> refs_{1};
  LONG value_ = 0;
};

class Factory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const long left = --refs_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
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

 private:
  std::atomic<long> refs_{1};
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
