// The font programs' bytes: a Type 1 charstring against its commands written
// out by hand, and a small TrueType font, written here byte by byte, read
// for a Type 42 font.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pshost/core/font_programs.h"

using vplat::pshost::TrueTypeFile;
using vplat::pshost::Type1Charstring;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The charstring decryption (Adobe Type 1 Font Format, 7.2), the lenIV
// bytes dropped.
Bytes decrypt(const Bytes& in) {
  std::uint16_t r = 4330;
  Bytes out;
  for (std::uint8_t c : in) {
    out.push_back(static_cast<std::uint8_t>(c ^ (r >> 8)));
    r = static_cast<std::uint16_t>((std::uint32_t{c} + r) * 52845u + 22719u);
  }
  return Bytes(out.begin() + 4, out.end());
}

TEST(FontPrograms, ACharstringCarriesItsOutlineRelativeRoundedAndEncrypted) {
  Type1Charstring t(500);
  t.move_to(100, 0);
  t.line_to(100, 700);
  t.curve_to(300, 700, 400.4, 500, 400, -1000);
  t.move_to(50000, 0);
  const Bytes expected = {
      0x8B, 0xF8, 0x88, 0x0D,                    // 0 500 hsbw
      0xEF, 0x8B, 0x15,                          // 100 0 rmoveto
      0x8B, 0xF9, 0x50, 0x05,                    // 0 700 rlineto
      0xF7, 0x5C, 0x8B,                          // 200 0
      0xEF, 0xFB, 0x5C,                          // 100 -200 (400.4 rounded to 400)
      0x8B, 0xFF, 0xFF, 0xFF, 0xFA, 0x24, 0x08,  // 0 -1500 rrcurveto
      0x09,                                      // closepath
      0xFF, 0x00, 0x00, 0xC1, 0xC0, 0xFA, 0x7C,  // 49600 1000
      0x15,                                      // rmoveto
      0x09, 0x0E,                                // closepath endchar
  };
  EXPECT_EQ(expected, decrypt(t.end()));
  // A glyph that draws nothing: its advance and its end.
  EXPECT_EQ((Bytes{0x8B, 0x8B, 0x0D, 0x0E}), decrypt(Type1Charstring(0).end()));
}

void be16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
void be32(Bytes& b, std::uint32_t v) {
  be16(b, v >> 16);
  be16(b, v & 0xFFFF);
}

struct Table {
  std::string tag;
  Bytes bytes;
};

// A font file: its offset table, its table records (checksums left 0), and
// its tables, each padded to four bytes; `lie` is added to the last
// record's length.
Bytes font_file(const std::vector<Table>& tables, std::uint32_t lie = 0) {
  Bytes out;
  be32(out, 0x00010000);
  be16(out, static_cast<unsigned>(tables.size()));
  be16(out, 0);
  be16(out, 0);
  be16(out, 0);
  std::uint32_t offset = 12 + 16 * static_cast<std::uint32_t>(tables.size());
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const Table& t = tables[i];
    out.insert(out.end(), t.tag.begin(), t.tag.end());
    be32(out, 0);
    be32(out, offset);
    be32(out, static_cast<std::uint32_t>(t.bytes.size()) + (i + 1 == tables.size() ? lie : 0));
    offset += (static_cast<std::uint32_t>(t.bytes.size()) + 3) & ~3u;
  }
  for (const Table& t : tables) {
    out.insert(out.end(), t.bytes.begin(), t.bytes.end());
    out.resize((out.size() + 3) & ~std::size_t{3}, 0);
  }
  return out;
}

// Five glyphs: 0 empty, 1 simple, 2 a composite of 1, 3 a composite of 2
// and 1, 4 a composite of itself.
std::vector<Table> five_glyphs(unsigned loca_entries = 6) {
  Bytes glyf;
  // 1: one contour and its box, then two bytes of its points.
  for (unsigned v : {1u, 0u, 0u, 100u, 100u, 0u}) be16(glyf, v);
  // 2: -1 contours and a box; one component (byte arguments): glyph 1.
  for (unsigned v : {0xFFFFu, 0u, 0u, 100u, 100u, 0x0000u, 1u}) be16(glyf, v);
  be16(glyf, 0x0505);
  // 3: two components: glyph 2 (word arguments, more), glyph 1 (a scale).
  for (unsigned v : {0xFFFFu, 0u, 0u, 100u, 100u, 0x0021u, 2u, 10u, 10u, 0x0008u, 1u, 0x0505u, 0x4000u}) be16(glyf, v);
  // 4: a component that names the glyph itself.
  for (unsigned v : {0xFFFFu, 0u, 0u, 100u, 100u, 0x0000u, 4u, 0u}) be16(glyf, v);
  Bytes loca;
  for (unsigned half : {0u, 0u, 6u, 14u, 27u, 35u}) {
    if (loca_entries-- == 0) break;
    be16(loca, half);
  }
  Bytes head(54, 0);  // indexToLocFormat (offset 50) 0: short offsets
  Bytes maxp;
  be32(maxp, 0x00005000);
  be16(maxp, 5);
  return {{"glyf", glyf}, {"head", head}, {"hhea", Bytes(36, 0)}, {"hmtx", Bytes(20, 0)},
          {"loca", loca}, {"maxp", maxp}};
}

