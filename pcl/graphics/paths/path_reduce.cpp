// Shapes far past the page, cut to the page before they are written.
#include "paths/path_reduce.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vorlgfx {
namespace {

constexpr double kFixUnit = 16.0;  // 28.4 units in a device unit
// Beyond the pen itself: rounding, and the joins of a cut edge's corners.
constexpr std::int32_t kCutSlack = 16;
// Wider pens are left alone: the cut box would leave the 16-bit range.
constexpr double kWidestCutPen = 4096.0;
// Halvings of one curve before a piece is taken as straight; a piece of a
// curve 2^32 units long is then far below a unit.
constexpr int kMostHalvings = 48;

struct Pt {
  double x, y;
};
Pt Mid(Pt a, Pt b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

struct Box {
  double left, top, right, bottom;
};

// One edge of a figure: a line to `to`, or a Bézier through c1 and c2.
struct Edge {
  Pt c1, c2, to;
  bool curve;
};
Edge LineTo(Pt to) { return {{}, {}, to, false}; }

struct Figure {
  Pt start{};
  std::vector<Edge> edges;
  bool closed = false;
};

Box Hull(Pt a, Pt b, Pt c, Pt d) {
  return {std::min({a.x, b.x, c.x, d.x}), std::min({a.y, b.y, c.y, d.y}), std::max({a.x, b.x, c.x, d.x}),
          std::max({a.y, b.y, c.y, d.y})};
}
bool Apart(const Box& a, const Box& b) {
  return a.right < b.left || a.left > b.right || a.bottom < b.top || a.top > b.bottom;
}
bool Within(const Box& a, const Box& b) {
  return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
}

// A curve from p0 as edges: a piece whose control points all lie outside
// `box` becomes its chord (what lies between the two is outside the box
// too, so nothing inside changes), a piece within `reach` stays a curve,
// and any other piece is halved.
void AddCurve(std::vector<Edge>& out, Pt p0, Pt p1, Pt p2, Pt p3, const Box& box, const Box& reach, int depth) {
  const Box hull = Hull(p0, p1, p2, p3);
  if (Apart(hull, box) || depth == kMostHalvings) {
    out.push_back(LineTo(p3));
    return;
  }
  if (Within(hull, reach)) {
    out.push_back({p1, p2, p3, true});
    return;
  }
  const Pt a = Mid(p0, p1), b = Mid(p1, p2), c = Mid(p2, p3);
  const Pt ab = Mid(a, b), bc = Mid(b, c), m = Mid(ab, bc);
  AddCurve(out, p0, a, ab, m, box, reach, depth + 1);
  AddCurve(out, m, bc, c, p3, box, reach, depth + 1);
}

// One side of the reach box: x (axis 0) or y (axis 1) at least or at most
// `bound`.
struct Side {
  int axis;
  double bound;
  bool at_most;
};
double Along(const Side& s, Pt p) { return s.axis == 0 ? p.x : p.y; }
bool Keeps(const Side& s, Pt p) { return s.at_most ? Along(s, p) <= s.bound : Along(s, p) >= s.bound; }
Pt Crossing(const Side& s, Pt p, Pt q) {
  const double t = (s.bound - Along(s, p)) / (Along(s, q) - Along(s, p));
  return s.axis == 0 ? Pt{s.bound, p.y + t * (q.y - p.y)} : Pt{p.x + t * (q.x - p.x), s.bound};
}

// The figure cut to one side (Sutherland-Hodgman): a stretch outside is
// replaced by the border between where it left and where it came back.
// Curves lie within the reach box, so they are kept whole.
Figure CutFigure(const Figure& f, const Side& s) {
  Figure out;
  out.closed = f.closed;
  bool started = false;
  const auto put = [&](const Edge& e) {
    if (started) {
      out.edges.push_back(e);
    } else {
      out.start = e.to;
      started = true;
    }
  };
  Pt prev = f.start;
  if (Keeps(s, prev)) put(LineTo(prev));
  const auto cut = [&](const Edge& e) {
    const bool was_in = Keeps(s, prev), is_in = Keeps(s, e.to);
    if (e.curve || (was_in && is_in)) {
      put(e);
    } else if (was_in) {
      put(LineTo(Crossing(s, prev, e.to)));
    } else if (is_in) {
      put(LineTo(Crossing(s, prev, e.to)));
      put(e);
    }
    prev = e.to;
  };
  for (const Edge& e : f.edges) cut(e);
  if (f.closed) cut(LineTo(f.start));
  // The closing edge back to the start is the figure's own close.
  if (f.closed && !out.edges.empty() && !out.edges.back().curve && out.edges.back().to.x == out.start.x &&
      out.edges.back().to.y == out.start.y)
    out.edges.pop_back();
  return out;
}

FIX ToFix(double v) { return static_cast<FIX>(std::lround(v)); }
POINTFIX ToFix(Pt p) { return {ToFix(p.x), ToFix(p.y)}; }

// The figure as runs of the engine's kind: the start and the edges of one
// kind in each run, the first run beginning the subpath and the last one
// ending it.
void AppendFigure(FlattenedPath& out, const Figure& f) {
  if (f.edges.empty()) return;
  for (std::size_t i = 0; i < f.edges.size();) {
    const bool curve = f.edges[i].curve;
    FlatRun run{curve ? PD_BEZIERS : 0, 0, out.points.size()};
    if (i == 0) {
      run.flags |= PD_BEGINSUBPATH;
      out.points.push_back(ToFix(f.start));
    }
    for (; i < f.edges.size() && f.edges[i].curve == curve; ++i) {
      if (curve) {
        out.points.push_back(ToFix(f.edges[i].c1));
        out.points.push_back(ToFix(f.edges[i].c2));
      }
      out.points.push_back(ToFix(f.edges[i].to));
    }
    run.count = static_cast<std::uint32_t>(out.points.size() - run.first);
    out.runs.push_back(run);
  }
  out.runs.back().flags |= PD_ENDSUBPATH | (f.closed ? PD_CLOSEFIGURE : 0);
}

}  // namespace

bool FitsStreamRange(const RECTL& b) {
  const auto fits = [](LONG v) { return v >= -32768 && v <= 32767; };
  return fits(b.left) && fits(b.top) && fits(b.right) && fits(b.bottom);
}

std::int32_t CutMargin(double pen_width) {
  if (!(pen_width >= 0.0) || pen_width > kWidestCutPen) return -1;
  // A miter of a cut corner reaches past half the width: twice the width.
  return kCutSlack + 2 * static_cast<std::int32_t>(std::ceil(pen_width));
}

RECTFX PageCutBox(const SIZEL& page, std::int32_t margin) {
  const auto fix = [](std::int64_t v) { return static_cast<FIX>(v * 16); };
  return {fix(-std::int64_t{margin}), fix(-std::int64_t{margin}), fix(std::int64_t{page.cx} + margin),
          fix(std::int64_t{page.cy} + margin)};
}

FlattenedPath CutPathToBox(const FlattenedPath& path, const RECTFX& fix_box, bool closed) {
  const Box box{double(fix_box.xLeft), double(fix_box.yTop), double(fix_box.xRight), double(fix_box.yBottom)};
  const double reach_fix = kCurveReach * kFixUnit;
  const Box reach{box.left - reach_fix, box.top - reach_fix, box.right + reach_fix, box.bottom + reach_fix};
  const auto pt = [&](std::size_t i) { return Pt{double(path.points[i].x), double(path.points[i].y)}; };

  std::vector<Figure> figures;
  bool open = false;
  for (const FlatRun& run : path.runs) {
    if (run.first + run.count > path.points.size()) return path;
    std::size_t i = run.first;
    const std::size_t end = run.first + run.count;
    if (run.flags & PD_BEGINSUBPATH) {
      if (i == end) return path;
      figures.emplace_back();
      figures.back().start = pt(i++);
      open = true;
    }
    if (!open) return path;
    Figure& f = figures.back();
    if (run.flags & PD_BEZIERS) {
      if ((end - i) % 3 != 0) return path;
      for (; i < end; i += 3) {
        const Pt from = f.edges.empty() ? f.start : f.edges.back().to;
        AddCurve(f.edges, from, pt(i), pt(i + 1), pt(i + 2), box, reach, 0);
      }
    } else {
      for (; i < end; ++i) f.edges.push_back(LineTo(pt(i)));
    }
    if (run.flags & PD_ENDSUBPATH) {
      f.closed = closed || (run.flags & PD_CLOSEFIGURE);
      open = false;
    }
  }
  if (open && closed) figures.back().closed = true;

  const Side sides[] = {{0, reach.left, false}, {0, reach.right, true}, {1, reach.top, false}, {1, reach.bottom, true}};
  FlattenedPath out;
  for (Figure f : figures) {
    for (const Side& s : sides) f = CutFigure(f, s);
    AppendFigure(out, f);
  }
  return out;
}

}  // namespace vorlgfx
