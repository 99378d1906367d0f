// A packed device-independent bitmap as both drivers' pages find their
// pictures in a resource module: a 40-byte (or longer) header, the colour
// masks or colour table, then the rows of bits. Every field is read little
// endian through a checking cursor, and every part is checked against the
// bytes there are, so a short or damaged picture is refused rather than
// read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "vplat/windows.h"

// Where the parts of a packed bitmap begin.
struct PackedDib {
  BITMAPINFOHEADER header{};
  std::uint32_t colours = 0;  // entries of the colour table
  std::size_t table_offset = 0;
  std::size_t bits_offset = 0;
};

// Reads the header of an uncompressed bitmap (or one of 16 or 32 bits by
// colour masks) of 1, 4, 8, 16, 24 or 32 bits, at most 16384 pixels a side
// and at most 256 colours; false when the header, the table or the rows do
// not all lie inside `dib`.
[[nodiscard]] bool ReadPackedDib(std::span<const std::uint8_t> dib, PackedDib& out);

// Colour `index` of the table as a palette entry (the table holds blue,
// green, red, reserved); false past the table.
[[nodiscard]] bool ReadPackedDibColour(std::span<const std::uint8_t> dib, const PackedDib& parts, std::uint32_t index,
                                       PALETTEENTRY& out);
