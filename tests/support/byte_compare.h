// Byte comparison for tests: on a difference it names the first differing
// offset and shows a hex window of both buffers around it, so a failing test
// reads like a diff of a protocol dump.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vtest {

using Bytes = std::vector<std::uint8_t>;

// Bytes from a hex text: "D0 FF ff,0a" (blanks, commas and newlines ignored;
// '#' starts a comment to the end of the line).
Bytes hex(std::string_view text);

// Bytes of a text, without a terminator.
Bytes ascii(std::string_view text);

// Concatenation, for expected streams written piece by piece.
Bytes cat(std::initializer_list<std::span<const std::uint8_t>> parts);

// A hex window of `data` around `offset`, one line per 16 bytes.
std::string hex_window(std::span<const std::uint8_t> data, std::size_t offset, std::size_t context = 32);

::testing::AssertionResult BytesEqual(std::span<const std::uint8_t> expected, std::span<const std::uint8_t> actual);

}  // namespace vtest

#define EXPECT_BYTES_EQ(expected, actual) EXPECT_TRUE(::vtest::BytesEqual((expected), (actual)))
#define ASSERT_BYTES_EQ(expected, actual) ASSERT_TRUE(::vtest::BytesEqual((expected), (actual)))
