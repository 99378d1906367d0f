// Banded regions and the region calls of the application side.
#include "engine/gdi_region.h"

#include <algorithm>
#include <map>

#include "engine/gdi_object.h"
#include "vplat/errors.h"
#include "vplat/fault.h"
#include "vplat/gdi.h"

namespace vplat::gdi {
namespace {

using Spans = std::vector<std::pair<LONG, LONG>>;

// The spans of a region at row y (empty when no band holds it).
const Spans* spans_at(const std::vector<Region::Band>& bands, LONG y) {
  // Bands do not overlap, so the first one holding y is the only one. Its bottom row is outside
  // it: a band 3..6 holds rows 3, 4 and 5.
  for (const auto& b : bands)
    if (b.top <= y && y < b.bottom) return &b.spans;
  return nullptr;
}

// Cuts the row at the edges of both inputs and keeps the pieces the mode wants. With a = [0,10), b
// = [5,15) and RGN_DIFF the cuts are 0, 5, 10, 15; only [0,5) is in a and not in b, so that is the
// result. A null pointer counts as a row without spans.
Spans combine_spans(const Spans* a, const Spans* b, int mode) {
  static const Spans none;
  const Spans& sa = a ? *a : none;
  const Spans& sb = b ? *b : none;
  std::vector<LONG> xs;
  for (const auto& s : sa) xs.insert(xs.end(), {s.first, s.second});
  for (const auto& s : sb) xs.insert(xs.end(), {s.first, s.second});
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  auto in = [](const Spans& ss, LONG x) {
    for (const auto& s : ss)
      if (s.first <= x && x < s.second) return true;
    return false;
  };
  Spans out;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    // No span edge lies inside a piece, so its left end decides for the whole piece.
    const bool ia = in(sa, xs[i]), ib = in(sb, xs[i]);
    bool keep = false;
    switch (mode) {
      case RGN_AND: keep = ia && ib; break;
      case RGN_OR: keep = ia || ib; break;
      case RGN_XOR: keep = ia != ib; break;
      case RGN_DIFF: keep = ia && !ib; break;
      default: keep = ia; break;
    }
    if (!keep) continue;
    // Pieces that touch are joined, so RGN_OR of [0,10) and [5,15) gives one span [0,15). Region
    // equality and is_rect() rely on spans being apart.
    if (!out.empty() && out.back().second == xs[i]) out.back().second = xs[i + 1];
    else out.push_back({xs[i], xs[i + 1]});
  }
  return out;
}

}  // namespace

// Corners may come in either order. A rectangle without width or height leaves no band at all,
// which is how the empty region is kept.
Region::Region(const RECT& r) {
  const RECT n = normalized(r);
  if (!rect_empty(n)) bands_.push_back({n.top, n.bottom, {{n.left, n.right}}});
}

Region Region::from_polygons(const std::vector<std::vector<PointD>>& polygons, bool winding) {
  // An ordered map, because the bands below must be built from the top row down.
  std::map<LONG, Spans> rows;
  fill_polygons(polygons, winding, -(1 << 28), 1 << 28, [&](int y, int x0, int x1) {
    auto& s = rows[y];
    // Looks only at the last span, so the runs of a row must arrive from left to right. The max
    // keeps a run lying inside the last span from shortening it: [2,9) then [4,6) stays [2,9).
    if (!s.empty() && s.back().second >= x0) s.back().second = std::max<LONG>(s.back().second, x1);
    else s.push_back({x0, x1});
  });
  Region r;
  for (auto& [y, spans] : rows) {
    // Equal neighbouring rows grow one band: rows 3, 4 and 5 with the same spans become the band
    // 3..6.
    if (!r.bands_.empty() && r.bands_.back().bottom == y && r.bands_.back().spans == spans) {
      ++r.bands_.back().bottom;
      continue;
    }
    r.bands_.push_back({y, y + 1, std::move(spans)});
  }
  return r;
}

RECT Region::bounds() const {
  if (bands_.empty()) return {0, 0, 0, 0};
  // Top and bottom come straight from the first and last band, as bands are in order. Left and
  // right need the loop, since each band has its own extent. Calling front() and back() relies on
  // no band being without spans.
  RECT b{bands_.front().spans.front().first, bands_.front().top, bands_.front().spans.back().second,
         bands_.back().bottom};
  for (const auto& band : bands_) {
    b.left = std::min(b.left, band.spans.front().first);
    b.right = std::max(b.right, band.spans.back().second);
  }
  return b;
}

std::vector<RECT> Region::rects() const {
  std::vector<RECT> out;
  for (const auto& b : bands_)
    for (const auto& s : b.spans) out.push_back({s.first, b.top, s.second, b.bottom});
  return out;
}

