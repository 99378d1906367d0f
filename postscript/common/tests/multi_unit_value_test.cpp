// Lengths in micrometres and 1/100000 inch: the conversions between units
// with their truncation, texts read in millimetres, inches and points, and
// the rounding of the shown decimals.
#include <gtest/gtest.h>

#include <string>

#include "ps_fixture.h"
#include "pscommon/text/multi_unit_value.h"

namespace {

using pscommon::LengthUnit;
using pscommon::MultiUnitValue;
using U = LengthUnit;

// The text is returned even when the call fails, in which case the zeroed buffer makes it empty
// and the caller's comparison fails too.
std::string Format(const MultiUnitValue& v, int decimals, LengthUnit unit) {
  char text[64] = {};
  EXPECT_TRUE(v.Format(text, sizeof text, decimals, unit));
  return text;
}

class MultiUnitValueTest : public pstest::PsModuleTest {};

// Each length is held in two whole-number fields, and both conversions drop the remainder. For 210
// mm the inch value is 210000 x 100000 / 25400 = 826771.65, kept as 826771. For 3 units of
// 1/100000 inch the other field is 3 x 0.254 = 0.762, kept as 0. For 71 point units 71 / 72 is
// below one, so both fields are 0.
TEST_F(MultiUnitValueTest, SetKeepsBothFieldsInStep) {
  const struct {
    std::uint32_t value;
    LengthUnit unit;
    std::uint32_t micrometres;
    std::uint32_t inch_value;
  } cases[] = {
      {25400, U::Micrometre, 25400, 100000},
      {1, U::Micrometre, 1, 3},              // 1 x 1000000 / 254000 = 3.9, truncated
      {210, U::Millimetre, 210000, 826771},  // A4's width
      {100000, U::HundredThousandthInch, 25400, 100000},
      {850000, U::HundredThousandthInch, 215900, 850000},  // Letter's width
      {3, U::HundredThousandthInch, 0, 3},
      {7200000, U::HundredThousandthPoint, 25400, 100000},  // 72 points
      {71, U::HundredThousandthPoint, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    MultiUnitValue v;
    v.Set(c.value, c.unit);
    EXPECT_EQ(v.micrometres, c.micrometres);
    EXPECT_EQ(v.inch_value, c.inch_value);
  }
}

// A text counts in whole millimetres, inches or points even though the unit names speak of
// hundred-thousandths: "8.5" gives 850000. A leading blank is skipped and letters after the number
// are ignored. For " 1.96" the inch value is 1960 / 0.254 = 7716.5, kept as 7716.
TEST_F(MultiUnitValueTest, ReadsTextsInTheirUnit) {
  const struct {
    const char16_t* text;
    LengthUnit unit;
    std::uint32_t micrometres;
    std::uint32_t inch_value;
  } cases[] = {
      {u"210", U::Millimetre, 210000, 826771},
      {u" 1.96", U::Millimetre, 1960, 7716},
      {u"8.5", U::HundredThousandthInch, 215900, 850000},
      {u"72", U::HundredThousandthPoint, 25400, 100000},
      {u"0.1in", U::HundredThousandthInch, 2540, 10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    MultiUnitValue v;
    ASSERT_TRUE(v.SetFromText(c.text, c.unit));
    EXPECT_EQ(v.micrometres, c.micrometres);
    EXPECT_EQ(v.inch_value, c.inch_value);
  }
  MultiUnitValue v;
  // A known value is set first, so the check at the end shows that refused texts change nothing.
  v.Set(5000, U::Micrometre);
  // The last text is refused for its size: 5000000 mm would be 5000000000 micrometres, more than
  // the 4294967295 a 32-bit field can hold.
  for (const char16_t* refused : {u"", u"abc", u"-1", u"5000000"}) EXPECT_FALSE(v.SetFromText(refused, U::Millimetre));
  // The number is fine here; it is the unit that texts cannot be read in.
  EXPECT_FALSE(v.SetFromText(u"5", U::Micrometre));
  EXPECT_EQ(v.micrometres, 5000u);
}

TEST_F(MultiUnitValueTest, ReadsBackWholeUnitsAndDecimals) {
  const struct {
    const char* name;
    std::uint32_t micrometres_or_inch;
    LengthUnit set_in;
    bool rounding;
    LengthUnit unit;
    int decimals;
    std::uint32_t integer;
    std::uint32_t fraction;
    const char* text;
  } cases[] = {
      {"210 mm", 210000, U::Micrometre, false, U::Millimetre, 1, 210, 0, "210.0"},
      {"1.5 mm unrounded", 1500, U::Micrometre, false, U::Millimetre, 0, 1, 0, "1"},
      {"1.5 mm rounded", 1500, U::Micrometre, true, U::Millimetre, 0, 2, 0, "2"},
      {"1.96 mm, one decimal, rounded", 1960, U::Micrometre, true, U::Millimetre, 1, 2, 0, "2.0"},
      {"1.96 mm, one decimal", 1960, U::Micrometre, false, U::Millimetre, 1, 1, 9, "1.9"},
      {"1.234 mm, four decimals", 1234, U::Micrometre, false, U::Millimetre, 4, 1, 2340, "1.2340"},
      {"8.5 in", 850000, U::HundredThousandthInch, false, U::HundredThousandthInch, 2, 8, 50, "8.50"},
      {"8.5 in rounded", 850000, U::HundredThousandthInch, true, U::HundredThousandthInch, 0, 9, 0, "9"},
      {"0.12345 in, rounded", 12345, U::HundredThousandthInch, true, U::HundredThousandthInch, 3, 0, 123, "0.123"},
      {"0.12355 in, rounded", 12355, U::HundredThousandthInch, true, U::HundredThousandthInch, 3, 0, 124, "0.124"},
      {"8.5 in in points", 850000, U::HundredThousandthInch, false, U::HundredThousandthPoint, 5, 612, 0,
       "612.00000"},
      {"micrometres", 2540, U::Micrometre, true, U::Micrometre, 0, 2540, 0, "2540"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MultiUnitValue v;
    v.Set(c.micrometres_or_inch, c.set_in);
    // The flag is set after the value because it acts on reading; the stored fields keep their
    // exact numbers.
    v.rounding = c.rounding;
    EXPECT_EQ(v.GetInteger(c.unit), c.integer);
    EXPECT_EQ(v.GetFraction(c.decimals, c.unit), c.fraction);
    EXPECT_EQ(Format(v, c.decimals, c.unit), c.text);
  }
}

TEST_F(MultiUnitValueTest, AnUnknownUnitIsLoggedAndReadsZero) {
  StartLogging(4);
  MultiUnitValue v;
  v.Set(1000, U::Micrometre);
  // The four units used in this file do not include the value 4. Setting with it must leave the
  // earlier 1000 micrometres in place, and reading with it gives zero instead of failing.
  v.Set(5, static_cast<LengthUnit>(4));
  EXPECT_EQ(v.micrometres, 1000u);
  EXPECT_EQ(v.GetInteger(static_cast<LengthUnit>(4)), 0u);
  EXPECT_EQ(Format(v, 0, static_cast<LengthUnit>(4)), "0");
  const std::string log = ReadLog();
  EXPECT_NE(log.find("MultiUnitValue: Unknown aUnit(4).\r\n"), std::string::npos) << log;

  // Six decimals are refused with the buffer untouched, while a buffer that is too small is no
  // error: its four bytes take three characters of "1.000" and the terminator.
  char text[4] = {'#', '#', '#', '#'};
  EXPECT_FALSE(v.Format(text, sizeof text, 6, U::Millimetre));
  EXPECT_EQ(text[0], '#');
  EXPECT_TRUE(v.Format(text, sizeof text, 3, U::Millimetre));  // "1.000" cut to its buffer
  EXPECT_EQ(std::string(text), "1.0");
}

}  // namespace
