// Where a page goes on the paper: the matrix from the page's device pixels
// to the paper (PostScript's default space, points, y up), and the cells of
// a sheet with several pages.
#pragma once

#include <array>
#include <vector>

namespace vplat::pshost {

// An affine map as PostScript writes it, [a b c d e f]:
// x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  // This map, then `next`.
  Affine then(const Affine& next) const;
  // The inverse; the identity for a map that has none.
  Affine inverse() const;
  std::array<double, 2> apply(double x, double y) const;
};

// The paper and its imageable area in points ({left, bottom, right, top},
// the paper upright), and the page's turn on it.
struct PageFrame {
  std::array<double, 4> imageable{0, 0, 595, 842};
  int rotation = 0;  // 0 portrait, 90 landscape, 270 rotated landscape
};

// The matrix from device pixels at `dpi` (y down from the imageable area's
// top-left corner, in the page's orientation) to the paper.
Affine page_matrix(const PageFrame& frame, int dpi);

// A mirror image across the imageable area's upright middle (x' = left +
// right - x), on the paper: a page mirrored there stays in the imageable
// area, where the rendering plug-in's turn of a mirrored page expects it.
Affine mirror_matrix(const PageFrame& frame);

// The cells of a sheet of `pages` pages (2, 4, 6, 9 or 16): for each, the
// map from the paper of one page (as page_matrix places it) to its cell.
// The pages keep their shape, are as large as the grid lets them, and
// follow one another left to right, then down, as the pages read; a sheet
// of pages turned on the paper is read turned with them. Empty for one
// page a sheet or a count without a grid.
std::vector<Affine> sheet_cells(const PageFrame& frame, int pages);

// The cells of the mirror image of a sheet, for pages whose own matrix is
// mirrored (page_matrix then mirror_matrix): the whole sheet is mirrored,
// the order of its cells with it.
std::vector<Affine> mirrored_cells(const PageFrame& frame, std::vector<Affine> cells);

}  // namespace vplat::pshost
