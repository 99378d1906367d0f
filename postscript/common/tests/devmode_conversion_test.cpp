// Private parts of every older layout converted to the layout the output
// says, against bytes written out here; parts that cannot be converted
// (foreign, of an unknown version, shorter than they say) end in the defaults
// and are never read past their end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "ps_fixture.h"
#include "pscommon/devmode/private_devmode.h"

namespace {

// A part of `size` bytes in the layout of `version`, its body zero.
vtest::Bytes Part(std::size_t size, const char* version) {
  vtest::Bytes part(size, 0);
  part[0] = static_cast<std::uint8_t>(size);
  part[1] = static_cast<std::uint8_t>(size >> 8);
  std::memcpy(part.data() + 4, "QMWT", 4);
  std::memcpy(part.data() + 8, version, 4);
  return part;
}

// Puts bytes into the body (from byte 12).
void Put(vtest::Bytes& part, std::size_t body_offset, const vtest::Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), part.begin() + 12 + static_cast<std::ptrdiff_t>(body_offset));
}

vtest::Bytes Wide(std::u16string_view text) { return pstest::Utf16Bytes(text, false); }

vtest::Bytes Defaults() {
  vtest::Bytes part = vtest::hex("C8 00 00 00  51 4D 57 54  30 30 34 30");
  part.resize(200, 0);
  part[32] = 0x01;  // "$UseDocumentMonitor"
  part[33] = 0x02;  // "$DisableFrameNup"
  return part;
}

// An output the host made with the defaults, then converted into.
vtest::Bytes Converted(const vtest::Bytes& input, vtest::Bytes output = Defaults()) {
  EXPECT_TRUE(pscommon::ConvertPrivateDevmode(output, input));
  return output;
}

class DevmodeConversionTest : public pstest::PsModuleTest {
 protected:
  void SetUp() override { StartLogging(4); }
};

// The layout before the current one: 764 body bytes.
vtest::Bytes Input0030() {
  vtest::Bytes in = Part(776, "0030");
  Put(in, 0, vtest::hex("2F 23"));           // printer type 9007
  Put(in, 132, vtest::hex("44 20 00 00"));   // flags: Secure, Delay, colour balance
  Put(in, 136, vtest::hex("02 01"));         // tray/media code
  Put(in, 138, vtest::hex("01 00"));         // "$SpecifyDocName" index
  Put(in, 140, Wide(u"Quarterly report"));   // the name's first part
  Put(in, 424, Wide(u" 2024-Q3 final"));     // its second part
  Put(in, 450, vtest::hex("1E 0A"));         // 10:30
  Put(in, 508, Wide(u"Index card"));
  Put(in, 572, vtest::hex("00 10 00 00"));   // width
  Put(in, 576, vtest::hex("00 20 00 00"));   // height
  return in;
}

TEST_F(DevmodeConversionTest, TheLayoutBeforeKeepsItsFieldsAndJoinsTheDocumentName) {
  vtest::Bytes expected = vtest::hex(
      "C8 00 00 00  51 4D 57 54  30 30 34 30"  // the output's header
      "2F 23 00 00"                            // printer type
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"  // identity: none
      "44 20 00 00"                            // flags
      "02 01  01 00");                         // tray/media code, "$SpecifyDocName"
  // "Quarterly report 2024-Q3" cut to 24 characters and its end.
  const vtest::Bytes name = Wide(u"Quarterly report 2024-Q3");
  expected.insert(expected.end(), name.begin(), name.end());
  expected.resize(12 + 78, 0);
  const vtest::Bytes rest = vtest::cat({vtest::hex("1E 0A"), Wide(u"Index card")});
  expected.insert(expected.end(), rest.begin(), rest.end());
  expected.resize(12 + 144, 0);
  const vtest::Bytes sizes = vtest::hex("00 10 00 00  00 20 00 00");
  expected.insert(expected.end(), sizes.begin(), sizes.end());
  expected.resize(200, 0);
  EXPECT_BYTES_EQ(expected, Converted(Input0030()));
  EXPECT_EQ(ReadLog(), "");
}

