// The fax cover sheet: the cover block against bytes written out by hand,
// the document-name record, the lines of the item tables with their
// placement, and the splitting of texts into lines in a single-byte and a
// double-byte code page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_compare.h"
#include "fax/fax_cover.h"
#include "fonts/font_record.h"
#include "temp_machine.h"
#include "vplat/bytes.h"
#include "vplat/machine.h"

namespace vorlgfx {
namespace {

using vtest::hex;

// A device font record whose single-byte codes 0x20-0xFF are all 600 units
// wide and whose double-byte codes 0x8140-0x9FFC are 1000 units wide.
std::vector<std::uint8_t> WidthRecord() {
  constexpr std::size_t kWidths = font_record::kFixedSize;
  constexpr std::size_t kDoubleHead = kWidths + 2 * 224;
  constexpr std::size_t kRanges = kDoubleHead + 18;
  std::vector<std::uint8_t> r(kRanges + 8, 0);
  r[font_record::kFirstChar] = 0x20;
  r[font_record::kLastChar] = 0xFF;
  r[font_record::kPitchFamily] = 0x21;
  vbytes::store_u32(&r[font_record::kWidthTable], kWidths - font_record::kOffsetBase);
  for (std::size_t i = 0; i < 224; ++i) vbytes::store_u16(&r[kWidths + 2 * i], 600);
  vbytes::store_u32(&r[font_record::kDoubleByteWidths], kDoubleHead - font_record::kOffsetBase);
  vbytes::store_u32(&r[kDoubleHead + 6], kRanges - font_record::kOffsetBase);
  vbytes::store_u16(&r[kRanges], 1);
  vbytes::store_u16(&r[kRanges + 2], 0x8140);
  vbytes::store_u16(&r[kRanges + 4], 0x9FFC);
  vbytes::store_u16(&r[kRanges + 6], 1000);
  return r;
}

class FaxCoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record_ = WidthRecord();
    ASSERT_EQ(OpenGlyphWidthTable(record_, table_), 0);
    fonts_.font_id[0] = 16;
    fonts_.font_id[1] = 17;
    fonts_.widths[0] = fonts_.widths[1] = &table_;
  }

  vplat::testing::TempMachine machine_;
  std::vector<std::uint8_t> record_;
  GlyphWidthTable table_;
  CoverFonts fonts_;
};

CoverLine Line(std::uint16_t x, std::uint16_t y, std::int16_t size, std::int16_t kind, std::u16string text) {
  return CoverLine{x, y, size, kind, std::move(text)};
}

TEST_F(FaxCoverTest, TheCoverBlockCarriesFontMatrixAndTextRecords) {
  const std::vector<CoverLine> lines = {
      Line(254, 508, 120, 1, u"To"),  // 254 tenths of a millimetre are 600 pixels at 600 dpi
      Line(254, 635, 120, 1, u"A"),   // same font and size: no new font or matrix record
      Line(0, 0, 240, 2, u""),        // another font and size, no text
  };
  const vtest::Bytes expected = hex(
      "41 52  41 4B 02  41 4C 01  00 00 00 0D  41 4D 02 04 00 00 00  # the head\n"
      "44 41 00 12                                  # DA: font 16 | 2\n"
      "44 62 42 C8 00 00 00 00 00 00 00 00 00 00    # Db: 100, 0, 0,\n"
      "      C2 C8 00 00 00 00 00 00 00 00 00 00    #     -100, 0, 0\n"
      "44 64 44 16 00 00 44 96 00 00                # Dd: x 600, y 1200\n"
      "      02 00 02 42 70 00 00 42 70 00 00       #     2, two advances of 60\n"
      "      00 02 54 6F                            #     2 bytes \"To\"\n"
      "44 64 44 16 00 00 44 BB 80 00                # Dd: x 600, y 1500\n"
      "      02 00 01 42 70 00 00 00 01 41          #     one advance, \"A\"\n"
      "44 41 00 13                                  # DA: font 17 | 2\n"
      "44 62 43 48 00 00 00 00 00 00 00 00 00 00    # Db: 200, 0, 0,\n"
      "      C3 48 00 00 00 00 00 00 00 00 00 00    #     -200, 0, 0\n");
  EXPECT_BYTES_EQ(expected, BuildCoverBlock(lines, fonts_));
  // The estimate is exact for lines of text; an empty line takes no text record.
  EXPECT_EQ(EstimateCoverBlockSize(std::span(lines).first(2)), 19u + 4 + 26 + 25 + 20);
  EXPECT_EQ(EstimateCoverBlockSize(lines), 19u + 4 + 26 + 25 + 20 + 4 + 26 + 15);
}

