// Shapes that reach far past the page, cut to the page before they are
// written. The stream carries any 32-bit device coordinate by range
// reduction, but a printer's interpreter holds a smaller range: GhostPCL
// refuses a rectangle or an ellipse some 2^27 pixels out, whether the stream
// reaches it by page origins or by a page scale in the thousands. Nothing
// past the page is ever seen, so such a shape is cut to the page grown by a
// margin wider than its pen.
#pragma once

#include <cstdint>

#include "paths/clip.h"
#include "vplat/ddi.h"

namespace vorlgfx {

// Whether a drawing within `bounds` (device units) goes out as it is: every
// coordinate fits the stream's signed 16-bit range.
[[nodiscard]] bool FitsStreamRange(const RECTL& bounds);

// How far past the page a cut shape still reaches, in device units, for a
// pen `pen_width` device units wide (0 for a fill): enough that the pen of a
// cut edge, its joins and caps never reach the page. -1 for a pen too wide
// to cut under.
[[nodiscard]] std::int32_t CutMargin(double pen_width);

// The page (device units) grown by `margin` on each side, in 28.4.
[[nodiscard]] RECTFX PageCutBox(const SIZEL& page, std::int32_t margin);

// How much farther than the cut box the curves of a cut path may reach,
// in device units.
inline constexpr std::int32_t kCurveReach = 4096;

// `path` cut to `box` (28.4): inside the box it fills and strokes as before;
// what lay outside becomes edges outside the box, along the border of the
// box grown by kCurveReach, and curves that never enter the box become
// straight. Subpaths are taken as closed when `closed` (a fill closes them).
// A path whose Bézier runs are not whole segments comes back unchanged;
// nothing comes back when no part of the path lies near the box.
[[nodiscard]] FlattenedPath CutPathToBox(const FlattenedPath& path, const RECTFX& box, bool closed);

}  // namespace vorlgfx