// The oldest layout: 788 body bytes; its name does not survive the steps.
TEST_F(DevmodeConversionTest, TheOldestLayoutGoesThroughEveryStep) {
  vtest::Bytes in = Part(800, "0010");
  Put(in, 0, vtest::hex("2F 23"));
  Put(in, 2, Wide(u"Old name"));
  Put(in, 132, vtest::hex("01 00"));  // document monitor on
  Put(in, 134, vtest::hex("00 00"));  // staple notice off
  Put(in, 786, vtest::hex("55 00"));  // becomes the tray/media code

  vtest::Bytes expected = vtest::hex(
      "C8 00 00 00  51 4D 57 54  30 30 34 30"
      "2F 23 00 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "01 00 00 00"   // flags from the switches
      "55 00");       // tray/media code
  expected.resize(200, 0);
  EXPECT_BYTES_EQ(expected, Converted(in));

  // Into an output of the layout after it: the first step alone.
  vtest::Bytes to0020 = Part(516, "0020");
  to0020 = Converted(in, to0020);
  vtest::Bytes step = Part(516, "0020");
  Put(step, 0, vtest::hex("2F 23"));
  Put(step, 2, Wide(u"Old name"));
  Put(step, 132, vtest::hex("01 00 00 00"));
  Put(step, 136, vtest::hex("55 00"));
  EXPECT_BYTES_EQ(step, to0020);
}

TEST_F(DevmodeConversionTest, ALayoutOfTwoStepsBackKeepsItsFields) {
  // 0020 holds what 0030 holds in its first 504 bytes.
  vtest::Bytes in = Part(516, "0020");
  Put(in, 0, vtest::hex("2F 23"));
  Put(in, 132, vtest::hex("02 00 00 00"));
  Put(in, 136, vtest::hex("07 00"));
  Put(in, 140, Wide(u"Memo"));
  vtest::Bytes expected = Defaults();
  std::fill(expected.begin() + 12, expected.end(), 0);
  Put(expected, 0, vtest::hex("2F 23"));
  Put(expected, 20, vtest::hex("02 00 00 00"));
  Put(expected, 24, vtest::hex("07 00"));
  Put(expected, 28, Wide(u"Memo"));
  EXPECT_BYTES_EQ(expected, Converted(in));

  // Into a 0030 output: the body copied and zero-filled to 764 bytes.
  vtest::Bytes to0030 = Converted(in, Part(776, "0030"));
  vtest::Bytes step = in;
  step.resize(776, 0);
  step[0] = 0x08;
  step[1] = 0x03;
  std::memcpy(step.data() + 8, "0030", 4);
  EXPECT_BYTES_EQ(step, to0030);
}

TEST_F(DevmodeConversionTest, ACurrentPartOfTheSameSizeIsCopied) {
  vtest::Bytes in = Defaults();
  Put(in, 0, vtest::hex("2F 23"));
  Put(in, 20, vtest::hex("0D 02 00 00"));
  EXPECT_BYTES_EQ(in, Converted(in));

  // Into a newer layout the body follows, zero-filled.
  vtest::Bytes to0140 = Converted(in, Part(328, "0140"));
  vtest::Bytes step = Part(328, "0140");
  std::copy(in.begin() + 12, in.end(), step.begin() + 12);
  EXPECT_BYTES_EQ(step, to0140);
}

TEST_F(DevmodeConversionTest, WhatCannotBeConvertedEndsInTheDefaults) {
  vtest::Bytes changed = Defaults();
  changed[40] = 'x';  // an output that is not the defaults before the call
  vtest::Bytes foreign = Input0030();
  foreign[5] = 'X';
  vtest::Bytes unknown = Input0030();
  std::memcpy(unknown.data() + 8, "0050", 4);
  vtest::Bytes bigger = Defaults();
  bigger.resize(210, 0);
  bigger[0] = 210;
  const struct {
    const char* what;
    vtest::Bytes input;
    std::size_t given;  // bytes the input really has
    bool logged;
  } cases[] = {
      {"no signature", foreign, foreign.size(), false},
      {"an unknown version", unknown, unknown.size(), false},
      {"shorter than it says", Input0030(), 300, false},
      {"a size below its header", vtest::hex("08 00 00 00 51 4D 57 54 30 30 33 30"), 12, false},
      {"only part of a header", vtest::hex("C8 00 00 00 51 4D"), 6, false},
      {"a current part of another size", bigger, bigger.size(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The input's own buffer, so that the sanitizer sees any read past it.
    std::vector<std::uint8_t> exact(c.input.begin(), c.input.begin() + static_cast<std::ptrdiff_t>(c.given));
    vtest::Bytes output = changed;
    ASSERT_TRUE(pscommon::ConvertPrivateDevmode(output, exact));
    EXPECT_BYTES_EQ(Defaults(), output);
    EXPECT_EQ(ReadLog().find("Unknown OEM Private DEVMODE signature.") != std::string::npos, c.logged);
  }
  // A current input into an output that says an older layout.
  vtest::Bytes older = Part(776, "0030");
  older.resize(776);
  EXPECT_TRUE(pscommon::ConvertPrivateDevmode(older, Defaults()));
  EXPECT_BYTES_EQ(Defaults(), std::span(older).first(200));
  vtest::Bytes small(199, 0);
  EXPECT_FALSE(pscommon::ConvertPrivateDevmode(small, Defaults()));
}

}  // namespace
