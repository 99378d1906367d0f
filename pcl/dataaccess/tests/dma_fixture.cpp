/*
 * Opens the library under test once for a suite and sends reads and writes through the two
 * function pointers bound from it. Set-up has to succeed first, since read and write call straight
 * through those pointers. The library handle and the pointers are shared by a suite's tests, while
 * block and record belong to one test and start zeroed.
 */
#include "dma_fixture.h"

#include <dlfcn.h>

#include <algorithm>

namespace vorl::dmatest {

void DmaTest::SetUpTestSuite() {
  library_ = dlopen(VORLDATA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library_, nullptr) << dlerror();
  get_ = reinterpret_cast<PFN_dma_GetValue>(dlsym(library_, kDmaGetValueName));
  set_ = reinterpret_cast<PFN_dma_SetValue>(dlsym(library_, kDmaSetValueName));
  ASSERT_NE(get_, nullptr);
  ASSERT_NE(set_, nullptr);
}

void DmaTest::TearDownTestSuite() {
  // The pointers lead into the library, so they are cleared before it is unloaded. library_ is
  // null here if dlopen failed.
  get_ = nullptr;
  set_ = nullptr;
  if (library_) dlclose(library_);
  library_ = nullptr;
}

DmaTest::Read DmaTest::read(WORD id, bool with_devmode, bool with_record) {
  Read r;
  r.value.assign(8, 0xEE);
  r.status = get_(id, with_devmode ? devmode() : nullptr, with_record ? record.data() : nullptr, &r.type,
                  &r.size, r.value.data(), &r.store);
  return r;
}

WORD DmaTest::write(WORD id, WORD type, LONG size, const vtest::Bytes& value) {
  return set_(id, devmode(), record.data(), type, size, value.data());
}

WORD DmaTest::write_address(WORD id, WORD type, LONG size, const void* data) {
  // Passes &data, not data; the parameter that holds the address lives only until this call
  // returns.
  return set_(id, devmode(), record.data(), type, size, &data);
}

void DmaTest::put(std::vector<std::uint8_t>& buf, std::size_t offset, const vtest::Bytes& bytes) {
  // A failed check leaves put alone, not the calling test.
  ASSERT_LE(offset + bytes.size(), buf.size());
  std::copy(bytes.begin(), bytes.end(), buf.begin() + static_cast<std::ptrdiff_t>(offset));
}

vtest::Bytes DmaTest::at(const std::vector<std::uint8_t>& buf, std::size_t offset, std::size_t n) {
  return vtest::Bytes(buf.begin() + static_cast<std::ptrdiff_t>(offset),
                      buf.begin() + static_cast<std::ptrdiff_t>(offset + n));
}

}  // namespace vorl::dmatest
