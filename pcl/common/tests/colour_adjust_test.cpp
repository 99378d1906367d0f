// Grey conversion, the colour adjustment matrix against values worked out by
// hand, its application to pixels, the colour profile header check and the
// swatch colours.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "pclcommon/base/colour_adjust.h"
#include "temp_machine.h"
#include "vplat/machine.h"

namespace {

// The weights 85, 86 and 85 add up to 256, so the shift by 8 gives equal channels back unchanged.
// The two outer channels weigh the same, so these results do not depend on whether red or blue
// comes first.
TEST(RgbToGray, EqualChannelsStayOthersAreWeighted) {
  const std::uint8_t pixels[] = {
      10, 20, 30,     // (40 x 85 + 20 x 86) >> 8 = 5120 >> 8 = 20
      200, 200, 200,  // equal: 200
      255, 0, 255,    // (510 x 85) >> 8 = 43350 >> 8 = 169
      0, 255, 0,      // (255 x 86) >> 8 = 21930 >> 8 = 85
  };
  std::uint8_t gray[4] = {};
  // A row is 6 bytes here. Were rows rounded up to 4 bytes, as in a Windows bitmap, the second
  // would be looked for at byte 8 and the last two greys would be wrong.
  RgbToGray(pixels, gray, 2, 2);  // two rows of two pixels, no padding
  EXPECT_EQ(gray[0], 20);
  EXPECT_EQ(gray[1], 200);
  EXPECT_EQ(gray[2], 169);
  EXPECT_EQ(gray[3], 85);
  RgbToGray(nullptr, gray, 1, 1);  // nothing happens
}

using Matrix = std::array<std::int32_t, 12>;

// Copies the entries into an array so that == compares all twelve at once. m.m must hold exactly
// twelve 32-bit entries, as its own size is what is copied. The check is an EXPECT because ASSERT
// cannot be used in a function that returns a value.
Matrix Build(std::int16_t brightness, std::int16_t saturation, std::int16_t contrast) {
  ColorAdjustMatrix m{};
  EXPECT_EQ(BuildColorAdjustMatrix(&m, brightness, saturation, contrast), 0);
  Matrix out;
  std::memcpy(out.data(), m.m, sizeof m.m);
  return out;
}

// The first nine entries are three rows for red, green and blue, each with its red, green and blue
// factor; the last three are the offsets. Values are scaled by 65536 and cut towards zero, so
// -7208.96 becomes -7208, not -7209. Before that cut each row adds up to C, as in 1.7 - 0.59 -
// 0.11 = 1, so saturation alone does not tint greys.
TEST(ColorAdjustMatrix, EntriesInSixteenDotSixteen) {
  const struct {
    const char* what;
    std::int16_t brightness, saturation, contrast;
    Matrix expected;
  } cases[] = {
      {"neutral: the identity", 0, 0, 0, {65536, 0, 0, 0, 65536, 0, 0, 0, 65536, 0, 0, 0}},
      // S = 2: diagonal C w + S (1 - w): 1.7, 1.41, 1.89; elsewhere (C - S) w: -0.3, -0.59, -0.11.
      {"saturation 100",
       0,
       100,
       0,
       {111411, -38666, -7208,    // 1.7 x 65536 = 111411.2; -38666.24; -7208.96
        -19660, 92405, -7208,     // -19660.8; 92405.76
        -19660, -38666, 123863,   // 123863.04
        0, 0, 0}},
      // S = 0.5: diagonal 0.65, 0.795, 0.555; elsewhere 0.5 w: 0.15, 0.295, 0.055.
      {"saturation -100",
       0,
       -100,
       0,
       {42598, 19333, 3604,   // 42598.4; 19333.12; 3604.48
        9830, 52101, 3604,    // 9830.4; 52101.12
        9830, 19333, 36372,   // 36372.48
        0, 0, 0}},
      // C = 1.3: diagonal 1.09, 1.177, 1.033; elsewhere 0.3 w: 0.09, 0.177, 0.033;
      // offset (1 - 1.3) x 255 = -76.5.
      {"contrast 100",
       0,
       0,
       100,
       {71434, 11599, 2162,   // 71434.24; 11599.872; 2162.688
        5898, 77135, 2162,    // 5898.24; 77135.872
        5898, 11599, 67698,   // 67698.688
        -5013504, -5013504, -5013504}},
      {"brightness 100: offset 50", 100, 0, 0,
       {65536, 0, 0, 0, 65536, 0, 0, 0, 65536, 3276800, 3276800, 3276800}},
      {"brightness -100: offset -50", -100, 0, 0,
       {65536, 0, 0, 0, 65536, 0, 0, 0, 65536, -3276800, -3276800, -3276800}},
      {"inputs beyond 100 are clamped", 300, 0, 0,
       {65536, 0, 0, 0, 65536, 0, 0, 0, 65536, 3276800, 3276800, 3276800}},
      {"saturation below -100 is clamped", 0, -250, 0,
       {42598, 19333, 3604, 9830, 52101, 3604, 9830, 19333, 36372, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Build(c.brightness, c.saturation, c.contrast), c.expected);
  }
  EXPECT_EQ(BuildColorAdjustMatrix(nullptr, 0, 0, 0), -1);
}

// Blue comes first in memory, while the matrix rows start with red. Apply passes the vector as
// plain bytes, so the struct must have no padding.
struct Pixel {
  std::uint8_t b, g, r;
  bool operator==(const Pixel&) const = default;
};

// The output starts as {1, 2, 3}, a pixel that no test expects, so a call that writes nothing
// differs from one that copies. The input must not be empty, because its first element's address
// is taken. The count passed on is in pixels, not bytes.
std::vector<Pixel> Apply(const ColorAdjustMatrix* m, std::vector<Pixel> pixels) {
  std::vector<Pixel> out(pixels.size(), Pixel{1, 2, 3});
  ApplyColorAdjustMatrix(m, &pixels[0].b, &out[0].b, static_cast<std::uint32_t>(pixels.size()));
  return out;
}

TEST(ColorAdjustMatrix, AppliedToBlueGreenRedPixels) {
  static_assert(sizeof(Pixel) == 3);
  ColorAdjustMatrix m{};
  const std::vector<Pixel> sample = {{0, 0, 0}, {10, 100, 250}, {255, 255, 255}, {1, 128, 254}};

  ASSERT_EQ(BuildColorAdjustMatrix(&m, 0, 0, 0), 0);
  // Multiplying by 257 widens 8 bits to 16, and 16384 is 65536 >> 2. For 255 this is 65535 x 16384
  // >> 22 = 255, the fraction being dropped. A null matrix copies the pixels.
  EXPECT_EQ(Apply(&m, sample), sample);  // v x 257 x 16384 >> 22 gives v back
  EXPECT_EQ(Apply(nullptr, sample), sample);

  ASSERT_EQ(BuildColorAdjustMatrix(&m, 100, 0, 0), 0);
  EXPECT_EQ(Apply(&m, {{10, 100, 250}}), (std::vector<Pixel>{{60, 150, 255}}));  // + 50, clamped
  ASSERT_EQ(BuildColorAdjustMatrix(&m, -100, 0, 0), 0);
  // Blue is 10 - 50 = -40, which is clamped to 0 instead of wrapping round to 216.
  EXPECT_EQ(Apply(&m, {{10, 100, 250}}), (std::vector<Pixel>{{0, 50, 200}}));

  // Saturation -100 on red 200, green 100, blue 0 (widened 51400, 25700, 0):
  // red   (42598 >> 2) 10649 x 51400 + (19333 >> 2) 4833 x 25700 = 671566700 >> 22 = 160
  // green (9830 >> 2) 2457 x 51400 + (52101 >> 2) 13025 x 25700 = 461032300 >> 22 = 109
  // blue  2457 x 51400 + 4833 x 25700 = 250497900 >> 22 = 59
  ASSERT_EQ(BuildColorAdjustMatrix(&m, 0, -100, 0), 0);
  EXPECT_EQ(Apply(&m, {{0, 100, 200}}), (std::vector<Pixel>{{59, 109, 160}}));

  // Contrast 100 on grey 128: each row's entries >> 2 add up to 21297;
  // 21297 x 32896 >> 22 = 167, and the offset's integer part is -77.
  ASSERT_EQ(BuildColorAdjustMatrix(&m, 0, 0, 100), 0);
  // 167 - 77 = 90. The offset -76.5 is rounded down to -77; cutting it towards zero would give 91.
  EXPECT_EQ(Apply(&m, {{128, 128, 128}}), (std::vector<Pixel>{{90, 90, 90}}));

  // A null source or destination does nothing.
  Pixel target{7, 8, 9};
  ApplyColorAdjustMatrix(&m, nullptr, &target.b, 1);
  EXPECT_EQ(target, (Pixel{7, 8, 9}));
}

// Builds small profile files and runs the header check on them. The file lives on the temporary
// machine, so the Windows path given to the check leads to the host file that was just written.
class IccProfileTest : public ::testing::Test {
 protected:
  // A profile header: 132 bytes, zero but for the device class at 12, the
  // colour space at 16, the connection space at 20 and the signature at 36.
  static std::string Header(const char* device_class, const char* space, const char* connection,
                            const char* signature, std::size_t size = 132) {
    std::string h(size, '\0');
    const auto put = [&](std::size_t offset, const char* tag) {
      // A tag is written only where it fits whole. The last one ends at byte 40, so even the
      // 100-byte file has all its tags and is refused for its length alone.
      if (offset + 4 <= h.size()) std::memcpy(&h[offset], tag, 4);
    };
    put(12, device_class);
    put(16, space);
    put(20, connection);
    put(36, signature);
    return h;
  }
  int Check(const std::string& content) {
    const auto host = vplat::map_path(u"c:\\profile.icm");
    // The stream is a temporary that closes at the end of this statement, so the content is on
    // disk before the check opens the file. Opening also empties the file, so a short case keeps
    // no tail of a longer one.
    std::ofstream(*host, std::ios::binary) << content;
    return CheckIccProfileHeader("c:\\profile.icm");
  }
  vplat::testing::TempMachine machine_;
};

// The cases with several faults fix the order of the checks: signature, then class and colour
// space, then connection space. A header of 131 bytes is one short of the 132 needed.
TEST_F(IccProfileTest, OnlyDisplayAndScannerRgbProfilesPass) {
  const struct {
    const char* what;
    std::string content;
    int expected;
  } cases[] = {
      {"monitor RGB, XYZ", Header("mntr", "RGB ", "XYZ ", "acsp"), kIccProfileOk},
      {"scanner RGB, Lab", Header("scnr", "RGB ", "Lab ", "acsp"), kIccProfileOk},
      {"a longer file", Header("mntr", "RGB ", "XYZ ", "acsp", 400), kIccProfileOk},
      {"printer class", Header("prtr", "RGB ", "XYZ ", "acsp"), kIccBadClassOrSpace},
      {"CMYK", Header("mntr", "CMYK", "XYZ ", "acsp"), kIccBadClassOrSpace},
      {"connection space RGB", Header("mntr", "RGB ", "RGB ", "acsp"), kIccBadConnectionSpace},
      {"signature checked first", Header("prtr", "CMYK", "RGB ", "ACSP"), kIccBadSignature},
      {"space checked before connection", Header("mntr", "GRAY", "RGB ", "acsp"), kIccBadClassOrSpace},
      {"100 bytes", Header("mntr", "RGB ", "XYZ ", "acsp", 100), kIccTooShort},
      {"131 bytes", Header("mntr", "RGB ", "XYZ ", "acsp", 131), kIccTooShort},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Check(c.content), c.expected);
  }
  EXPECT_EQ(CheckIccProfileHeader(nullptr), kIccNullPath);
  EXPECT_EQ(CheckIccProfileHeader("c:\\no such profile.icm"), kIccCannotOpen);
}

// Letter case does not matter, and the file must lie directly in one of the two directories. The
// path with ".." starts with the colour directory but resolves to system32\config\SAM, so
// comparing the beginning alone would not do. Subdirectories, the directory itself, network paths
// and relative paths are refused.
TEST_F(IccProfileTest, OnlyTheColourAndDriverDirectoriesAreRead) {
  const WCHAR* driver = u"c:\\windows\\system32\\spool\\drivers\\x64\\3\\";
  struct Case {
    const char16_t* path;
    bool allowed;
  };
  const Case cases[] = {
      {u"c:\\windows\\system32\\spool\\drivers\\color\\a.icm", true},
      {u"C:\\WINDOWS\\System32\\spool\\DRIVERS\\color\\a.icm", true},
      {u"c:\\windows\\system32\\spool\\drivers\\x64\\3\\VORLC35.ICM", true},
      {u"c:\\windows\\system32\\spool\\drivers\\color\\..\\..\\..\\config\\SAM", false},
      {u"c:\\windows\\system32\\spool\\drivers\\color\\sub\\a.icm", false},
      {u"c:\\windows\\system32\\spool\\drivers\\color", false},
      {u"c:\\users\\someone\\profile.icm", false},
      {u"\\\\server\\share\\a.icm", false},
      {u"a.icm", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    // The path is narrowed character by character for the message, which works because these paths
    // are plain ASCII.
    SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
    EXPECT_EQ(IsProfilePathAllowed(c.path, driver), c.allowed);
  }
  EXPECT_FALSE(IsProfilePathAllowed(nullptr, driver));
}

// An index of -1 means that the code decides, from 1 to 7. An index from 0 to 6 decides by itself,
// whatever the code: {99, 0} gives the colour of code 1. Other indexes are refused even with a
// valid code. A COLORREF has red in its low byte, so 0x0033FF is red 255, green 51, blue 0.
TEST(ColorSwatch, ByCodeOrByIndex) {
  const struct {
    std::int16_t code;
    std::int32_t index;
    int result;
    COLORREF colour;
  } cases[] = {
      {1, -1, 1, 0x0033FF}, {3, -1, 1, 0x00CCFF}, {7, -1, 1, 0x000000}, {0, -1, 0, 0},
      {8, -1, 0, 0},        {0, 6, 1, 0x000000},  {99, 0, 1, 0x0033FF}, {1, 3, 1, 0x658963},
      {1, 7, 0, 0},         {1, -2, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << c.index);
    // Black is a valid result, so the start value must be something no swatch has. It also shows
    // that a refused call leaves the output alone.
    COLORREF out = 0xDEADBEEF;
    EXPECT_EQ(GetColorSwatch(c.code, &out, c.index), c.result);
    EXPECT_EQ(out, c.result ? c.colour : 0xDEADBEEF);
  }
  EXPECT_EQ(GetColorSwatch(1, nullptr, -1), 0);
}

}  // namespace
