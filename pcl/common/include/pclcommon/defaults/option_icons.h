// The icons of option list entries: a packed DIB from the model database (a
// BITMAPINFOHEADER or BITMAPCOREHEADER, its colour table, the colour plane and
// the 1-bit mask, bottom-up, the header's height that of both planes) made
// into an icon.
#pragma once

#include <cstdint>
#include <span>

#include "vplat/windows.h"

// Where the parts of a checked icon DIB lie.
struct IconDibLayout {
  std::uint32_t header_bytes = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;   // of the icon: half the header's height
  std::uint16_t bits = 0;     // per pixel of the colour plane
  std::uint32_t colours = 0;  // entries of the colour table
  std::uint64_t table_offset = 0;
  std::uint64_t colour_offset = 0;
  std::uint64_t colour_bytes = 0;
  std::uint64_t mask_offset = 0;
  std::uint64_t mask_bytes = 0;
};

// Checks a packed icon DIB against its bytes: a 12-byte core header (1, 4
// or 8 bits per pixel) or an information header of 40 bytes or more
// (uncompressed, 1 to 32 bits per pixel, at most as many used colours as the
// depth has); one plane, a positive width, a positive even height; the
// colour table, the colour plane and the mask all inside the bytes. True
// with the layout.
[[nodiscard]] bool ValidateIconDib(std::span<const std::uint8_t> dib, IconDibLayout& out);

// Makes the icon (and for a 256-colour picture its palette) of a checked DIB
// on a display device context: 1 when made. Every temporary object is
// released.
[[nodiscard]] int MakeIconFromLayout(HMODULE module, std::span<const std::uint8_t> dib, const IconDibLayout& layout,
                                     HICON* icon, HPALETTE* palette);
