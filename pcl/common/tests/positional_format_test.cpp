// The positional formatter: argument numbers, the silent kinds, literal
// placeholders, the item limit and the length limit.
#include <gtest/gtest.h>

#include <string>

#include "pclcommon/base/text_services.h"

namespace {

std::u16string Format(int max_chars, const WCHAR* format, auto... args) {
  WCHAR out[512];
  for (auto& c : out) c = u'#';
  const int n = FormatPositionalV(out, max_chars, format, args...);
  EXPECT_EQ(n, static_cast<int>(std::u16string(out).size()));
  return out;
}

TEST(FormatPositional, ArgumentNumbersChooseTheOrder) {
  EXPECT_EQ(Format(0, u"%2s and %1s", u"A", u"B"), u"B and A");
  EXPECT_EQ(Format(0, u"%s and %s", u"A", u"B"), u"A and B");
  EXPECT_EQ(Format(0, u"%1s, %1s, %2d", u"X", 7), u"X, X, 7");
  EXPECT_EQ(Format(0, u"%d%%", -45), u"-45%");
}

TEST(FormatPositional, SilentKindsTakeTheirArgument) {
  EXPECT_EQ(Format(0, u"%1s%1S%2d", u"X", 5), u"X5");
  EXPECT_EQ(Format(0, u"%S[%s]", u"skipped", u"shown"), u"[shown]");
  EXPECT_EQ(Format(0, u"%D%d", 1, 2), u"2");
}

TEST(FormatPositional, ArgumentsAreTakenOnlyForNumbersInUse) {
  // Only number 2 is used: it takes the first argument.
  EXPECT_EQ(Format(0, u"%2s-%2s", u"only"), u"only-only");
}

TEST(FormatPositional, LiteralTextAndUnknownSequences) {
  const struct {
    const WCHAR* format;
    const WCHAR* out;
  } cases[] = {
      {u"100%%", u"100%"},
      {u"%3s", u"%3s"},           // above the count of placeholders
      {u"50%x", u"50%x"},         // no such conversion
      {u"%0s", u"%0s"},           // argument numbers begin at 1
      {u"end%", u"end%"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format, c.format + std::u16string(c.format).size()));
    EXPECT_EQ(Format(0, c.format), c.out);
  }
}

TEST(FormatPositional, ItemsThatWouldReachTheLimitAreLeftOut) {
  EXPECT_EQ(Format(5, u"%1s-end", u"abcdef"), u"-end");
  EXPECT_EQ(Format(5, u"%1s-end", u"ab"), u"ab");       // "ab-end" would reach 5: the literal is left out
  EXPECT_EQ(Format(6, u"%1s-end", u"a"), u"a-end");     // five characters and the terminator fit
  EXPECT_EQ(Format(1, u"%1s-end", u"a"), u"");
}

TEST(FormatPositional, PlaceholdersAfterNineteenItemsAreLiteral) {
  // Ten placeholders and nine separators make nineteen items; the rest is one
  // literal item.
  const WCHAR* format = u"%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d";
  EXPECT_EQ(Format(0, format, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10), u"1,2,3,4,5,6,7,8,9,10,%d");
}

TEST(FormatPositional, NullArgumentsWriteNothing) {
  EXPECT_EQ(Format(0, u"[%s]", static_cast<const WCHAR*>(nullptr)), u"[]");
  WCHAR out[4];
  EXPECT_EQ(FormatPositionalV(nullptr, 0, u"x"), 0);
  EXPECT_EQ(FormatPositionalV(out, 0, nullptr), 0);
}

}  // namespace

namespace {

TEST(FormatPositional, ListFormTakesOneSlotPerNumberInUse) {
  const WCHAR* name = u"Tray 2";
  const ULONG_PTR args[] = {reinterpret_cast<ULONG_PTR>(name), static_cast<ULONG_PTR>(0xFFFFFFF6u)};
  WCHAR out[64];
  EXPECT_EQ(FormatPositional(out, 64, u"%2d: %1s", args), 11);
  EXPECT_EQ(std::u16string(out), u"-10: Tray 2");
  EXPECT_EQ(FormatPositional(out, 64, u"plain", nullptr), 5);
  EXPECT_EQ(std::u16string(out), u"plain");
}

}  // namespace
