// Typed texts in the machine's code page, character for character: the bytes
// of each code page written out here, the character a code page lacks named
// whole, and a conversion that fails told apart from a lost character.
#include <gtest/gtest.h>

#include <string>

#include "byte_compare.h"
#include "drivershared/exact_text.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace {

TEST(ExactText, EachCharacterIsCarriedAsItIsOrNamed) {
  vplat::testing::TempMachine machine;
  const struct {
    const char* code_page;
    std::u16string text;
    ExactText result;
    vtest::Bytes bytes;   // when converted
    std::u16string lost;  // when lost
  } cases[] = {
      {"1252", u"M\u00FCller", ExactText::Converted, vtest::hex("4D FC 6C 6C 65 72"), u""},
      {"1252", u"1234", ExactText::Converted, vtest::hex("31 32 33 34"), u""},
      {"1252", u"", ExactText::Converted, {}, u""},
      // The look-alikes the code page would give ("o", "5", "?") are none.
      {"1252", u"\u0151rs", ExactText::Lost, {}, u"\u0151"},
      {"1252", u"12\uFF15\uFF16", ExactText::Lost, {}, u"\uFF15"},
      {"1252", u"a\u3042", ExactText::Lost, {}, u"\u3042"},
      {"1252", u"x\U0001F600", ExactText::Lost, {}, u"\U0001F600"},  // a surrogate pair whole
      {"932", u"\u3042", ExactText::Converted, vtest::hex("82 A0"), u""},
      {"932", u"\uFF15", ExactText::Converted, vtest::hex("82 54"), u""},
      {"932", u"\u0151", ExactText::Lost, {}, u"\u0151"},
      {"65001", u"\u00E9", ExactText::Converted, vtest::hex("C3 A9"), u""},
      {"65001", u"a\xD800" u"b", ExactText::Lost, {}, u"\xD800" u"b"},  // an unpaired surrogate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code_page) + " " + vplat::to_utf8(c.text));
    ASSERT_TRUE(vplat::set_machine_fact("ACP", c.code_page));
    std::string out = "left over";
    std::u16string lost = u"left over";
    EXPECT_EQ(ConvertTextExactly(c.text, out, &lost), c.result);
    EXPECT_BYTES_EQ(c.bytes, vtest::Bytes(out.begin(), out.end()));
    EXPECT_EQ(lost, c.lost);
  }
}

TEST(ExactText, AConversionThatFailsIsNoLostCharacter) {
  vplat::testing::TempMachine machine;
  for (const char* text : {"plain", "\xC5\x91rs"}) {
    // Both the whole text and the piece looked at alone.
    for (int skip = 0; skip < 3; ++skip) {
      SCOPED_TRACE(std::string(text) + " failing after " + std::to_string(skip) + " calls");
      vplat::ScopedFailure failure("WideCharToMultiByte", ERROR_OUTOFMEMORY, 1, skip);
      std::string out;
      std::u16string lost;
      const std::u16string wide = vplat::from_utf8(text);
      const ExactText result = ConvertTextExactly(wide, out, &lost);
      if (result == ExactText::Failed) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OUTOFMEMORY));
        EXPECT_EQ(lost, u"");
        EXPECT_EQ(out, "");
      } else {
        // The fault came after the calls this text needed.
        EXPECT_EQ(result, wide == u"plain" ? ExactText::Converted : ExactText::Lost);
      }
    }
  }
}

}  // namespace