TEST_F(FaxCoverTest, ALineWhoseFontCannotBeResolvedFailsTheBlock) {
  const std::vector<CoverLine> lines = {Line(0, 0, 100, 2, u"x")};
  CoverFonts no_id = fonts_;
  no_id.font_id[1] = 0;
  EXPECT_TRUE(BuildCoverBlock(lines, no_id).empty());
  CoverFonts no_table = fonts_;
  no_table.widths[1] = nullptr;
  EXPECT_TRUE(BuildCoverBlock(lines, no_table).empty());
  // A code below the table's first character has no width.
  EXPECT_TRUE(BuildCoverBlock(std::vector<CoverLine>{Line(0, 0, 100, 1, u"\x01")}, fonts_).empty());
  EXPECT_FALSE(BuildCoverBlock(std::vector<CoverLine>{Line(0, 0, 100, 1, u"x")}, fonts_).empty());
}

TEST_F(FaxCoverTest, ADoubleByteCharacterIsOneCodeWithOneAdvance) {
  ASSERT_TRUE(vplat::set_machine_fact("ACP", "932"));
  // U+3042 is 0x82 0xA0 in code page 932: 1000 units at 12 points are 100 pixels.
  const vtest::Bytes block = BuildCoverBlock(std::vector<CoverLine>{Line(0, 0, 120, 1, u"a\u3042")}, fonts_);
  const vtest::Bytes text = hex(
      "44 64 00 00 00 00 00 00 00 00  02 00 02  42 70 00 00  42 C8 00 00  00 03 61 82 A0");
  ASSERT_GE(block.size(), text.size());
  EXPECT_BYTES_EQ(text, vtest::Bytes(block.end() - static_cast<long>(text.size()), block.end()));
}

TEST_F(FaxCoverTest, TheDocumentNameRecordNamesTheFileWithoutItsFolderAndExtension) {
  EXPECT_BYTES_EQ(hex("45 67 00 11"
                      "51 75 61 72 74 65 72 6C 79 20 66 69 67 75 72 65 73  # Quarterly figures\n"
                      "3F 80 00 00 00 00 00 00 00 00 00 00 3F 80 00 00 00 00 00 00 00 00 00 00  # 1 0 0 1 0 0\n"
                      "00"),
                  BuildDocumentNameBlock(u"c:\\reports\\Quarterly figures.xls"));
  EXPECT_BYTES_EQ(hex("45 67 00 05 61 2E 62 2E 63 3F 80 00 00 00 00 00 00 00 00 00 00"
                      "3F 80 00 00 00 00 00 00 00 00 00 00 00"),
                  BuildDocumentNameBlock(u"d:/x/a.b.c.d"));
  EXPECT_TRUE(BuildDocumentNameBlock(u"c:\\reports\\").empty());
  EXPECT_TRUE(BuildDocumentNameBlock(u"").empty());
  // A name is cut to 256 characters.
  EXPECT_EQ(BuildDocumentNameBlock(u"c:\\" + std::u16string(300, u'n') + u".txt").size(), 29u + 256);
}