std::size_t Region::rect_count() const {
  std::size_t n = 0;
  for (const auto& b : bands_) n += b.spans.size();
  return n;
}

bool Region::contains(LONG x, LONG y) const {
  const Spans* s = spans_at(bands_, y);
  if (!s) return false;
  for (const auto& sp : *s)
    if (sp.first <= x && x < sp.second) return true;
  return false;
}

bool Region::intersects(const RECT& r) const {
  const RECT n = normalized(r);
  if (rect_empty(n)) return false;
  for (const auto& b : bands_) {
    if (b.bottom <= n.top) continue;
    // Bands run downwards, so none after this one can reach the rectangle.
    if (b.top >= n.bottom) break;
    for (const auto& s : b.spans)
      if (std::max(s.first, n.left) < std::min(s.second, n.right)) return true;
  }
  return false;
}

// False does not mean outside: a rectangle that crosses from one band into the next fails here
// even when all its pixels are in the region. The rectangle is taken as given, without swapping
// inverted edges.
bool Region::rect_inside_one(const RECT& r) const {
  for (const auto& b : bands_)
    for (const auto& s : b.spans)
      if (s.first <= r.left && r.right <= s.second && b.top <= r.top && r.bottom <= b.bottom) return true;
  return false;
}

Region Region::combine(const Region& other, int mode) const {
  // Clips are cut to rectangles on every drawing call: a band at a time
  // rather than a walk over every edge of both regions.
  if (mode == RGN_AND && other.is_rect()) return cut_to(other.bands_[0]);
  // RGN_AND gives the same result either way round, so the single rectangle may be on either side.
  if (mode == RGN_AND && is_rect()) return other.cut_to(bands_[0]);
  std::vector<LONG> ys;
  for (const auto& b : bands_) ys.insert(ys.end(), {b.top, b.bottom});
  for (const auto& b : other.bands_) ys.insert(ys.end(), {b.top, b.bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Region r;
  for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
    // Neither region changes between two neighbouring edges, so the row at the upper edge stands
    // for the whole strip.
    Spans s = combine_spans(spans_at(bands_, ys[i]), spans_at(other.bands_, ys[i]), mode);
    if (!s.empty()) r.bands_.push_back({ys[i], ys[i + 1], std::move(s)});
  }
  // An edge of one region may have split rows that come out equal; they are joined again here.
  r.normalize();
  return r;
}

// Only the first span of the box is used, so it must have exactly one. A band 0..10 with spans
// [0,4) and [6,12), cut to rows 5..20 and columns [2,8), leaves 5..10 with [2,4) and [6,8).
Region Region::cut_to(const Band& box) const {
  const LONG left = box.spans[0].first, right = box.spans[0].second;
  Region r;
  for (const Band& b : bands_) {
    const LONG top = std::max(b.top, box.top), bottom = std::min(b.bottom, box.bottom);
    if (top >= bottom) continue;
    Spans s;
    for (const auto& [from, to] : b.spans)
      if (std::max(from, left) < std::min(to, right)) s.push_back({std::max(from, left), std::min(to, right)});
    if (!s.empty()) r.bands_.push_back({top, bottom, std::move(s)});
  }
  // Cutting can make different bands equal: [0,10) above [0,20), cut at column 5, are both [0,5).
  r.normalize();
  return r;
}

// All edges move by the same amount, so order and gaps hold and no normalize() is needed.
void Region::offset(LONG dx, LONG dy) {
  for (auto& b : bands_) {
    b.top += dy;
    b.bottom += dy;
    for (auto& s : b.spans) {
      s.first += dx;
      s.second += dx;
    }
  }
}

int Region::kind() const {
  if (bands_.empty()) return NULLREGION;
  return is_rect() ? SIMPLEREGION : COMPLEXREGION;
}

// Hashes the four edges of each rectangle byte by byte, low byte first, in the order of rects().
// Equal regions get equal digests, but equal digests do not prove equal regions.
ULONG Region::digest() const {
  if (bands_.empty()) return 0;
  std::uint32_t h = 2166136261u;
  auto mix = [&h](LONG v) {
    for (int i = 0; i < 4; ++i) {
      h ^= static_cast<std::uint32_t>(v >> (8 * i)) & 0xFF;
      h *= 16777619u;
    }
  };
  for (const RECT& r : rects()) {
    mix(r.left);
    mix(r.top);
    mix(r.right);
    mix(r.bottom);
  }
  // 0 is kept for the empty region, so a hash that ends at 0 becomes 1.
  return h ? h : 1;
}

// Brings the bands to the one form that operator== and is_rect() expect: no empty bands, and no
// two touching bands with the same spans. The bands must already be in order from top to bottom.
void Region::normalize() {
  std::vector<Band> out;
  for (auto& b : bands_) {
    if (b.spans.empty() || b.top >= b.bottom) continue;
    if (!out.empty() && out.back().bottom == b.top && out.back().spans == b.spans) {
      out.back().bottom = b.bottom;
      continue;
    }
    out.push_back(std::move(b));
  }
  bands_ = std::move(out);
}

// Swaps inverted edges: (10,8,2,3) becomes (2,3,10,8). A zero width or height stays, so callers
// still test rect_empty().
RECT normalized(const RECT& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
          std::max(r.top, r.bottom)};
}

