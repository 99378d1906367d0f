// Device-font records, their width tables, and the device-font blocks built
// from them (IFIMETRICS, widths, kerning, advance widths).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "byte_compare.h"
#include "fonts/device_fonts.h"
#include "fonts/font_record.h"
#include "temp_machine.h"
#include "vplat/fault.h"

namespace vorlgfx {
namespace {

using vtest::Bytes;

// A record written field by field: fixed fields to 0x57, then the parts at
// the offsets the fields name (offsets count from byte 6).
struct RecordBuilder {
  Bytes b = Bytes(0x57, 0);
  void u8(std::size_t at, std::uint8_t v) { b[at] = v; }
  void u16(std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  void u32(std::size_t at, std::uint32_t v) {
    u16(at, static_cast<std::uint16_t>(v));
    u16(at + 2, static_cast<std::uint16_t>(v >> 16));
  }
  // Appends bytes and points the offset field at them.
  void part(std::size_t field, const Bytes& bytes) {
    u32(field, static_cast<std::uint32_t>(b.size() - 6));
    b.insert(b.end(), bytes.begin(), bytes.end());
  }
};

// A proportional font of codes 0x41-0x42 with widths 500 and 600, average 0.
Bytes TwoCharRecord(std::uint16_t weight = 400, std::uint8_t pitch_family = 0x21, std::uint8_t charset = 0) {
  RecordBuilder r;
  r.u16(0x0A, 300);  // aspect y
  r.u16(0x0C, 300);  // aspect x
  r.u16(0x0E, 750);  // ascender
  r.u16(0x10, 0);    // H: descender 250
  r.u16(0x12, 20);   // L: line gap 20
  r.u8(0x15, 1);     // underscored
  r.u16(0x17, weight);
  r.u8(0x19, charset);
  r.u8(0x1E, pitch_family);
  r.u16(0x21, 600);  // max width
  r.u8(0x23, 0x41);
  r.u8(0x24, 0x42);
  r.u8(0x25, 1);     // default character 0x42
  r.u8(0x26, 0);
  r.part(0x2D, vtest::ascii(std::string("Face\0Family\0", 12)));
  Bytes etm(52, 0);
  etm[2 * etmSlant] = 0;
  etm[2 * etmLowerCaseAscent] = 0xE8;  // 1000: above 880
  etm[2 * etmLowerCaseAscent + 1] = 0x03;
  etm[2 * etmUnderlineWidth] = 50;
  r.part(0x3B, etm);
  r.part(0x3F, vtest::hex("F4 01 58 02"));  // 500, 600
  r.part(0x47, vtest::hex("01 00 41 42 F6 FF"));  // one pair: A B -10
  r.part(0x4F, vtest::ascii(std::string("1A\0", 3)));
  return r.b;
}

class FontRecordTest : public ::testing::Test {
 protected:
  vplat::testing::TempMachine machine_;
};

TEST_F(FontRecordTest, ReadsTheFieldsAndNamedParts) {
  DeviceFontRecord rec;
  ASSERT_TRUE(ParseDeviceFontRecord(TwoCharRecord(), rec));
  EXPECT_EQ(rec.face_name, "Face");
  EXPECT_EQ(rec.family_name, "Family");
  EXPECT_EQ(rec.font_id_text, "1A");
  EXPECT_EQ(ParseFontId(rec.font_id_text), 0x1A);
  EXPECT_EQ(rec.kerning_count, 1u);
  EXPECT_EQ(rec.etm[etmLowerCaseAscent], 1000);
  EXPECT_FALSE(rec.fixed_pitch());
  EXPECT_EQ(ParseFontId("1G"), -1);
  EXPECT_FALSE(ParseDeviceFontRecord(Bytes(0x56, 0), rec));
}

TEST_F(FontRecordTest, OffsetsOutsideTheRecordReadAsAbsent) {
  Bytes b = TwoCharRecord();
  for (std::size_t field : {0x2Du, 0x3Bu, 0x47u, 0x4Fu}) {
    std::uint32_t far = 0xFFFFFFF0u;
    std::memcpy(&b[field], &far, 4);
  }
  DeviceFontRecord rec;
  ASSERT_TRUE(ParseDeviceFontRecord(b, rec));
  EXPECT_EQ(rec.face_name, "");
  EXPECT_EQ(rec.kerning_count, 0u);
  EXPECT_EQ(rec.font_id_text, "");
}

// Double-byte lists: ranges {0x8140-0x8148: 1000}, a block 0x8148-0x8149
// with its own widths, pairs {0x8160: 700, 0x8170: 710, 0x8180: 720}.
Bytes DoubleByteRecord() {
  RecordBuilder r = {};
  r.b = TwoCharRecord(400, 0x20, 0x80);
  const std::size_t head = r.b.size();
  r.part(0x53, Bytes(18, 0));
  auto list = [&](std::size_t at, const Bytes& bytes) {
    r.u32(head + at, static_cast<std::uint32_t>(r.b.size() - 6));
    r.b.insert(r.b.end(), bytes.begin(), bytes.end());
  };
  list(6, vtest::hex("01 00  40 81 48 81 E8 03"));
  const std::uint32_t widths_at = static_cast<std::uint32_t>(r.b.size() + 14 - 6);
  Bytes blocks = vtest::hex("00 00 00 00  01 00  48 81 49 81");
  for (int i = 0; i < 4; ++i) blocks.push_back(static_cast<std::uint8_t>(widths_at >> (8 * i)));
  blocks.insert(blocks.end(), {0x20, 0x03, 0x84, 0x03});  // 800, 900
  list(10, blocks);
  list(14, vtest::hex("03 00  60 81 BC 02  70 81 C6 02  80 81 D0 02"));
  return r.b;
}

TEST_F(FontRecordTest, GlyphWidthsComeFromPairsThenRangesThenBlocks) {
  const Bytes rec = DoubleByteRecord();
  GlyphWidthTable t;
  ASSERT_EQ(OpenGlyphWidthTable(rec, t), 0);
  struct Case {
    std::uint16_t code;
    int width;
  } cases[] = {
      {0x41, 500}, {0x42, 600}, {0x43, -1},     // single-byte part
      {0x8160, 700}, {0x8170, 710}, {0x8180, 720}, {0x8175, -1},  // pairs
      {0x8140, 1000}, {0x8148, 1000},            // a range wins over a block
      {0x8149, 900},
      {0x9000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(GetGlyphWidth(t, c.code), c.width);
  }
  EXPECT_FALSE(t.failed);
}

TEST_F(FontRecordTest, AWidthTableReachingPastTheRecordMarksTheWalkFailed) {
  Bytes rec = DoubleByteRecord();
  rec.resize(rec.size() - 6);  // the pair list loses its entries
  GlyphWidthTable t;
  ASSERT_EQ(OpenGlyphWidthTable(rec, t), 0);
  EXPECT_EQ(GetGlyphWidth(t, 0x8180), 0);
  EXPECT_TRUE(t.failed);
}

TEST_F(FontRecordTest, IfiMetricsOfARecord) {
  auto b = BuildDeviceFontBlock(TwoCharRecord(0));
  ASSERT_TRUE(b);
  const IFIMETRICS& f = *b->ifi();
  EXPECT_EQ(f.dpwszFaceName, 192);
  EXPECT_EQ(f.dpwszFamilyName, 192 + 12);  // "Face": (2 * 4 + 5) rounded down to 12
  EXPECT_EQ(f.dpFontSim, 192 + 12 + 16);   // "Family": (2 * 6 + 5) rounded down to 16
  EXPECT_EQ(f.cjThis, static_cast<ULONG>(192 + 12 + 16 + 72));
  EXPECT_EQ(f.cjThis, DeviceIfiSize(4, 6));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(&f) + f.dpwszFaceName)),
            u"Face");
  EXPECT_EQ(f.usWinWeight, 400);  // weight 0
  EXPECT_EQ(f.panose.bWeight, 5);
  EXPECT_EQ(f.fwdAveCharWidth, 550);  // average of 500 and 600
  EXPECT_EQ(f.fwdMaxCharInc, 600);
  EXPECT_EQ(f.fwdWinAscender, 750);
  EXPECT_EQ(f.fwdWinDescender, 250);
  EXPECT_EQ(f.fwdTypoDescender, -250);
  EXPECT_EQ(f.fwdMacLineGap, 20);
  EXPECT_EQ(f.fwdStrikeoutPosition, 250);  // 1000 / 4, above 880
  EXPECT_EQ(f.fwdUnderscorePosition, -25);
  EXPECT_EQ(f.fsSelection, FM_SEL_UNDERSCORE);
  EXPECT_EQ(f.flInfo, 0x82010u);
  EXPECT_EQ(f.jWinPitchAndFamily, 0x22);
  EXPECT_EQ(f.panose.bSerifStyle, 11);  // Swiss
  EXPECT_EQ(f.chDefaultChar, 0x42);
  EXPECT_EQ(f.wcDefaultChar, u'B');
  EXPECT_EQ(std::memcmp(f.achVendId, "Unkn", 4), 0);
  EXPECT_EQ(f.cKerningPairs, 1u);
  // The bold simulation of weight 0 reports 700.
  const auto* sim = reinterpret_cast<const FONTSIM*>(reinterpret_cast<const char*>(&f) + f.dpFontSim);
  const auto* bold = reinterpret_cast<const FONTDIFF*>(reinterpret_cast<const char*>(sim) + sim->dpBold);
  EXPECT_EQ(bold->usWinWeight, 700);
  EXPECT_EQ(bold->fsSelection & FM_SEL_BOLD, FM_SEL_BOLD);
  // Widths: the default character's everywhere, the table over its codes.
  EXPECT_EQ(b->widths[0x20], 600);
  EXPECT_EQ(b->widths[0x41], 500);
  // The kerning pair, ended by a zero pair.
  ASSERT_EQ(b->kerning.size(), 2u);
  EXPECT_EQ(b->kerning[0].wcFirst, u'A');
  EXPECT_EQ(b->kerning[0].wcSecond, u'B');
  EXPECT_EQ(b->kerning[0].fwdKern, -10);
  EXPECT_EQ(b->kerning[1].wcFirst, 0);
}

// A record whose face name, family name or code page 1252 codes do not
// convert makes no block: none with an empty name or a code range of zeros
// stands in for the printer's font.
TEST_F(FontRecordTest, ABlockWhoseNamesOrCodesDoNotConvertIsNotMade) {
  const struct {
    const char* what;
    int skip;  // conversions that go through first
  } cases[] = {{"face name", 0}, {"family name", 1}, {"code page 1252", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vplat::ScopedFailure failure("MultiByteToWideChar", 0, 1, c.skip);
    EXPECT_FALSE(BuildDeviceFontBlock(TwoCharRecord()));
  }
  EXPECT_TRUE(BuildDeviceFontBlock(TwoCharRecord()));
}

TEST_F(FontRecordTest, PitchFlagsByCharacterSet) {
  struct Case {
    std::uint8_t charset;
    ULONG flags;
  } cases[] = {
      {0, 0x82010u | FM_INFO_CONSTANT_WIDTH | FM_INFO_OPTICALLY_FIXED_PITCH},
      {0x80, 0x82010u | FM_INFO_DBCS_FIXED_PITCH | FM_INFO_OPTICALLY_FIXED_PITCH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.charset));
    auto b = BuildDeviceFontBlock(TwoCharRecord(400, 0x30, c.charset));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->ifi()->flInfo, c.flags);
    EXPECT_EQ(b->ifi()->panose.bProportion, 3);  // Modern
  }
  auto sjis = BuildDeviceFontBlock(TwoCharRecord(400, 0x30, 0x80));
  EXPECT_EQ(sjis->ifi()->wcDefaultChar, 0xFF65);
  EXPECT_EQ(sjis->ifi()->chDefaultChar, 0xA5);
  EXPECT_EQ(sjis->ifi()->wcLastChar, 0xFFE5);
}

