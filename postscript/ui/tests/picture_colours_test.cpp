// The pictures of 256 colours that the pages show through a palette of
// their own, read from bytes written out here: the colour table becomes
// the palette, any other picture is left to the system's loader, and a
// picture cut short is refused before anything past its end is read.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "byte_compare.h"
#include "pages/controls.h"

namespace {

// A 1 x 2 picture of 8 bits, bottom-up, with a full table of 256 colours
// of which the first two and the last are written out; the rest are 0.
vtest::Bytes EightBitPicture() {
  vtest::Bytes dib = vtest::hex(R"(
    28 00 00 00   # header size 40
    01 00 00 00   # width 1
    02 00 00 00   # height 2
    01 00         # planes
    08 00         # 8 bits a pixel
    00 00 00 00   # BI_RGB
    00 00 00 00  00 00 00 00  00 00 00 00
    00 00 00 00   # colours: 0, that is 256
    00 00 00 00
    FF 00 00 00   # colour 0: blue
    00 80 FF 00   # colour 1: green 80, red FF
  )");
  dib.resize(40 + 255 * 4, 0);
  const vtest::Bytes last = vtest::hex("01 02 03 00");  // colour 255
  dib.insert(dib.end(), last.begin(), last.end());
  const vtest::Bytes rows = vtest::hex("01 00 00 00  FF 00 00 00");  // two rows of one pixel
  dib.insert(dib.end(), rows.begin(), rows.end());
  return dib;
}

TEST(PalettedPictureTest, TheColourTableBecomesThePalette) {
  const vtest::Bytes dib = EightBitPicture();
  ASSERT_EQ(dib.size(), 40u + 1024u + 8u);
  const std::optional<tamsui::PalettedPicture> picture = tamsui::ReadPalettedPicture(dib);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->parts.bits_offset, 1064u);
  const struct {
    std::size_t index;
    BYTE red, green, blue;
  } colours[] = {{0, 0x00, 0x00, 0xFF}, {1, 0xFF, 0x80, 0x00}, {2, 0, 0, 0}, {255, 0x03, 0x02, 0x01}};
  for (const auto& c : colours) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(picture->colours[c.index].peRed, c.red);
    EXPECT_EQ(picture->colours[c.index].peGreen, c.green);
    EXPECT_EQ(picture->colours[c.index].peBlue, c.blue);
    EXPECT_EQ(picture->colours[c.index].peFlags, 0);
  }
}

// The copies are exactly as long as they are cut, so that a read past one
// is seen by the sanitizer build too.
TEST(PalettedPictureTest, APictureCutShortIsRefused) {
  const vtest::Bytes dib = EightBitPicture();
  for (const std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{39}, std::size_t{40}, std::size_t{41},
                                 std::size_t{1063}, std::size_t{1064}, dib.size() - 1}) {
    SCOPED_TRACE(size);
    const std::vector<std::uint8_t> cut(dib.begin(), dib.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_FALSE(tamsui::ReadPalettedPicture(cut).has_value());
  }
}

// Pictures of other kinds keep the system's loader.
TEST(PalettedPictureTest, OnlyPicturesOf256ColoursTakeAPalette) {
  const struct {
    const char* what;
    std::size_t offset;
    vtest::Bytes value;
  } cases[] = {
      {"16 colours named", 32, vtest::hex("10 00 00 00")},
      {"two planes", 12, vtest::hex("02 00")},
      {"run-length coded", 16, vtest::hex("01 00 00 00")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vtest::Bytes dib = EightBitPicture();
    std::copy(c.value.begin(), c.value.end(), dib.begin() + static_cast<std::ptrdiff_t>(c.offset));
    EXPECT_FALSE(tamsui::ReadPalettedPicture(dib).has_value());
  }
}

}  // namespace
