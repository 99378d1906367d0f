// The text output pipeline, the body of DrvTextOut: for each run of glyphs
// it chooses how the run reaches the printer (a resident font, a TrueType
// font downloaded as outlines, or a font downloaded as bitmaps), sets the
// text colour and ROP, derives the PCL XL character attributes from the font
// transform, makes sure the font and glyphs are in the printer, and writes
// the text with explicit escapements. It also fills the opaque and extra
// rectangles of the call. While the watermark pass is on, every run is drawn
// a second time.
#pragma once

#include <cstdint>
#include <span>

#include "fonts/device_fonts.h"
#include "fonts/text_attributes.h"
#include "fonts/truetype.h"
#include "vplat/ddi.h"

namespace vorlgfx {

struct PrinterPdev;

[[nodiscard]] BOOL RenderTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                                 RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);

// The angle, scales and shear of a font transform's 2x2 part.
void DecomposeCharTransform(float m11, float m12, float m21, float m22, TextAttributes& text);

// The escapement lists of a run (one entry per glyph, the last 0): X and/or
// Y as the positions or the fixed increment decide; a list left empty is not
// sent.
struct Escapements {
  std::vector<std::int16_t> x;
  std::vector<std::int16_t> y;
};
[[nodiscard]] Escapements ComputeEscapements(std::span<const GLYPHPOS> glyphs, ULONG char_inc, FLONG accel);

// The device-font code adjustments for a character set: U+00A0 and U+00A5
// to 0x20 and 0x5C for SHIFTJIS, U+F000..U+F0FF up by 0x1000 for SYMBOL.
void AdjustDeviceFontCodes(std::uint8_t charset, std::span<std::uint16_t> codes);

// What happens at page and job ends: every downloaded font is removed from
// the printer (DrvSendPage, DrvEndDoc), or forgotten without a word while
// the job output is not open (DrvStartPage).
[[nodiscard]] int RemovePageFonts(PrinterPdev* pdev);
void ForgetPageFonts(PrinterPdev* pdev);

}  // namespace vorlgfx
