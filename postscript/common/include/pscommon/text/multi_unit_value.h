// A length entered and shown in millimetres, inches or points (user paper
// sizes, margins), kept twice: in micrometres and in 1/100000 inch, so that
// a value entered in one system of units reads back exactly in it. Products
// and quotients are unsigned 64-bit and truncated; the fields keep 32 bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vplat/windows.h"

namespace pscommon {

enum class LengthUnit : int {
  Micrometre = 0,              // kept in micrometres
  Millimetre = 1,              // reads and writes micrometres, texts in millimetres
  HundredThousandthInch = 2,   // kept in 1/100000 inch, texts in inches
  HundredThousandthPoint = 3,  // 1/100000 point (72 to the inch), texts in points
};

// The longest text Format writes, without its terminator.
inline constexpr std::size_t kMaxLengthText = 63;
inline constexpr int kMaxLengthDecimals = 5;

struct MultiUnitValue {
  std::uint32_t micrometres = 0;
  std::uint32_t inch_value = 0;  // 1/100000 inch
  // Round to the last shown decimal when reading; set by the user of the value.
  bool rounding = false;

  // Stores `value` in `unit` and keeps the other field in step.
  void Set(std::uint32_t value, LengthUnit unit);
  // Reads a decimal number (leading blanks, an optional sign, digits with a
  // point) in millimetres, inches or points and stores it; false, storing
  // nothing, for another unit, a text that holds no number, or a number
  // below 0 or too large for the fields.
  [[nodiscard]] bool SetFromText(const WCHAR* text, LengthUnit unit);
  // The value in the unit's finest step (micrometres, 1/100000 inch or
  // point), with half of the last shown decimal added when rounding.
  std::uint32_t GetScaled(int decimals, LengthUnit unit) const;
  // The whole millimetres, inches or points (micrometres for unit 0).
  std::uint32_t GetInteger(LengthUnit unit) const;
  // The first `decimals` decimal digits (0 for units without decimals).
  std::uint32_t GetFraction(int decimals, LengthUnit unit) const;
  // The value with 0 to 5 decimals ("%u", "%u.%01u" ... "%u.%05u"): the
  // integer part and the decimals both from the one value, rounded to the
  // last shown decimal when rounding is set (1.96 mm with one decimal reads
  // 2.0, never 1.0). Cut to the buffer; false for decimals outside 0 to 5 or
  // an empty buffer.
  [[nodiscard]] bool Format(char* buffer, std::size_t size, int decimals, LengthUnit unit) const;
};

}  // namespace pscommon
