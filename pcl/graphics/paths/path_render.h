// The path core behind DrvStrokePath, DrvFillPath and DrvStrokeAndFillPath:
// the clip, the cheapest operator for the path (Ellipse, Rectangle, or a
// general path of lines and Béziers), the line attributes, the pen and the
// brush, and the paint.
#pragma once

#include <cstdint>

#include "paths/clip.h"
#include "vplat/ddi.h"

namespace vorlgfx {

struct PrinterPdev;
struct XLWriter;

// What a path call paints.
inline constexpr int kPaintStroke = 1;
inline constexpr int kPaintFill = 2;
inline constexpr int kPaintBoth = 3;

// Kinds of path.
inline constexpr int kPathEllipse = 1;
inline constexpr int kPathRectangle = 2;
inline constexpr int kPathGeneral = 3;

// The body of the three path calls: TRUE, or FALSE when the drawing failed.
[[nodiscard]] BOOL RenderPath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* stroke,
                              LINEATTRS* line, BRUSHOBJ* fill, POINTL* brush_origin, MIX mix, FLONG fill_options,
                              int mode);

// A geometric line's world transform as the engine gave it, read once for
// the drawing call (the identity for fills and cosmetic lines).
struct LineXform {
  ULONG kind = GX_IDENTITY;
  XFORML m{};
};

// The kind of a path for `mode`.
[[nodiscard]] int ClassifyPath(PATHOBJ* path, const FlattenedPath& points, const LINEATTRS* line,
                               const LineXform& transform, int mode);
// Exactly four points, no Béziers, closed, with edges horizontal, vertical,
// horizontal, vertical.
[[nodiscard]] bool IsAxisAlignedRectangle(const FlattenedPath& path);

// The line attributes of a stroke: join, cap, miter limit, width and dash.
[[nodiscard]] int SetLineAttributes(PrinterPdev& pdev, const LINEATTRS& line);
// The dash of a styled line (entries times `multiplier`), or a solid line.
[[nodiscard]] int SetLineDash(XLWriter& w, const LINEATTRS& line, std::int32_t multiplier);

// NewPath and the path's runs in device units: 0, or -1 (with
// ERROR_INVALID_PARAMETER for a Bézier run whose points are not whole
// segments).
[[nodiscard]] int SendPath(XLWriter& w, const FlattenedPath& path);

}  // namespace vorlgfx
