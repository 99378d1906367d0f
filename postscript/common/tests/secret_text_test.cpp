// Secret texts to their stored form and back: bytes written out by hand for
// the default key and for the machine-wide key setting, the limits of the
// work buffer and of the caller's capacity, and the UTF-16 forms.
#include <gtest/gtest.h>

#include <string>

#include "drivershared/scrambler.h"
#include "ps_fixture.h"
#include "pscommon/text/secret_text.h"
#include "vplat/fault.h"

namespace {

class SecretTextTest : public pstest::PsModuleTest {};

std::string Stored(const std::string& text, std::size_t capacity = 64) {
  char out[128] = {};
  EXPECT_TRUE(pscommon::ScrambleAnsiText(text.c_str(), out, capacity)) << text;
  return out;
}

std::string Restored(const std::string& stored, std::size_t capacity = 64) {
  char out[128] = {};
  EXPECT_TRUE(pscommon::UnscrambleAnsiText(stored.c_str(), out, capacity)) << stored;
  return out;
}

TEST_F(SecretTextTest, StoredFormsOfTheDefaultKey) {
  const struct {
    const char* text;
    const char* stored;  // Base64 of the text XOR 4B 9E 25 D3
  } cases[] = {
      {"1234", "eqwW5w=="},                  // 7A AC 16 E7
      {"abcdef", "KvxGty74"},                // 2A FC 46 B7 2E F8
      {"0123456789AB", "e68X4H+rE+Rzp2SR"},  // 7B AF 17 E0 7F AB 13 E4 73 A7 64 91
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Stored(c.text), c.stored);
    EXPECT_EQ(Restored(c.stored), c.text);
  }
}

TEST_F(SecretTextTest, TheMachineWideKeySettingIsTheOneThePclDriverUses) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kScramblerKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const BYTE stored_key[4] = {1, 2, 3, 4};
  ASSERT_EQ(RegSetValueExW(key, kScramblerKeyValue, 0, REG_BINARY, stored_key, 4), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(Stored("abcdef"), "YGBgYGRk");  // 60 60 60 60 64 64
  EXPECT_EQ(Restored("YGBgYGRk"), "abcdef");
}

TEST_F(SecretTextTest, TextsOfUpToFortyFiveBytesFitSixtyFourCharacters) {
  for (std::size_t n = 1; n <= 45; ++n) {
    const std::string text(n, static_cast<char>('a' + n % 26));
    const std::string stored = Stored(text);
    EXPECT_EQ(stored.size(), (n + 2) / 3 * 4);
    EXPECT_EQ(Restored(stored), text);
  }
  char out[128];
  out[0] = '#';
  EXPECT_FALSE(pscommon::ScrambleAnsiText(std::string(46, 'a').c_str(), out, 64));
  EXPECT_FALSE(pscommon::ScrambleAnsiText(std::string(65, 'a').c_str(), out, 128));  // beyond the work buffer
  EXPECT_EQ(out[0], '#');
}

TEST_F(SecretTextTest, TheCapacityHoldsTheStoredFormAndItsTerminator) {
  char out[32];
  out[0] = '#';
  EXPECT_FALSE(pscommon::ScrambleAnsiText("0123456789ABC", out, 17));  // 13 bytes need 21
  EXPECT_EQ(out[0], '#');
  ASSERT_TRUE(pscommon::ScrambleAnsiText("0123456789AB", out, 17));
  EXPECT_EQ(std::string(out), "e68X4H+rE+Rzp2SR");

  EXPECT_FALSE(pscommon::UnscrambleAnsiText("KvxGty74", out, 6));  // six bytes and the terminator
  EXPECT_TRUE(pscommon::UnscrambleAnsiText("KvxGty74", out, 7));
  EXPECT_FALSE(pscommon::UnscrambleAnsiText(std::string(88, 'A').c_str(), out, 32));  // more than 64 bytes
  EXPECT_FALSE(pscommon::UnscrambleAnsiText(nullptr, out, 32));
  EXPECT_FALSE(pscommon::ScrambleAnsiText("x", nullptr, 32));
}

TEST_F(SecretTextTest, WideTextsGoThroughTheAnsiCodePage) {
  WCHAR stored[32] = {};
  ASSERT_TRUE(pscommon::ScrambleStringW(u"\u00e9t\u00e9", stored, 32));  // E9 74 E9 in code page 1252
  EXPECT_EQ(std::u16string(stored), u"ourM");                            // A2 EA CC
  WCHAR plain[32] = {};
  ASSERT_TRUE(pscommon::UnscrambleStringW(stored, plain, 32));
  EXPECT_EQ(std::u16string(plain), u"\u00e9t\u00e9");

  ASSERT_TRUE(pscommon::UnscrambleStringW(u"", plain, 32));
  EXPECT_EQ(plain[0], 0);
  plain[0] = u'#';
  EXPECT_FALSE(pscommon::UnscrambleStringW(u"ourM", plain, 3));  // three characters and the terminator
  EXPECT_FALSE(pscommon::ScrambleStringW(u"\u00e9t\u00e9", plain, 4));
  EXPECT_EQ(plain[0], u'#');
  const std::u16string long_text(129, u'a');
  EXPECT_FALSE(pscommon::ScrambleStringW(long_text.c_str(), stored, 32));

  // A PIN is scrambled in the bytes its check takes: full-width digits are
  // no "5678" of code page 1252, and nothing is scrambled for them.
  stored[0] = u'#';
  SetLastError(NO_ERROR);
  EXPECT_FALSE(pscommon::ScrambleStringW(u"\uFF15\uFF16\uFF17\uFF18", stored, 32));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_EQ(stored[0], u'#');
  ASSERT_TRUE(pscommon::ScrambleStringW(u"1234", stored, 32));
  EXPECT_EQ(std::u16string(stored), u"eqwW5w==");  // 7A AC 16 E7
}

// A text that is no stored form is told from a decoder without its key.
TEST_F(SecretTextTest, AStoredFormThatCannotBeReadSaysWhy) {
  char out[64] = {};
  EXPECT_FALSE(pscommon::UnscrambleAnsiText("A", out, sizeof out));  // no byte
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_FALSE(pscommon::UnscrambleAnsiText("eqwW5w==", out, 4));  // four bytes and the terminator
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  vplat::ScopedFailure failure("RegOpenKeyExW", ERROR_ACCESS_DENIED, 1);
  EXPECT_FALSE(pscommon::UnscrambleAnsiText("eqwW5w==", out, sizeof out));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace
