// How the host paints: colours (grey for a monochrome job), brushes (solid,
// hatched or a pattern, each a PostScript pattern of its own) and pens
// (width, joins, caps and dashes), in the device pixels of the page.
#pragma once

#include <string>

#include "vplat/ddi.h"
#include "vplat/windows.h"

namespace vplat::pshost {

// The pixels of a brush the host realized (DrvRealizeBrush), kept in the
// brush's realization block.
struct RealizedBrush {
  static constexpr ULONG kSignature = 0x48425256;  // "VRBH"
  ULONG signature = kSignature;
  ULONG width = 0, height = 0;
  ULONG hatch = HS_DDI_MAX;  // a hatch style, or HS_DDI_MAX for a pattern
  BOOL two_colours = FALSE;  // pixels are 0 (background) or 1, of the colours below
  ULONG colours[2] = {0, 0};
  // Then width * height bytes (two colours) or three bytes each (red,
  // green, blue), row by row from the top.
  const BYTE* pixels() const { return reinterpret_cast<const BYTE*>(this + 1); }
};

// Realizes a brush: its pattern's pixels through the colour translation.
BOOL APIENTRY host_RealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                                XLATEOBJ* pxlo, ULONG iHatch);

// The grey (0-255) of a colour of the device palette (red in the low byte).
unsigned gray_level(ULONG c);

// One pixel of a bitmap as a raw value of its format.
ULONG raw_pixel(const SURFOBJ* so, LONG x, LONG y);

// A colour of the device palette (red in the low byte) as "r g b rg", or
// its grey as "v g".
std::string colour(ULONG c, bool gray);

// A pattern's pixels (a hatch's among them) are this resolution's on the
// paper, whatever the printer's resolution: at the printer's 600 dpi a
// pattern pixel is a device pixel, as the PCL XL driver prints it there, so
// that a hatch's lines stand as far apart through both drivers.
inline constexpr int kPatternDpi = 600;

// Sets a brush: its solid colour, or its pattern with the brush's origin;
// `transparent` leaves the background of a two-colour pattern unpainted.
// False for a pattern that cannot be realized (the drawing call fails).
bool brush(std::string& out, BRUSHOBJ* pbo, const POINTL* origin, bool transparent, bool gray, int dpi);

// Whether a mix leaves a pattern's background unpainted.
inline bool transparent_background(MIX mix) { return ((mix >> 8) & 0xFF) == R2_NOP; }

// Cosmetic dashes count in style units of this many per inch.
inline constexpr int kStyleUnitsPerInch = 25;

// Sets the pen: its width in device pixels (a geometric pen's through its
// transform, a cosmetic one pixel), joins, caps and miter limit of a
// geometric pen, and its dashes. False when a geometric pen's transform
// cannot be read: the line would come out in another width (the drawing
// call fails).
bool pen(std::string& out, XFORMOBJ* pxo, const LINEATTRS* la, int dpi);

}  // namespace vplat::pshost
