// The PJL text writers: the exact bytes of the Universal Exit Language
// command and the line end, the text modes, the room left in the buffer, and
// how outside texts are kept from ending their line or quotes.
#include <gtest/gtest.h>

#include <string>

#include "byte_compare.h"
#include "pclcommon/pjl/pjl_text.h"
#include "temp_machine.h"

namespace {

using vtest::hex;

class PjlTextTest : public ::testing::Test {
 protected:
  void SetUp() override { SetPjlTextMode(PjlTextMode::kUndecided); }
  void TearDown() override { SetPjlTextMode(PjlTextMode::kUndecided); }
  vplat::testing::TempMachine machine_;
};

vtest::Bytes Written(const char* out, int n) {
  return vtest::Bytes(reinterpret_cast<const std::uint8_t*>(out), reinterpret_cast<const std::uint8_t*>(out) + n + 1);
}

TEST_F(PjlTextTest, UniversalExitLanguageAndLineEnd) {
  char out[16] = {};
  ASSERT_EQ(WritePjlUel(out, sizeof out), 9);
  EXPECT_BYTES_EQ(Written(out, 9), hex("1B                         # ESC\n"
                                       "25 2D 31 32 33 34 35 58    # %-12345X\n"
                                       "00                         # the NUL behind\n"));
  WCHAR line[2] = {u'x', u'x'};
  EXPECT_EQ(WriteLineEnd(line), 1);
  EXPECT_EQ(line[0], u'\n');
  EXPECT_EQ(line[1], 0);
  EXPECT_EQ(WriteLineEnd(nullptr), kPjlCopyFailed);
}

TEST_F(PjlTextTest, FirstWriteFixesAnsiMode) {
  char out[16] = {};
  EXPECT_EQ(GetPjlTextMode(), PjlTextMode::kUndecided);
  EXPECT_EQ(WriteNarrowText(u"A\u00e9", out, sizeof out), 2);
  EXPECT_BYTES_EQ(Written(out, 2), hex("41 E9 00"));  // code page 1252
  EXPECT_EQ(GetPjlTextMode(), PjlTextMode::kAnsi);
}

TEST_F(PjlTextTest, Utf8ModeConvertsBothKinds) {
  SetPjlTextMode(PjlTextMode::kUtf8);
  char out[16] = {};
  EXPECT_EQ(WriteNarrowText(u"\u00e9", out, sizeof out), 2);
  EXPECT_BYTES_EQ(Written(out, 2), hex("C3 A9 00"));
  EXPECT_EQ(WriteAnsiText("\xE9!", out, sizeof out), 3);  // an ANSI text goes through UTF-16
  EXPECT_BYTES_EQ(Written(out, 3), hex("C3 A9 21 00"));
  EXPECT_EQ(WriteNameValue(u"@A=", u"1", out, sizeof out), 4);
  EXPECT_BYTES_EQ(Written(out, 4), hex("40 41 3D 31 00"));
}

TEST_F(PjlTextTest, ATextThatDoesNotFitIsNotWritten) {
  char out[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
  EXPECT_EQ(WriteAnsiText("1234567", out, 7), kPjlCopyFailed);  // 7 bytes and the NUL need 8
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(WriteAnsiText("1234567", out, 8), 7);
  EXPECT_EQ(WritePjlUel(out, 9), kPjlCopyFailed);
}

}  // namespace
