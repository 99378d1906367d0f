// Results, not exceptions, leave the library: an allocation that fails inside
// an operation becomes eOutOfMemory.
#pragma once

#include <new>

#include "qeltlx3/qeltlx3.h"

namespace dsq {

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

}  // namespace dsq
