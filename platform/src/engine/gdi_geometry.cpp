// Transforms, device paths, flattening, wide strokes and scan conversion.
#include "engine/gdi_geometry.h"

#include <algorithm>
#include <cmath>

namespace vplat::gdi {
namespace {

// Carries vector outlines from figures to pixels. A DevicePath gathers lines and Béziers, a Matrix
// maps them, and polygons() flattens them into point lists with a matching list of closed flags.
// dash_lines can cut those lists into dashes, stroke_outline widens them into overlapping pieces,
// and fill_polygons turns polygons into horizontal spans. Stroke pieces overlap, so they must be
// filled with the winding rule. line_pixels steps along a thin line without any of these stages,
// and to_fix converts coordinates to the DDI's fixed point.
constexpr double kPi = 3.14159265358979323846;
// Control-point distance of a quarter circle drawn as one Bézier.
constexpr double kKappa = 0.5522847498307936;

double dist(PointD a, PointD b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Distance of p from the line through a and b.
double line_distance(PointD p, PointD a, PointD b) {
  // The cross product is twice the area of the triangle p, a, b; divided by the base it gives the
  // height. When a and b coincide there is no line, and the distance to the point is used instead
  // of dividing by zero.
  const double len = dist(a, b);
  if (len < 1e-12) return dist(p, a);
  return std::fabs((b.x - a.x) * (a.y - p.y) - (a.x - p.x) * (b.y - a.y)) / len;
}

void flatten_bezier(PointD p0, PointD p1, PointD p2, PointD p3, double tolerance, int depth,
                    std::vector<PointD>& out) {
  // Flat enough when both control points lie within the tolerance of the chord. The depth limit
  // bounds one curve to 65536 pieces. Only end points are written, so the caller must already have
  // put p0 in `out`.
  if (depth >= 16 ||
      (line_distance(p1, p0, p3) <= tolerance && line_distance(p2, p0, p3) <= tolerance)) {
    out.push_back(p3);
    return;
  }
  const PointD a{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
  const PointD b{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
  const PointD c{(p2.x + p3.x) / 2, (p2.y + p3.y) / 2};
  const PointD ab{(a.x + b.x) / 2, (a.y + b.y) / 2};
  const PointD bc{(b.x + c.x) / 2, (b.y + c.y) / 2};
  const PointD m{(ab.x + bc.x) / 2, (ab.y + bc.y) / 2};
  // Splits at the middle of the curve. The first half goes first, so the points come out in order
  // along the curve.
  flatten_bezier(p0, a, ab, m, tolerance, depth + 1, out);
  flatten_bezier(m, bc, c, p3, tolerance, depth + 1, out);
}

// Shoelace sum, whose sign gives the direction: (0,0), (1,0), (1,1), (0,1) gives +1, and the same
// points reversed give -1.
double signed_area(const std::vector<PointD>& poly) {
  double a = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const PointD p = poly[i], q = poly[(i + 1) % poly.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

// A circle as a polygon fine enough for its size.
std::vector<PointD> circle(PointD c, double r) {
  // About one side per 1.5 units of circumference, between 8 and 96 sides. A radius of 10 gives
  // 42; a radius of 1 would give 5 and is raised to 8.
  int n = static_cast<int>(std::ceil(2 * kPi * r / 1.5));
  n = std::clamp(n, 8, 96);
  std::vector<PointD> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t = 2 * kPi * i / n;
    out.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
  }
  return out;
}

PointD unit(PointD d) {
  const double l = std::hypot(d.x, d.y);
  // A vector of no length has no direction and gives zero rather than a division by zero.
  return l < 1e-12 ? PointD{0, 0} : PointD{d.x / l, d.y / l};
}

}  // namespace

// The result applies this matrix first and `n` second, and the order matters: scaling by 2 then
// moving by 3 takes x = 1 to 5, while moving first takes it to 8.
Matrix Matrix::then(const Matrix& n) const {
  Matrix r;
  r.m11 = m11 * n.m11 + m12 * n.m21;
  r.m12 = m11 * n.m12 + m12 * n.m22;
  r.m21 = m21 * n.m11 + m22 * n.m21;
  r.m22 = m21 * n.m12 + m22 * n.m22;
  r.dx = dx * n.m11 + dy * n.m21 + n.dx;
  r.dy = dx * n.m12 + dy * n.m22 + n.dy;
  return r;
}

bool Matrix::invert(Matrix& out) const {
  // With no inverse, `out` is left as it was. `out` must not be this matrix, since its fields are
  // written while ours are still being read.
  const double det = determinant();
  if (std::fabs(det) < 1e-300) return false;
  out.m11 = m22 / det;
  out.m12 = -m12 / det;
  out.m21 = -m21 / det;
  out.m22 = m11 / det;
  // Uses the inverted coefficients just stored, so it has to follow them.
  out.dx = -(dx * out.m11 + dy * out.m21);
  out.dy = -(dx * out.m12 + dy * out.m22);
  return true;
}

// Starts a new figure each time, so two moves in a row leave one without segments; polygons()
// skips those.
void DevicePath::move_to(PointD p) {
  Figure f;
  f.start = p;
  figures.push_back(std::move(f));
}

void DevicePath::line_to(PointD p) {
  // After a close, drawing goes on in a new figure from the start point of the closed one, which
  // is what current() returns.
  if (!has_open_figure()) move_to(current());
  Figure::Segment s;
  s.to = p;
  figures.back().segments.push_back(s);
}

void DevicePath::bezier_to(PointD c1, PointD c2, PointD p) {
  if (!has_open_figure()) move_to(current());
  Figure::Segment s;
  s.bezier = true;
  s.c1 = c1;
  s.c2 = c2;
  s.to = p;
  figures.back().segments.push_back(s);
}

void DevicePath::close_figure() {
  // Sets the flag without adding a segment; later stages draw the closing side themselves.
  if (has_open_figure()) figures.back().closed = true;
}

PointD DevicePath::current() const {
  if (figures.empty()) return {};
  const Figure& f = figures.back();
  if (f.closed || f.segments.empty()) return f.start;
  return f.segments.back().to;
}

bool DevicePath::empty() const {
  for (const Figure& f : figures)
    if (!f.segments.empty()) return false;
  return true;
}

bool DevicePath::has_beziers() const {
  for (const Figure& f : figures)
    for (const auto& s : f.segments)
      if (s.bezier) return true;
  return false;
}

void DevicePath::drop_empty_figures() {
  std::erase_if(figures, [](const Figure& f) { return f.segments.empty(); });
}

// An affine map of the control points gives the mapped curve exactly, so curves need no flattening
// first. Control points of straight segments are mapped too, but go unread.
void DevicePath::transform(const Matrix& m) {
  for (Figure& f : figures) {
    f.start = m.apply(f.start);
    for (auto& s : f.segments) {
      s.c1 = m.apply(s.c1);
      s.c2 = m.apply(s.c2);
      s.to = m.apply(s.to);
    }
  }
}

// The flags in `closed` match the result by index, because figures without segments are skipped in
// both.
std::vector<std::vector<PointD>> DevicePath::polygons(double tolerance, std::vector<bool>* closed) const {
  std::vector<std::vector<PointD>> out;
  if (closed) closed->clear();
  for (const Figure& f : figures) {
    if (f.segments.empty()) continue;
    // The start point goes in here once, since flattening writes just the points after it.
    std::vector<PointD> poly{f.start};
    PointD at = f.start;
    for (const auto& s : f.segments) {
      if (s.bezier)
        flatten_bezier(at, s.c1, s.c2, s.to, tolerance, 0, poly);
      else
        poly.push_back(s.to);
      at = s.to;
    }
    out.push_back(std::move(poly));
    if (closed) closed->push_back(f.closed);
  }
  return out;
}

// Four quarter curves from the middle of the right side by way of the top, which with y down is
// anticlockwise on the screen. For a box 20 wide the control points lie about 5.52 from the axis.
void add_ellipse(DevicePath& path, double left, double top, double right, double bottom) {
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  const double rx = (right - left) / 2, ry = (bottom - top) / 2;
  const double kx = rx * kKappa, ky = ry * kKappa;
  path.move_to({right, cy});
  path.bezier_to({right, cy - ky}, {cx + kx, top}, {cx, top});
  path.bezier_to({cx - kx, top}, {left, cy - ky}, {left, cy});
  path.bezier_to({left, cy + ky}, {cx - kx, bottom}, {cx, bottom});
  path.bezier_to({cx + kx, bottom}, {right, cy + ky}, {right, cy});
  path.close_figure();
}

// Runs clockwise with y down, against the direction of add_ellipse; a winding fill of both in one
// path sees opposite signs.
void add_rectangle(DevicePath& path, double left, double top, double right, double bottom) {
  path.move_to({left, top});
  path.line_to({right, top});
  path.line_to({right, bottom});
  path.line_to({left, bottom});
  path.close_figure();
}

// Each segment becomes a rectangle, each turn a join and each open end a cap, all as separate
// polygons. A width of zero or less gives none.
std::vector<std::vector<PointD>> stroke_outline(const std::vector<std::vector<PointD>>& lines,
                                                const std::vector<bool>& closed, double width, ULONG join,
                                                ULONG cap, double miter_limit) {
  std::vector<std::vector<PointD>> out;
  const double hw = width / 2;
  if (hw <= 0) return out;
  for (std::size_t li = 0; li < lines.size(); ++li) {
    std::vector<PointD> pts;
    // Repeated points are dropped, because a segment of no length has no direction to build on.
    for (const PointD& p : lines[li])
      if (pts.empty() || dist(pts.back(), p) > 1e-9) pts.push_back(p);
    const bool is_closed = li < closed.size() && closed[li];
    // A closed line that repeats its first point at the end loses the copy; the wrap from the last
    // point to the first already draws that side.
    if (is_closed && pts.size() > 2 && dist(pts.front(), pts.back()) <= 1e-9) pts.pop_back();
    if (pts.size() == 1) {
      // A dot: the cap decides its shape.
      if (cap == ENDCAP_ROUND) out.push_back(circle(pts[0], hw));
      else if (cap == ENDCAP_SQUARE)
        out.push_back({{pts[0].x - hw, pts[0].y - hw}, {pts[0].x + hw, pts[0].y - hw},
                       {pts[0].x + hw, pts[0].y + hw}, {pts[0].x - hw, pts[0].y + hw}});
      continue;
    }
    const std::size_t n = pts.size();
    const std::size_t segs = is_closed ? n : n - 1;
    for (std::size_t i = 0; i < segs; ++i) {
      PointD a = pts[i], b = pts[(i + 1) % n];
      const PointD u = unit({b.x - a.x, b.y - a.y});
      // Square caps lengthen the first and last segments by half the width. Flat ends need
      // nothing, and round ones are added as circles below.
      if (!is_closed && cap == ENDCAP_SQUARE) {
        if (i == 0) a = {a.x - u.x * hw, a.y - u.y * hw};
        if (i == segs - 1) b = {b.x + u.x * hw, b.y + u.y * hw};
      }
      // The direction turned by a right angle and scaled to half the width: (1,0) with a half
      // width of 2 gives (0,2).
      const PointD nrm{-u.y * hw, u.x * hw};
      out.push_back({{a.x + nrm.x, a.y + nrm.y}, {b.x + nrm.x, b.y + nrm.y}, {b.x - nrm.x, b.y - nrm.y},
                     {a.x - nrm.x, a.y - nrm.y}});
    }
    // Joins at the inner vertices (every vertex of a closed line).
    const std::size_t first = is_closed ? 0 : 1, last = is_closed ? n : n - 1;
    for (std::size_t i = first; i < last; ++i) {
      const PointD prev = pts[(i + n - 1) % n], v = pts[i], next = pts[(i + 1) % n];
      const PointD d1 = unit({v.x - prev.x, v.y - prev.y}), d2 = unit({next.x - v.x, next.y - v.y});
      const double cross = d1.x * d2.y - d1.y * d2.x;
      // A line that doubles straight back also has no cross product, but its negative dot product
      // lets it through to get a join.
      if (std::fabs(cross) < 1e-12 && d1.x * d2.x + d1.y * d2.y > 0) continue;  // straight on
      if (join == JOIN_ROUND) {
        out.push_back(circle(v, hw));
        continue;
      }
      // Going right then down, the cross product is 1 and the offsets become (0,-hw) and (hw,0),
      // the upper right side of the corner.
      const double side = cross > 0 ? -1 : 1;  // the outer side of the turn
      const PointD o1{-d1.y * hw * side, d1.x * hw * side}, o2{-d2.y * hw * side, d2.x * hw * side};
      const PointD p1{v.x + o1.x, v.y + o1.y}, p2{v.x + o2.x, v.y + o2.y};
      if (join == JOIN_MITER) {
        const PointD m = unit({o1.x + o2.x, o1.y + o2.y});
        const double c = (m.x * o1.x + m.y * o1.y) / hw;  // cos of half the angle between the offsets
        // 1/c is the miter length over the line width: about 1.41 at a right angle. Sharper turns
        // have larger values, and beyond the limit the corner is cut off as a bevel. At a full
        // reversal the offsets cancel and c is 0, which the first test keeps out of the division.
        if (c > 1e-6 && 1 / c <= miter_limit) {
          const double l = hw / c;
          out.push_back({v, p1, {v.x + m.x * l, v.y + m.y * l}, p2});
          continue;
        }
      }
      // Bevel: the triangle between the vertex and the two outer corners.
      out.push_back({v, p1, p2});
    }
    if (!is_closed && cap == ENDCAP_ROUND) {
      out.push_back(circle(pts.front(), hw));
      out.push_back(circle(pts.back(), hw));
    }
  }
  // One orientation for all, so that the non-zero rule gives their union.
  for (auto& poly : out)
    if (signed_area(poly) < 0) std::reverse(poly.begin(), poly.end());
  return out;
}

namespace {

// The part [t0, t1] of the segment a-b (0 at a, 1 at b) inside `area`; false
// when none of it is.
bool part_within(PointD a, PointD b, const AreaD& area, double& t0, double& t1) {
  // Clips against the four sides in turn: a side being entered raises t0, a side being left lowers
  // t1. From x = -10 to 10 with an area from 0 to 5, t0 becomes 0.5 and t1 0.75.
  t0 = 0;
  t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - area.left, area.right - a.x, a.y - area.top, area.bottom - a.y};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this side, so the segment is either wholly beyond it or not limited by it.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
  }
  // Touching the area at a single point counts as outside.
  return t0 < t1;
}

}  // namespace

std::vector<std::vector<PointD>> dash_lines(const std::vector<std::vector<PointD>>& lines,
                                            const std::vector<bool>& closed, const std::vector<double>& pattern,
                                            double offset, const AreaD* within) {
  double total = 0;
  for (double d : pattern) total += std::max(d, 0.0);
  // Without a usable pattern the lines come back whole, and their closed flags still apply. Dashes
  // are open lines and no longer match `closed` by index.
  if (pattern.empty() || total <= 0) return lines;
  std::vector<std::vector<PointD>> out;
  for (std::size_t li = 0; li < lines.size(); ++li) {
    std::vector<PointD> pts = lines[li];
    // Repeats the first point so that the closing side is dashed too.
    if (li < closed.size() && closed[li] && !pts.empty()) pts.push_back(pts.front());
    // Where in the pattern the line starts.
    std::size_t idx = 0;
    // Pattern {4, 2} with offset 5: the 4 is used up, leaving 1 in the gap, so the line starts
    // with a gap of 1. A negative offset counts as 0.
    double left = std::fmod(std::max(offset, 0.0), total);
    while (left >= pattern[idx]) {
      left -= pattern[idx];
      idx = (idx + 1) % pattern.size();
    }
    double remain = pattern[idx] - left;
    bool on = idx % 2 == 0;
    std::vector<PointD> dash;
    if (on && !pts.empty()) dash.push_back(pts[0]);
    // The dashes along a to b.
    const auto walk = [&](PointD a, PointD b) {
      double seg = dist(a, b);
      while (seg > 0) {
        const double step = std::min(seg, remain);
        const PointD p{a.x + (b.x - a.x) * step / seg, a.y + (b.y - a.y) * step / seg};
        if (on) dash.push_back(p);
        a = p;
        seg -= step;
        remain -= step;
        // The tolerance takes up rounding, which could otherwise leave a sliver of a dash.
        if (remain <= 1e-9) {
          // A dash of length zero still has two equal points here; stroke_outline reduces them to
          // a dot.
          if (on && dash.size() > 1) out.push_back(dash);
          dash.clear();
          idx = (idx + 1) % pattern.size();
          remain = pattern[idx];
          on = !on;
          if (on) dash.push_back(a);
        }
      }
    };
    // The pattern run on over a to b without a dash: the dash under way
    // ends at a, and one under way at b starts there.
    const auto pass = [&](PointD a, PointD b) {
      double length = dist(a, b);
      if (on && dash.size() > 1) out.push_back(dash);
      dash.clear();
      if (length >= remain) {
        length -= remain;
        idx = (idx + 1) % pattern.size();
        on = !on;
        // Whole cycles are dropped in one step, so the cost does not grow with the length. Pattern
        // {4, 2} at the start of a dash and a length of 100: 96 is left after the dash, 16 cycles
        // use it up, and b lies at the start of a gap.
        const double cycles = std::floor(length / total);
        length -= cycles * total;
        // A pattern of an odd count of lengths turns on into off each cycle.
        if (pattern.size() % 2 == 1 && std::fmod(cycles, 2.0) == 1) on = !on;
        while (length >= pattern[idx]) {
          length -= pattern[idx];
          idx = (idx + 1) % pattern.size();
          on = !on;
        }
        remain = pattern[idx] - length;
      } else {
        remain -= length;
      }
      if (on) dash.push_back(b);
    };
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      const PointD a = pts[i], b = pts[i + 1];
      double t0 = 0, t1 = 1;
      if (!within) {
        walk(a, b);
      } else if (!part_within(a, b, *within, t0, t1)) {
        pass(a, b);
      } else {
        const auto at = [&](double t) { return PointD{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; };
        // Unclipped ends use the original points, so vertices suffer no rounding.
        const PointD from = t0 > 0 ? at(t0) : a, to = t1 < 1 ? at(t1) : b;
        // The three parts must run in order along the segment, since each picks up the pattern
        // where the one before left it.
        if (t0 > 0) pass(a, from);
        walk(from, to);
        if (t1 < 1) pass(to, b);
      }
    }
    // The line's end cuts off a dash under way, and the shorter piece is kept.
    if (on && dash.size() > 1) out.push_back(dash);
  }
  return out;
}

void fill_polygons(const std::vector<std::vector<PointD>>& polygons, bool winding, int y_min, int y_max,
                   const SpanSink& span) {
  struct Edge {
    // y0 is the smaller y; `dir` remembers which way the side ran, +1 for increasing y, for the
    // winding count.
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  double top = 1e300, bottom = -1e300;
  for (const auto& poly : polygons) {
    for (std::size_t i = 0; i < poly.size(); ++i) {
      // The last point is joined to the first, so open polygons are filled as if closed.
      const PointD a = poly[i], b = poly[(i + 1) % poly.size()];
      // Horizontal sides cross no scan line and would divide by zero below.
      if (a.y == b.y) continue;
      if (a.y < b.y) edges.push_back({a.x, a.y, b.x, b.y, 1});
      else edges.push_back({b.x, b.y, a.x, a.y, -1});
      top = std::min({top, a.y, b.y});
      bottom = std::max({bottom, a.y, b.y});
    }
  }
  if (edges.empty()) return;
  // Rows are sampled at whole y, the top included and the bottom not: a shape from 1.2 to 3.0
  // covers just row 2.
  const int first = std::max(y_min, static_cast<int>(std::ceil(top)));
  const int end = std::min(y_max, static_cast<int>(std::ceil(bottom)));
  std::vector<std::pair<double, int>> xs;
  for (int y = first; y < end; ++y) {
    xs.clear();
    // Each side owns its upper end but not its lower one, so a vertex where two sides meet going
    // down counts once.
    for (const Edge& e : edges)
      if (e.y0 <= y && y < e.y1) xs.push_back({e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
    std::sort(xs.begin(), xs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    int count = 0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      // With winding, directions add up and zero is outside; otherwise an odd number of crossings
      // is inside.
      count += winding ? xs[i].second : 1;
      const bool inside = winding ? count != 0 : (count & 1) != 0;
      if (!inside) continue;
      // Same rule across: crossings at 1.5 and 4.0 give pixels 2 and 3, and x1 is exclusive.
      // Shapes sharing a side neither overlap nor leave a gap.
      const int x0 = static_cast<int>(std::ceil(xs[i].first));
      const int x1 = static_cast<int>(std::ceil(xs[i + 1].first));
      if (x1 > x0) span(y, x0, x1);
    }
  }
}

// The last point is not plotted, so joined lines do not draw the shared pixel twice and a line of
// no length draws nothing. From (0,0) to (3,1) the pixels are (0,0), (1,0) and (2,1).
void line_pixels(int x0, int y0, int x1, int y1, const std::function<void(int, int)>& plot) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // dy is negative, so this one error term serves both axes and all directions.
  int err = dx + dy;
  while (x0 != x1 || y0 != y1) {
    plot(x0, y0);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

FIX to_fix(double v) {
  // Four fraction bits: 1.5 becomes 24. Values out of range are clamped, because converting them
  // to an integer directly is undefined.
  const double f = std::round(v * 16);
  if (f > 2147483647.0) return 2147483647;
  if (f < -2147483648.0) return static_cast<FIX>(-2147483647 - 1);
  return static_cast<FIX>(f);
}

POINTFIX to_pointfix(PointD p) { return {to_fix(p.x), to_fix(p.y)}; }

}  // namespace vplat::gdi
