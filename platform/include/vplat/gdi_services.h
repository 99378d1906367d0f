// Stand-in services around the graphics side, for tools and tests: PNG files
// in and out of bitmaps, and how the engine hands glyph runs to drivers.
// Deliverables never include this header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "vplat/gdi_types.h"
#include "vplat/types.h"

namespace vplat {

// Writes a bitmap (HBITMAP) as a PNG file (RGB; a monochrome bitmap as grey).
VPLAT_API bool save_bitmap_png(HBITMAP bitmap, const std::filesystem::path& file, std::string* error = nullptr);

// A picture read from a PNG file as a 32-bit top-down DIB: the header
// (biHeight negative) and rows of blue, green, red and alpha bytes.
struct DibPicture {
  BITMAPINFOHEADER header{};
  std::vector<std::uint8_t> bits;
  int width() const { return header.biWidth; }
  int height() const { return -header.biHeight; }
};
VPLAT_API bool read_png(const std::filesystem::path& file, DibPicture& out, std::string* error = nullptr);

// Glyphs per STROBJ_bEnum batch in the engine's DrvTextOut calls: 0 (the
// default) hands every position in STROBJ.pgp; n > 0 leaves pgp null and
// hands the positions n at a time.
VPLAT_API void set_text_enumeration_batch(unsigned glyphs);

}  // namespace vplat
