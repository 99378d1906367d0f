// The programs of a TrueType font of the document that FreeType reads: a
// Type 1 font's charstrings of the glyphs' outlines, and a Type 3 font's
// glyphs as bitmaps of the device's pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pshost/core/font_programs.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_Outline_;

namespace vplat::pshost {

// The Type 1 charstring of a glyph's outline in font units (quadratic
// pieces made cubic); empty for an outline that cannot be read.
std::vector<std::uint8_t> type1_charstring(const ::FT_Outline_& outline, long advance);

// A map from font units (y up) to device pixels (y down): x' = a x + c y,
// y' = b x + d y.
struct GlyphTransform {
  double a = 1, b = 0, c = 0, d = 1;
};

// The procedure of a Type 3 glyph that paints the glyph as a bitmap of
// device pixels, its origin at the character space's origin (device pixels,
// y down): its outline through `to_device`, emboldened first by
// `embolden` font units when that is not 0. False when the outline cannot
// be read or rendered.
bool bitmap_glyph_proc(::FT_LibraryRec_* library, ::FT_FaceRec_* face, unsigned glyph, const GlyphTransform& to_device,
                       long embolden, std::string& proc);

}  // namespace vplat::pshost
