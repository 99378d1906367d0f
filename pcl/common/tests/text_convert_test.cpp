// Code-page conversions: sizes as the callers size their buffers, and the
// bytes of UTF-8, 1252 and 932 texts.
#include <gtest/gtest.h>

#include <string>

#include "byte_compare.h"
#include "pclcommon/base/text_convert.h"
#include "temp_machine.h"
#include "vplat/windows.h"

namespace {

// Converts short texts between UTF-16, UTF-8 and code pages 1252 and 932, first with a null buffer
// to learn the size and then into a real one. The functions differ in whether a returned length
// includes the terminator, so the expected numbers pin that down for each. The allocating forms
// hand their memory to the caller, and the tests release it with GlobalFree.
class TextConvertTest : public ::testing::Test {
 protected:
  vplat::testing::TempMachine machine_;
};

// Copies the bytes out and then frees the block, so the pointer is dead after the call. The count
// n has to stay within the allocation, terminator included.
vtest::Bytes TakeBytes(char* text, std::size_t n) {
  vtest::Bytes bytes(text, text + n);
  GlobalFree(text);
  return bytes;
}

TEST_F(TextConvertTest, ResolvesCodePagesItCanConvert) {
  EXPECT_EQ(ResolveCodePage(0), 1252u);
  EXPECT_EQ(ResolveCodePage(CP_UTF8), 65001u);
  EXPECT_EQ(ResolveCodePage(932), 932u);
  EXPECT_EQ(ResolveCodePage(1234), 1252u);
}

TEST_F(TextConvertTest, Utf8SizeCountsEachCharacter) {
  const WCHAR* text = u"a\u00E9\u20AC\U0001D11E";  // 1 + 2 + 3 + 4 bytes
  // The characters take 1 + 2 + 3 + 4 = 10 bytes and the terminator makes 11, so the result can be
  // used directly as a buffer size.
  EXPECT_EQ(WideToUtf8(text, nullptr, 0), 11);
  char out[11];
  ASSERT_EQ(WideToUtf8(text, out, 11), 11);
  EXPECT_BYTES_EQ(vtest::hex("61"             // a
                             "C3 A9"          // e acute
                             "E2 82 AC"       // euro sign
                             "F0 9D 84 9E"    // musical G clef
                             "00"),
                  vtest::Bytes(out, out + 11));
  // A lone surrogate becomes U+FFFD.
  EXPECT_EQ(WideToUtf8(u"\xD800", nullptr, 0), 4);
}

TEST_F(TextConvertTest, Utf8RefusesBadSizes) {
  char out[4] = {'#', '#', '#', '#'};
  // A buffer that is too small is refused as a whole: the first byte still holds its marker
  // afterwards.
  EXPECT_EQ(WideToUtf8(u"abcd", out, 4), 0);  // needs 5
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(WideToUtf8(u"abcd", out, -1), 0);
  EXPECT_EQ(WideToUtf8(u"abcd", nullptr, 8), 0);
  EXPECT_EQ(WideToUtf8(nullptr, out, 4), 0);
}

TEST_F(TextConvertTest, DoubleByteCharactersCountOnce) {
  const char sjis[] = "A\x82\xA0" "B";  // A, hiragana a, B in 932
  // Four bytes make three characters, and this count leaves the terminator out.
  EXPECT_EQ(MultiByteToWideCounted(932, nullptr, sjis, 0), 3);
  WCHAR out[10];
  EXPECT_EQ(MultiByteToWideCounted(932, out, sjis, 10), 3);
  EXPECT_EQ(std::u16string(out), u"A\u3042B");
  // With room for 2 the result is still the full count of 3, while the buffer gets one character
  // and a terminator. A caller detects the cut by comparing the result with its capacity.
  EXPECT_EQ(MultiByteToWideCounted(932, out, sjis, 2), 3);
  EXPECT_EQ(std::u16string(out), u"A");
  // 0: the ANSI code page (1252), where each byte is a character.
  EXPECT_EQ(MultiByteToWideCounted(0, nullptr, sjis, 0), 4);

  // Here the terminator is counted: 1 byte for A, 2 for the kana and 1 for the end.
  EXPECT_EQ(ToNarrow(932, u"A\u3042", nullptr, 0), 4);
  EXPECT_EQ(ToNarrow(0, u"A\u00E9", nullptr, 0), 3);
}

TEST_F(TextConvertTest, AllocatedForms) {
  char* narrow = nullptr;
  int length = -1;
  ASSERT_EQ(WideToMultiByteAlloc(u"\u00E9t\u00E9", &narrow, &length, 0), 1);
  // The length is 3 without the terminator, although a fourth byte is there to be read.
  EXPECT_EQ(length, 3);
  EXPECT_BYTES_EQ(vtest::hex("E9 74 E9 00"), TakeBytes(narrow, 4));

  WCHAR* wide = nullptr;
  int count = -1;
  ASSERT_EQ(MultiByteToWideAlloc("\xE9t\xE9", &wide, &count, 0), 1);
  // In the other direction the count includes the terminator, so three characters give 4.
  EXPECT_EQ(count, 4);
  EXPECT_EQ(std::u16string(wide), u"\u00E9t\u00E9");
  GlobalFree(wide);

  int bytes = -1;
  char* utf8 = AnsiToUtf8Alloc("\xE9", &bytes);
  ASSERT_NE(utf8, nullptr);
  EXPECT_EQ(bytes, 3);
  EXPECT_BYTES_EQ(vtest::hex("C3 A9 00"), TakeBytes(utf8, 3));

  utf8 = WideToUtf8Alloc(u"\u20AC", &bytes);
  ASSERT_NE(utf8, nullptr);
  EXPECT_BYTES_EQ(vtest::hex("E2 82 AC 00"), TakeBytes(utf8, 4));

  char* sjis = WideToMultiByteCpAlloc(932, u"\u3042");
  ASSERT_NE(sjis, nullptr);
  EXPECT_BYTES_EQ(vtest::hex("82 A0 00 00"), TakeBytes(sjis, 4));

  wide = MultiByteToWideCpAlloc(932, "\x82\xA0\x82\xA2", &count);
  ASSERT_NE(wide, nullptr);
  // Unlike MultiByteToWideAlloc, this form leaves the terminator out: four bytes give 2.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::u16string(wide), u"\u3042\u3044");
  GlobalFree(wide);
}

TEST_F(TextConvertTest, AllocatedFormsFailCleanly) {
  char* narrow = reinterpret_cast<char*>(1);
  EXPECT_EQ(WideToMultiByteAlloc(nullptr, &narrow, nullptr, 0), 0);
  EXPECT_EQ(WideToUtf8Alloc(nullptr, nullptr), nullptr);
  EXPECT_EQ(AnsiToUtf8Alloc(nullptr, nullptr), nullptr);
  EXPECT_EQ(MultiByteToWideCpAlloc(932, nullptr, nullptr), nullptr);
}

}  // namespace