// The inputs are not normalized; an inverted one gives the empty result. Rectangles that merely
// touch also give all zeros.
RECT intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return {0, 0, 0, 0};
  return r;
}

bool rect_empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace vplat::gdi

using namespace vplat::gdi;

namespace {

HRGN new_region(Region r) { return add_region(std::make_shared<Region>(std::move(r))); }

}  // namespace

extern "C" {

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
  VPLAT_FAIL_POINT("CreateRectRgn", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  return new_region(Region(RECT{x1, y1, x2, y2}));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect) {
  VPLAT_FAIL_POINT("CreateRectRgnIndirect", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  if (!lprect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return new_region(Region(*lprect));
}

// For a box from 0 to 4 the path runs from -0.5 to 3.5, so the pixel centres 0 to 3 lie within its
// width.
HRGN WINAPI CreateEllipticRgn(int x1, int y1, int x2, int y2) {
  VPLAT_FAIL_POINT("CreateEllipticRgn", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  const RECT r = normalized(RECT{x1, y1, x2, y2});
  DevicePath p;
  // The ellipse runs along the pixel edges of the box: a pixel is in when
  // its centre (half a pixel from its corner) is.
  add_ellipse(p, r.left - 0.5, r.top - 0.5, r.right - 0.5, r.bottom - 0.5);
  return new_region(Region::from_polygons(p.polygons(0.1), true));
}

HRGN WINAPI CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode) {
  VPLAT_FAIL_POINT("CreatePolygonRgn", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  if (!pptl || cPoint < 0 || (iMode != ALTERNATE && iMode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<PointD> poly;
  for (int i = 0; i < cPoint; ++i) poly.push_back({static_cast<double>(pptl[i].x), static_cast<double>(pptl[i].y)});
  return new_region(Region::from_polygons({poly}, iMode == WINDING));
}

int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
  VPLAT_FAIL_POINT("CombineRgn", ERROR_INVALID_HANDLE, RGN_ERROR);
  auto dst = region_of(hrgnDst);
  auto a = region_of(hrgnSrc1);
  // RGN_COPY does not look at the second source, which may then be null; using the first again
  // lets the check below pass.
  auto b = iMode == RGN_COPY ? a : region_of(hrgnSrc2);
  // The range check also keeps unknown modes away from combine(). The destination must already
  // exist; it may be one of the sources, since the result is built before it is assigned.
  if (!dst || !a || !b || iMode < RGN_AND || iMode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return RGN_ERROR;
  }
  *dst = iMode == RGN_COPY ? Region(*a) : a->combine(*b, iMode);
  return dst->kind();
}

int WINAPI OffsetRgn(HRGN hrgn, int x, int y) {
  VPLAT_FAIL_POINT("OffsetRgn", ERROR_INVALID_HANDLE, RGN_ERROR);
  auto r = region_of(hrgn);
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return RGN_ERROR;
  }
  r->offset(x, y);
  return r->kind();
}

int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc) {
  VPLAT_FAIL_POINT("GetRgnBox", ERROR_INVALID_HANDLE, RGN_ERROR);
  auto r = region_of(hrgn);
  // A bad handle and a null rectangle report the same error. An empty region is no failure: it
  // gives a zero rectangle and NULLREGION.
  if (!r || !lprc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return RGN_ERROR;
  }
  *lprc = r->bounds();
  return r->kind();
}

BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y) {
  auto r = region_of(hrgn);
  return r && r->contains(x, y) ? TRUE : FALSE;
}

BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2) {
  VPLAT_FAIL_POINT("EqualRgn", ERROR_INVALID_HANDLE, RGN_ERROR);
  auto a = region_of(hrgn1);
  auto b = region_of(hrgn2);
  if (!a || !b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Comparing band by band is enough, because equal pixel sets are kept as equal bands.
  return *a == *b ? TRUE : FALSE;
}

BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
  VPLAT_FAIL_POINT("SetRectRgn", ERROR_INVALID_HANDLE, FALSE);
  auto r = region_of(hrgn);
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *r = Region(RECT{left, top, right, bottom});
  return TRUE;
}

}  // extern "C"
