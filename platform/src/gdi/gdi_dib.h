// Device-independent bitmaps: reading a DIB (header, colour table, bits) into
// an engine bitmap with its palette, and writing bitmaps back as DIBs.
// Internal to the platform library.
#pragma once

#include <memory>
#include <optional>

#include "engine/eng_objects.h"
#include "engine/gdi_object.h"

namespace vplat::gdi {

struct DibSurface {
  std::unique_ptr<eng::Surface> surface;  // rows top-down as seen
  Palette palette;
  LONG width = 0;
  LONG height = 0;       // rows of the whole picture
  bool bottom_up = false;
};

// The DIB described by `bmi` over `bits` (`lines` rows from row `first_scan`
// counted from the bottom of a bottom-up picture; lines < 0: all rows).
// DIB_PAL_COLORS indexes `dc_palette`. Null for a header it cannot read.
std::optional<DibSurface> read_dib(const BITMAPINFO* bmi, const void* bits, UINT usage, const Palette* dc_palette,
                                   UINT first_scan = 0, long lines = -1);
// The same from a packed DIB (header, colour table, bits in one block).
std::optional<DibSurface> read_packed_dib(const void* packed, UINT usage);

// A bitmap of the engine with the pixels of a GDI bitmap; a monochrome one
// maps 0 to `zero` and 1 to `one`.
DibSurface surface_of_bitmap(const Bitmap& bm, COLORREF zero, COLORREF one);

}  // namespace vplat::gdi
