// Value-type operations: sizes, conversions, storing into a slot and
// comparing by type.
#include <gtest/gtest.h>

#include <cstring>

#include "pclcommon/settings/settings_records.h"

namespace {

// Passing -1 leaves the size to be worked out from the type. Types 0, 7 and 11 have no size and
// answer 0.
TEST(SettingValues, SizeByType) {
  const std::uint8_t slot[8] = {};
  const struct {
    std::uint16_t type;
    std::int32_t size;
  } cases[] = {{1, 4}, {2, 2}, {3, 2}, {4, 4}, {5, 4}, {8, 1}, {9, 92}, {10, 4}, {0, 0}, {7, 0}, {11, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(GetSettingValueSize(slot, c.type, -1), c.size);
  }
}

// A text slot holds a pointer, so the address of the pointer is passed. "abc" with its terminator
// is 4 units, 8 bytes; a size given by the caller, such as 64, wins over the measured one.
TEST(SettingValues, TextSizeComesFromTheTextOrTheCaller) {
  const WCHAR* text = u"abc";
  EXPECT_EQ(GetSettingValueSize(&text, kValueText, -1), 8);
  EXPECT_EQ(GetSettingValueSize(&text, kValueText, 64), 64);
  const WCHAR* none = nullptr;
  EXPECT_EQ(GetSettingValueSize(&none, kValueText, -1), 0);
  EXPECT_EQ(GetSettingValueSize(nullptr, kValueText, -1), 0);
}

TEST(SettingValues, ConversionsExtendByType) {
  const std::uint8_t bytes[4] = {0xFE, 0xFF, 0xFF, 0xFF};  // -2 as 32 bits
  EXPECT_EQ(TypedValueToInt(kValueInt32, bytes), -2);
  EXPECT_EQ(TypedValueToInt(kValueShort, bytes), -2);
  // The same bytes FE FF are -2 as a signed short but 65534 as an unsigned one, so the type alone
  // decides the extension. Types that hold no number convert to 0.
  EXPECT_EQ(TypedValueToInt(kValueUShort, bytes), 0xFFFE);
  EXPECT_EQ(TypedValueToInt(kValueByte, bytes), 0xFE);
  EXPECT_EQ(TypedValueToInt(kValueFontLong, bytes), -2);
  EXPECT_EQ(TypedValueToInt(kValueText, bytes), 0);
  EXPECT_EQ(TypedValueToInt(kValueInt32, nullptr), 0);
  EXPECT_EQ(TypedValueToUnsigned(kValueULong, bytes), 0xFFFFFFFEu);
  // A short is sign-extended to 32 bits before it is taken as unsigned: FFFE becomes FFFFFFFE.
  EXPECT_EQ(TypedValueToUnsigned(kValueShort, bytes), 0xFFFFFFFEu);
  EXPECT_EQ(TypedValueToShort(kValueULong, bytes), 0xFFFE);
  EXPECT_EQ(TypedValueToShort(kValueByte, bytes), 0xFE);
  EXPECT_EQ(TypedValueToShort(kValueLogFont, bytes), 0);
}

TEST(SettingValues, StoreClearsTheSlotAndCopiesTheTypesWidth) {
  std::uint8_t slot[8];
  const std::uint32_t value = 0x11223344;
  const struct {
    std::uint16_t type;
    std::uint8_t expected[8];
  } cases[] = {
      {kValueLong, {0x44, 0x33, 0x22, 0x11, 0xAA, 0xAA, 0xAA, 0xAA}},
      {kValueUShort, {0x44, 0x33, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0xAA}},
      {kValueByte, {0x44, 0x00, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0xAA}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // The AA filling shows what is touched: the first four bytes are cleared and then take the
    // type's width, so a short leaves 44 33 00 00, while the last four bytes stay AA.
    std::memset(slot, 0xAA, sizeof slot);
    EXPECT_EQ(StoreTypedValue(c.type, slot, &value), 1);
    EXPECT_EQ(std::memcmp(slot, c.expected, 8), 0);
  }
  const WCHAR* text = u"t";
  // Here the text pointer itself is passed, not its address. The slot keeps that pointer rather
  // than a copy, so the text must outlive the slot.
  EXPECT_EQ(StoreTypedValue(kValueText, slot, text), 1);
  const WCHAR* stored = nullptr;
  std::memcpy(&stored, slot, sizeof stored);
  EXPECT_EQ(stored, text);
  EXPECT_EQ(StoreTypedValue(kValueLogFont, slot, &value), 0);
  EXPECT_EQ(StoreTypedValue(kValueLong, nullptr, &value), 0);
  EXPECT_EQ(StoreTypedValue(kValueLong, slot, nullptr), 0);
}

TEST(SettingValues, WideTextToIntReadsLikeTheRunTime) {
  // Leading blanks are skipped, a sign is accepted and reading ends at the first character that is
  // no digit.
  EXPECT_EQ(WideTextToInt(u"  -42x"), -42);
  EXPECT_EQ(WideTextToInt(u"+17"), 17);
  EXPECT_EQ(WideTextToInt(u"abc"), 0);
  EXPECT_EQ(WideTextToInt(nullptr), 0);
}

TEST(SettingValues, CompareByType) {
  const std::uint32_t high = 0x8000, one = 1;
  // 0x8000 is 32768 unsigned but -32768 as a short, so the order against 1 turns with the type.
  EXPECT_EQ(CompareTypedValues(kValueUShort, &high, &one), 1);
  EXPECT_EQ(CompareTypedValues(kValueShort, &high, &one), -1);
  EXPECT_EQ(CompareTypedValues(kValueShort, &one, &one), 0);

  const std::uint32_t minus = 0xFFFFFFFF;
  EXPECT_EQ(CompareTypedValues(kValueInt32, &minus, &one), -1);
  EXPECT_EQ(CompareTypedValues(kValueLong, &minus, &one), -1);
  EXPECT_EQ(CompareTypedValues(kValueFontLong, &minus, &one), -1);
  EXPECT_EQ(CompareTypedValues(kValueULong, &minus, &one), 1);
  // Only the low byte counts, giving 255 against 1.
  EXPECT_EQ(CompareTypedValues(kValueByte, &minus, &one), 1);

  const WCHAR* a = u"A";
  const WCHAR* b = u"B";
  const WCHAR* ab = u"AB";
  const WCHAR* high_unit = u"\xFF00";
  const WCHAR* none = nullptr;
  EXPECT_EQ(CompareTypedValues(kValueText, &a, &b), -1);
  EXPECT_EQ(CompareTypedValues(kValueText, &ab, &a), 1);
  EXPECT_EQ(CompareTypedValues(kValueText, &a, &a), 0);
  // Units compare as unsigned: FF00 taken as a signed 16-bit value would be -256 and sort before
  // "A".
  EXPECT_EQ(CompareTypedValues(kValueText, &high_unit, &a), 1);
  // 2 means that no comparison was possible, through a null text, a null slot or a type without an
  // order. Callers must not read it as "greater".
  EXPECT_EQ(CompareTypedValues(kValueText, &none, &a), 2);

  EXPECT_EQ(CompareTypedValues(kValueLogFont, &one, &one), 2);
  EXPECT_EQ(CompareTypedValues(kValueLong, nullptr, &one), 2);
}

}  // namespace
