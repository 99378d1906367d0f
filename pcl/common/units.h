// Length conversions between tenths of a millimetre (model data and
// settings) and hundredths of an inch, rounding half away from zero with the
// sign of the input, in integer arithmetic.
#pragma once

#include <cstdint>

// (|v| x 1000 / 254 + 5) / 10 with v's sign: 2100 -> 827.
constexpr std::int32_t TenthsMmToHundredthsInch(std::int32_t v) {
  const std::int64_t a = v < 0 ? -static_cast<std::int64_t>(v) : v;
  const std::int64_t r = (a * 1000 / 254 + 5) / 10;
  return static_cast<std::int32_t>(v < 0 ? -r : r);
}

// ((|v| x 254) / 10 + 5) / 10 with v's sign: 850 -> 2159.
constexpr std::int32_t HundredthsInchToTenthsMm(std::int32_t v) {
  const std::int64_t a = v < 0 ? -static_cast<std::int64_t>(v) : v;
  const std::int64_t r = (a * 254 / 10 + 5) / 10;
  return static_cast<std::int32_t>(v < 0 ? -r : r);
}

// whole = v / 100 and fraction = v mod 100, or (v mod 100) / 10 with
// `one_digit`: 1; 0 for a missing output.
constexpr int SplitHundredths(int one_digit, std::uint16_t v, std::uint16_t* whole, std::uint16_t* fraction) {
  if (!whole || !fraction) return 0;
  *whole = static_cast<std::uint16_t>(v / 100);
  *fraction = static_cast<std::uint16_t>(one_digit ? (v % 100) / 10 : v % 100);
  return 1;
}

// 1 when a >= b (unsigned), else 0.
constexpr int IsAtLeast(std::uint32_t a, std::uint32_t b) { return a >= b ? 1 : 0; }
