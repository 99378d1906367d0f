// The payloads vorlui sends and reads by private escape, against bytes
// written out here: the annotation block, the page frame, the page set-up,
// and the texts that go into them.
#include <gtest/gtest.h>

#include <cstring>

#include "byte_compare.h"
#include "core/escapes/job_transfer.h"
#include "core/events/job_events.h"
#include "core/overlays/page_overlays.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/machine.h"

namespace {

using vorlui::AnnotationItem;
using vtest::Bytes;
using vtest::hex;

// The bytes of a block from `offset` on, `n` of them.
Bytes Slice(const vorlui::AnnotationBytes& block, std::size_t offset, std::size_t n) {
  return Bytes(block.begin() + static_cast<long>(offset), block.begin() + static_cast<long>(offset + n));
}

TEST(AnnotationBlock, TextsLieAtTheirOffsetsWithTerminators) {
  vorlui::AnnotationBytes block;
  block.fill(0xEE);
  vorlui::PutAnnotationText(block, AnnotationItem::User, u"Ann");
  vorlui::PutAnnotationText(block, AnnotationItem::Owner, u"Ann\\PC");
  vorlui::PutAnnotationText(block, AnnotationItem::Document, u"Doc");
  vorlui::PutAnnotationText(block, AnnotationItem::Date, u"2024/03/05");
  vorlui::PutAnnotationText(block, AnnotationItem::Time, u"09:07");
  // The user's field: 64 units from offset 16, the rest cleared.
  EXPECT_BYTES_EQ(hex("41 00 6E 00 6E 00 00 00"), Slice(block, 16, 8));
  EXPECT_BYTES_EQ(Bytes(120, 0), Slice(block, 24, 120));
  EXPECT_BYTES_EQ(hex("41 00 6E 00 6E 00 5C 00 50 00 43 00 00 00"), Slice(block, 144, 14));
  EXPECT_BYTES_EQ(hex("44 00 6F 00 63 00 00 00"), Slice(block, 208, 8));
  EXPECT_BYTES_EQ(hex("32 00 30 00 32 00 34 00 2F 00 30 00 33 00 2F 00 30 00 35 00 00 00"), Slice(block, 732, 22));
  EXPECT_BYTES_EQ(hex("30 00 39 00 3A 00 30 00 37 00 00 00 00 00"), Slice(block, 754, 14));
  // The flag, the positions and the page number are not texts.
  EXPECT_BYTES_EQ(hex("EE EE EE EE  EE EE EE EE EE EE EE EE EE EE EE EE"), Slice(block, 0, 16));
  EXPECT_BYTES_EQ(hex("EE EE"), Slice(block, 730, 2));
}

TEST(AnnotationBlock, ATextLongerThanItsFieldKeepsItsTerminator) {
  vorlui::AnnotationBytes block{};
  vorlui::PutAnnotationText(block, AnnotationItem::Time, u"12:34:56");
  // Seven units: six characters and the terminator, up to the block's end.
  EXPECT_BYTES_EQ(hex("31 00 32 00 3A 00 33 00 34 00 3A 00 00 00"), Slice(block, 754, 14));
}

TEST(AnnotationBlock, ReadsWhatTheGraphicsDllAnswers) {
  Bytes bytes(768, 0);
  const Bytes head = hex("01 00 00 00  01 02 FF FF 03 01 FF FF 01 01 22 02");
  std::copy(head.begin(), head.end(), bytes.begin());
  const Bytes user = hex("55 00 00 00");
  std::copy(user.begin(), user.end(), bytes.begin() + 16);
  bytes[730] = 0x07;
  bytes[731] = 0x01;
  // The time field filled to its end without a terminator.
  for (std::size_t i = 754; i < 768; i += 2) bytes[i] = 'T';
  vorlui::AnnotationItems items;
  ASSERT_TRUE(vorlui::ReadAnnotationBlock(bytes, items));
  EXPECT_EQ(items.present, 1);
  EXPECT_EQ(items.positions, (std::array<std::uint16_t, 6>{0x0201, 0xFFFF, 0x0103, 0xFFFF, 0x0101, 0x0222}));
  EXPECT_EQ(items.page, 0x0107);
  EXPECT_EQ(items.texts[0], u"U");
  EXPECT_EQ(items.texts[1], u"");
  EXPECT_EQ(items.texts[5], u"TTTTTTT");
  EXPECT_FALSE(vorlui::ReadAnnotationBlock(std::span<const std::uint8_t>(bytes).first(767), items));
}

TEST(PageFrame, ReadsFlagsAndBothAreas) {
  const Bytes bytes =
      hex("00 00 00 00  01 00 00 00  01 00 00 00"                 // sheet, page, annotation due
          "00 00 C8 42  00 00 48 43  00 00 7A 44  00 00 AF 44"    // area A: 100, 200, 1000, 1400
          "00 00 00 00  00 00 00 00  00 80 9B 44  00 80 DB 44");  // area B: 0, 0, 1244, 1756
  vorlui::PageFrame frame;
  ASSERT_TRUE(vorlui::ReadPageFrame(bytes, frame));
  EXPECT_EQ(frame.sheet_due, 0);
  EXPECT_EQ(frame.page_due, 1);
  EXPECT_EQ(frame.annotation_due, 1);
  EXPECT_EQ(frame.area_a[0], 100.0f);
  EXPECT_EQ(frame.area_a[3], 1400.0f);
  EXPECT_EQ(frame.area_b[2], 1244.0f);
  EXPECT_EQ(frame.area_b[3], 1756.0f);
  EXPECT_FALSE(vorlui::ReadPageFrame(std::span<const std::uint8_t>(bytes).first(43), frame));
}

TEST(PageSetup, PaperThenFourMargins) {
  const std::uint16_t margins[4] = {46, 50, 0x0102, 0};
  const vorlui::PageSetupBytes bytes = vorlui::MakePageSetup(0x0109, margins);
  EXPECT_BYTES_EQ(hex("09 01  2E 00 32 00 02 01 00 00"), bytes);
}

TEST(FormatIntegers, FillsOnlyIntegerDirectives) {
  struct Case {
    const char16_t* format;
    std::vector<int> values;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"%02d:%02d", {9, 5}, u"09:05"},
      {u"%d h %d", {12, 30}, u"12 h 30"},
      {u"%3d%%", {7}, u"  7%"},
      {u"%d", {2024}, u"2024"},
      {u"%s", {1}, u""},           // a text directive would read what was not given
      {u"%d:%d:%d", {1, 2}, u""},  // more directives than values
      {u"%02x", {1}, u""},
      {u"50%", {}, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format, c.format + std::char_traits<char16_t>::length(c.format)));
    EXPECT_EQ(vorlui::FormatIntegers(c.format, c.values), c.expected);
  }
}

