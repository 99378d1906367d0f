// Page and sheet geometry.
#include "pshost/core/layout.h"

#include <algorithm>
#include <cmath>

namespace vplat::pshost {
namespace {

// The grids a sheet of N pages may take, columns by rows as the pages read.
struct Grid {
  int pages, columns, rows;
};
constexpr Grid kGrids[] = {
    {2, 2, 1}, {2, 1, 2}, {4, 2, 2}, {6, 3, 2}, {6, 2, 3}, {9, 3, 3}, {16, 4, 4},
};

}  // namespace

Affine Affine::then(const Affine& n) const {
  return {n.a * a + n.c * b, n.b * a + n.d * b, n.a * c + n.c * d,
          n.b * c + n.d * d, n.a * e + n.c * f + n.e, n.b * e + n.d * f + n.f};
}

Affine Affine::inverse() const {
  const double det = a * d - b * c;
  if (det == 0) return {};
  Affine i{d / det, -b / det, -c / det, a / det, 0, 0};
  i.e = -(i.a * e + i.c * f);
  i.f = -(i.b * e + i.d * f);
  return i;
}

std::array<double, 2> Affine::apply(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }

Affine page_matrix(const PageFrame& frame, int dpi) {
  const double s = 72.0 / dpi;
  const auto& m = frame.imageable;
  switch (frame.rotation) {
    // Landscape: the page's top at the paper's left edge.
    case 90: return {0, s, s, 0, m[0], m[1]};
    case 270: return {0, -s, -s, 0, m[2], m[3]};
    default: return {s, 0, 0, -s, m[0], m[3]};
  }
}

Affine mirror_matrix(const PageFrame& frame) {
  return {-1, 0, 0, 1, frame.imageable[0] + frame.imageable[2], 0};
}

std::vector<Affine> mirrored_cells(const PageFrame& frame, std::vector<Affine> cells) {
  // Undo the page's own mirror, place the page, mirror the sheet.
  const Affine m = mirror_matrix(frame);
  for (Affine& c : cells) c = m.then(c).then(m);
  return cells;
}

std::vector<Affine> sheet_cells(const PageFrame& frame, int pages) {
  const auto& m = frame.imageable;
  const double paper_w = m[2] - m[0], paper_h = m[3] - m[1];
  if (paper_w <= 0 || paper_h <= 0) return {};
  // The page upright, in points from its top-left corner, y down.
  const bool landscape = frame.rotation == 90 || frame.rotation == 270;
  const double w = landscape ? paper_h : paper_w, h = landscape ? paper_w : paper_h;
  const Affine page = page_matrix(frame, 72);

  // The largest pages: a grid of the count, on the paper as it stands or
  // turned a quarter (the pages' top at the paper's left edge); the paper
  // as it stands wins a tie.
  const Grid* best = nullptr;
  bool turned = false;
  double scale = 0;
  for (const Grid& g : kGrids) {
    if (g.pages != pages) continue;
    for (bool turn : {false, true}) {
      const double sheet_w = turn ? paper_h : paper_w, sheet_h = turn ? paper_w : paper_h;
      const double k = std::min(sheet_w / g.columns / w, sheet_h / g.rows / h);
      if (k > scale * (1 + 1e-9)) {
        best = &g;
        turned = turn;
        scale = k;
      }
    }
  }
  if (!best) return {};
  const double sheet_w = turned ? paper_h : paper_w, sheet_h = turned ? paper_w : paper_h;
  const double cell_w = sheet_w / best->columns, cell_h = sheet_h / best->rows;
  std::vector<Affine> cells;
  for (int i = 0; i < pages; ++i) {
    // The cell's corner on the sheet as the pages read it, the page centred.
    const double u = (i % best->columns) * cell_w + (cell_w - scale * w) / 2;
    const double v = (i / best->columns) * cell_h + (cell_h - scale * h) / 2;
    const Affine place = turned ? Affine{0, scale, scale, 0, m[0] + v, m[1] + u}
                                : Affine{scale, 0, 0, -scale, m[0] + u, m[3] - v};
    cells.push_back(page.inverse().then(place));
  }
  return cells;
}

}  // namespace vplat::pshost
