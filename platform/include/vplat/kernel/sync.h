// Critical sections, interlocked operations, sleeping and tick counts.
#pragma once

#include "vplat/types.h"

// A recursive lock owned by one thread at a time. The fields keep the
// platform's 40-byte layout; callers never touch them.
struct CRITICAL_SECTION {
  PVOID DebugInfo;
  LONG LockCount;  // 0 free, 1 held, 2 held with waiters
  LONG RecursionCount;
  HANDLE OwningThread;
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
};
static_assert(sizeof(CRITICAL_SECTION) == 40);
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
using PCRITICAL_SECTION = CRITICAL_SECTION*;

constexpr DWORD INFINITE = 0xFFFFFFFFu;

extern "C" {

VPLAT_API void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs);
// As InitializeCriticalSection; the spin count is kept but not used.
VPLAT_API BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin_count);
// Waits for the section; a thread that already owns it enters again.
VPLAT_API void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs);
// Enters without waiting: TRUE when the section is now owned by this thread.
VPLAT_API BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs);
// Leaves once; the section is free when every Enter has been left. A Leave by
// a thread that does not own the section does nothing.
VPLAT_API void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs);
VPLAT_API void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs);

// Suspends the calling thread for `ms` milliseconds (0: yields).
VPLAT_API void WINAPI Sleep(DWORD ms);
// Milliseconds since the machine started, from the machine clock (which a
// test can fix); GetTickCount wraps after 49.7 days.
VPLAT_API DWORD WINAPI GetTickCount();
VPLAT_API ULONGLONG WINAPI GetTickCount64();

}  // extern "C"

// Interlocked operations: full barriers, answering the new value
// (Increment, Decrement) or the value before (Exchange, CompareExchange,
// ExchangeAdd), as the platform's intrinsics do.
inline LONG InterlockedIncrement(LONG volatile* target) {
  return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* target) {
  return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
