// The per-thread last error.
#include "vplat/errors.h"

namespace {
// Keeps each thread's own last-error code, zero until that thread sets it.
thread_local DWORD t_last_error = 0;
}

extern "C" {
DWORD WINAPI GetLastError() { return t_last_error; }
void WINAPI SetLastError(DWORD error) { t_last_error = error; }
}
