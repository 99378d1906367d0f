// Stamp placement geometry.
#include "pclcommon/stamps/stamp_placement.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.1415926536;

// ceiling(area / cell), kept in 16 bits. A cell of no size (or a result that
// is no number) gives no tiles instead of an undefined conversion.
std::uint16_t TileCount(double area, double cell) {
  const double n = std::ceil(area / cell);
  if (!(n >= 0.0) || n > 2147483647.0) return 0;
  return static_cast<std::uint16_t>(static_cast<std::int64_t>(n) & 0xFFFF);
}

}  // namespace

std::int32_t ComputeStampPlacement(const StampSize* area, const StampSize* box, std::int16_t angle,
                                   std::uint16_t frame_kind, std::uint16_t alignment, StampPlacement* out) {
  if (!area || !box || !out) return -1;
  const double r = angle * kPi / 180.0;
  const double w = box->width;
  const double h = box->height;
  double tx = 0;
  double ty = 0;
  double covered_w = w;
  double covered_h = h;
  if (frame_kind == 2) {
    // Turned about the box's centre; the covered size stays the box's.
    const double s = std::sin(r);
    const double c = std::cos(r);
    tx = -(w / 2 * c + h / 2 * s - w / 2);
    ty = -(-w / 2 * s + h / 2 * c - h / 2);
  } else {
    // Turned about a corner: the offset brings the turned box's top-left to
    // the origin; a negative angle uses the positive angle's sine and cosine.
    const double a = std::fabs(r);
    const double s = std::sin(a);
    const double c = std::cos(a);
    if (angle >= 0) {
      ty = s * w;
    } else {
      tx = s * h;
    }
    covered_w = w * c + h * s;
    covered_h = w * s + h * c;
  }

  std::int32_t result = 1;
  out->columns = 0;
  out->rows = 0;
  out->step_x = 0;
  out->step_y = 0;
  if (alignment != 0) {
    const unsigned horizontal = (alignment >> 8) & 0xF;
    const unsigned vertical = alignment & 0xF;
    if (horizontal == 2) tx += area->width / 2.0 - covered_w / 2;
    if (horizontal == 3) tx += area->width - covered_w;
    if (vertical == 2) ty += area->height / 2.0 - covered_h / 2;
    if (vertical == 3) ty += area->height - covered_h;
  } else {
    out->step_x = static_cast<float>(covered_w);
    out->step_y = static_cast<float>(covered_h);
    out->columns = TileCount(area->width, covered_w);
    out->rows = TileCount(area->height, covered_h);
    result = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{out->columns} * out->rows, kMaxStampTiles));
  }
  out->tx = static_cast<float>(tx);
  out->ty = static_cast<float>(ty);
  out->m11 = static_cast<float>(std::cos(r));
  out->m12 = static_cast<float>(std::sin(r));
  out->m21 = static_cast<float>(-std::sin(r));
  out->m22 = static_cast<float>(std::cos(r));
  return result;
}

std::int32_t MapTiledPoint(const StampPlacement* placement, const StampPoint* point, std::int32_t tile,
                           StampPoint* out) {
  if (!placement || !point || !out || tile < 0) return -1;
  const bool tiling = placement->columns != 0 || placement->rows != 0;
  const std::int64_t count = tiling ? std::int64_t{placement->columns} * placement->rows : 1;
  if (tile >= count) return -1;
  float x = point->x * placement->m11 + point->y * placement->m12 + placement->tx;
  float y = point->x * placement->m21 + point->y * placement->m22 + placement->ty;
  if (tiling) {
    x += placement->step_x * static_cast<float>(tile % placement->columns);
    y += placement->step_y * static_cast<float>(tile / placement->columns);
  }
  out->x = x;
  out->y = y;
  return 0;
}
