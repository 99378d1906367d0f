// Palettes: how the colour indexes of a surface or a bitmap format map to
// RGB, for the engine (EngCreatePalette, colour translation) and for the
// application's logical palettes.
#pragma once

#include <cstdint>
#include <vector>

#include "vplat/ddi/types.h"

namespace vplat::gdi {

struct VPLAT_API Palette {
  ULONG mode = PAL_BGR;         // PAL_INDEXED, PAL_BITFIELDS, PAL_RGB, PAL_BGR
  std::vector<ULONG> entries;  // PAL_INDEXED: 0x00BBGGRR (red in the low byte)
  ULONG masks[3] = {0, 0, 0};  // PAL_BITFIELDS: red, green, blue

  // The RGB (COLORREF, red in the low byte) of a colour index.
  COLORREF rgb_of(ULONG index) const;
  // The colour index nearest to an RGB colour.
  ULONG index_of(COLORREF rgb) const;
  bool operator==(const Palette& o) const;
};

// The palette a bitmap format has when its surface brings none: black and
// white for 1 bpp, the 16 VGA colours for 4 bpp, a 256-colour cube for
// 8 bpp, 5-5-5 bit fields for 16 bpp, blue in the low byte for 24 and 32 bpp.
VPLAT_API Palette default_palette(ULONG bitmap_format);

// The colour of an RGB value as grey (0-255), by the usual luminance weights.
int luminance(COLORREF rgb);

}  // namespace vplat::gdi
