// Test fixture for vorldata's exports: loads the built library once, binds
// dma_GetValue and dma_SetValue by name, and gives each test a settings block
// (DEVMODE + extension) and a settings record as plain bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "byte_compare.h"
#include "vorldata/dma_exports.h"

namespace vorl::dmatest {

// Byte offsets of the stores inside the test's buffers.
inline constexpr std::size_t kExt = 1532;  // the settings extension starts here in the block

class DmaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  // Result of one read, with the value buffer pre-filled with 0xEE so that
  // the bytes the read cleared and wrote show.
  struct Read {
    WORD status = 0xFFFF;
    WORD type = 0xFFFF;
    LONG size = -1;
    WORD store = 0xFFFF;
    vtest::Bytes value;
  };

  Read read(WORD id, bool with_devmode = true, bool with_record = true);
  WORD write(WORD id, WORD type, LONG size, const vtest::Bytes& value);
  // Writes a text or LOGFONTW: the value buffer holds the address of `data`.
  WORD write_address(WORD id, WORD type, LONG size, const void* data);

  // Puts hand-written bytes into a buffer, and takes bytes out of one.
  static void put(std::vector<std::uint8_t>& buf, std::size_t offset, const vtest::Bytes& bytes);
  static vtest::Bytes at(const std::vector<std::uint8_t>& buf, std::size_t offset, std::size_t n);

  DEVMODEW* devmode() { return reinterpret_cast<DEVMODEW*>(block.data()); }

  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(1532 + 3836);
  std::vector<std::uint8_t> record = std::vector<std::uint8_t>(4472);

  static inline void* library_ = nullptr;
  static inline PFN_dma_GetValue get_ = nullptr;
  static inline PFN_dma_SetValue set_ = nullptr;
};

}  // namespace vorl::dmatest
