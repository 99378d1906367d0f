// The test decoder's reading of downloaded fonts: PCL XL font headers (the
// bytes of ReadFontHeader, joined across its blocks) and character data (the
// bytes of ReadChar), laid out as the PCL XL font format gives them: every
// multi-byte value big-endian, segments of a 2-byte id and a 4-byte size.
// Written from the protocol, independently of the driver's encoder.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "xl_decoder.h"

namespace vtest::xl {

struct FontSegment {
  std::string id;  // two characters ("BR", "GT"); the null segment ends the list
  std::vector<std::uint8_t> data;
};

// A table record of the sfnt directory carried in a "GT" segment.
struct SfntTable {
  std::string tag;
  std::uint32_t checksum = 0;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  std::vector<std::uint8_t> data;  // the table's bytes (empty for a zero record)
};

struct FontHeader {
  int format = 0;
  int orientation = 0;
  std::uint16_t symbol_set = 0;
  int technology = 0;  // 1 TrueType, 254 bitmap
  int variety = 0;
  std::uint16_t characters = 0;
  std::vector<FontSegment> segments;  // without the null segment
  // Of a "GT" segment:
  std::uint32_t sfnt_version = 0;
  std::vector<SfntTable> tables;
  // Of a "BR" segment:
  std::uint16_t x_resolution = 0;
  std::uint16_t y_resolution = 0;
};

// Reads a header and checks it: a known technology, whole segments ended by
// the null segment, and for TrueType a directory whose search fields agree
// with its count, whose records lie inside the segment, whose tables start 4-
// byte aligned and whose checksums match (zero records allowed).
bool ParseFontHeader(std::span<const std::uint8_t> bytes, FontHeader& out, std::string& error);

struct CharData {
  int format = 0;  // 0 bitmap, 1 TrueType
  int char_class = 0;
  // Bitmap:
  std::int16_t left = 0;
  std::int16_t top = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<std::uint8_t> rows;  // ceil(width / 8) bytes a row, top row first
  // TrueType:
  std::int16_t lsb = 0;
  std::uint16_t advance = 0;
  std::uint16_t glyph_id = 0;
  std::vector<std::uint8_t> program;
};

// Reads and checks one character: the size field of TrueType data equals the
// bytes that follow the format and class, and a bitmap holds its rows whole.
bool ParseCharData(std::span<const std::uint8_t> bytes, CharData& out, std::string& error);

// The fonts a stream downloads, by name, with their characters by code
// (component glyphs under code 0xFFFF are kept apart).
struct DownloadedFont {
  FontHeader header;
  std::map<std::uint16_t, CharData> chars;
  std::vector<CharData> components;
};
// Reads every font header and character of a decoded stream; false with an
// error (naming the operator's offset) at the first that does not read.
bool CollectFonts(const std::vector<Operation>& ops, std::map<std::string, DownloadedFont>& out, std::string& error);

// One Text operation with the font in force and the cursor it started at.
struct TextRun {
  std::string font;  // SetFont's FontName
  double char_size = 0;
  std::uint16_t symbol_set = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  double angle = 0;
  double scale_x = 1, scale_y = 1;
  double shear_x = 0, shear_y = 0;
  double bold = 0;
  std::vector<std::uint16_t> codes;
  std::vector<std::int64_t> x_spacing;  // empty when not given
  std::vector<std::int64_t> y_spacing;
  std::size_t offset = 0;  // of the Text operator
};
// The text runs of a stream in order, with the text state the setters left.
std::vector<TextRun> TextRuns(const std::vector<Operation>& ops);

}  // namespace vtest::xl
