// Conversions between the keyword value types, as a table of source value,
// target type and the target's bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "ps_fixture.h"
#include "pscommon/text/keyword_value.h"

namespace {

using pscommon::KeywordValueType;
using T = KeywordValueType;

// A table of conversions between keyword value types, each row giving the source bytes, the two
// types and the exact bytes expected in the target. One loop runs the rows through
// ConvertKeywordValue into a buffer filled with 0xEE, so bytes the conversion should leave alone
// are checked together with those it writes. Numbers are written low byte first, and a text's size
// is in bytes, also for wide text. The second test covers the refusals, which must leave the
// target as it was.
struct Case {
  const char* name;
  T from;
  vtest::Bytes value;  // the source's bytes (texts with their terminator)
  T to;
  std::size_t size;
  const char* expected;  // the target's bytes in hex
};

vtest::Bytes Wide(const std::u16string& text) { return pstest::Utf16Bytes(text); }

// The zero is appended by hand because the bytes are handed over as a bare pointer, and the
// terminator is all that marks the end of the text.
vtest::Bytes Text(const std::string& text) { return vtest::ascii(std::string(text) + '\0'); }

class KeywordValueTest : public pstest::PsModuleTest {};

// When numbers are widened the target's type decides how: C8 becomes 00C8 as a word but FFC8 as a
// short, and the signed byte FF becomes 00FF as a word. When they are turned into text the
// source's type decides: C8 is "200" from a byte and "-56" from a signed byte.
TEST_F(KeywordValueTest, ConvertsBetweenEveryPairOfKinds) {
  // Flags keep their mask only from flag to flag; elsewhere a value that is not zero becomes 1 or
  // "True". Of the texts only "False", in just this spelling, is off. Numbers in text are read up
  // to the first character that is no digit and held at the int range, then cut to the target: "
  // 300" is 0x12C, so a byte gets 2C.
  const Case cases[] = {
      // to a flag
      {"flag kept as masked", T::Flag, vtest::hex("00 02 00 00"), T::Flag, 4, "00 02 00 00"},
      {"byte on", T::Byte, vtest::hex("07"), T::Flag, 4, "01 00 00 00"},
      {"word off", T::Word, vtest::hex("00 00"), T::Flag, 4, "00 00 00 00"},
      {"long on", T::Long, vtest::hex("00 00 00 80"), T::Flag, 4, "01 00 00 00"},
      {"text False", T::Text, Text("False"), T::Flag, 4, "00 00 00 00"},
      {"text false is on", T::Text, Text("false"), T::Flag, 4, "01 00 00 00"},
      {"wide False", T::WideText, Wide(u"False"), T::Flag, 4, "00 00 00 00"},
      {"wide other", T::WideText, Wide(u"Off"), T::Flag, 4, "01 00 00 00"},
      // to 8-bit
      {"flag to byte", T::Flag, vtest::hex("00 02 00 00"), T::Byte, 1, "01"},
      {"word low byte", T::Word, vtest::hex("34 12"), T::SignedByte, 1, "34"},
      {"dword low byte", T::Dword, vtest::hex("FF 00 00 01"), T::Byte, 1, "FF"},
      {"text to byte", T::Text, Text(" 300"), T::Byte, 1, "2C"},
      {"wide to signed byte", T::WideText, Wide(u"-2"), T::SignedByte, 1, "FE"},
      // to 16-bit
      {"byte zero-extended", T::Byte, vtest::hex("C8"), T::Word, 2, "C8 00"},
      {"byte sign-extended", T::Byte, vtest::hex("C8"), T::Short, 2, "C8 FF"},
      {"signed byte to word", T::SignedByte, vtest::hex("FF"), T::Word, 2, "FF 00"},
      {"long low word", T::Long, vtest::hex("01 80 FF FF"), T::Short, 2, "01 80"},
      // to 32-bit
      {"byte 200 to dword", T::Byte, vtest::hex("C8"), T::Dword, 4, "C8 00 00 00"},
      {"byte 200 to long", T::Byte, vtest::hex("C8"), T::Long, 4, "C8 FF FF FF"},
      {"short to dword", T::Short, vtest::hex("FE FF"), T::Dword, 4, "FE FF 00 00"},
      {"word to long", T::Word, vtest::hex("FE FF"), T::Long, 4, "FE FF FF FF"},
      {"flag to long", T::Flag, vtest::hex("00 00 01 00"), T::Long, 4, "01 00 00 00"},
      {"text to long", T::Text, Text("-123abc"), T::Long, 4, "85 FF FF FF"},
      {"text held at the int range", T::Text, Text("99999999999"), T::Long, 4, "FF FF FF 7F"},
      {"no digits", T::Text, Text("abc"), T::Dword, 4, "00 00 00 00"},
      // to text
      {"flag True", T::Flag, vtest::hex("00 01 00 00"), T::Text, 8, "54 72 75 65 00 EE EE EE"},
      {"flag False", T::Flag, vtest::hex("00 00 00 00"), T::Text, 8, "46 61 6C 73 65 00 EE EE"},
      {"byte unsigned", T::Byte, vtest::hex("C8"), T::Text, 4, "32 30 30 00"},
      {"signed byte", T::SignedByte, vtest::hex("C8"), T::Text, 4, "2D 35 36 00"},
      {"dword unsigned", T::Dword, vtest::hex("FF FF FF FF"), T::Text, 12,
       "34 32 39 34 39 36 37 32 39 35 00 EE"},
      {"long signed", T::Long, vtest::hex("FF FF FF FF"), T::Text, 4, "2D 31 00 EE"},
      {"text cut to 7 characters", T::Text, Text("Collate on"), T::Text, 8, "43 6F 6C 6C 61 74 65 00"},
      {"wide to ANSI", T::WideText, Wide(u"\u00e9t\u00e9"), T::Text, 4, "E9 74 E9 00"},
      // to wide text
      {"flag to wide", T::Flag, vtest::hex("01 00 00 00"), T::WideText, 10, "54 00 72 00 75 00 65 00 00 00"},
      {"short to wide", T::Short, vtest::hex("FF FF"), T::WideText, 6, "2D 00 31 00 00 00"},
      {"ANSI to wide", T::Text, Text("\xE9t"), T::WideText, 6, "E9 00 74 00 00 00"},
      {"wide cut", T::WideText, Wide(u"abcdef"), T::WideText, 7, "61 00 62 00 00 00 EE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const vtest::Bytes expected = vtest::hex(c.expected);
    // The 0xEE filling shows where writing stopped. In the row "wide cut" 7 bytes hold three whole
    // units, "ab" and the terminator, and the odd seventh byte stays EE.
    vtest::Bytes out(expected.size(), 0xEE);
    // Keeps a row whose size exceeds its expected bytes from letting the conversion write past the
    // buffer.
    ASSERT_GE(out.size(), c.size);
    EXPECT_TRUE(pscommon::ConvertKeywordValue("$Key", c.from, c.value.data(), c.to, out.data(), c.size));
    EXPECT_BYTES_EQ(expected, out);
  }
}

TEST_F(KeywordValueTest, RefusesUnknownTypesNullsAndTooSmallTargets) {
  // Level 4 lets error lines through, which is needed to see the messages looked for at the end.
  StartLogging(4);
  const DWORD one = 1;
  std::uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_FALSE(pscommon::ConvertKeywordValue("$Key", T::Dword, &one, static_cast<T>(11), out, 4));
  EXPECT_FALSE(pscommon::ConvertKeywordValue("$Key", T::Dword, &one, static_cast<T>(1), out, 4));
  // An unknown source type is refused as well, but unlike an unknown target it leaves no line in
  // the log.
  EXPECT_FALSE(pscommon::ConvertKeywordValue("$Key", static_cast<T>(1), &one, T::Dword, out, 4));
  EXPECT_FALSE(pscommon::ConvertKeywordValue("$Key", T::Dword, nullptr, T::Dword, out, 4));
  EXPECT_FALSE(pscommon::ConvertKeywordValue("$Key", T::Dword, &one, T::Dword, nullptr, 4));
  // A number needs its full width, so 3 bytes for a dword are refused, while a text that is too
  // long is cut.
  EXPECT_FALSE(pscommon::ConvertKeywordValue("$Key", T::Dword, &one, T::Dword, out, 3));
  // One byte cannot hold even the 2-byte terminator of a wide text.
  EXPECT_FALSE(pscommon::ConvertKeywordValue("$Key", T::Dword, &one, T::WideText, out, 1));
  // One buffer serves all the calls, so this single check shows that none of the refusals wrote to
  // it.
  EXPECT_BYTES_EQ(vtest::hex("EE EE EE EE"), vtest::Bytes(out, out + 4));
  // Only the unknown targets are logged.
  const std::string log = ReadLog();
  EXPECT_NE(log.find("ConvertKeywordValue: Unsupported dmTypeOut(11).\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("ConvertKeywordValue: Unsupported dmTypeOut(1).\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("dmTypeOut(5)"), std::string::npos);
}

}  // namespace
