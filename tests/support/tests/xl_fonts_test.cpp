// The test decoder's font reading against font headers and characters
// written out by hand.
#include <gtest/gtest.h>

#include "byte_compare.h"
#include "xl_fonts.h"

namespace {

using vtest::Bytes;
using vtest::hex;
using namespace vtest::xl;

TEST(XlFonts, ReadsABitmapFontHeader) {
  const Bytes header = hex(
      "00 00 01 35"  // format 0, orientation 0, symbol set 309
      "FE 00 04 00"  // bitmap, variety 0, 1024 characters
      "42 52 00 00 00 04 02 58 02 58"  // "BR", 4 bytes: 600 x 600
      "FF FF 00 00 00 00");            // null segment
  FontHeader h;
  std::string error;
  ASSERT_TRUE(ParseFontHeader(header, h, error)) << error;
  EXPECT_EQ(h.symbol_set, 309);
  EXPECT_EQ(h.technology, 254);
  EXPECT_EQ(h.characters, 1024);
  EXPECT_EQ(h.x_resolution, 600);
  EXPECT_EQ(h.y_resolution, 600);
}

TEST(XlFonts, ReadsATrueTypeDirectoryAndItsChecksums) {
  const Bytes header = hex(
      "00 00 02 4E 01 00 00 10"   // symbol set 590, TrueType, 16 characters
      "47 54 00 00 00 30"         // "GT", 48 bytes
      "00 01 00 00 00 02"         // sfnt 1.0, 2 tables
      "00 20 00 01 00 00"         // searchRange 32, entrySelector 1, rangeShift 0
      "63 76 74 20 00 01 00 02 00 00 00 2C 00 00 00 02"  // "cvt ": checksum 0x00010002, offset 44, 2 bytes
      "67 64 69 72 00 00 00 00 00 00 00 00 00 00 00 00"  // "gdir": zero record
      "00 01 00 02"               // the cvt data and its padding
      "FF FF 00 00 00 00");
  FontHeader h;
  std::string error;
  ASSERT_TRUE(ParseFontHeader(header, h, error)) << error;
  ASSERT_EQ(h.tables.size(), 2u);
  EXPECT_EQ(h.tables[0].tag, "cvt ");
  EXPECT_EQ(h.tables[0].data, hex("00 01"));
  EXPECT_EQ(h.tables[1].tag, "gdir");
}

TEST(XlFonts, RefusesBrokenHeaders) {
  struct Case {
    const char* what;
    const char* bytes;
  } cases[] = {
      {"no null segment", "00 00 01 35 FE 00 00 01 42 52 00 00 00 04 02 58 02 58"},
      {"segment longer than the header", "00 00 01 35 FE 00 00 01 42 52 00 00 00 09 02 58 02 58 FF FF 00 00 00 00"},
      {"unknown technology", "00 00 01 35 07 00 00 01 FF FF 00 00 00 00"},
      {"wrong checksum",
       "00 00 02 4E 01 00 00 10 47 54 00 00 00 20 00 01 00 00 00 01 00 10 00 00 00 00"
       "63 76 74 20 00 00 00 09 00 00 00 1C 00 00 00 02 00 01 00 02 FF FF 00 00 00 00"},
      {"search fields", "00 00 02 4E 01 00 00 10 47 54 00 00 00 0C 00 01 00 00 00 01 00 20 00 00 00 00"
                        "FF FF 00 00 00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FontHeader h;
    std::string error;
    EXPECT_FALSE(ParseFontHeader(hex(c.bytes), h, error));
  }
}

TEST(XlFonts, ReadsCharacters) {
  CharData c;
  std::string error;
  // Bitmap: left -1, top 7, 9 x 2 pixels, two bytes a row.
  ASSERT_TRUE(ParseCharData(hex("00 00 FF FF 00 07 00 09 00 02 FF 80 80 00"), c, error)) << error;
  EXPECT_EQ(c.left, -1);
  EXPECT_EQ(c.top, 7);
  EXPECT_EQ(c.rows, hex("FF 80 80 00"));
  // TrueType class 1: size 10 (the bytes after format and class), lsb -2, advance 600, glyph 36, program 2 bytes.
  ASSERT_TRUE(ParseCharData(hex("01 01 00 0A FF FE 02 58 00 24 AA BB"), c, error)) << error;
  EXPECT_EQ(c.lsb, -2);
  EXPECT_EQ(c.advance, 600);
  EXPECT_EQ(c.glyph_id, 36);
  EXPECT_EQ(c.program, hex("AA BB"));
  // A size field that disagrees, and rows cut short.
  EXPECT_FALSE(ParseCharData(hex("01 00 00 09 00 24 AA BB"), c, error));
  EXPECT_FALSE(ParseCharData(hex("00 00 00 00 00 00 00 09 00 02 FF 80 80"), c, error));
}

}  // namespace
