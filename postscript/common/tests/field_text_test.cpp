// Field texts: the two class tables byte by byte, classification of
// Shift-JIS texts, the rule checks with their reasons, and cutting to a
// length without splitting a double-byte character.
#include <gtest/gtest.h>

#include <string>

#include "ps_fixture.h"
#include "pscommon/text/field_text.h"
#include "vplat/fault.h"
#include "vplat/machine.h"

namespace {

using pscommon::ClassifyText;
using pscommon::FieldReason;

// The class of one byte as ClassifyText sees it alone; a lead byte alone
// reads as one that misses its trail byte.
DWORD ClassOf(unsigned char byte, DWORD flags) {
  const char text[2] = {static_cast<char>(byte), 0};
  return ClassifyText(text, flags) & pscommon::kClassMask;
}

struct Range {
  unsigned first;
  unsigned last;
  DWORD cls;
};

TEST(FieldText, JapaneseTableByteByByte) {
  // 0x8000 for the lead bytes: alone, each misses its trail byte.
  const Range ranges[] = {{0x01, 0x1F, 0x8000}, {0x20, 0x2F, 0x2},    {0x30, 0x39, 0x1},   {0x3A, 0x7E, 0x2},
                          {0x7F, 0x80, 0x8000}, {0x81, 0x9F, 0x8000}, {0xA0, 0xA0, 0x8000}, {0xA1, 0xDF, 0x4},
                          {0xE0, 0xFC, 0x8000}, {0xFD, 0xFF, 0x8000}};
  for (const Range& r : ranges)
    for (unsigned b = r.first; b <= r.last; ++b) EXPECT_EQ(ClassOf(static_cast<unsigned char>(b), 0x1), r.cls) << b;
  // Every lead byte with a valid trail byte makes a double-byte character.
  for (unsigned lead : {0x81u, 0x9Fu, 0xE0u, 0xFCu}) {
    const char pair[3] = {static_cast<char>(lead), '\x41', 0};
    EXPECT_EQ(ClassifyText(pair, 0), pscommon::kClassDoubleByte) << lead;
  }
}

TEST(FieldText, WesternTableByteByByte) {
  const Range ranges[] = {
      {0x01, 0x1F, 0x8000}, {0x20, 0x21, 0x2},  {0x22, 0x22, 0x8000}, {0x23, 0x2F, 0x2},    {0x30, 0x39, 0x1},
      {0x3A, 0x7E, 0x2},    {0x7F, 0x9F, 0x8000}, {0xA0, 0xA1, 0x10},  {0xA2, 0xA9, 0x8000}, {0xAA, 0xAB, 0x10},
      {0xAC, 0xAC, 0x8000}, {0xAD, 0xAD, 0x10}, {0xAE, 0xB4, 0x8000}, {0xB5, 0xB5, 0x10},   {0xB6, 0xB6, 0x8000},
      {0xB7, 0xB7, 0x10},   {0xB8, 0xB9, 0x8000}, {0xBA, 0xBB, 0x10},  {0xBC, 0xBE, 0x8000}, {0xBF, 0xCF, 0x10},
      {0xD0, 0xD0, 0x8000}, {0xD1, 0xDD, 0x10}, {0xDE, 0xDE, 0x8000}, {0xDF, 0xEF, 0x10},   {0xF0, 0xF0, 0x8000},
      {0xF1, 0xF6, 0x10},   {0xF7, 0xF7, 0x8000}, {0xF8, 0xFD, 0x10},  {0xFE, 0xFE, 0x8000}, {0xFF, 0xFF, 0x10}};
  for (const Range& r : ranges)
    for (unsigned b = r.first; b <= r.last; ++b) EXPECT_EQ(ClassOf(static_cast<unsigned char>(b), 0x10), r.cls) << b;
}

TEST(FieldText, ClassifiesShiftJisTexts) {
  const struct {
    const char* name;
    const char* text;
    DWORD flags;
    DWORD classes;
  } cases[] = {
      {"empty", "", 0, 0},
      {"blanks", "   ", 0, 0x2 | 0x10000},
      {"double-byte blank", "\x81\x40 ", 0, 0x8 | 0x2 | 0x10000},
      {"kanji and digits", "\x93\xfa\x96\x7b" "12", 0, 0x8 | 0x1},  // 日本12
      {"katakana", "\xB1\xB2", 0, 0x4},
      {"invalid trail", "\x81\x20", 0, 0x8000},
      {"missing trail", "A\x81", 0, 0x2 | 0x8000},
      {"numeric rule counts the point", "1.5", 0x100001, 0x1},
      {"otherwise the point is printable", "1.5", 0x1, 0x1 | 0x2},
      {"Western: accented, no lead bytes", "\xE9t\x81", 0x10, 0x10 | 0x2 | 0x8000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClassifyText(c.text, c.flags), c.classes);
  }
}

TEST(FieldText, RulesGiveTheirReasons) {
  constexpr DWORD kDigits = 0x1;
  const struct {
    const char* name;
    const char* text;
    DWORD flags;
    std::size_t minimum;
    std::size_t maximum;
    bool valid;
    FieldReason reason;
    const char* after;  // the text after the check
  } cases[] = {
      {"digits", "12345", kDigits, 4, 12, true, FieldReason::None, "12345"},
      {"a letter", "12a45", kDigits, 4, 12, false, FieldReason::BadCharacter, "12a45"},
      {"three digits", "123", kDigits, 4, 12, false, FieldReason::TooShort, "123"},
      {"thirteen digits", "1234567890123", kDigits, 4, 12, false, FieldReason::TooLong, "1234567890123"},
      {"empty passes", "", kDigits, 4, 12, true, FieldReason::None, ""},
      {"empty refused", "", kDigits | 0x80000, 4, 12, false, FieldReason::Empty, ""},
      {"numeric rule", "12.5", 0x100001, 0, 8, true, FieldReason::None, "12.5"},
      {"point not a digit", "12.5", kDigits, 0, 8, false, FieldReason::BadCharacter, "12.5"},
      {"blanks pass", "   ", 0x2, 0, 8, true, FieldReason::None, "   "},
      {"blanks refused", "   ", 0x2 | 0x40000, 0, 8, false, FieldReason::BadCharacter, "   "},
      {"length only", "any\x01text", 0x10000, 0, 8, true, FieldReason::None, "any\x01text"},
      {"length only, too long", "any text!", 0x10000, 0, 8, false, FieldReason::TooLong, "any text!"},
      {"no maximum", "1234567890123456", kDigits, 0, 0, true, FieldReason::None, "1234567890123456"},
      {"cut first", "123456789", kDigits | 0x20000, 0, 5, true, FieldReason::None, "12345"},
      {"cut between characters", "\x93\xfa\x96\x7b\x8c\xea", 0x8 | 0x20000, 0, 5, true, FieldReason::None,
       "\x93\xfa\x96\x7b"},  // 日本語 to 日本
      {"cut bytes when no double-byte class", "\x93\xfa\x96\x7b\x8c\xea", 0x20000, 0, 5, true,
       FieldReason::None, "\x93\xfa\x96\x7b\x8c"},
      {"control character", "ab\tc", 0x2, 0, 8, false, FieldReason::BadCharacter, "ab\tc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    FieldReason reason = FieldReason::Empty;
    EXPECT_EQ(pscommon::ValidateFieldText(text.data(), c.flags, c.minimum, c.maximum, &reason), c.valid);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(std::string(text.c_str()), c.after);
  }
}

TEST(FieldText, TrimsWithoutEndingOnALeadByte) {
  const struct {
    const char* text;
    std::size_t length;
    bool aware;
    const char* after;
  } cases[] = {
      {"abcdef", 3, true, "abc"},
      {"ab", 3, true, "ab"},                                   // shorter: left alone
      {"a\x82\xa0" "b", 2, true, "a"},                         // would keep the lead byte alone
      {"a\x82\xa0" "b", 2, false, "a\x82"},
      {"\x82\x20\x82\xa0", 2, true, "\x82\x20"},               // an invalid trail: the lead stands alone
      {"\x82\xa0\x82\xa0", 3, true, "\x82\xa0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    pscommon::TrimToLength(c.length, c.aware, text.data());
    EXPECT_EQ(std::string(text.c_str()), c.after);
  }
}

class FieldTextWideTest : public pstest::PsModuleTest {};

TEST_F(FieldTextWideTest, WideTextsAreCheckedInTheAnsiCodePage) {
  ASSERT_TRUE(vplat::set_machine_fact("ACP", "932"));
  FieldReason reason = FieldReason::None;
  char copy[8] = {};
  // 日本語 is six bytes in code page 932: cut to the first two characters.
  EXPECT_TRUE(pscommon::ValidateFieldTextW(u"\u65e5\u672c\u8a9e", 0x8 | 0x20000, 0, 5, &reason, copy, sizeof copy));
  EXPECT_EQ(std::string(copy), "\x93\xfa\x96\x7b");
  EXPECT_FALSE(pscommon::ValidateFieldTextW(u"\u65e5\u672c\u8a9e", 0x8, 0, 5, &reason));
  EXPECT_EQ(reason, FieldReason::TooLong);
  EXPECT_FALSE(pscommon::ValidateFieldTextW(u"\uff71", 0x1, 0, 5, &reason));  // half-width katakana
  EXPECT_EQ(reason, FieldReason::BadCharacter);
  EXPECT_TRUE(pscommon::ValidateFieldTextW(u"\uff71", 0x4, 0, 5, &reason));

  // A copy that does not fit is emptied and the text fails as too long.
  char small[3] = {'#', '#', '#'};
  EXPECT_FALSE(pscommon::ValidateFieldTextW(u"1234", 0x1, 0, 8, &reason, small, sizeof small));
  EXPECT_EQ(reason, FieldReason::TooLong);
  EXPECT_EQ(small[0], '\0');
  EXPECT_TRUE(pscommon::ValidateFieldTextW(nullptr, 0x1, 4, 8, &reason));  // no text is the empty text
  EXPECT_FALSE(pscommon::ValidateFieldTextW(nullptr, 0x1 | 0x80000, 4, 8, &reason));
  EXPECT_EQ(reason, FieldReason::Empty);
}

// A typed text is checked in the bytes the printer gets: every character as
// it is in the code page, none replaced by a look-alike. The character a
// text is refused for is named as typed, whether the code page lacks it or
// the rule's classes do not take it; a text of blanks alone names none.
TEST_F(FieldTextWideTest, TypedTextsAreCheckedAsThePrinterGetsThem) {
  // The sample model's user id (1 to 8 of digits, printable and Western
  // letters, not blanks alone) and the PIN (digits).
  const pscommon::FieldRuleRecord user{11104, 0, 0xC0013, 0, 1, 8};
  const pscommon::FieldRuleRecord pin{11106, 0, 0x1, 0, 0, 12};
  const struct {
    const char* code_page;
    std::u16string text;
    const pscommon::FieldRuleRecord& rule;
    FieldReason reason;
    std::u16string refused;
    bool outside_code_page;
    std::string ansi;  // when taken
  } cases[] = {
      {"1252", u"M\u00FCller", user, FieldReason::None, u"", false, "M\xFCller"},
      {"1252", u"\u0151rs", user, FieldReason::BadCharacter, u"\u0151", true, ""},
      {"1252", u"\u3042", user, FieldReason::BadCharacter, u"\u3042", true, ""},
      {"1252", u"a\"b", user, FieldReason::BadCharacter, u"\"", false, ""},
      {"1252", u"   ", user, FieldReason::BadCharacter, u"", false, ""},
      {"1252", u"1234", pin, FieldReason::None, u"", false, "1234"},
      {"1252", u"\uFF15\uFF16\uFF17\uFF18", pin, FieldReason::BadCharacter, u"\uFF15", true, ""},
      {"1252", u"12a4", pin, FieldReason::BadCharacter, u"a", false, ""},
      // Full-width digits are characters of code page 932, but no digits.
      {"932", u"\uFF15\uFF16\uFF17\uFF18", pin, FieldReason::BadCharacter, u"\uFF15", false, ""},
      {"932", u"a\u3042", user, FieldReason::BadCharacter, u"\u3042", false, ""},
      // UTF-8 bytes of an accented letter are no Western letter's byte.
      {"65001", u"\u00E9", user, FieldReason::BadCharacter, u"\u00E9", false, ""},
      {"65001", u"ann", user, FieldReason::None, u"", false, "ann"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code_page) + " " + vplat::to_utf8(c.text));
    ASSERT_TRUE(vplat::set_machine_fact("ACP", c.code_page));
    pscommon::TypedTextCheck check;
    std::string ansi = "left over";
    ASSERT_TRUE(pscommon::CheckTypedText(c.text, c.rule, check, &ansi));
    EXPECT_EQ(check.reason, c.reason);
    EXPECT_EQ(check.refused, c.refused);
    EXPECT_EQ(check.outside_code_page, c.outside_code_page);
    if (c.reason == FieldReason::None) EXPECT_EQ(ansi, c.ansi);
    // The older check of the same text agrees.
    FieldReason reason = FieldReason::None;
    EXPECT_EQ(pscommon::ValidateFieldTextW(c.text.c_str(), c.rule.flags, c.rule.minimum, c.rule.maximum, &reason),
              c.reason == FieldReason::None);
    EXPECT_EQ(reason, c.reason);
  }
  // A conversion that fails is no refusal: the check answers nothing.
  ASSERT_TRUE(vplat::set_machine_fact("ACP", "1252"));
  vplat::ScopedFailure failure("WideCharToMultiByte", ERROR_OUTOFMEMORY, 1);
  pscommon::TypedTextCheck check;
  EXPECT_FALSE(pscommon::CheckTypedText(u"ann", user, check));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OUTOFMEMORY));
}

}  // namespace
