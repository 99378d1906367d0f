// The function ids of vorldata's functions for outside tools, and their map
// to setting ids: a directory of 13 entries, each with the lowest and highest
// function id of its own rows, and 661 rows {function id, DDMID}. The rows
// are written as lines of consecutive function ids that map to consecutive
// setting ids and expanded at compile time; each entry's row count is checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vorl {

struct DmaMapRow {
  std::uint16_t function_id;
  std::uint16_t ddmid;
};

struct DmaMapEntry {
  const DmaMapRow* rows;  // ended by a zero row
  std::uint16_t first;
  std::uint16_t last;
};

inline constexpr std::size_t kDmaMapEntries = 13;
inline constexpr std::size_t kDmaMapRowCount = 661;

// The directory: 13 entries, then the null entry that ends it.
[[nodiscard]] std::span<const DmaMapEntry> DmaFunctionDirectory() noexcept;

// The setting id of a function id: the first directory entry whose range
// holds the id, searched alone. False for an id no row names (negative ids
// and ids above 16 bits included).
[[nodiscard]] bool TranslateDmaFunctionId(std::int64_t function_id, std::uint16_t& ddmid) noexcept;

// The encoded-text function ids 0x9001-0x9008 and the largest text, in bytes
// with its terminator, that a tool may give for each.
inline constexpr std::uint16_t kDmaEncodedFirst = 0x9001;
inline constexpr std::uint16_t kDmaEncodedLast = 0x9008;
[[nodiscard]] constexpr bool IsDmaEncodedFunction(std::int64_t id) noexcept {
  return id >= kDmaEncodedFirst && id <= kDmaEncodedLast;
}
[[nodiscard]] std::int32_t DmaEncodedTextLimit(std::uint16_t function_id) noexcept;

}  // namespace vorl