class AnsiLimitTest : public ::testing::Test {
 protected:
  vplat::testing::TempMachine machine_;
};

TEST_F(AnsiLimitTest, ATextThatDoesNotFitBecomesEmpty) {
  WCHAR field[64] = {};
  const std::u16string fits(63, u'a'), too_long(64, u'a');
  EXPECT_EQ(vorlui::LimitAnsiLength(fits, field, 63), 63);
  EXPECT_EQ(std::u16string(field), fits);
  field[0] = u'x';
  EXPECT_EQ(vorlui::LimitAnsiLength(too_long, field, 63), 0);
  EXPECT_EQ(field[0], 0);
}

TEST_F(AnsiLimitTest, DoubleByteCharactersCountTwoBytes) {
  ASSERT_TRUE(vplat::set_machine_fact("ACP", "932"));
  WCHAR field[32] = {};
  // Fifteen double-byte characters and one single byte fill 31 bytes; one
  // more single byte does not fit.
  const std::u16string name = std::u16string(15, u'\u3042') + u"a";
  EXPECT_EQ(vorlui::LimitAnsiLength(name, field, 31), 31);
  EXPECT_EQ(std::u16string(field), name);
  EXPECT_EQ(vorlui::LimitAnsiLength(name + u"b", field, 31), 0);
  EXPECT_EQ(field[0], 0);
}

// A conversion that fails for another reason than the length is no text of
// the job's: -1, the field empty, for the caller to fail the job.
TEST_F(AnsiLimitTest, AConversionThatFailsIsNoText) {
  for (const char* call : {"WideCharToMultiByte", "MultiByteToWideChar"}) {
    SCOPED_TRACE(call);
    WCHAR field[64] = {u'x'};
    vplat::ScopedFailure once(call, 0, 1);
    EXPECT_EQ(vorlui::LimitAnsiLength(u"Ann", field, 63), -1);
    EXPECT_EQ(field[0], 0);
  }
}

TEST_F(AnsiLimitTest, CharactersOutsideTheCodePageComeBackAsItsDefault) {
  WCHAR field[64] = {};
  EXPECT_EQ(vorlui::LimitAnsiLength(u"a\u4E00b", field, 63), 3);
  EXPECT_EQ(std::u16string(field), u"a?b");
}

}  // namespace
