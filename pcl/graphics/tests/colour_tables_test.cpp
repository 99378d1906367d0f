// Colour tables: the built-in white point and gamma tables against a
// floating-point model, gray adjustment, and colour profiles put together
// field by field: their header checks, their bounds, their curves, and
// sRGB profiles (matrix, lut8 and lut16 grids) that must leave sRGB pixels
// as they are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "colour/icc_profile.h"
#include "colour_profile_bytes.h"
#include "temp_machine.h"
#include "vplat/machine.h"

namespace {

using namespace vorlgfx;
using colourtest::Bytes;
using colourtest::Profile;

// Checks colour tables by sending pixels through ApplyColorTable and comparing them with
// double-precision arithmetic, with figures worked out by hand, or with the input itself. Pixels
// are stored blue first, while matrices and models count red first, so indexes are reversed where
// the two meet. Profile tests mostly start from SrgbMonitor and change a field or a few bytes, so
// that one check decides the result. Spread supplies the colours, and ChangeOf measures how far a
// loaded profile moves them. File tests write through a temporary machine before they load.
double SrgbEncode(double x) { return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055; }
// The inverse of SrgbEncode. The limits belong together: 12.92 x 0.0031308 is 0.04045, so both
// functions change branch at the same colour.
double SrgbDecode(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

// Pixels (blue, green, red) spread over the cube, with the corners.
std::vector<std::uint8_t> Spread() {
  std::vector<std::uint8_t> px;
  // The steps 17, 51 and 85 all divide 255, so each channel reaches both ends: 16 x 6 x 4 = 384
  // pixels. The last one is white, and the test of the built-in tables relies on that.
  for (int r = 0; r < 256; r += 17)
    for (int g = 0; g < 256; g += 51)
      for (int b = 0; b < 256; b += 85) px.insert(px.end(), {std::uint8_t(b), std::uint8_t(g), std::uint8_t(r)});
  return px;
}

// Compares byte by byte over the length of a, so b must be at least as long. Empty input gives 0.
int WorstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

TEST(ColourTables, BuiltinTablesFollowTheirWhitePointAndGamma) {
  // The white point's primaries (rows X, Y, Z) and sRGB's XYZ-to-linear matrix.
  const double primaries[3][9] = {
      {0.4333, 0.3961, 0.1349, 0.2178, 0.7125, 0.0697, 0.0147, 0.0911, 0.7236},
      {0.4124, 0.3576, 0.1805, 0.2126, 0.7152, 0.0722, 0.0193, 0.1192, 0.9505},
      {0.3918, 0.3208, 0.2368, 0.2074, 0.7177, 0.0749, 0.0249, 0.1534, 1.2275}};
  const double k[9] = {3.241, -1.5374, -0.4986, -0.9692, 1.876, 0.0416, 0.0556, -0.204, 1.057};
  const auto px = Spread();
  // The index picks a row of primaries and an entry of kWhitePoints together, so the two lists
  // must keep the same order.
  for (std::size_t wp = 0; wp < 3; ++wp)
    for (std::uint16_t gamma : kGammas) {
      SCOPED_TRACE(std::to_string(kWhitePoints[wp]) + " K, gamma " + std::to_string(gamma));
      ColorTable t;
      ASSERT_EQ(BuildBuiltinColorTable(&t, kWhitePoints[wp], gamma), 0);
      EXPECT_EQ(t.kind, kTableMatrix);
      std::vector<std::uint8_t> out(px.size()), model(px.size());
      ApplyColorTable(&t, px.data(), out.data(), px.size() / 3);
      for (std::size_t i = 0; i < px.size(); i += 3) {
        // Red is the third byte of a pixel, so it is read first here to match the matrix columns.
        // Gamma is given in tenths: 22 means an exponent of 2.2.
        const double lin[3] = {std::pow(px[i + 2] / 255.0, gamma / 10.0), std::pow(px[i + 1] / 255.0, gamma / 10.0),
                               std::pow(px[i] / 255.0, gamma / 10.0)};
        double xyz[3] = {};
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c) xyz[r] += primaries[wp][3 * r + c] * lin[c];
        for (int r = 0; r < 3; ++r) {
          // Values outside 0 to 1 are clamped before encoding, just below; otherwise the rounded
          // result would not fit a byte.
          const double v = k[3 * r] * xyz[0] + k[3 * r + 1] * xyz[1] + k[3 * r + 2] * xyz[2];
          // Row 0 is red and goes to byte i + 2, row 2 is blue and goes to byte i.
          model[i + 2 - static_cast<std::size_t>(r)] =
              static_cast<std::uint8_t>(std::lround(255 * SrgbEncode(std::clamp(v, 0.0, 1.0))));
        }
      }
      // White is kept by the corners of 5000 K and 9300 K; the model leaves
      // white out of range there and clamps it, so white is compared apart.
      const std::size_t white = px.size() - 3;
      // The last pixel, white, is left out of the comparison. Two levels are allowed for the
      // rounding of the integer tables.
      EXPECT_LE(WorstDifference(std::vector(out.begin(), out.begin() + long(white)),
                                std::vector(model.begin(), model.begin() + long(white))),
                2);
      if (wp != 1) {
        EXPECT_EQ((std::vector<std::uint8_t>(out.begin() + long(white), out.end())),
                             (std::vector<std::uint8_t>{255, 255, 255}));
      }
    }
}

TEST(ColourTables, NinetyThreeHundredKeepsWhiteAndSixtyFiveHundredDoesNot) {
  const std::uint8_t white[3] = {255, 255, 255};
  std::uint8_t out[3];
  ColorTable t9300, t6500;
  ASSERT_EQ(BuildBuiltinColorTable(&t9300, 9300, 22), 0);
  EXPECT_EQ(t9300.white_keeping, 1);
  ApplyColorTable(&t9300, white, out, 1);
  EXPECT_EQ((std::vector<std::uint8_t>(out, out + 3)), (std::vector<std::uint8_t>{255, 255, 255}));
  ASSERT_EQ(BuildBuiltinColorTable(&t6500, 6500, 22), 0);
  EXPECT_EQ(t6500.white_keeping, 0);
  // The plain matrix: 6500 K's primaries make sRGB's white, so white stays.
  ApplyColorTable(&t6500, white, out, 1);
  EXPECT_EQ((std::vector<std::uint8_t>(out, out + 3)), (std::vector<std::uint8_t>{255, 255, 255}));
  // A light colour that 9300 K tints blue; its corner path is interpolated.
  const std::uint8_t light[3] = {250, 250, 250};
  ApplyColorTable(&t9300, light, out, 1);
  // Keeping white does not keep other grays: equal inputs of 250 come out bluish, and only the
  // white corner itself is held.
  EXPECT_GT(out[0], out[2]) << "blue above red";
}

TEST(ColourTables, UnlistedWhitePointsAndGammasGiveNoTable) {
  const std::uint8_t px[6] = {1, 2, 3, 200, 100, 50};
  // The first pair has an unlisted white point, the second an unlisted gamma, the third neither
  // listed. One unknown value is enough for no table.
  for (auto [wp, g] : {std::pair<int, int>{5500, 22}, {6500, 20}, {0, 0}}) {
    ColorTable t;
    EXPECT_EQ(BuildBuiltinColorTable(&t, static_cast<std::uint16_t>(wp), static_cast<std::uint16_t>(g)), -1);
    // A failed build still sets the kind. A caller that goes on to apply the table gets its pixels
    // back unchanged.
    EXPECT_EQ(t.kind, kTableUnusable);
    std::uint8_t out[6];
    ApplyColorTable(&t, px, out, 2);
    EXPECT_EQ(std::memcmp(px, out, 6), 0) << "an unusable table copies";
  }
  EXPECT_EQ(BuildBuiltinColorTable(nullptr, 6500, 22), -1);
}

// The arguments are brightness, then contrast, each from -100 to 100. Gain and offset are held as
// whole numbers with 16 fraction bits.
TEST(ColourTables, GrayAdjustByHand) {
  GrayAdjust a;
  ASSERT_EQ(BuildGrayAdjust(&a, 0, 100), 0);
  // 1.3 x 65536 is 85196.8 and the fraction is dropped, so an expected gain must be cut off, not
  // rounded.
  EXPECT_EQ(a.gain, 85196);          // 1.3
  EXPECT_EQ(a.offset, -76 * 65536 - 32768);  // -76.5
  const std::uint8_t in[4] = {0, 128, 200, 255};
  std::uint8_t out[4];
  ApplyGrayAdjust(&a, in, out, 4);
  // v x 1.3 - 77 (the offset's integer part), clamped.
  EXPECT_EQ((std::vector<int>(out, out + 4)), (std::vector<int>{0, 90, 184, 255}));
  ASSERT_EQ(BuildGrayAdjust(&a, 40, 0), 0);
  ApplyGrayAdjust(&a, in, out, 4);
  // Brightness 40 adds 20 levels: 0 gives 20, 128 gives 148, 200 gives 220, and 255 would give 275
  // and is clamped.
  EXPECT_EQ((std::vector<int>(out, out + 4)), (std::vector<int>{20, 148, 220, 255}));
  ASSERT_EQ(BuildGrayAdjust(&a, 1000, -1000), 0);  // clamped to 100, -100
  // Contrast -100 gives a gain of 0.7, the counterpart of 1.3 at +100. A contrast of -1000 taken
  // as it stands would not give this value.
  EXPECT_EQ(a.gain, static_cast<std::int32_t>(0.7 * 65536));
  // Without an adjustment the levels are copied.
  ApplyGrayAdjust(nullptr, in, out, 4);
  EXPECT_EQ(std::memcmp(in, out, 4), 0);
}

TEST(ColourProfiles, HeadersAreCheckedInOrder) {
  struct Case {
    const char* what;
    Profile profile;
    int result;
  };
  // Each case gets a fresh good profile with one change, so the result is due to that change. The
  // cases reach tags by position: index 3 is the media white and index 4 the red curve, so the
  // order in SrgbMonitor matters here.
  auto with = [](auto change) {
    Profile p = colourtest::SrgbMonitor();
    change(p);
    return p;
  };
  const Case cases[] = {
      {"a monitor profile", colourtest::SrgbMonitor(), kIccLoaded},
      {"no signature", with([](Profile& p) { p.signature = "xxxx"; }), kIccNotAProfile},
      {"a CMYK profile", with([](Profile& p) { p.space = "CMYK"; }), kIccWrongKind},
      {"an unknown connection space", with([](Profile& p) { p.pcs = "Luv "; }), kIccUnusable},
      {"a monitor profile with Lab", with([](Profile& p) { p.pcs = "Lab "; }), kIccWrongKind},
      {"a printer profile", with([](Profile& p) { p.device_class = "prtr"; }), kIccWrongKind},
      {"a scanner profile with the matrix tags", with([](Profile& p) { p.device_class = "scnr"; }), kIccLoaded},
      {"no tags", with([](Profile& p) { p.tags.clear(); }), kIccUnusable},
      {"no media white", with([](Profile& p) { p.tags.erase(p.tags.begin() + 3); }), kIccUnusable},
      {"a parametric curve", with([](Profile& p) { p.tags[4].second[0] = 'p'; }), kIccUnusable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ColorTable t;
    EXPECT_EQ(ParseIccProfile(&t, c.profile.Build()), c.result);
    // Whatever the reason for a refusal, the table is left unusable and never half filled as a
    // matrix.
    EXPECT_EQ(t.kind, c.result == kIccLoaded ? kTableMatrix : kTableUnusable);
  }
}

// Writes the value highest byte first, as profiles store it. The four bytes must already exist in
// b.
void PutU32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

TEST(ColourProfiles, BytesOutsideTheFileAreNeverRead) {
  const Bytes good = colourtest::SrgbMonitor().Build();
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  };
  // The tag count stands at 128 and the first tag entry at 132, with its offset 4 and its size 8
  // bytes in. The first count is chosen to wrap as well: in 32 bits 132 + 12 x 0x7FFFFFFF comes to
  // 120, which looks as if it lay inside the file.
  const Case cases[] = {
      {"a tag count beyond the file", 128, 0x7FFFFFFF},
      {"a tag offset beyond the file", 132 + 4, 0xFFFFFFF0},
      {"a tag size beyond the file", 132 + 8, 0x10000},
      {"offset and size that wrap around", 132 + 4, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Works on a copy, so the damage of one case does not reach the next.
    Bytes b = good;
    PutU32(b, c.at, c.value);
    // This case needs two fields. 0xFFFFFFFF + 2 wraps to 1 in 32 bits, so a plain test of the end
    // against the file length would let it through.
    if (c.at == 132 + 4 && c.value == 0xFFFFFFFF) PutU32(b, 132 + 8, 2);
    ColorTable t;
    EXPECT_EQ(ParseIccProfile(&t, b), kIccReadFailed);
  }
  ColorTable t;
  // 100 bytes end inside the 128-byte header.
  EXPECT_EQ(ParseIccProfile(&t, std::span(good).first(100)), kIccReadFailed);
  EXPECT_EQ(ParseIccProfile(nullptr, good), kIccNullTable);
}

TEST(ColourProfiles, CurvesByTheirEntryCount) {
  std::uint16_t out[256];
  ASSERT_TRUE(CurveToTable(colourtest::CurveTag({}), out));
  // With no entries the curve is the identity. The factor 257 takes 0 to 255 exactly onto 0 to
  // 65535.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(out[i], i * 257);
  ASSERT_TRUE(CurveToTable(colourtest::CurveTag({0x0100}), out));  // gamma 1.0
  for (int i = 0; i < 256; ++i) ASSERT_EQ(out[i], i * 257) << i;
  ASSERT_TRUE(CurveToTable(colourtest::CurveTag({0x1000, 0x5000}), out));  // two entries: a line
  EXPECT_EQ(out[0], 0x1000);
  EXPECT_EQ(out[255], 0x5000);
  // 51 / 255 is 0.2, so the value is 4096 + 3276.8 = 7372.8, cut to 7372.
  EXPECT_EQ(out[51], static_cast<std::uint16_t>(0x1000 + 0x4000 * 0.2));
  std::vector<std::uint16_t> full(256);
  // A falling curve of 256 entries, one for each input, has to be taken over as it is. It also
  // shows that curves need not rise.
  for (int i = 0; i < 256; ++i) full[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(65535 - i * 3);
  ASSERT_TRUE(CurveToTable(colourtest::CurveTag(full), out));
  EXPECT_EQ(out[7], 65535 - 21);
  ASSERT_TRUE(CurveToTable(colourtest::CurveTag({0x0233}), out));  // gamma 2.2
  // A single entry is an exponent with 8 fraction bits: 0x0233 is 563, and 563 / 256 is about 2.2.
  // The exact fraction is used here because 2.2 itself could give another last digit.
  EXPECT_EQ(out[128], static_cast<std::uint16_t>(std::pow(128 / 255.0, 563 / 256.0) * 65535));
  Bytes cut = colourtest::CurveTag({1, 2, 3});
  // Three entries take 6 bytes after the 12-byte start of the tag. One byte less leaves the last
  // entry without its low half.
  cut.resize(cut.size() - 1);
  EXPECT_FALSE(CurveToTable(cut, out)) << "entries past the tag";
}

// How far a profile's table moves the pixels: the largest and the mean
// change of a channel.
struct Change {
  int worst = 0;
  // Averaged over all channels of Spread. It catches a slight shift of many colours that the
  // largest change would hide.
  double mean = 0;
};

Change ChangeOf(const Bytes& profile) {
  ColorTable t;
  // EXPECT is used because the function returns a value, which ASSERT does not allow. The check
  // matters: a profile that fails to load leaves a table that copies, and the change would then be
  // a perfect 0.
  EXPECT_EQ(ParseIccProfile(&t, profile), kIccLoaded);
  const auto px = Spread();
  std::vector<std::uint8_t> out(px.size());
  ApplyColorTable(&t, px.data(), out.data(), px.size() / 3);
  Change c;
  for (std::size_t i = 0; i < px.size(); ++i) {
    const int d = std::abs(int(px[i]) - int(out[i]));
    c.worst = std::max(c.worst, d);
    c.mean += d;
  }
  c.mean /= static_cast<double>(px.size());
  return c;
}

// sRGB (0 to 1) to XYZ of its D65 white.
void SrgbToXyz(const double (&in)[3], double (&xyz)[3]) {
  // The rows are X, Y and Z. They add up to 0.9505, 1.0 and 1.0890, the D65 white below, so an
  // input of 1, 1, 1 gives exactly that white.
  static const double m[9] = {0.4124, 0.3576, 0.1805, 0.2126, 0.7152, 0.0722, 0.0193, 0.1192, 0.9505};
  const double lin[3] = {SrgbDecode(in[0]), SrgbDecode(in[1]), SrgbDecode(in[2])};
  for (int r = 0; r < 3; ++r) xyz[r] = m[3 * r] * lin[0] + m[3 * r + 1] * lin[1] + m[3 * r + 2] * lin[2];
}

// The same numbers as the media white in SrgbMonitor; they must be changed together.
constexpr double kD65[3] = {0.9505, 1.0, 1.0890};
constexpr double kD50[3] = {0.9642, 1.0, 0.8249};

TEST(ColourProfiles, TheAdaptationTakesAnyWhiteToSrgbWhite) {
  const Matrix3 k = BuildAdaptationMatrix({kD65[0], kD65[1], kD65[2]});
  const Vector3 d65_white = Apply3(k, {kD65[0], kD65[1], kD65[2]});
  for (double v : d65_white) EXPECT_NEAR(v, 1.0, 2e-3) << "XYZ to sRGB keeps D65 white";
  for (const Vector3& w : {Vector3{kD50[0], kD50[1], kD50[2]}, Vector3{1.0985, 1.0, 0.3558},
                           Vector3{0.9, 1.0, 1.4}}) {
    SCOPED_TRACE(w[0]);
    const Vector3 out = Apply3(BuildAdaptationMatrix(w), w);
    // Compared with the result for D65 rather than with 1.0. That result may itself be off by the
    // 2e-3 allowed above, and the adaptation is held to a closer limit.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[static_cast<std::size_t>(i)], d65_white[static_cast<std::size_t>(i)], 1e-3);
  }
}

TEST(ColourProfiles, AnSrgbMonitorProfileLeavesSrgbPixelsAlone) {
  ColorTable t;
  ASSERT_EQ(ParseIccProfile(&t, colourtest::SrgbMonitor().Build()), kIccLoaded);
  EXPECT_EQ(t.kind, kTableMatrix);
  // The plain matrix is used, as for the built-in 6500 K table, not the path that holds the white
  // corner.
  EXPECT_EQ(t.white_keeping, 0);
  // The 16.16 matrix and the 12-bit linear values round by a level or two.
  const Change c = ChangeOf(colourtest::SrgbMonitor().Build());
  EXPECT_LE(c.worst, 2);
  EXPECT_LE(c.mean, 0.5);
}

TEST(ColourProfiles, ScannerGridsOfSrgbLeaveSrgbPixelsAlone) {
  // The grid holds the connection-space colours that, taken relative to the
  // D65 media white, are sRGB's: XYZ tables hold 1.0 as 0x8000; Lab tables
  // (against D50) L in 0..100 as 0..0xFF00 and a, b as (v + 128) x 256.
  auto pcs_xyz = [](const double (&in)[3], double (&v)[3]) {
    SrgbToXyz(in, v);
    // Scales X and Z from the D65 white to the D50 white. Y is 1.0 in both and needs no step. sRGB
    // white thus lands on kD50.
    v[0] *= kD50[0] / kD65[0];
    v[2] *= kD50[2] / kD65[2];
  };
  const colourtest::ClutFunction xyz = [=](const double (&in)[3], double (&out)[3]) {
    double v[3];
    pcs_xyz(in, v);
    // LutTag multiplies by 65535 when it writes, so 1.0 ends up as 32768, which is 0x8000.
    for (int i = 0; i < 3; ++i) out[i] = v[i] * 32768 / 65535;
  };
  const colourtest::ClutFunction lab = [=](const double (&in)[3], double (&out)[3]) {
    double v[3];
    pcs_xyz(in, v);
    // The Lab function: a cube root with a straight piece near black, where the root would be too
    // steep.
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    const double fx = f(v[0] / kD50[0]), fy = f(v[1] / kD50[1]), fz = f(v[2] / kD50[2]);
    // 652.8 is 0xFF00 / 100. White has L = 100 and is stored as 65280; its a and b are 0 and are
    // stored as 128 x 256 = 32768.
    out[0] = (116 * fy - 16) * 652.8 / 65535;
    out[1] = (500 * (fx - fy) + 128) * 256 / 65535;
    out[2] = (200 * (fy - fz) + 128) * 256 / 65535;
  };
  struct Case {
    const char* what;
    bool wide;
    int g;
    const char* pcs;
    colourtest::ClutFunction clut;
    // Entries of the input and output curves. The lut8 case passes 0 because LutTag then always
    // writes 256 and ignores these.
    int n, m;
    int worst;
    double mean;
  };
  // Grids interpolate linear values between their points, the output curves
  // are looked up at 12 bits and lut8 tables hold their colours in 8 bits:
  // near black, where the sRGB curve is steepest, a small linear error is a
  // few levels. On average colours stay within a level or two.
  for (const Case& c : {Case{"lut16 XYZ, 17 points", true, 17, "XYZ ", xyz, 2, 2, 12, 1.5},
                        Case{"lut16 Lab, 33 points, 256-entry curves", true, 33, "Lab ", lab, 256, 4096, 4, 1.0},
                        Case{"lut8 Lab, 9 points", false, 9, "Lab ", lab, 0, 0, 30, 4.0}}) {
    SCOPED_TRACE(c.what);
    Profile p;
    // The table tag is tried for the scanner class. There are no matrix tags, so a table that was
    // not accepted could not be covered up by them.
    p.device_class = "scnr";
    p.pcs = c.pcs;
    p.tags = {{"wtpt", colourtest::XyzTag(kD65[0], kD65[1], kD65[2])},
              {"A2B0", colourtest::LutTag(c.wide, c.g, c.clut, c.n, c.m)}};
    ColorTable t;
    ASSERT_EQ(ParseIccProfile(&t, p.Build()), kIccLoaded);
    EXPECT_EQ(t.kind, kTableGrid);
    const Change change = ChangeOf(p.Build());
    EXPECT_LE(change.worst, c.worst);
    EXPECT_LE(change.mean, c.mean);
  }
}

TEST(ColourProfiles, BrokenLookupTablesAreNotUsed) {
  // The colours do not matter here, since the cases are refused for their shape. A constant also
  // avoids using the grid position, which is 0 / 0 for a grid of one point.
  const colourtest::ClutFunction flat = [](const double (&)[3], double (&out)[3]) { out[0] = out[1] = out[2] = 0.3; };
  struct Case {
    const char* what;
    Bytes lut;
  };
  Bytes cut = colourtest::LutTag(true, 5, flat);
  // The output curves come last in the tag, so two bytes less remove the last 16-bit output entry.
  cut.resize(cut.size() - 2);
  const Case cases[] = {
      {"a grid of one point", colourtest::LutTag(true, 1, flat)},
      {"input tables of no entries", colourtest::LutTag(true, 5, flat, 0, 2)},
      {"output tables of no entries", colourtest::LutTag(true, 5, flat, 2, 0)},
      {"four input channels", colourtest::LutTag(true, 5, flat, 2, 2, 4)},
      {"a grid longer than the tag", cut},
      {"another table type", [&] { Bytes b = colourtest::LutTag(true, 5, flat); b[3] = 'x'; return b; }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Profile p;
    p.device_class = "scnr";
    p.tags = {{"wtpt", colourtest::XyzTag(0.9642, 1.0, 0.8249)}, {"A2B0", c.lut}};
    ColorTable t;
    EXPECT_EQ(ParseIccProfile(&t, p.Build()), kIccUnusable) << "no matrix tags to fall back on";
    // The same broken table in a profile that also has colorants and curves. It is passed over
    // instead of making the whole profile unusable.
    Profile q = colourtest::SrgbMonitor();
    q.device_class = "scnr";
    q.tags.push_back({"A2B0", c.lut});
    // t still carries the failed load from above, so a successful load must set its kind afresh.
    EXPECT_EQ(ParseIccProfile(&t, q.Build()), kIccLoaded);
    EXPECT_EQ(t.kind, kTableMatrix) << "the matrix tags stand in";
  }
}

TEST(ColourProfiles, AScannerTableWithoutMediaWhiteIsUnusable) {
  const colourtest::ClutFunction flat = [](const double (&)[3], double (&out)[3]) { out[0] = out[1] = out[2] = 0.3; };
  Profile p;
  p.device_class = "scnr";
  // The table itself is well formed; the missing white alone makes the profile unusable, since the
  // grid colours are taken relative to it.
  p.tags = {{"A2B0", colourtest::LutTag(true, 5, flat)}};
  ColorTable t;
  EXPECT_EQ(ParseIccProfile(&t, p.Build()), kIccUnusable);
}

TEST(ColourProfiles, NegativeColorantsKeepTheirSign) {
  Profile p = colourtest::SrgbMonitor();
  // Index 2 is the blue colorant. -0.0606 is stored as 0xFFFFF07D; read without its sign it would
  // be almost 65536 instead of a small negative number.
  p.tags[2].second = colourtest::XyzTag(0.1431, -0.0606, 0.7141);
  ColorTable a, b;
  ASSERT_EQ(ParseIccProfile(&a, colourtest::SrgbMonitor().Build()), kIccLoaded);
  ASSERT_EQ(ParseIccProfile(&b, p.Build()), kIccLoaded);
  // Less blue in Y gives more green from blue input than the original.
  EXPECT_LT(b.matrix[5], a.matrix[5]);
}

class ColourProfileFiles : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const Bytes& bytes) {
    // Widens the name character by character, which is right for plain ASCII names only. The file
    // is written through the wide path, while the narrow form of the same path is returned for
    // LoadIccProfile.
    const std::u16string path = u"c:\\windows\\system32\\spool\\drivers\\color\\" + std::u16string(name.begin(), name.end());
    const auto host = vplat::map_path(path);
    std::filesystem::create_directories(host->parent_path());
    std::ofstream(*host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return "c:\\windows\\system32\\spool\\drivers\\color\\" + name;
  }
  vplat::testing::TempMachine machine_;
};

TEST_F(ColourProfileFiles, FilesAreReadWholeAndBounded) {
  ColorTable t;
  EXPECT_EQ(LoadIccProfile(&t, Write("srgb.icm", colourtest::SrgbMonitor().Build()).c_str()), kIccLoaded);
  EXPECT_EQ(LoadIccProfile(&t, "c:\\windows\\system32\\spool\\drivers\\color\\none.icm"), kIccCannotOpen);
  // t held a good table from the line before. A load that cannot open its file must not leave the
  // old one in use.
  EXPECT_EQ(t.kind, kTableUnusable);
  Bytes huge = colourtest::SrgbMonitor().Build();
  // One byte above the limit. The added zeros lie behind a complete profile, so its size is the
  // one reason left to refuse it.
  huge.resize(kIccMaxProfileBytes + 1);
  EXPECT_EQ(LoadIccProfile(&t, Write("huge.icm", huge).c_str()), kIccNoMemory);
  // A file below the limit but too short for a header opens well and then fails as a read error.
  EXPECT_EQ(LoadIccProfile(&t, Write("short.icm", Bytes(100, 0)).c_str()), kIccReadFailed);
}

}  // namespace
