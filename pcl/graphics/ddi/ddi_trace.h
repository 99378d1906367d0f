// The entry and exit lines every export of vorlgfx writes to the trace log.
#pragma once

#include <cstdint>
#include <type_traits>

#include "pclcommon/log/trace_log.h"

namespace vorlgfx {

// Writes "IN <<" + name now and, at the end of the scope, "OUT>>" + the exit
// text formatted with the result set by the body.
class TracedCall {
 public:
  explicit TracedCall(const WCHAR* name) { TraceEnter(name); }
  TracedCall(const TracedCall&) = delete;
  TracedCall& operator=(const TracedCall&) = delete;

  // The body's last error survives the trace line (reading the log's switch
  // file may set another). Without entry and exit lines nothing is
  // formatted: drawing calls come by the thousand a page.
  template <class T>
  T Exit(const WCHAR* format, T result) {
    const DWORD error = GetLastError();
    if (LinesOn()) {
      if constexpr (sizeof(T) > 4 || std::is_pointer_v<T>) {
        TraceExit(format, static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(result) & 0xFFFFFFFFu));
      } else {
        TraceExit(format, result);
      }
    }
    SetLastError(error);
    return result;
  }
  void Exit(const WCHAR* text) {
    const DWORD error = GetLastError();
    if (LinesOn()) TraceExit(text);
    SetLastError(error);
  }

 private:
  static bool LinesOn() { return IsTraceLogOn() && (GetTraceLogMask() & kTraceEntryExit); }
};

}  // namespace vorlgfx
