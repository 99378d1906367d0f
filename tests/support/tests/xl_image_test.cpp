// The test decoder's image expansion against image blocks written by hand.
#include <gtest/gtest.h>

#include <string>

#include "byte_compare.h"
#include "xl_image.h"

namespace vtest::xl {
namespace {

// BeginImage of a w x h image (both below 256) drawn at its own size.
std::string BeginImage(int mapping, int depth, int w, int h) {
  char b[160];
  // Each number fills one byte and the high bytes are fixed at 00. A value above 255 would print
  // three digits and shift the pairs that hex() reads.
  std::snprintf(b, sizeof b,
                "C0 %02X F8 64  C0 %02X F8 62  C1 %02X 00 F8 6C  C1 %02X 00 F8 6B  D1 %02X 00 %02X 00 F8 67  B0 ",
                mapping, depth, w, h, w, h);
  return b;
}

// ReadImage of `rows` rows from `start` with the compression and data length.
std::string ReadImage(int start, int rows, int compress, int length) {
  char b[120];
  // The length follows FB as a single byte, so a block can hold at most 255 bytes of data.
  std::snprintf(b, sizeof b, "C1 %02X 00 F8 6D  C1 %02X 00 F8 63  C0 %02X F8 65  B1 FB %02X ", start, rows,
                compress, length);
  return b;
}

constexpr const char* kRgb = "C0 02 F8 03 6A ";  // SetColorSpace RGB

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. With no image found
// it returns an empty one, so the caller's checks fail instead of reading past the vector.
DecodedImage One(const std::string& body) {
  const XlResult r = DecodeFragment(hex(body));
  EXPECT_TRUE(r.ok) << r.error;
  const auto images = ExtractImages(r.ops);
  EXPECT_EQ(images.size(), 1u);
  return images.empty() ? DecodedImage{} : images[0];
}

// Two rows of two RGB pixels without pad bytes; the run-length and the delta blocks must both
// expand to this.
const Bytes kTwoRows = hex("0A 14 1E 0A 14 1E   01 02 03 04 05 06");

TEST(XlImage, ExpandsRunLengthRowsWithTheirPad) {
  // A row of 6 bytes is padded to 8. 05 introduces 6 literal bytes and FF 00 repeats a zero 257 -
  // 255 = 2 times, which makes 9 bytes a row and 18 for the block. hex() skips text from # to the
  // line end, so the \n is needed.
  const DecodedImage im = One(std::string(kRgb) + "D1 05 00 07 00 F8 4C 6B " + BeginImage(0, 2, 2, 2) +
                              ReadImage(0, 2, 1, 18) +
                              "05 0A 14 1E 0A 14 1E  FF 00   # row 0, its 2 pad bytes\n"
                              "05 01 02 03 04 05 06  FF 00   # row 1\n"
                              "B2");
  EXPECT_EQ(im.error, "");
  EXPECT_BYTES_EQ(kTwoRows, im.pixels);
  EXPECT_EQ(im.compress_modes, (std::vector<int>{1}));
  EXPECT_TRUE(im.has_cursor);
  EXPECT_EQ(im.cursor_x, 5);
  EXPECT_EQ(im.cursor_y, 7);
  EXPECT_EQ(im.rgb(1, 0), 0x0A141Eu);
  EXPECT_EQ(im.rgb(0, 1), 0x010203u);
}

TEST(XlImage, ExpandsDeltaRowsAgainstTheSeed) {
  // 07 00 is the byte count of the row, and A0 means 5 + 1 = 6 replacement bytes at offset 0.
  const DecodedImage im = One(std::string(kRgb) + BeginImage(0, 2, 2, 2) + ReadImage(0, 1, 3, 9) +
                              "07 00 A0 0A 14 1E 0A 14 1E   # 6 bytes at 0 against zeros\n" + ReadImage(1, 1, 3, 9) +
                              "07 00 A0 01 02 03 04 05 06   # the seed carries into this block\n"
                              "B2");
  EXPECT_EQ(im.error, "");
  EXPECT_BYTES_EQ(kTwoRows, im.pixels);
  EXPECT_EQ(im.block_starts, (std::vector<std::uint32_t>{0, 1}));
}

TEST(XlImage, LooksIndexedPixelsUpInThePalette) {
  // A0 is 1010 0000 in binary, so the three one-bit pixels are 1, 0, 1: white, black, white. The
  // single byte of the row is padded to 4.
  const DecodedImage im = One(
      "C0 01 F8 03  C0 02 F8 02  C8 C0 02 00 FF F8 06  6A   # gray palette: black, white\n" + BeginImage(1, 0, 3, 1) +
      ReadImage(0, 1, 0, 4) + "A0 00 00 00  B2");
  EXPECT_EQ(im.error, "");
  EXPECT_EQ(im.rgb(0, 0), 0xFFFFFFu);
  EXPECT_EQ(im.rgb(1, 0), 0x000000u);
  EXPECT_EQ(im.rgb(2, 0), 0xFFFFFFu);
}

TEST(XlImage, FaultyBlocksAreNamed) {
  struct Case {
    const char* what;
    std::string body;
    const char* error;
  };
  // The operators themselves decode; the fault shows up only in the expanded image. FE 00 gives
  // 257 - 254 = 3 bytes where two RGB pixels need 8 with padding, and F0 00 gives 17 where one
  // pixel needs 4.
  const Case cases[] = {
      {"RLE short of the rows", std::string(kRgb) + BeginImage(0, 2, 2, 1) + ReadImage(0, 1, 1, 2) + "FE 00 B2",
       "RLE: expands to 3 bytes, not 8"},
      {"RLE past the rows", std::string(kRgb) + BeginImage(0, 2, 1, 1) + ReadImage(0, 1, 1, 2) + "F0 00 B2",
       "RLE: expands past the block's rows"},
      {"RLE literal past the data", std::string(kRgb) + BeginImage(0, 2, 1, 1) + ReadImage(0, 1, 1, 2) + "05 00 B2",
       "RLE: literal run past the data"},
      {"delta replacement past the row", std::string(kRgb) + BeginImage(0, 2, 1, 1) + ReadImage(0, 1, 3, 4) +
                                             "02 00 24 01 B2",
       "delta row: replacement past the row"},
      {"delta row count past the data", std::string(kRgb) + BeginImage(0, 2, 1, 1) + ReadImage(0, 1, 3, 2) +
                                            "05 00 B2",
       "delta row 0: truncated"},
      {"JPEG that is not one", std::string(kRgb) + BeginImage(0, 2, 1, 1) + ReadImage(0, 1, 2, 2) + "12 34 B2",
       "JPEG: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DecodedImage im = One(c.body);
    EXPECT_NE(im.error.find(c.error), std::string::npos) << im.error;
  }
}

}  // namespace
}  // namespace vtest::xl
