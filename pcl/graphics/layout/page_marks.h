// Marks drawn on the sheet at the end of a side, after the page's own
// content: cut marks on poster pages, so the tiles can be trimmed and
// joined, and a thin border around each N-up cell used. Both are drawn in
// device pixels of the sheet with a pen of a quarter point, then the
// identity transform and a fresh graphics state follow.
#pragma once

#include <cstdint>

namespace vorlgfx {

struct PrinterPdev;

// The pen of the marks: a quarter point at `resolution` (600 when 0), in
// device pixels, and the inset that keeps its width on the sheet.
struct MarkPen {
  float r, t;       // a quarter point on the x and y axes
  std::uint16_t width;
  std::int32_t inset_x, inset_y;
};
[[nodiscard]] MarkPen MarkPenFor(std::uint16_t resolution_x, std::uint16_t resolution_y);

// Eight corner marks and four centre marks of 10 mm, dashed, around the
// printable area of the open poster side: 0 or -1.
[[nodiscard]] int WritePosterCutMarks(PrinterPdev& pdev);
// A solid border inside each of the first `cells` N-up cells of the open
// side: 0 or -1.
[[nodiscard]] int WriteNupBorders(PrinterPdev& pdev, unsigned cells);

}  // namespace vorlgfx
