// The TrueType reader and the TrueType font header and glyphs, on fonts
// built byte by byte in the test and on DejaVu Sans.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "byte_compare.h"
#include "fonts/font_download.h"
#include "fonts/truetype.h"
#include "stream_read.h"

namespace vorlgfx {
namespace {

using vtest::Bytes;
using vtest::hex;

// Assembles small font files in memory, reads them back and compares the results, down to the
// exact bytes sent to the printer. Big-endian writers fill single tables, Sfnt joins the tables
// into a file, and Minimal, Outlines, With and Without supply the table sets that a test varies.
// ReadTrueTypeTables has to succeed first: it fills a TrueTypeFont from which glyph lookup,
// metrics, component search and the download builders then work. That object points into the
// file's bytes, so a test that goes on using it keeps the file in a named variable.
void Be16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
void Be32(Bytes& b, std::uint32_t v) {
  Be16(b, v >> 16);
  Be16(b, v & 0xFFFF);
}

// An sfnt file of the given tables (in tag order; checksums left 0).
Bytes Sfnt(const std::map<std::string, Bytes>& tables, std::uint32_t version = 0x00010000) {
  Bytes b;
  Be32(b, version);
  // The table count is followed by the three binary-search fields, left 0 because the reader does
  // not depend on them.
  Be16(b, static_cast<std::uint32_t>(tables.size()));
  Be16(b, 0);
  Be16(b, 0);
  Be16(b, 0);
  // Table data starts after the 12-byte header and one 16-byte record per table: five tables put
  // it at 92.
  std::uint32_t at = static_cast<std::uint32_t>(12 + 16 * tables.size());
  Bytes data;
  // The map yields its tags in ascending order, the order a table directory requires.
  for (const auto& [tag, bytes] : tables) {
    // A tag must have exactly four characters, so "cvt " keeps its space; a shorter one would
    // shift the fields after it.
    for (char c : tag) b.push_back(static_cast<std::uint8_t>(c));
    Be32(b, 0);
    // Taken before the table is appended, so data.size() is where it starts. The length that
    // follows leaves out the padding to four bytes.
    Be32(b, at + static_cast<std::uint32_t>(data.size()));
    Be32(b, static_cast<std::uint32_t>(bytes.size()));
    data.insert(data.end(), bytes.begin(), bytes.end());
    while (data.size() % 4) data.push_back(0);
  }
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes Zeros(std::size_t n) { return Bytes(n, 0); }

Bytes Head(int loc_format) {
  Bytes b = Zeros(54);
  // Low byte of the loca format at offset 50: 0 means offsets stored halved in 16 bits, 1 means
  // 32-bit offsets.
  b[51] = static_cast<std::uint8_t>(loc_format);
  return b;
}
Bytes Hhea(std::uint16_t metrics) {
  Bytes b = Zeros(36);
  // The number of long metrics is the last field of the 36-byte table.
  b[34] = static_cast<std::uint8_t>(metrics >> 8);
  b[35] = static_cast<std::uint8_t>(metrics);
  return b;
}
Bytes Maxp(std::uint16_t glyphs) {
  Bytes b = hex("00 01 00 00");
  Be16(b, glyphs);
  return b;
}
// A composite glyph of the given components (byte arguments, no scale).
Bytes Composite(std::initializer_list<std::uint16_t> parts) {
  // A contour count of -1 marks a composite; the bounding box after it is left 0.
  Bytes b = hex("FF FF 00 00 00 00 00 00 00 00");
  std::size_t i = 0;
  for (std::uint16_t p : parts) {
    Be16(b, ++i < parts.size() ? 0x0020 : 0x0000);  // MORE_COMPONENTS but for the last
    Be16(b, p);
    // The two offsets take one byte each because the flag for word arguments is clear, so a
    // component is 6 bytes long.
    b.push_back(0);
    b.push_back(0);
  }
  return b;
}

// Glyphs as 'glyf' and a short 'loca' (offsets / 2).
std::map<std::string, Bytes> Outlines(const std::vector<Bytes>& glyphs) {
  Bytes glyf, loca;
  for (const Bytes& g : glyphs) {
    // Halving loses nothing because glyphs are padded to an even size: a 3-byte glyph takes 4
    // bytes, and the next one is stored as 2.
    Be16(loca, static_cast<std::uint32_t>(glyf.size() / 2));
    glyf.insert(glyf.end(), g.begin(), g.end());
    while (glyf.size() % 2) glyf.push_back(0);
  }
  // One entry more than there are glyphs, since a glyph's length is the distance to the next
  // entry.
  Be16(loca, static_cast<std::uint32_t>(glyf.size() / 2));
  const auto n = static_cast<std::uint16_t>(glyphs.size());
  return {{"glyf", glyf}, {"head", Head(0)}, {"hhea", Hhea(1)}, {"loca", loca}, {"maxp", Maxp(n)},
          {"hmtx", [&] {
             Bytes h = hex("02 58 FF F6");  // advance 600, lsb -10
             // Only glyph 0 has a long metric, matching Hhea(1); the others add just a left side
             // bearing, 5 for glyph 1, 10 for glyph 2.
             for (std::uint16_t i = 1; i < n; ++i) Be16(h, 5 * i);
             return h;
           }()}};
}

TEST(TrueTypeReader, ReadsTheTablesAndSizes) {
  TrueTypeFont f;  // a view into the file: the file outlives it
  const Bytes file = Sfnt(Outlines({hex("00 01 AA"), hex("00 01 BB CC")}));
  ASSERT_EQ(ReadTrueTypeTables(file, u"", f), 0);
  EXPECT_EQ(f.sfnt_version, 0x00010000u);
  EXPECT_EQ(f.num_glyphs, 2);
  EXPECT_EQ(f.num_hmetrics, 1);
  std::span<const std::uint8_t> g;
  ASSERT_TRUE(FindGlyph(f, 1, g));
  EXPECT_EQ(Bytes(g.begin(), g.end()), hex("00 01 BB CC"));
  std::uint16_t advance = 0;
  std::int16_t lsb = 0;
  ASSERT_TRUE(HorizontalMetrics(f, 1, advance, lsb));
  EXPECT_EQ(advance, 600);  // the last long metric's advance
  EXPECT_EQ(lsb, 5);        // from the left side bearings that follow
  // The index equal to the glyph count is refused, although loca does have an entry there.
  EXPECT_FALSE(FindGlyph(f, 2, g));
}

// One glyph of two bytes: the least a readable font has.
std::map<std::string, Bytes> Minimal() {
  // The loca entries 0 and 1 span bytes 0 to 2. There is no hmtx: the reader accepts its absence
  // but refuses one that is too short.
  return {{"glyf", hex("00 00")}, {"head", Head(0)}, {"hhea", Hhea(1)}, {"loca", hex("00 00 00 01")},
          {"maxp", Maxp(1)}};
}

// The set is taken by value, so the caller's tables stay as they were and calls can be nested.
std::map<std::string, Bytes> With(std::map<std::string, Bytes> tables, const std::string& tag, Bytes data) {
  tables[tag] = std::move(data);
  return tables;
}

std::map<std::string, Bytes> Without(std::map<std::string, Bytes> tables, const std::string& tag) {
  tables.erase(tag);
  return tables;
}

TEST(TrueTypeReader, RefusesFontsWhoseSizesDisagree) {
  // Each case changes one table of a set that is known to read. Two glyphs need three loca
  // entries, 6 bytes, where Minimal has 4; one long metric needs 4 bytes of hmtx, and the case
  // gives 2; a 50-byte head ends just before the loca format.
  struct Case {
    const char* what;
    std::map<std::string, Bytes> tables;
  } cases[] = {
      {"no maxp", Without(Minimal(), "maxp")},
      {"no hhea", Without(Minimal(), "hhea")},
      {"no glyf (CFF outlines)", Without(Minimal(), "glyf")},
      {"no loca", Without(Minimal(), "loca")},
      {"short head", With(Minimal(), "head", Zeros(50))},
      {"more metrics than glyphs", With(Minimal(), "hhea", Hhea(2))},
      {"no glyphs", With(Minimal(), "maxp", Maxp(0))},
      {"loca shorter than the glyphs", With(Minimal(), "maxp", Maxp(2))},
      {"hmtx shorter than the glyphs", With(Minimal(), "hmtx", hex("00 01"))},
  };
  TrueTypeFont f;
  // Shows that the unchanged set is readable, so a refusal below comes from the change. The file
  // is a temporary, so f must not be used after the call.
  ASSERT_EQ(ReadTrueTypeTables(Sfnt(Minimal()), u"", f), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadTrueTypeTables(Sfnt(c.tables), u"", f), -1);
  }
}

TEST(TrueTypeReader, RefusesATableRecordOutsideTheFile) {
  Bytes b = Sfnt(Minimal());
  // In tag order hhea is the third record, and its length is the last field. Raising the low byte
  // from 36 to 255 makes the table, which starts at 152, run past the end of the 200-byte file.
  b[12 + 16 * 2 + 12 + 3] = 0xFF;  // hhea's length
  TrueTypeFont f;
  EXPECT_EQ(ReadTrueTypeTables(b, u"", f), -1);
  // Twenty bytes hold the header and only half of the first record.
  EXPECT_EQ(ReadTrueTypeTables(Bytes(b.begin(), b.begin() + 20), u"", f), -1);
}

TEST(TrueTypeReader, ComponentsAreFollowedOnceWithoutCyclesOrEndlessNesting) {
  // 0: composite of 1 and 2; 1: composite of 2; 2: simple; 3 <-> 4: a cycle;
  // 5..15: a chain deeper than the limit.
  std::vector<Bytes> glyphs = {Composite({1, 2}), Composite({2}), hex("00 01 00 00"), Composite({4}),
                               Composite({3})};
  // Glyphs 5 to 14 each refer to the next. From 5 the simple glyph 15 is ten steps down, which is
  // refused; from 10 it is five, which is accepted.
  for (std::uint16_t g = 5; g < 15; ++g) glyphs.push_back(Composite({static_cast<std::uint16_t>(g + 1)}));
  glyphs.push_back(hex("00 01 00 00"));
  TrueTypeFont f;
  const Bytes file = Sfnt(Outlines(glyphs));
  ASSERT_EQ(ReadTrueTypeTables(file, u"", f), 0);
  std::vector<std::uint16_t> parts;
  ASSERT_TRUE(ComponentClosure(f, 0, parts));
  // Glyph 2 is reached both directly and through 1 but listed once, and the starting glyph is not
  // listed.
  EXPECT_EQ(parts, (std::vector<std::uint16_t>{1, 2}));
  EXPECT_FALSE(ComponentClosure(f, 3, parts));
  EXPECT_FALSE(ComponentClosure(f, 5, parts));
  EXPECT_TRUE(ComponentClosure(f, 10, parts));
  // A component record cut short.
  EXPECT_FALSE(CompositeComponents(hex("FF FF 00 00 00 00 00 00 00 00 00 20 00"), parts));
}

TEST(TrueTypeReader, ChoosesTheCollectionMemberByItsFullName) {
  // 'name' with one record: platform 3, encoding 1, language 0x409, id 4.
  auto name_table = [](std::u16string_view full) {
    // The strings start at 18 (0x12): 6 bytes of header and one 12-byte record, which the length
    // and offset below complete.
    Bytes b = hex("00 00 00 01 00 12 00 03 00 01 04 09 00 04");
    // The length counts bytes, two per UTF-16 unit: 10 for "Other".
    Be16(b, static_cast<std::uint32_t>(2 * full.size()));
    Be16(b, 0);
    for (char16_t c : full) Be16(b, c);
    return b;
  };
  const Bytes a = Sfnt(With(Minimal(), "name", name_table(u"Other")));
  // Seven glyphs tell this member from the other. They need eight loca entries, hence 16 bytes;
  // all zero, they make every glyph empty.
  const Bytes b = Sfnt(With(With(With(Minimal(), "maxp", Maxp(7)), "loca", Zeros(16)), "name", name_table(u"Wanted")));
  // ttcf header, two offsets; the members' table offsets are made absolute.
  Bytes file = hex("74 74 63 66 00 01 00 00 00 00 00 02");
  // The first member follows the 12-byte collection header and two 4-byte offsets.
  const std::uint32_t at_a = 20, at_b = at_a + static_cast<std::uint32_t>(a.size());
  Be32(file, at_a);
  Be32(file, at_b);
  // Sfnt counts offsets from the start of its own font, but in a collection they count from the
  // start of the whole file, so the member's position is added to each record.
  auto rebase = [](Bytes m, std::uint32_t base) {
    const std::size_t n = (m[4] << 8) | m[5];
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t f = 12 + 16 * i + 8;
      const std::uint32_t off = (m[f] << 24 | m[f + 1] << 16 | m[f + 2] << 8 | m[f + 3]) + base;
      for (int k = 0; k < 4; ++k) m[f + k] = static_cast<std::uint8_t>(off >> (24 - 8 * k));
    }
    return m;
  };
  const Bytes ra = rebase(a, at_a), rb = rebase(b, at_b);
  file.insert(file.end(), ra.begin(), ra.end());
  file.insert(file.end(), rb.begin(), rb.end());
  TrueTypeFont f;
  // The @ of a vertical face is not part of the stored name and must be ignored in the comparison.
  ASSERT_EQ(ReadTrueTypeTables(file, u"@Wanted", f), 0);
  EXPECT_EQ(f.num_glyphs, 7);
  EXPECT_EQ(f.sfnt_version, kCollectionTag);
  // A name that no member carries is a failure; the first member is not used in its place.
  EXPECT_EQ(ReadTrueTypeTables(file, u"Missing", f), -1);
}

TEST(TrueTypeDownload, CompactHeaderBytes) {
  // cvt, head, hhea, maxp, prep; no fpgm.
  TrueTypeFont f;
  const Bytes file = Sfnt(
      With(With(With(With(Minimal(), "cvt ", hex("00 07")), "maxp", Maxp(3)), "loca", Zeros(8)), "prep", hex("B0")));
  ASSERT_EQ(ReadTrueTypeTables(file, u"", f), 0);
  // The directory has a fixed six slots, so its search fields are 64 = 4 * 16, 2 = log2 of 4, and
  // 32 = 96 - 64. Data starts at 12 + 6 * 16 = 108 (0x6C), counted from the sfnt version, and the
  // padded tables end at 180, the segment's size. Checksums are computed, not copied from the
  // zeros in the file: maxp gives 00010000 + 00030000 = 00040000. hhea is left out.
  const Bytes expected = vtest::cat({hex(
      "00 00 02 4E 01 00 04 00"  // format, orientation, symbol set 590, TrueType, variety, 1024 characters
      "47 54 00 00 00 B4"        // "GT", 180 bytes
      "00 01 00 00 00 06 00 40 00 02 00 20"  // sfnt 1.0, 6 tables, 64, 2, 32
      "63 76 74 20 00 07 00 00 00 00 00 6C 00 00 00 02"   // cvt
      "67 64 69 72 00 00 00 00 00 00 00 00 00 00 00 00"   // gdir: no data
      "68 65 61 64 00 00 00 00 00 00 00 70 00 00 00 36"   // head
      "6D 61 78 70 00 04 00 00 00 00 00 A8 00 00 00 06"   // maxp
      "70 72 65 70 B0 00 00 00 00 00 00 B0 00 00 00 01"   // prep
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"   // fpgm is missing
      "00 07 00 00"),                                      // cvt data, padded
      Zeros(56),                                           // head, padded
      hex("00 01 00 00 00 03 00 00"                        // maxp, padded
          "B0 00 00 00"                                    // prep, padded
          "FF FF 00 00 00 00")});                          // null segment
  EXPECT_BYTES_EQ(expected, BuildTrueTypeFontHeader(f, true, 1024));
}

TEST(TrueTypeDownload, GlyphBytesOfBothClasses) {
  TrueTypeFont f;
  const Bytes file = Sfnt(Outlines({hex("00 01 AA BB")}));
  ASSERT_EQ(ReadTrueTypeTables(file, u"", f), 0);
  ByteVector g;
  // The size field counts itself, the glyph number and the program: 2 + 2 + 4 = 8. Class 1 adds
  // the bearing and the advance, giving 12.
  ASSERT_TRUE(BuildTrueTypeGlyph(f, 0, false, g));
  EXPECT_BYTES_EQ(hex("01 00  00 08  00 00  00 01 AA BB"), g);  // format 1, class 0, size, glyph 0, program
  // The same vector is passed again and compared whole, so the builder has to replace its
  // contents, not append to them.
  ASSERT_TRUE(BuildTrueTypeGlyph(f, 0, true, g));
  EXPECT_BYTES_EQ(hex("01 01  00 0C  FF F6  02 58  00 00  00 01 AA BB"), g);  // lsb -10, advance 600
  EXPECT_FALSE(BuildTrueTypeGlyph(f, 1, false, g));
}

TEST(TrueTypeReader, ReadsDejaVuSans) {
  const std::filesystem::path path = std::filesystem::path(VORL_DEJAVU_DIR) / "DejaVuSans.ttf";
  // A machine without the font skips the test, so its absence does not count as a failure.
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no DejaVu Sans at " << path;
  // Without binary mode, Windows would translate line-end bytes and corrupt the font.
  std::ifstream in(path, std::ios::binary);
  const auto file = vtest::ReadAllBytes(in);
  TrueTypeFont f;
  ASSERT_EQ(ReadTrueTypeTables(file, u"DejaVu Sans", f), 0);
  EXPECT_GT(f.num_glyphs, 5000);
  for (std::uint32_t tag : {TrueTypeTag("cvt "), TrueTypeTag("fpgm"), TrueTypeTag("prep"), TrueTypeTag("glyf"),
                            TrueTypeTag("loca"), TrueTypeTag("hmtx")})
    EXPECT_TRUE(f.Find(tag)) << std::hex << tag;
  // Every glyph is found and every composite resolves.
  std::vector<std::uint16_t> parts;
  for (std::uint16_t g = 0; g < f.num_glyphs; ++g) {
    std::span<const std::uint8_t> data;
    ASSERT_TRUE(FindGlyph(f, g, data)) << g;
    ASSERT_TRUE(ComponentClosure(f, g, parts)) << g;
  }
}

}  // namespace
}  // namespace vorlgfx
