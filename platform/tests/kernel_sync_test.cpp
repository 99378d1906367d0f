// Critical sections across threads, interlocked calls and the tick count.
#include <gtest/gtest.h>

#include <thread>

#include "vplat/windows.h"

namespace {

// Runs `body` on another thread and waits for it.
template <typename F>
void on_other_thread(F body) {
  std::thread t(body);
  t.join();
}

TEST(CriticalSection, IsRecursiveForItsOwnerOnly) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));  // the owner enters a third time

  bool other = true;
  on_other_thread([&] { other = TryEnterCriticalSection(&cs); });
  EXPECT_FALSE(other);

  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  on_other_thread([&] { other = TryEnterCriticalSection(&cs); });
  EXPECT_FALSE(other);  // still held once

  // A thread that does not own the section cannot release it.
  on_other_thread([&] { LeaveCriticalSection(&cs); });
  on_other_thread([&] { other = TryEnterCriticalSection(&cs); });
  EXPECT_FALSE(other);

  LeaveCriticalSection(&cs);
  on_other_thread([&] {
    other = TryEnterCriticalSection(&cs);
    if (other) LeaveCriticalSection(&cs);
  });
  EXPECT_TRUE(other);
  DeleteCriticalSection(&cs);
}

TEST(CriticalSection, SerialisesWaitingThreads) {
  CRITICAL_SECTION cs;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
  long counter = 0;  // plain on purpose: only the section protects it
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      EnterCriticalSection(&cs);
      EnterCriticalSection(&cs);
      ++counter;
      LeaveCriticalSection(&cs);
      LeaveCriticalSection(&cs);
    }
  };
  std::thread a(work), b(work), c(work);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(counter, 60000);
  DeleteCriticalSection(&cs);
}

TEST(Interlocked, AnswerTheNewOrTheOldValue) {
  LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 7), 12);  // no match: unchanged
  EXPECT_EQ(v, 12);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
  EXPECT_EQ(v, 1);
  LONG edge = 0x7FFFFFFF;
  EXPECT_EQ(InterlockedIncrement(&edge), static_cast<LONG>(0x80000000u));  // wraps as on the platform
}

TEST(TickCount, FollowsTheFixedClock) {
  SYSTEMTIME t{2024, 2, 0, 29, 23, 59, 59, 0};
  vplat::ScopedClock clock(t, 0xFFFFFFF0ull);
  EXPECT_EQ(GetTickCount64(), 0xFFFFFFF0ull);
  vplat::advance_clock(0x20);
  EXPECT_EQ(GetTickCount64(), 0x100000010ull);
  EXPECT_EQ(GetTickCount(), 0x10u);  // the 32-bit count wraps
}

}  // namespace
