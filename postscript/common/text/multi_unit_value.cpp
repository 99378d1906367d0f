// Lengths kept in micrometres and in 1/100000 inch.
#include "pscommon/text/multi_unit_value.h"

#include <cstdio>
#include <string>

#include "pscommon/log/log.h"

namespace pscommon {
namespace {

// Holds one length both in micrometres and in 1/100000 inch, and reads it back as a number or as
// text. Set fills both fields from a value in one unit, and SetFromText scales a parsed number and
// passes it to Set. Reading goes through GetScaled, which picks the field for the unit and adds
// the rounding; GetInteger, GetFraction and Format then split its result by ScaleOf. Points have
// no field of their own and are derived from the inch value.
constexpr const char* kContext = "MultiUnitValue";
constexpr std::uint64_t kPointsPerInch = 72;

// Logs the unknown unit itself, so callers only choose their fallback: no change, 0, false or, in
// Format, the text "0".
bool IsKnown(LengthUnit unit) {
  switch (unit) {
    case LengthUnit::Micrometre:
    case LengthUnit::Millimetre:
    case LengthUnit::HundredThousandthInch:
    case LengthUnit::HundredThousandthPoint: return true;
  }
  PS_LOG(Error, kContext, "Unknown aUnit(%d).\n", static_cast<int>(unit));
  return false;
}

// The finest steps in one millimetre, inch or point; 1 for micrometres.
std::uint64_t ScaleOf(LengthUnit unit) {
  switch (unit) {
    case LengthUnit::Millimetre: return 1000;
    case LengthUnit::HundredThousandthInch:
    case LengthUnit::HundredThousandthPoint: return 100000;
    case LengthUnit::Micrometre: break;
  }
  return 1;
}

// The power of ten of the last shown decimal, in finest steps: 3 - decimals
// for millimetres, 5 - decimals for inches and points, 0 for micrometres.
int RoundingExponent(int decimals, LengthUnit unit) {
  switch (unit) {
    case LengthUnit::Millimetre: return 3 - decimals;
    case LengthUnit::HundredThousandthInch:
    case LengthUnit::HundredThousandthPoint: return 5 - decimals;
    case LengthUnit::Micrometre: break;
  }
  return 0;
}

// An exponent of 0 or less gives 1; the cap of 18 keeps the product within 64 bits.
std::uint64_t PowerOfTen(int exponent) {
  std::uint64_t p = 1;
  for (int i = 0; i < exponent && i < 18; ++i) p *= 10;
  return p;
}

// Multiplies first to keep precision, then truncates: 25400 micrometres give 100000, and 210000
// give 826771.
std::uint64_t InchFromMicrometres(std::uint64_t micrometres) { return micrometres * 1000000 / 254000; }
// Truncates as well, so a round trip can lose a step: 826771 gives 209999, not 210000. Set
// therefore derives only the other field from the value it was given.
std::uint64_t MicrometresFromInch(std::uint64_t inch) { return inch * 254000 / 1000000; }

}  // namespace

void MultiUnitValue::Set(std::uint32_t value, LengthUnit unit) {
  if (!IsKnown(unit)) return;
  std::uint64_t um = 0;
  std::uint64_t inch = 0;
  switch (unit) {
    case LengthUnit::Micrometre:
      um = value;
      inch = InchFromMicrometres(um);
      break;
    case LengthUnit::Millimetre:
      um = static_cast<std::uint64_t>(value) * 1000;
      inch = InchFromMicrometres(um);
      break;
    case LengthUnit::HundredThousandthInch:
      inch = value;
      um = MicrometresFromInch(inch);
      break;
    case LengthUnit::HundredThousandthPoint:
      // 7200000 steps, which are 72 points, give 100000, one inch. The remainder of the division
      // is dropped.
      inch = value / kPointsPerInch;
      um = MicrometresFromInch(inch);
      break;
  }
  // The inch value is the larger number, about 3.94 per micrometre, so it fits 32 bits only up to
  // roughly 1.09 billion micrometres.
  micrometres = static_cast<std::uint32_t>(um);
  inch_value = static_cast<std::uint32_t>(inch);
}

bool MultiUnitValue::SetFromText(const WCHAR* text, LengthUnit unit) {
  if (!IsKnown(unit)) return false;
  if (unit == LengthUnit::Micrometre || !text) return false;
  WCHAR* end = nullptr;
  const double parsed = wcstod(text, &end);
  // No number was found. Text after a number is ignored: "12.5mm" reads as 12.5.
  if (end == text) return false;
  // Single precision as the text is scanned, times the unit's scale,
  // truncated toward zero.
  const float number = static_cast<float>(parsed);
  const float product = number * static_cast<float>(ScaleOf(unit));
  // Written as a negation so that NaN is refused too. The upper bound is 2^32, beyond which the
  // cast would be undefined.
  if (!(product >= 0.0f) || product >= 4294967296.0f) return false;
  const auto steps = static_cast<std::uint32_t>(product);
  // Millimetres are already scaled by 1000: "1.5" is 1500 steps, which are micrometres. Passing
  // Millimetre would multiply by 1000 again.
  Set(steps, unit == LengthUnit::Millimetre ? LengthUnit::Micrometre : unit);
  return true;
}

std::uint32_t MultiUnitValue::GetScaled(int decimals, LengthUnit unit) const {
  if (!IsKnown(unit)) return 0;
  std::uint64_t base = micrometres;
  if (unit == LengthUnit::HundredThousandthInch) base = inch_value;
  if (unit == LengthUnit::HundredThousandthPoint) base = static_cast<std::uint64_t>(inch_value) * kPointsPerInch;
  const int exponent = RoundingExponent(decimals, unit);
  // Adds half of the last shown decimal and leaves the cutting to the callers: 12345 micrometres
  // at two decimals of a millimetre become 12350, read as 12.35.
  if (rounding && exponent > 0) base += PowerOfTen(exponent) / 2;
  return static_cast<std::uint32_t>(base);
}

std::uint32_t MultiUnitValue::GetInteger(LengthUnit unit) const {
  if (!IsKnown(unit)) return 0;
  // Zero decimals round to the whole unit: 1500 micrometres give 2 mm with rounding and 1 without.
  return static_cast<std::uint32_t>(GetScaled(0, unit) / ScaleOf(unit));
}

std::uint32_t MultiUnitValue::GetFraction(int decimals, LengthUnit unit) const {
  if (!IsKnown(unit) || unit == LengthUnit::Micrometre) return 0;
  const std::uint64_t within = GetScaled(decimals, unit) % ScaleOf(unit);
  const int exponent = RoundingExponent(decimals, unit);
  // More decimals than the unit keeps: the missing digits are zeros.
  if (exponent < 0) return static_cast<std::uint32_t>(within * PowerOfTen(-exponent));
  return static_cast<std::uint32_t>(within / PowerOfTen(exponent));
}

bool MultiUnitValue::Format(char* buffer, std::size_t size, int decimals, LengthUnit unit) const {
  if (!buffer || size == 0 || decimals < 0 || decimals > kMaxLengthDecimals) return false;
  char text[kMaxLengthText + 1] = {};
  if (!IsKnown(unit)) {
    std::snprintf(text, sizeof text, "0");
  } else if (decimals == 0) {
    std::snprintf(text, sizeof text, "%u", GetInteger(unit));
  } else {
    // Integer and decimals from the same rounded value, so that 1.96 mm
    // with one decimal reads 2.0.
    const std::uint64_t scaled = GetScaled(decimals, unit);
    // GetInteger would not do here, as it rounds to a whole unit: 1600 micrometres would print as
    // 2.6 instead of 1.6.
    const auto whole = static_cast<unsigned>(scaled / ScaleOf(unit));
    // The fraction is padded with leading zeros: 1050 micrometres at two decimals have the
    // fraction 5 and must read 1.05.
    std::snprintf(text, sizeof text, "%u.%0*u", whole, decimals, GetFraction(decimals, unit));
  }
  const std::string out(text);
  // A text too long for the buffer is cut, and the call still succeeds.
  const std::size_t n = out.size() < size - 1 ? out.size() : size - 1;
  out.copy(buffer, n);
  buffer[n] = '\0';
  return true;
}

}  // namespace pscommon
