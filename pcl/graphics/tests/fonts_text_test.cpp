// Character attributes from font transforms, escapements, device-font code
// adjustments, the numeric functions, and resident font matching.
#include <gtest/gtest.h>

#include <cmath>

#include "fonts/font_match.h"
#include "fonts/font_math.h"
#include "text/text_out.h"

namespace vorlgfx {
namespace {

// Compares the numeric helpers with the standard library, then checks transform decomposition,
// escapements, code adjustment and font choice on tables of literal cases. Font choice runs in two
// ways: ScoreSubstitute ranks records by name, alias group, weight and slant, and TableSubstitute
// looks the face up in a list of pairs. Both return a status and write the position of the chosen
// record to an index. The alias list is state that outlives a call, so the FontMatch fixture
// selects one before each test and puts list 1 back afterwards.
TEST(TextMath, SeriesAndIterationsMatchTheirFunctions) {
  // The inputs cover one turn: 1.5707963 is a quarter turn, 2.5 and 3 lie in the second quadrant,
  // 4 in the third and 5.5 in the fourth, so a sign lost in one quadrant shows.
  for (float x : {0.0f, 0.5f, 1.0f, 1.5707963f, 2.5f, 3.0f, 4.0f, 5.5f}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(SineSeries(x), std::sin(x), 2e-4);
    EXPECT_NEAR(CosineSeries(x), std::cos(x), 2e-4);
  }
  for (float x : {-2.0f, -0.5f, 0.0f, 0.3f, 1.0f, 4.0f}) EXPECT_NEAR(ArcTangent(x), std::atan(x), 1e-5) << x;
  // The arcsine's slope is unbounded at -1 and 1, so these ends of its domain are where a small
  // rounding error grows most.
  for (float x : {-1.0f, -0.5f, 0.0f, 0.70710678f, 1.0f}) EXPECT_NEAR(ArcSine(x), std::asin(x), 2e-6) << x;
  // Newton's step for a square root divides by the estimate, which shrinks towards 0 here; the
  // result must still be exactly 0 and not a NaN.
  EXPECT_EQ(SquareRootNewton(0.0f), 0.0f);
  EXPECT_NEAR(SquareRootNewton(2.0f), 1.4142135f, 1e-6);
  EXPECT_EQ(VectorLength(0.0f, -3.0f), 3.0f);
  // 0.36 + 0.64 = 1, compared without a tolerance, so even a last-bit change in the root fails
  // here.
  EXPECT_EQ(VectorLength(0.6f, 0.8f), 1.0f);
}

TEST(TextMath, VectorAngles) {
  // Angles are whole degrees from 0 up to 359, and the zero vector reads as 0. For (0.866, 0.5)
  // the ratio is 0.57737, just above the tangent of 30 degrees (0.57735), so truncation still
  // gives 30.
  struct Case {
    float a, b;
    int angle;
  } cases[] = {{1, 0, 0},  {0, 1, 90},      {-1, 0, 180}, {0, -1, 270}, {0, 0, 0},
               {1, 1, 45}, {0.866f, 0.5f, 30}, {-1, 1, 135}, {1, -1, 315}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "," << c.b);
    EXPECT_EQ(VectorAngle(c.a, c.b), c.angle);
  }
}

TEST(TextAttributesOf, TransformsGiveAngleScaleAndShear) {
  const float c30 = 0.8660254f, s30 = 0.5f;
  // The angle comes from the first axis with m12 negated, as device y grows downwards: (0, -1)
  // reads as 90. A mirror shows only as a negative scale_y. In the 30 degree case the leftover
  // degree gives scale_y = cos 1 = 0.99985 and shear_x = -sin 1 = -0.01745.
  struct Case {
    const char* what;
    float m11, m12, m21, m22;
    int angle;
    float scale_x, scale_y, shear_x;
  } cases[] = {
      {"twice the size", 2, 0, 0, 2, 0, 2, 2, 0},
      // Whole degrees, truncated: the second axis reads 301, not 300, which
      // leaves a one-degree shear.
      {"turned by 30 degrees (device y down)", c30, -s30, s30, c30, 30, 1, 0.99985f, -0.01745f},
      {"turned by 90 degrees", 0, -1, 1, 0, 90, 1, 1, 0},
      {"mirrored upside down", 1, 0, 0, -1, 0, 1, -1, 0},
      {"twice as wide", 2, 0, 0, 1, 0, 2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextAttributes t;
    DecomposeCharTransform(c.m11, c.m12, c.m21, c.m22, t);
    EXPECT_EQ(t.angle, c.angle);
    EXPECT_NEAR(t.scale_x, c.scale_x, 1e-4);
    // The tolerance must stay below 0.00015, the gap between 0.99985 and 1, or the one-degree
    // remainder would go unnoticed.
    EXPECT_NEAR(t.scale_y, c.scale_y, 1e-4);
    EXPECT_NEAR(t.shear_x, c.shear_x, 1e-4);
  }
}

// Only positions matter to the escapements, so the glyph handle is 0 and the glyph definition
// null.
std::vector<GLYPHPOS> At(std::initializer_list<POINTL> points) {
  std::vector<GLYPHPOS> g;
  for (POINTL p : points) g.push_back(GLYPHPOS{0, nullptr, p});
  return g;
}

TEST(TextEscapements, FromTheFixedIncrementOrThePositions) {
  using V = std::vector<std::int16_t>;
  // Entry i is the step from glyph i to glyph i + 1, and the last entry is 0: positions 5, 12, 30
  // give 7, 18, 0. A nonzero inc supplies the step itself, negated under SO_REVERSED. An axis
  // without movement has an empty list, except that a single glyph still gets one zero in x.
  struct Case {
    const char* what;
    std::vector<GLYPHPOS> glyphs;
    ULONG inc;
    FLONG accel;
    V x, y;
  } cases[] = {
      {"fixed pitch, horizontal", At({{0, 0}, {10, 0}, {20, 0}}), 10, SO_HORIZONTAL, {10, 10, 0}, {}},
      {"fixed pitch, reversed", At({{20, 0}, {10, 0}, {0, 0}}), 10, SO_HORIZONTAL | SO_REVERSED, {-10, -10, 0}, {}},
      {"fixed pitch, vertical", At({{0, 0}, {0, 12}}), 12, 0, {}, {12, 0}},
      {"proportional", At({{5, 7}, {12, 7}, {30, 7}}), 0, SO_HORIZONTAL, {7, 18, 0}, {}},
      {"rotated: both lists", At({{0, 0}, {8, -5}, {16, -10}}), 0, 0, {8, 8, 0}, {-5, -5, 0}},
      {"one glyph", At({{3, 4}}), 0, 0, {0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Escapements e = ComputeEscapements(c.glyphs, c.inc, c.accel);
    EXPECT_EQ(e.x, c.x);
    EXPECT_EQ(e.y, c.y);
  }
}

TEST(TextCodes, DeviceFontCodesByCharacterSet) {
  // For SHIFTJIS (0x80) the yen sign becomes 0x5C, its byte in that character set, and the
  // no-break space a plain space. The private-use code stays, unlike under the symbol set below.
  std::vector<std::uint16_t> sjis = {0x00A5, 0x00A0, 0x0041, 0xF041};
  AdjustDeviceFontCodes(0x80, sjis);
  EXPECT_EQ(sjis, (std::vector<std::uint16_t>{0x5C, 0x20, 0x41, 0xF041}));
  // Symbol fonts' private-use codes wrap round to their byte codes.
  std::vector<std::uint16_t> symbol = {0xF041, 0xF0FF, 0xF100, 0x00A5};
  // 0xF0FF is the last code that wraps and 0xF100 the first left alone; the yen sign is not
  // remapped for this character set.
  AdjustDeviceFontCodes(2, symbol);
  EXPECT_EQ(symbol, (std::vector<std::uint16_t>{0x0041, 0x00FF, 0xF100, 0x00A5}));
}

DeviceFontDescriptor Font(std::u16string face, std::uint8_t charset = 0, std::uint8_t pitch_family = 0x11,
                          std::uint16_t weight = 400, std::uint8_t italic = 0) {
  DeviceFontDescriptor d;
  d.face = std::move(face);
  d.charset = charset;
  d.pitch_family = pitch_family;
  d.weight = weight;
  d.italic = italic;
  return d;
}

// A failed selection in SetUp is fatal, so the test body does not run against the wrong list.
// Tests may select another list without restoring it, since TearDown does so.
class FontMatch : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SelectFontAliasList(2), 1); }
  void TearDown() override { EXPECT_EQ(SelectFontAliasList(1), 1); }
};

TEST_F(FontMatch, AliasListsByKind) {
  EXPECT_EQ(AliasGroupCount(), 3u);
  EXPECT_EQ(AliasListEntry(0, 0), u"Arial");
  EXPECT_EQ(AliasListEntry(2, 9), u"TimesNewRomanPS");
  // Group 2 ends at entry 9; reading past the end gives an empty name.
  EXPECT_TRUE(AliasListEntry(2, 10).empty());
  EXPECT_EQ(SelectFontAliasList(5), 0);
  EXPECT_EQ(AliasGroupCount(), 3u);  // the selection stays
  ASSERT_EQ(SelectFontAliasList(1), 1);
  EXPECT_EQ(AliasGroupCount(), 15u);
  EXPECT_EQ(AliasListEntry(2, 0), u"@KV リョービ 本明朝-L");
  ASSERT_EQ(SelectFontAliasList(0), 1);
  EXPECT_EQ(AliasGroupCount(), 7u);
  EXPECT_EQ(AliasListEntry(1, 2), u"@ＭＳ 明朝");
}

TEST_F(FontMatch, TheAliasGroupPicksTimesForTimesNewRoman) {
  // Courier stands first, so index 1 can only come from the alias group that ties Times to Times
  // New Roman.
  const std::vector<DeviceFontDescriptor> fonts = {Font(u"Courier"), Font(u"Times")};
  SubstituteQuery q;
  q.face = u"Times New Roman";
  q.pitch_family = VARIABLE_PITCH | FF_ROMAN;
  int index = -1;
  ASSERT_EQ(ScoreSubstitute(nullptr, q, fonts, index), kSubstituteFound);
  EXPECT_EQ(index, 1);
}

TEST_F(FontMatch, NameScores) {
  // A name equal to the face but in its alias group scores 2, as another
  // name of the group does; an equal name outside any group scores 4.
  const std::vector<DeviceFontDescriptor> fonts = {Font(u"Times New Roman"), Font(u"Times")};
  SubstituteQuery q;
  q.face = u"Times New Roman";
  int index = -1;
  ASSERT_EQ(ScoreSubstitute(nullptr, q, fonts, index), kSubstituteFound);
  EXPECT_EQ(index, 0);  // equal scores: the first in record order
  const std::vector<DeviceFontDescriptor> others = {Font(u"Unlisted Sans"), Font(u"Unlisted")};
  q.face = u"Unlisted Sans";
  ASSERT_EQ(ScoreSubstitute(nullptr, q, others, index), kSubstituteFound);
  EXPECT_EQ(index, 0);
}

TEST_F(FontMatch, AVerticalFaceNeverScoresNamesAgainstHorizontalFonts) {
  ASSERT_EQ(SelectFontAliasList(1), 1);
  // The two records differ only in the leading @ that marks a vertical face. The horizontal one
  // comes first and would win a tie.
  const std::vector<DeviceFontDescriptor> fonts = {Font(u"ＭＳ 明朝", 0x80, 0x11, 400),
                                                   Font(u"@ＭＳ 明朝", 0x80, 0x11, 400)};
  SubstituteQuery q;
  q.face = u"@ＭＳ 明朝";
  q.charset = 0x80;
  int index = -1;
  ASSERT_EQ(ScoreSubstitute(nullptr, q, fonts, index), kSubstituteFound);
  EXPECT_EQ(index, 1);
}

TEST_F(FontMatch, WeightAndSlantDecideBetweenEqualNames) {
  // The best match for the upright query is last, so record order cannot produce it. The second
  // query changes only the slant and keeps weight 400.
  const std::vector<DeviceFontDescriptor> fonts = {Font(u"Times", 0, 0x11, 700), Font(u"Times", 0, 0x11, 400, 1),
                                                   Font(u"Times", 0, 0x11, 400)};
  SubstituteQuery q;
  q.face = u"Times";
  q.weight = 400;
  int index = -1;
  ASSERT_EQ(ScoreSubstitute(nullptr, q, fonts, index), kSubstituteFound);
  EXPECT_EQ(index, 2);  // upright and not heavier
  q.italic = true;
  ASSERT_EQ(ScoreSubstitute(nullptr, q, fonts, index), kSubstituteFound);
  EXPECT_EQ(index, 1);
}

TEST_F(FontMatch, TheSubstitutionTableNamesAFontOfAFittingCharacterSet) {
  // Each face is followed by its substitute, and an empty string ends the list. The length is
  // given because a string built from the bare pointer would stop after "Arial".
  const std::u16string table = std::u16string(u"Arial\0Univers\0Courier New\0Courier\0", 35) + u'\0';
  // The SHIFTJIS Univers comes before the ANSI one, so a search by name alone would return 1.
  const std::vector<DeviceFontDescriptor> fonts = {Font(u"Courier"), Font(u"Univers", 0x80), Font(u"Univers")};
  SubstituteQuery q;
  q.face = u"Arial";
  int index = -1;
  ASSERT_EQ(TableSubstitute(table.c_str(), q, fonts, index), kSubstituteFound);
  EXPECT_EQ(index, 2);  // the SHIFTJIS Univers does not fit an ANSI face
  q.face = u"Verdana";
  EXPECT_EQ(TableSubstitute(table.c_str(), q, fonts, index), kSubstituteNone);
  // A printer font whose record name is longer than a face: the table holds
  // the whole name, the font's face its first 32 characters.
  const std::u16string long_table =
      std::u16string(u"DejaVu Sans Mono\0Courier Typewriter Extended Width Edition\0", 59) + u'\0';
  // The table's name has 41 characters and this face 32, ending inside "Width"; comparing whole
  // strings would find nothing.
  const std::vector<DeviceFontDescriptor> long_fonts = {Font(u"Courier"),
                                                        Font(u"Courier Typewriter Extended Widt")};
  q.face = u"DejaVu Sans Mono";
  index = -1;
  ASSERT_EQ(TableSubstitute(long_table.c_str(), q, long_fonts, index), kSubstituteFound);
  EXPECT_EQ(index, 1);
  // The face is not in this table either, yet the answer is not kSubstituteNone: an empty font
  // list counts as a bad argument.
  EXPECT_EQ(TableSubstitute(table.c_str(), q, {}, index), kSubstituteBadArguments);
}

}  // namespace
}  // namespace vorlgfx
