// Page-number lists: texts parsed into numbers with their results, and
// numbers joined into the text the box shows.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "pages/pagelist/page_number_list.h"
#include "resource_host.h"

namespace vorlui {
namespace {

using PageListTest = vorlui_test::ResourceHostTest;

// Digits and the comma, numbers 1 to 9999.
PageListRules Rules(bool refuse_twice) {
  // Pairs of first and last character, closed by a zero: 0x30 to 0x39, then 0x2C alone as both
  // ends. The array is static because the returned rules still refer to it after this function
  // ends.
  static const std::uint8_t singles[] = {0x30, 0x39, 0x2C, 0x2C, 0};
  PageListRules rules;
  rules.tables.single_ranges = singles;
  rules.flags = 0x0300;  // blanks only refused, an empty text accepted
  rules.ranged = true;
  rules.low = 1;
  rules.high = 9999;
  rules.refuse_twice = refuse_twice;
  return rules;
}

// Characters are judged before values: "-3" is bad text, while "0" and "10000", just outside 1 to
// 9999, are bad numbers. Empty places between commas are skipped, but a text of commas alone is
// refused, unlike an empty one.
TEST_F(PageListTest, TextsGiveTheirNumbersOrTheirResult) {
  struct Case {
    const char16_t* text;
    bool refuse_twice;
    int result;
    std::vector<std::uint16_t> numbers;  // the twenty written, trailing zeros left out
  } cases[] = {
      {u"1,5,10", false, kPageListOk, {1, 5, 10}},
      {u",,3,,", false, kPageListOk, {3}},
      {u"", false, kPageListOk, {}},
      {u",", false, kPageListBadText, {}},
      {u"1,a", false, kPageListBadText, {}},
      {u"-3", false, kPageListBadText, {}},
      {u"1 ,2", false, kPageListBadText, {}},
      {u"1234567890", false, kPageListBadNumber, {}},
      {u"0", false, kPageListBadNumber, {}},
      {u"10000", false, kPageListBadNumber, {}},
      {u"1,1", false, kPageListOk, {1, 1}},
      {u"1,1", true, kPageListTwice, {1, 1}},
      {u"7,3,7", true, kPageListTwice, {7, 3, 7}},
      {u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20", false, kPageListOk,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      {u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21", false, kPageListTooMany,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << vplat::to_utf8(c.text) << (c.refuse_twice ? " (twice refused)" : ""));
    std::array<std::uint16_t, kPageListCapacity> numbers{};
    // The parser has to set this for refused texts too, since the range below is built from it
    // before the result is considered.
    int taken = -1;
    EXPECT_EQ(ParsePageNumbers(c.text, Rules(c.refuse_twice), numbers, &taken), c.result);
    std::vector<std::uint16_t> got(numbers.begin(), numbers.begin() + taken);
    // A repeat or a twenty-first number still leaves the numbers read so far in the array, so they
    // are compared as well; for the other results only the code counts.
    if (c.result == kPageListOk || c.result == kPageListTwice || c.result == kPageListTooMany)
      EXPECT_EQ(got, c.numbers);
  }
  // Without a range nothing can be checked.
  PageListRules unranged = Rules(false);
  unranged.ranged = false;
  std::array<std::uint16_t, kPageListCapacity> numbers{};
  // 4 lies within the low and high still set, so the failure comes from the cleared flag alone.
  // The count is optional here.
  EXPECT_EQ(ParsePageNumbers(u"4", unranged, numbers, nullptr), kPageListFailed);
}

// Leading zeros are skipped, so {0, 4, 7} gives "4,7", whereas {4, 0, 7} stops at "4".
TEST(PageListJoin, SettingsAreShownUpToTheFirstZeroAfterANumber) {
  struct Case {
    std::vector<std::uint16_t> numbers;
    // Counted in characters without a terminator: "123,456" needs exactly 7, and at 6 the comma
    // goes along with the number.
    std::size_t capacity;
    const char16_t* text;
  } cases[] = {
      {{4, 0, 7}, 99, u"4"},
      {{0, 4, 7}, 99, u"4,7"},
      {{1, 5, 10}, 99, u"1,5,10"},
      {{0, 0, 0}, 99, u""},
      {{65535, 2}, 99, u"65535,2"},
      // A number that would not fit is left out whole.
      {{123, 456}, 6, u"123"},
      {{123, 456}, 7, u"123,456"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.text));
    EXPECT_EQ(JoinPageNumbers(c.numbers, c.capacity), c.text);
  }
}

}  // namespace
}  // namespace vorlui