TEST_F(FaxCoverTest, TextsSplitIntoLinesWithinTheirBytes) {
  struct Case {
    const char* name;
    std::u16string text;
    int line_bytes;
    int max_lines;
    std::vector<std::u16string> lines;
  };
  const Case cases[] = {
      {"CR LF ends a line; the third is dropped", u"abc\r\ndef\r\nghi", 40, 2, {u"abc", u"def"}},
      {"a long text cut at the line's bytes", u"abcdefghij", 4, 5, {u"abcd", u"efgh", u"ij"}},
      {"an empty line between two", u"a\r\n\r\nb", 10, 3, {u"a", u"", u"b"}},
      {"nothing after a last CR LF", u"abc\r\n", 10, 3, {u"abc"}},
      {"a CR alone is a character", u"a\rb", 10, 3, {u"a\rb"}},
      {"at most the lines asked for", u"abcdefgh", 2, 3, {u"ab", u"cd", u"ef"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitCoverText(c.text, c.line_bytes, c.max_lines), c.lines);
  }
  // In a double-byte code page a character is never cut in two.
  ASSERT_TRUE(vplat::set_machine_fact("ACP", "932"));
  EXPECT_EQ(SplitCoverText(u"\u3042\u3044\u3046", 3, 5),
            (std::vector<std::u16string>{u"\u3042", u"\u3044", u"\u3046"}));
  EXPECT_EQ(SplitCoverText(u"a\u3042b", 2, 5), (std::vector<std::u16string>{u"a", u"\u3042", u"b"}));
}

TEST_F(FaxCoverTest, ItemsPlaceTheirLines) {
  std::vector<CoverLine> lines;
  // Right-aligned, 10 points: 7 bytes are 3.5 ems, 12.3 mm.
  PlaceItemLines(u"page(s)", CoverTable(0, 0)[0], lines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].x, 1750 - 123);
  EXPECT_EQ(lines[0].y, 518);
  // On the baseline: up by 0.86 of 10 points, 3.0 mm.
  CoverItem baseline = CoverTable(0, 0)[0];
  baseline.align_right = 0;
  baseline.baseline = 2;
  PlaceItemLines(u"x", baseline, lines);
  EXPECT_EQ(lines[1].x, 1750);
  EXPECT_EQ(lines[1].y, 518 - 30);
  // Split lines step down.
  const CoverItem company = CoverTable(1, 0)[3];
  ASSERT_EQ(company.max_lines, 2);
  PlaceItemLines(u"First line\r\nSecond line", company, lines);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3].y, company.y + company.line_step);
  EXPECT_EQ(lines[3].text, u"Second line");
  // A fax number of 60 bytes shrinks to fit 107 mm; one of 51 does not.
  const CoverItem number = CoverTable(1, 0)[6];
  ASSERT_EQ(number.kind, 8);
  PlaceItemLines(std::u16string(60, u'9'), number, lines);
  EXPECT_EQ(lines.back().font_size, 101);
  PlaceItemLines(std::u16string(51, u'9'), number, lines);
  EXPECT_EQ(lines.back().font_size, number.font_size);
  // A text not split is still one line of at most 128 characters.
  PlaceItemLines(std::u16string(300, u'w'), CoverTable(0, 0)[1], lines);
  EXPECT_EQ(lines.back().text.size(), kCoverLineChars);
  // No more than 40 lines.
  std::vector<CoverLine> many;
  for (int i = 0; i < 30; ++i) PlaceItemLines(u"a\r\nb", company, many);
  EXPECT_EQ(many.size(), kMaxCoverLines);
}

std::u16string Label(std::uint16_t id) {
  const std::string digits = std::to_string(id);
  return u"L" + std::u16string(digits.begin(), digits.end());
}

std::vector<std::u16string> Texts(const std::vector<CoverLine>& lines) {
  std::vector<std::u16string> out;
  for (const CoverLine& l : lines) out.push_back(l.text);
  return out;
}

bool Has(const std::vector<CoverLine>& lines, std::u16string_view text) {
  for (const CoverLine& l : lines)
    if (l.text == text) return true;
  return false;
}