// The leading of the maximum extents, under a font transform that scales
// notional units by k (at 600 dpi an em of 1000 units is 120 pixels, 14
// points, at k = 0.12, and 100 pixels, 12 points, at 0.1). A record's box
// is its em plus H units; the internal leading I is that part of the em's
// pixels. The external leading in points is 2 for a roman-like family
// (bit 0x10), 4 from 14 points for a swiss-like one (0x20), 196 thousandths
// of the size otherwise; the extents give it less I, in 28.4. A fixed
// pitch has no internal leading (its descender reaches a whole em), and
// its external leading as any font.
TEST_F(FontRecordTest, MaximumExtentsCarryTheLeadingOfEveryPitch) {
  struct Case {
    const char* what;
    std::uint8_t pitch_family, charset;
    std::uint16_t h;
    double k;
    LONG external, internal;
  } cases[] = {
      {"fixed pitch, roman", 0x30, 0, 100, 0.12, (16 - 12) * 16, 0},
      {"fixed pitch, box of one em", 0x30, 0, 0, 0.1, 16 * 16, 0},
      {"double-byte fixed pitch", 0x30, 0x80, 100, 0.12, (16 - 12) * 16, 0},
      {"proportional, swiss", 0x21, 0, 100, 0.12, (33 - 12) * 16, 12 * 16},
      {"proportional, other family", 0x01, 0, 0, 0.1, 16 * 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes record = TwoCharRecord(400, c.pitch_family, c.charset);
    record[0x10] = static_cast<std::uint8_t>(c.h);
    record[0x11] = static_cast<std::uint8_t>(c.h >> 8);
    auto b = BuildDeviceFontBlock(record);
    ASSERT_TRUE(b);
    const FontPointMap map = [&](ULONG mode, POINTL in, POINTL& out) {
      const double unit = mode == XF_LTOFX ? 16 * c.k : c.k;
      out = {static_cast<LONG>(std::lround(in.x * unit)), static_cast<LONG>(std::lround(in.y * unit))};
      return true;
    };
    FD_DEVICEMETRICS m{};
    ASSERT_EQ(DeviceFontMaxExtents(*b->ifi(), 600, map, m), 124);
    EXPECT_EQ(m.lNonLinearExtLeading, c.external);
    EXPECT_EQ(m.lNonLinearIntLeading, c.internal);
  }
}

TEST_F(FontRecordTest, EnumerationFollowsFamiliesAndInstalledTrueTypeFaces) {
  const std::u16string installed = std::u16string(u"Arial\0Courier New\0", 18) + u'\0';
  struct Case {
    const char* what;
    std::vector<DeviceFontNames> records;
    std::vector<bool> enumerated;
  } cases[] = {
      {"same family in a row", {{u"A", u"F"}, {u"B", u"F"}}, {true, false}},
      {"separated by another family", {{u"A", u"F"}, {u"B", u"G"}, {u"C", u"F"}}, {true, true, true}},
      {"a TrueType face", {{u"Arial", u"F"}, {u"B", u"G"}}, {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ChooseEnumeratedRecords(c.records, installed.c_str()), c.enumerated);
  }
}

}  // namespace
}  // namespace vorlgfx
