// Critical sections: a recursive lock kept in the section's own fields (a
// three-state futex word and the owner's thread id), so initialising one
// never allocates and a section that is never deleted leaks nothing.
#include <atomic>
#include <chrono>
#include <thread>

#include "kernel/kernel_internal.h"
#include "vplat/errors.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"

namespace {

// The kernel's thread id serves as owner value. It is never 0, so it cannot match the null that
// marks an unowned section.
HANDLE self() { return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(vplat::internal::thread_id())); }

// LockCount holds 0 for free, 1 for held and 2 for held with possible waiters. The uncontended
// path is one exchange from 0 to 1.
void lock_word(CRITICAL_SECTION* cs) {
  std::atomic_ref<LONG> state(cs->LockCount);
  LONG c = 0;
  if (state.compare_exchange_strong(c, 1, std::memory_order_acquire)) return;
  // Marks the lock as contended before sleeping, so that the holder knows to wake someone. If the
  // exchange returns 0, the holder had just left and the lock is now ours.
  if (c != 2) c = state.exchange(2, std::memory_order_acquire);
  while (c != 0) {
    state.wait(2, std::memory_order_relaxed);
    // A woken thread takes the lock as 2, not 1, because others may still sleep. At worst this
    // costs one needless wake-up.
    c = state.exchange(2, std::memory_order_acquire);
  }
}

bool try_lock_word(CRITICAL_SECTION* cs) {
  std::atomic_ref<LONG> state(cs->LockCount);
  LONG c = 0;
  return state.compare_exchange_strong(c, 1, std::memory_order_acquire);
}

void unlock_word(CRITICAL_SECTION* cs) {
  std::atomic_ref<LONG> state(cs->LockCount);
  // Wakes a waiter only from state 2, so an uncontended release makes no notification. Release
  // order pairs with the acquire in lock_word and publishes the writes made under the lock.
  if (state.exchange(0, std::memory_order_release) == 2) state.notify_one();
}

void init(CRITICAL_SECTION* cs, DWORD spin) {
  cs->DebugInfo = nullptr;
  cs->LockCount = 0;
  cs->RecursionCount = 0;
  cs->OwningThread = nullptr;
  cs->LockSemaphore = nullptr;
  cs->SpinCount = spin;
}

}  // namespace

extern "C" {

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs) init(cs, 0);
}

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin_count) {
  VPLAT_FAIL_POINT("InitializeCriticalSectionAndSpinCount", ERROR_NOT_ENOUGH_MEMORY, FALSE);
  if (!cs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  init(cs, spin_count);
  return TRUE;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  std::atomic_ref<HANDLE> owner(cs->OwningThread);
  const HANDLE me = self();
  // A relaxed read is enough: only this thread stores its own id, so a stale or foreign value can
  // never equal it.
  if (owner.load(std::memory_order_relaxed) == me) {
    ++cs->RecursionCount;
    return;
  }
  lock_word(cs);
  owner.store(me, std::memory_order_relaxed);
  // RecursionCount is a plain field, touched by the owner alone, hence after the lock is taken.
  cs->RecursionCount = 1;
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return FALSE;
  std::atomic_ref<HANDLE> owner(cs->OwningThread);
  const HANDLE me = self();
  if (owner.load(std::memory_order_relaxed) == me) {
    ++cs->RecursionCount;
    return TRUE;
  }
  if (!try_lock_word(cs)) return FALSE;
  owner.store(me, std::memory_order_relaxed);
  cs->RecursionCount = 1;
  return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  std::atomic_ref<HANDLE> owner(cs->OwningThread);
  // A leave by a thread that is not the owner changes nothing, so it cannot release another
  // thread's lock.
  if (owner.load(std::memory_order_relaxed) != self()) return;
  if (--cs->RecursionCount > 0) return;
  // The owner is cleared while the lock is still held. After unlock_word a new owner may already
  // have stored its id, and this store would wipe it out.
  owner.store(nullptr, std::memory_order_relaxed);
  unlock_word(cs);
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs) init(cs, 0);
}

void WINAPI Sleep(DWORD ms) {
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  if (ms == INFINITE) {
    // INFINITE must never return; taken as a number of milliseconds it would end after about 49.7
    // days.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // extern "C"
