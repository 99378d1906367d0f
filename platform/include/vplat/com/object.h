// The IUnknown part of a COM object that answers one interface: a count
// that starts at 1 and deletes the object when it reaches 0 (interlocked,
// so that the object may be released from any thread), and a QueryInterface
// that answers IUnknown and the interface's id with the object itself and
// every other id with E_NOINTERFACE and a null pointer, as COM answers.
//
//   class Counter final : public vplat::com::Object<ICounter, IID_ICounter> { ... };
#pragma once

#include <atomic>

#include "vplat/com/unknown.h"

namespace vplat::com {

template <typename Interface, const IID& Iid>
class Object : public Interface {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == Iid || answers(riid)) {
      *ppv = static_cast<Interface*>(this);
      this->AddRef();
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

 protected:
  Object() = default;
  virtual ~Object() = default;
  // Further ids the object answers with itself (of interfaces it derives from).
  virtual bool answers(REFIID) const { return false; }

 private:
  std::atomic<long> refs_{1};
};

}  // namespace vplat::com