TEST(FontPrograms, ATrueTypeFontGivesItsGlyphsTheirComponentsAndItsTablesForType42) {
  const Bytes file = font_file(five_glyphs());
  TrueTypeFile f;
  ASSERT_TRUE(f.open(file, 0));
  EXPECT_EQ(5u, f.glyph_count());
  ASSERT_TRUE(f.glyph(0).has_value());
  EXPECT_TRUE(f.glyph(0)->empty());
  ASSERT_TRUE(f.glyph(1).has_value());
  EXPECT_EQ((Bytes{0, 1, 0, 0, 0, 0, 0, 100, 0, 100, 0, 0}), Bytes(f.glyph(1)->begin(), f.glyph(1)->end()));
  EXPECT_FALSE(f.glyph(5).has_value());
  struct Case {
    unsigned glyph;
    std::vector<unsigned> with_components;
  };
  for (const Case& c : {Case{1, {1}}, Case{2, {2, 1}}, Case{3, {3, 2, 1}}, Case{4, {4}}, Case{0, {0}}}) {
    SCOPED_TRACE(c.glyph);
    std::vector<unsigned> got;
    EXPECT_TRUE(f.glyph_with_components(c.glyph, got));
    EXPECT_EQ(c.with_components, got);
  }
  // Without loca and glyf: the directory of four tables, then each table.
  const auto strings = f.sfnts();
  ASSERT_EQ(5u, strings.size());
  const Bytes directory = {
      0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x40, 0x00, 0x02, 0x00, 0x00,  // 4 tables, 64, 2, 0
      'h', 'e', 'a', 'd', 0, 0, 0, 0, 0, 0, 0, 76, 0, 0, 0, 54,                // checksum, offset, length
      'h', 'h', 'e', 'a', 0, 0, 0, 0, 0, 0, 0, 132, 0, 0, 0, 36,
      'h', 'm', 't', 'x', 0, 0, 0, 0, 0, 0, 0, 168, 0, 0, 0, 20,
      'm', 'a', 'x', 'p', 0, 5, 0x50, 0, 0, 0, 0, 188, 0, 0, 0, 6,             // 0x00005000 + 0x00050000
  };
  EXPECT_EQ(directory, strings[0]);
  EXPECT_EQ(56u, strings[1].size());
  EXPECT_EQ(36u, strings[2].size());
  EXPECT_EQ(20u, strings[3].size());
  EXPECT_EQ((Bytes{0, 0, 0x50, 0, 0, 5, 0, 0}), strings[4]);
}

TEST(FontPrograms, AFontWhoseBytesDoNotHoldTogetherIsRefused) {
  // The loca table one entry short of its glyphs.
  TrueTypeFile f;
  EXPECT_FALSE(f.open(font_file(five_glyphs(5)), 0));
  // A table that runs past the file's end.
  EXPECT_FALSE(f.open(font_file(five_glyphs(), 8), 0));
  // No glyf table: a font of PostScript outlines.
  auto no_glyf = five_glyphs();
  no_glyf.erase(no_glyf.begin());
  EXPECT_FALSE(f.open(font_file(no_glyf), 0));
  EXPECT_FALSE(f.open(Bytes{0, 1, 0}, 0));
  // A glyph whose data the loca table puts past the glyf table.
  auto beyond = five_glyphs();
  beyond[4].bytes[11] = 200;  // glyph 4 ends at 400 bytes
  const Bytes file = font_file(beyond);
  ASSERT_TRUE(f.open(file, 0));
  EXPECT_FALSE(f.glyph(4).has_value());
  std::vector<unsigned> parts;
  EXPECT_FALSE(f.glyph_with_components(4, parts));
}

TEST(FontPrograms, AFontOfACollectionIsFoundByItsIndex) {
  const Bytes single = font_file(five_glyphs());
  Bytes ttc = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 16};
  // The font's offsets count from the collection's start.
  Bytes font = single;
  for (std::size_t record = 12; record < 12 + 16 * 6; record += 16) font[record + 11] += 16;
  ttc.insert(ttc.end(), font.begin(), font.end());
  TrueTypeFile f;
  ASSERT_TRUE(f.open(ttc, 0));
  EXPECT_EQ(5u, f.glyph_count());
  std::vector<unsigned> parts;
  EXPECT_TRUE(f.glyph_with_components(3, parts));
  EXPECT_FALSE(f.open(ttc, 1));
}

}  // namespace