TEST_F(FaxCoverTest, TheLinesOfACoverForOneRecipientOrForAll) {
  FaxRecipient r;
  r.entry.number = u"312345678";
  r.entry.recipient = u"Ines Berger";
  r.entry.prefix_choice = kFaxPrefixFirst;
  r.company = u"Berger & Sohn";
  r.sender1 = u"Figures";
  r.sender2 = u"Note";
  FaxCoverSettings s;
  s.pages = u"1234567";
  s.broadcast_name = u"All branches";
  s.recipient_title = 1;
  s.company_title = 2;
  s.number_prefix = 1;
  s.sender_name = u"Sales";
  const FaxNumberPrefixes prefixes{u"0", u"00"};

  // One recipient: the whole of the recipient's part, in table order.
  std::vector<CoverLine> one = BuildCoverLines(r, s, prefixes, Label);
  EXPECT_EQ(Texts(one), (std::vector<std::u16string>{u"L1774", u"12345", u"L1776", u"Ines Berger", u"L1770",
                                                     u"Berger & Sohn", u"L1773", u"L1778", u"0312345678", u"L1780",
                                                     u"Sales", u"L1782", u"L1784", u"L1786", u"Figures", u"L1788",
                                                     u"Note"}));
  // For all: the recipient's name, titles, company and number are left out.
  s.broadcast = 1;
  std::vector<CoverLine> all = BuildCoverLines(r, s, prefixes, Label);
  EXPECT_TRUE(Has(all, u"All branches"));
  for (std::u16string_view gone : {u"Ines Berger", u"L1770", u"Berger & Sohn", u"L1773", u"L1778", u"0312345678"})
    EXPECT_FALSE(Has(all, gone));
  s.broadcast = 0;

  struct Case {
    const char* name;
    std::uint16_t kind;
    std::uint16_t prefix_choice;
    std::int16_t number_prefix;
    const char16_t* number;  // null: no number line
  };
  const Case cases[] = {
      {"the first prefix", 0, kFaxPrefixFirst, 1, u"0312345678"},
      {"the second prefix", 0, kFaxPrefixSecond, 1, u"00312345678"},
      {"no prefix chosen", 0, 0, 1, u"312345678"},
      {"prefixes not shown", 0, kFaxPrefixFirst, 0, u"312345678"},
      {"a number sent as it stands is not shown", kFaxEntryQuotedNumber, kFaxPrefixFirst, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r.entry.kind = c.kind;
    r.entry.prefix_choice = c.prefix_choice;
    s.number_prefix = c.number_prefix;
    const std::vector<CoverLine> lines = BuildCoverLines(r, s, prefixes, Label);
    EXPECT_EQ(Has(lines, u"L1778"), c.number != nullptr);
    if (c.number) {
      EXPECT_TRUE(Has(lines, c.number));
    } else {
      for (const CoverLine& l : lines) EXPECT_EQ(l.text.find(u"312345678"), std::u16string::npos);
    }
  }

  // The second layout: its own labels, no titles.
  s.layout = 1;
  r.entry.kind = 0;
  const std::vector<CoverLine> second = BuildCoverLines(r, s, prefixes, Label);
  for (std::u16string_view label : {u"L1775", u"L1777", u"L1779", u"L1781", u"L1783", u"L1785", u"L1787", u"L1789"})
    EXPECT_TRUE(Has(second, label)) << std::string(label.begin(), label.end());
  EXPECT_FALSE(Has(second, u"L1770"));
  EXPECT_FALSE(Has(second, u"L1773"));

  // Labels are read into 50 characters.
  const auto long_label = [](std::uint16_t) { return std::u16string(80, u'x'); };
  for (const CoverLine& l : BuildCoverLines(r, s, prefixes, long_label)) {
    if (!l.text.empty() && l.text[0] == u'x') {
      EXPECT_EQ(l.text.size(), kCoverLabelChars - 1);
    }
  }
}

}  // namespace
}  // namespace vorlgfx
