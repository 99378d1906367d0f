// Packed bitmaps written out byte by byte: where their parts begin, their
// colours, and pictures cut short or damaged, which must be refused before
// anything past their end is read.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "byte_compare.h"
#include "drivershared/packed_dib.h"

namespace {

// Three pixels of 4 bits in one row, a table of two colours.
const vtest::Bytes kFourBit = vtest::hex(R"(
  28 00 00 00   # header size 40
  03 00 00 00   # width 3
  FF FF FF FF   # height -1: top-down
  01 00         # planes
  04 00         # 4 bits a pixel
  00 00 00 00   # BI_RGB
  04 00 00 00   # image size
  00 00 00 00  00 00 00 00
  02 00 00 00   # two colours
  00 00 00 00
  10 20 30 00   # colour 0: blue 10, green 20, red 30
  FF 00 80 00   # colour 1: blue FF, green 00, red 80
  01 10 00 00   # the row: 0 1 1, padded to four bytes
)");

TEST(PackedDibTest, ThePartsOfAPictureBeginWhereItsHeaderSays) {
  PackedDib parts;
  ASSERT_TRUE(ReadPackedDib(kFourBit, parts));
  EXPECT_EQ(parts.header.biWidth, 3);
  EXPECT_EQ(parts.header.biHeight, -1);
  EXPECT_EQ(parts.header.biBitCount, 4);
  EXPECT_EQ(parts.colours, 2u);
  EXPECT_EQ(parts.table_offset, 40u);
  EXPECT_EQ(parts.bits_offset, 48u);

  PALETTEENTRY colour{};
  ASSERT_TRUE(ReadPackedDibColour(kFourBit, parts, 1, colour));
  EXPECT_EQ(colour.peRed, 0x80);
  EXPECT_EQ(colour.peGreen, 0x00);
  EXPECT_EQ(colour.peBlue, 0xFF);
  EXPECT_EQ(colour.peFlags, 0);
  ASSERT_TRUE(ReadPackedDibColour(kFourBit, parts, 0, colour));
  EXPECT_EQ(colour.peRed, 0x30);
  EXPECT_EQ(colour.peBlue, 0x10);
  EXPECT_FALSE(ReadPackedDibColour(kFourBit, parts, 2, colour));
}

// Every length short of the whole picture is refused, the header's own
// fields included; the copy is exactly as long, so a read past it is seen.
TEST(PackedDibTest, APictureCutShortAnywhereIsRefused) {
  for (std::size_t size = 0; size < kFourBit.size(); ++size) {
    SCOPED_TRACE(size);
    const std::vector<std::uint8_t> cut(kFourBit.begin(), kFourBit.begin() + static_cast<std::ptrdiff_t>(size));
    PackedDib parts;
    EXPECT_FALSE(ReadPackedDib(cut, parts));
  }
}

TEST(PackedDibTest, HeadersThatNameNoReadablePictureAreRefused) {
  const struct {
    const char* what;
    std::size_t offset;
    vtest::Bytes value;
  } cases[] = {
      {"header shorter than 40", 0, vtest::hex("0C 00 00 00")},
      {"header longer than the bytes", 0, vtest::hex("00 01 00 00")},
      {"no width", 4, vtest::hex("00 00 00 00")},
      {"negative width", 4, vtest::hex("FD FF FF FF")},
      {"no height", 8, vtest::hex("00 00 00 00")},
      {"lowest height", 8, vtest::hex("00 00 00 80")},
      {"wider than 16384", 4, vtest::hex("01 40 00 00")},
      {"3 bits a pixel", 14, vtest::hex("03 00")},
      {"run-length coded", 16, vtest::hex("02 00 00 00")},
      {"masks for 4 bits", 16, vtest::hex("03 00 00 00")},
      {"more than 256 colours", 32, vtest::hex("01 01 00 00")},
      {"a table past the end", 32, vtest::hex("10 00 00 00")},
      {"rows past the end", 8, vtest::hex("02 00 00 00")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vtest::Bytes dib = kFourBit;
    std::copy(c.value.begin(), c.value.end(), dib.begin() + static_cast<std::ptrdiff_t>(c.offset));
    PackedDib parts;
    EXPECT_FALSE(ReadPackedDib(dib, parts));
  }
}

// 16 bits by colour masks: the three masks follow a 40-byte header and the
// rows follow them.
TEST(PackedDibTest, ColourMasksComeBeforeTheRows) {
  const vtest::Bytes dib = vtest::hex(R"(
    28 00 00 00  02 00 00 00  01 00 00 00  01 00  10 00
    03 00 00 00  # BI_BITFIELDS
    00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00
    00 F8 00 00  E0 07 00 00  1F 00 00 00   # red, green, blue masks
    00 F8 1F 00                             # a red and a blue pixel
  )");
  PackedDib parts;
  ASSERT_TRUE(ReadPackedDib(dib, parts));
  EXPECT_EQ(parts.colours, 0u);
  EXPECT_EQ(parts.bits_offset, 52u);
  const vtest::Bytes without_row(dib.begin(), dib.end() - 1);
  EXPECT_FALSE(ReadPackedDib(without_row, parts));
}

}  // namespace
