// ScrambleText: the stored form of a secret text (its ANSI bytes scrambled
// and in Base64), read back; the encoding itself is tested with the shared
// library.
#include <gtest/gtest.h>

#include <string>

#include "pclcommon/base/text_services.h"
#include "temp_machine.h"
#include "vplat/windows.h"

namespace {

class ScrambleTextTest : public ::testing::Test {
 protected:
  vplat::testing::TempMachine machine_;
};

TEST_F(ScrambleTextTest, ScrambleTextStoresTheAnsiFormAndReadsItBack) {
  WCHAR* stored = nullptr;
  ASSERT_EQ(ScrambleText(kScrambleTextEncode, u"abcdef", &stored), 1);
  EXPECT_EQ(std::u16string(stored), u"KvxGty74");

  WCHAR* plain = nullptr;
  ASSERT_EQ(ScrambleText(kScrambleTextDecode, stored, &plain), 1);
  EXPECT_EQ(std::u16string(plain), u"abcdef");
  GlobalFree(stored);
  GlobalFree(plain);

  // Non-ASCII letters go through the ANSI code page (1252): 70 E4 73 73 77 F6 72 64.
  ASSERT_EQ(ScrambleText(kScrambleTextEncode, u"pässwörd", &stored), 1);
  EXPECT_EQ(std::u16string(stored), u"O3pWoDxoV7c=");
  ASSERT_EQ(ScrambleText(kScrambleTextDecode, stored, &plain), 1);
  EXPECT_EQ(std::u16string(plain), u"pässwörd");
  GlobalFree(stored);
  GlobalFree(plain);
}

TEST_F(ScrambleTextTest, ScrambleTextRefusesEmptyAndMissingTexts) {
  WCHAR* out = reinterpret_cast<WCHAR*>(1);
  EXPECT_EQ(ScrambleText(kScrambleTextEncode, u"", &out), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ScrambleText(kScrambleTextEncode, nullptr, &out), 0);
  EXPECT_EQ(ScrambleText(kScrambleTextDecode, u"", &out), 0);
  EXPECT_EQ(ScrambleText(kScrambleTextEncode, u"x", nullptr), 0);
}

}  // namespace
