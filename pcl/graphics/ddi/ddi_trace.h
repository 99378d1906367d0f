// The entry and exit lines every export of vorlgfx writes to the trace log.
#pragma once

#include <cstdint>

#include "trace_log.h"

namespace vorlgfx {

// Writes "IN <<" + name now and, at the end of the scope, "OUT>>" + the exit
// text formatted with the result set by the body.
class TracedCall {
 public:
  explicit TracedCall(const WCHAR* name) { TraceEnter(name); }
  TracedCall(const TracedCall&) = delete;
  TracedCall& operator=(const TracedCall&) = delete;

  template <class T>
  T Exit(const WCHAR* format, T result) {
    if constexpr (sizeof(T) > 4 || std::is_pointer_v<T>) {
      TraceExit(format, static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(result) & 0xFFFFFFFFu));
    } else {
      TraceExit(format, result);
    }
    return result;
  }
  void Exit(const WCHAR* text) { TraceExit(text); }
};

}  // namespace vorlgfx
