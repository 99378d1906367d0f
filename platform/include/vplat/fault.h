// Failure injection: a test makes any stand-in call fail in one line, with
// the error code the call gives by itself or with one the test names:
//
//   vplat::ScopedFailure f("GetPrinterDataW");
//   vplat::ScopedFailure f("CreateFileW", ERROR_SHARING_VIOLATION);
//   vplat::ScopedFailure f("DialogTemplate/533");  // that template only
//
// Every stand-in call that can fail starts with its fail point,
// VPLAT_FAIL_POINT, which names the call, the Windows error code it fails
// with, and how it fails.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "vplat/errors.h"
#include "vplat/types.h"

namespace vplat {

// Arms a failure of `function`: the next `count` calls fail (count < 0: every
// call until cleared), after `skip` calls have gone through normally. Error 0
// fails each call with its own error code.
VPLAT_API void inject_failure(std::string_view function, DWORD error = 0, int count = -1, int skip = 0);
VPLAT_API void clear_failure(std::string_view function);
VPLAT_API void clear_all_failures();

// Asked at a fail point: the error to fail this call with (the armed one, or
// `own_error` when it was armed with 0), or 0 to go on. Also counts the calls
// of each function, for tests that check call counts.
VPLAT_API DWORD injected_failure(const char* function, DWORD own_error = ERROR_GEN_FAILURE);
VPLAT_API unsigned long call_count(std::string_view function);
// Every call counted so far with its count, by name.
VPLAT_API std::vector<std::pair<std::string, unsigned long>> call_counts();
VPLAT_API void reset_call_counts();
// The failures that fired since the counts were last reset, in order: each
// call with the error it failed with, so that a test can tell whether a
// failed job names the cause it was given.
VPLAT_API std::vector<std::pair<std::string, DWORD>> fired_failures();

// Ends the process at once, as kill -9 does (nothing cleans up), when the
// call after `skip` calls of `function` starts, or the stop point of that
// name is passed; an empty `function` counts every stand-in call. For tests
// of what a killed process leaves behind.
VPLAT_API void kill_at_call(std::string_view function, unsigned long skip);
// A place of a stand-in service that cannot fail where a test may have the
// process killed: kill_at_call names it. It is no call: counted apart from
// the calls, and never killed at by a kill of any call.
VPLAT_API void stop_point(std::string_view name);
// Every stop point passed since the counts were last reset, with how often.
VPLAT_API std::vector<std::pair<std::string, unsigned long>> stop_counts();

class ScopedFailure {
 public:
  explicit ScopedFailure(std::string_view function, DWORD error = 0, int count = -1, int skip = 0)
      : function_(function) {
    inject_failure(function_, error, count, skip);
  }
  ~ScopedFailure() { clear_failure(function_); }
  ScopedFailure(const ScopedFailure&) = delete;
  ScopedFailure& operator=(const ScopedFailure&) = delete;

 private:
  std::string function_;
};

// How a call fails at its fail point. Most set the last error and return
// their failure value; the registry and printer-data calls answer the error
// code itself (kAnswersError); others pass the error to a function of their
// own that fails them (the C run time sets errno).
struct AnswersError {};
inline constexpr AnswersError kAnswersError{};

template <typename R>
  requires(!std::invocable<R, DWORD>)
R fail_call(DWORD error, R failed) {
  ::SetLastError(error);
  return failed;
}
inline DWORD fail_call(DWORD error, AnswersError) { return error; }
template <std::invocable<DWORD> F>
auto fail_call(DWORD error, F fail) {
  return fail(error);
}

}  // namespace vplat

// Starts a stand-in call that can fail: when a test armed a failure of
// `name`, the call fails with `own_error` (or the armed code) the way `how`
// says: a failure value to return after setting the last error,
// vplat::kAnswersError, or a function that takes the error and fails the call.
#define VPLAT_FAIL_POINT(name, own_error, how)                                    \
  do {                                                                            \
    if (const DWORD vplat_injected_ = ::vplat::injected_failure(name, own_error)) \
      return ::vplat::fail_call(vplat_injected_, how);                            \
  } while (0)
