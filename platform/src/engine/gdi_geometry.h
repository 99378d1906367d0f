// Plane geometry of the drawing code: points and 2x3 transforms in double
// precision, paths of lines and Béziers in device space, their flattening to
// polygons, the outline of a wide stroke, and the scan conversion that turns
// polygons into pixel spans (pixel centres at whole coordinates).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "vplat/ddi/types.h"

namespace vplat::gdi {

struct PointD {
  double x = 0;
  double y = 0;
};

// x' = x m11 + y m21 + dx, y' = x m12 + y m22 + dy (the platform's XFORM order).
struct Matrix {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

  PointD apply(PointD p) const { return {p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy}; }
  PointD apply_vector(PointD p) const { return {p.x * m11 + p.y * m21, p.x * m12 + p.y * m22}; }
  // This transform followed by `next`.
  Matrix then(const Matrix& next) const;
  bool invert(Matrix& out) const;
  double determinant() const { return m11 * m22 - m12 * m21; }
  bool is_identity() const { return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && dx == 0 && dy == 0; }
  bool linear_is_scale() const { return m12 == 0 && m21 == 0; }
};

// One sub-path: a start point, then lines and cubic Béziers.
struct Figure {
  struct Segment {
    bool bezier = false;
    PointD c1, c2, to;  // c1 and c2 only for Béziers
  };
  PointD start;
  std::vector<Segment> segments;
  bool closed = false;
};

// A path in device space.
struct DevicePath {
  std::vector<Figure> figures;
  bool ellipse = false;  // made by Ellipse: one closed figure of four Béziers

  void move_to(PointD p);
  void line_to(PointD p);
  void bezier_to(PointD c1, PointD c2, PointD p);
  void close_figure();
  // The current point (the start of a new figure after a close).
  PointD current() const;
  bool has_open_figure() const { return !figures.empty() && !figures.back().closed; }
  bool empty() const;
  bool has_beziers() const;
  // Drops figures that are a lone start point.
  void drop_empty_figures();
  // Every point transformed.
  void transform(const Matrix& m);
  // The figures as polygons (Béziers flattened to within `tolerance`); the
  // flag tells which figures were closed.
  std::vector<std::vector<PointD>> polygons(double tolerance, std::vector<bool>* closed = nullptr) const;
};

// The four-Bézier ellipse inside a box, starting at the right end of the
// horizontal axis and running counter-clockwise as seen on the page.
void add_ellipse(DevicePath& path, double left, double top, double right, double bottom);
// A closed rectangle figure: top-left, top-right, bottom-right, bottom-left.
void add_rectangle(DevicePath& path, double left, double top, double right, double bottom);

// The polygons whose non-zero union is a stroke of the given width along the
// lines (join and cap as JOIN_ / ENDCAP_). Closed polygons join at their start.
std::vector<std::vector<PointD>> stroke_outline(const std::vector<std::vector<PointD>>& lines,
                                                const std::vector<bool>& closed, double width, ULONG join,
                                                ULONG cap, double miter_limit);
// An area of device space, edges included.
struct AreaD {
  double left = 0, top = 0, right = 0, bottom = 0;
};
// Splits lines into the dashes of a pattern (lengths alternate on, off),
// starting `offset` into the pattern. The dashes are open lines. With
// `within`, the pattern runs on over the parts of the lines outside it, but
// no dash is made there (a dash that leaves it is cut where it does): the
// caller's drawn area grown by the longest dash and the pen's reach, so that
// a line thousands of times the screen's size costs what its drawn part does.
std::vector<std::vector<PointD>> dash_lines(const std::vector<std::vector<PointD>>& lines,
                                            const std::vector<bool>& closed, const std::vector<double>& pattern,
                                            double offset, const AreaD* within = nullptr);

// Scan conversion: calls span(y, x0, x1) for the pixels x0 <= x < x1 of row y
// whose centres lie inside the polygons (top and left edges inside, bottom
// and right edges outside), rows limited to [y_min, y_max).
using SpanSink = std::function<void(int y, int x0, int x1)>;
void fill_polygons(const std::vector<std::vector<PointD>>& polygons, bool winding, int y_min, int y_max,
                   const SpanSink& span);

// The pixels of a one-pixel line from a to b, b itself left out.
void line_pixels(int x0, int y0, int x1, int y1, const std::function<void(int, int)>& plot);

// Device coordinates to 28.4 fixed point, rounded to nearest.
FIX to_fix(double v);
POINTFIX to_pointfix(PointD p);

}  // namespace vplat::gdi
