// Text on a DC: the realization of the selected font for the DC's device
// and transform, and the layout of a string into a positioned glyph run.
// Internal to the platform library.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gdi/gdi_dc.h"
#include "engine/gdi_fonts.h"

namespace vplat::gdi {

struct RealizedFont {
  eng::Font* font = nullptr;
  bool device_font = false;
  std::shared_ptr<const FontFace> face;  // TrueType only
  PointD baseline{1, 0};  // unit vector along the baseline (device)
  PointD down{0, 1};      // unit vector from the ascent to the descent (device)
  double to_logical = 1;  // device lengths to logical units
};

// The selected font realized for the DC (cached on its target).
std::optional<RealizedFont> realize_font(Dc& dc);

// The run of `text` at (x, y) logical as ExtTextOutW lays it out; `end` gets
// the logical point after the last glyph (for TA_UPDATECP).
std::optional<TextRun> layout_text(Dc& dc, const RealizedFont& rf, int x, int y, UINT options, const RECT* rect,
                                   const WCHAR* text, UINT count, const INT* dx, PointD* end);

// Text with its '&' mnemonic marks taken out ("&&" stays as one '&'), as
// DrawTextW shows it; the window manager finds controls by it. `marks`, when
// given, receives the places of the letters the marks underline.
std::u16string strip_prefixes(std::u16string_view s, std::vector<std::size_t>* marks = nullptr);

}  // namespace vplat::gdi
