// Allocation failures of the C API and the option classes. This program
// replaces the global operator new, which the library and its transport use,
// so that a test can make the n-th allocation from now fail: the nothrow form
// answers null, the other throws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "qelprobe3/dsq_api.h"
#include "snmp_agent.h"

namespace {
int fail_in = 0;   // 0: none fails; n: the n-th nothrow allocation from now fails
int throw_in = 0;  // 0: none fails; n: the n-th throwing allocation from now throws
}  // namespace

// Allocation and release go through malloc and free as one pair.
__attribute__((visibility("default"))) void* operator new(std::size_t size) {
  if (throw_in > 0 && --throw_in == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
__attribute__((visibility("default"))) void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (fail_in > 0 && --fail_in == 0) return nullptr;
  return std::malloc(size ? size : 1);
}
__attribute__((visibility("default"))) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((visibility("default"))) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((visibility("default"))) void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

TEST(ProbeAllocation, InitAnswersOutOfMemoryAndKeepsNothing) {
  CDSQHandle* h = nullptr;
  fail_in = 1;  // the handle
  EXPECT_EQ(DSQInit(&h), NTlxResult::eOutOfMemory);
  EXPECT_EQ(h, nullptr);
  fail_in = 2;  // its device search; the handle is freed again
  EXPECT_EQ(DSQInit(&h), NTlxResult::eOutOfMemory);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(fail_in, 0);
}

TEST(ProbeAllocation, ADeviceWithoutItsOptionObjectIsNotBound) {
  CDSQHandle* h = nullptr;
  ASSERT_EQ(DSQInit(&h), NTlxResult::eSuccess);
  // Nobody listens there: nothing may reach the network unnoticed.
  const std::uint32_t parameter2 = std::uint32_t{tlx_testing::free_udp_port()} << 16;
  fail_in = 1;  // the option object
  EXPECT_EQ(DSQInitDevice(h, "127.0.0.1", 1, 100, parameter2), NTlxResult::eOutOfMemory);
  EXPECT_EQ(DSQRefreshOptions(h), NTlxResult::eNotInitialized);
  // A search whose discovery object or found list cannot be made.
  for (int n : {1, 2}) {
    SCOPED_TRACE(n);
    LONG count = -1;
    fail_in = n;
    EXPECT_EQ(DSQFindDeviceSNMP(h, "127.0.0.1", 1, 100, parameter2, &count), NTlxResult::eOutOfMemory);
    char a[32], m[64], t[1], o[64];
    EXPECT_EQ(DSQGetDeviceNext(h, a, m, t, o), 0);
  }
  fail_in = 0;
  DSQUnInit(h);
}

TEST(ProbeAllocation, NoExceptionLeavesTheOptionClasses) {
  // Nobody listens there: every read that gets as far as the network fails.
  const std::uint32_t parameter2 = std::uint32_t{tlx_testing::free_udp_port()} << 16;
  CDSQTirrelVardaOption option;
  throw_in = 1;  // the first allocation of the device check
  EXPECT_EQ(option.Init(1, "127.0.0.1", 100, parameter2, 0), NTlxResult::eOutOfMemory);
  throw_in = 1;  // the first allocation of the first read
  EXPECT_EQ(option.refresh_options(), NTlxResult::eOutOfMemory);
  throw_in = 0;
  LONG trays = -1;
  EXPECT_EQ(option.get_option("NumberOfInputTray", &trays, 0), NTlxResult::eSuccess);
  EXPECT_EQ(trays, 0);
}

}  // namespace
