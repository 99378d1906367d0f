// Regions: sets of device pixels kept as bands of rectangles (rows of equal
// x spans), the representation of clip regions and of HRGN objects.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/gdi_geometry.h"
#include "vplat/types.h"

namespace vplat::gdi {

class Region {
 public:
  struct Band {
    LONG top = 0;
    LONG bottom = 0;
    std::vector<std::pair<LONG, LONG>> spans;  // [left, right), sorted, apart
    bool operator==(const Band&) const = default;
  };

  Region() = default;
  explicit Region(const RECT& r);
  // The pixels whose centres lie inside the polygons.
  static Region from_polygons(const std::vector<std::vector<PointD>>& polygons, bool winding);

  bool empty() const { return bands_.empty(); }
  RECT bounds() const;
  // The rectangles, top to bottom and left to right inside each band.
  std::vector<RECT> rects() const;
  std::size_t rect_count() const;
  bool is_rect() const { return bands_.size() == 1 && bands_[0].spans.size() == 1; }
  bool contains(LONG x, LONG y) const;
  // True when some pixel of the rectangle lies in the region (what a
  // combine with RGN_AND would tell by not being empty).
  bool intersects(const RECT& r) const;
  // True when the rectangle lies inside one rectangle of the region.
  bool rect_inside_one(const RECT& r) const;
  // RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF.
  Region combine(const Region& other, int mode) const;
  void offset(LONG dx, LONG dy);
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int kind() const;
  // A 32-bit digest of the rectangles, never 0 for a region with pixels.
  ULONG digest() const;
  bool operator==(const Region&) const = default;

 private:
  std::vector<Band> bands_;
  void normalize();
  // RGN_AND with the rectangle of a one-span band.
  Region cut_to(const Band& box) const;
};

// A clip rectangle with empty or inverted extents made empty.
RECT normalized(const RECT& r);
RECT intersect(const RECT& a, const RECT& b);
bool rect_empty(const RECT& r);

}  // namespace vplat::gdi
