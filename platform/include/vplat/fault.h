// Failure injection: a test makes any stand-in call fail, with the error code
// the platform would give, in one line:
//
//   vplat::ScopedFailure f("GetPrinterDataW", ERROR_ACCESS_DENIED);
//
// Every stand-in function that can fail asks vplat::injected_failure() with its
// own name first; when a failure is armed it sets that last error and fails
// the way the real call fails.
#pragma once

#include <string>
#include <string_view>

#include "vplat/types.h"

namespace vplat {

// Arms a failure of `function`: the next `count` calls fail (count < 0: every
// call until cleared), after `skip` calls have gone through normally.
VPLAT_API void inject_failure(std::string_view function, DWORD error, int count = -1, int skip = 0);
VPLAT_API void clear_failure(std::string_view function);
VPLAT_API void clear_all_failures();

// Asked by the stand-in: the error to fail this call with, or 0 to go on.
// Also counts the calls of each function, for tests that check call counts.
VPLAT_API DWORD injected_failure(const char* function);
VPLAT_API unsigned long call_count(std::string_view function);
VPLAT_API void reset_call_counts();

class ScopedFailure {
 public:
  ScopedFailure(std::string_view function, DWORD error, int count = -1, int skip = 0) : function_(function) {
    inject_failure(function_, error, count, skip);
  }
  ~ScopedFailure() { clear_failure(function_); }
  ScopedFailure(const ScopedFailure&) = delete;
  ScopedFailure& operator=(const ScopedFailure&) = delete;

 private:
  std::string function_;
};

}  // namespace vplat

// Used at the top of a stand-in function: fails it with `ret` after setting the
// injected last error.
#define VPLAT_FAIL_POINT(name, ret)                              \
  do {                                                           \
    if (DWORD vplat_injected_ = ::vplat::injected_failure(name)) { \
      ::SetLastError(vplat_injected_);                           \
      return ret;                                                \
    }                                                            \
  } while (0)
