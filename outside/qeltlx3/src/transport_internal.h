// What the transport's files share: the object factories and the test hook.
#pragma once

#include <new>

#include "qeltlx3/qeltlx3.h"

namespace tlx {

ITlxGetData* create_get_data();
ITlxFindDeviceSnmp* create_find_device();

// The stand-in's failure injection: a test arms
//   vplat::ScopedFailure f("ITlxGetData::init", static_cast<DWORD>(NTlxResult::eTimeout));
// and the named operation answers that code. eSuccess when nothing is armed.
NTlxResult::ECode injected(const char* operation);

// No exception leaves the library: an allocation that fails is eOutOfMemory.
template <typename F>
NTlxResult::ECode guarded(F f) noexcept {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return NTlxResult::eOutOfMemory;
  } catch (...) {
    return NTlxResult::eFailure;
  }
}

}  // namespace tlx
