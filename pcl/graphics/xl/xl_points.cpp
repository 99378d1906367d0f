// Range reduction and packing of device points.
#include "xl_points.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vorlgfx {
namespace {

constexpr std::int64_t kS16Min = -32768;
constexpr std::int64_t kS16Max = 32767;
constexpr std::size_t kMaxRunPoints = 0xFFFF;
// Anything at least this far out fits no point type.
constexpr std::int64_t kOutOfRange = std::int64_t{1} << 40;

bool InS16(std::int64_t v) { return v >= kS16Min && v <= kS16Max; }

// One axis of a point to send: the difference, divided unless the scale is 1.
std::int64_t ScaleAxis(std::int64_t diff, float scale) {
  if (scale == 1.0f) return diff;
  const float q = static_cast<float>(diff) / scale;
  if (!std::isfinite(q) || std::fabs(q) >= static_cast<float>(kOutOfRange)) return kOutOfRange;
  return static_cast<std::int64_t>(q);  // truncates toward zero
}

void PutPoint(std::uint8_t* out, std::uint8_t bytes_per_point, XLScaledPoint p) {
  if (bytes_per_point == 2) {
    out[0] = static_cast<std::uint8_t>(p.x);
    out[1] = static_cast<std::uint8_t>(p.y);
  } else {
    out[0] = static_cast<std::uint8_t>(p.x);
    out[1] = static_cast<std::uint8_t>(p.x >> 8);
    out[2] = static_cast<std::uint8_t>(p.y);
    out[3] = static_cast<std::uint8_t>(p.y >> 8);
  }
}

XLPointRun FailedRun() {
  XLPointRun run;
  run.length = -1;
  return run;
}

}  // namespace

void ComputeXLPointScale(std::size_t count, POINTL* points, XLPointScale& out) {
  out = XLPointScale{};
  if (count == 0 || points == nullptr) return;
  bool in_range = true;
  std::int64_t min_x = points[0].x, max_x = points[0].x, min_y = points[0].y, max_y = points[0].y;
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t x = points[i].x, y = points[i].y;
    in_range = in_range && InS16(x) && InS16(y);
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }
  if (in_range) return;

  const std::int64_t width = max_x - min_x;
  const std::int64_t height = max_y - min_y;
  const std::int64_t cx = min_x + width / 2;
  const std::int64_t cy = min_y + height / 2;
  // Centred coordinates reach up to ceil(extent / 2); dividing by
  // (extent + 1) / 0x10000 + 1 keeps that at most 32767. This divides already
  // at an extent of exactly 0xFFFF (and 0x1FFFF, ...), where the centred
  // maximum would otherwise be +32768.
  const std::int64_t m = std::max((width + 1) / 0x10000 + 1, (height + 1) / 0x10000 + 1);
  for (std::size_t i = 0; i < count; ++i) {
    points[i].x = static_cast<LONG>((points[i].x - cx) / m);
    points[i].y = static_cast<LONG>((points[i].y - cy) / m);
  }
  out.offset_x = static_cast<std::int32_t>(cx);
  out.offset_y = static_cast<std::int32_t>(cy);
  out.scale_x = static_cast<float>(m);
  out.scale_y = static_cast<float>(m);
}

XLScaledPoint ScaleXLPoint(const XLPointScale& scale, POINTL point) {
  return {ScaleAxis(std::int64_t{point.x} - scale.offset_x, scale.scale_x),
          ScaleAxis(std::int64_t{point.y} - scale.offset_y, scale.scale_y)};
}

XLScaledPoint ScaleXLOffset(const XLPointScale& scale, POINTL point, POINTL previous) {
  return {ScaleAxis(std::int64_t{point.x} - previous.x, scale.scale_x),
          ScaleAxis(std::int64_t{point.y} - previous.y, scale.scale_y)};
}

namespace {
// lo <= v <= hi as one unsigned comparison, so that classifying stays free of
// branches on the path's data; the subtraction wraps instead of overflowing.
constexpr std::uint8_t In(std::int64_t v, std::int64_t lo, std::int64_t hi, std::uint8_t bit) {
  return static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(lo) <=
                 static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo)
             ? bit
             : 0;
}
}  // namespace

std::uint8_t ClassifyXLCoordinate(std::int64_t v) {
  return In(v, 0, 255, kXLFitsUByte) | In(v, -128, 127, kXLFitsSByte) | In(v, 0, 65535, kXLFitsUInt16) |
         In(v, -32768, 32767, kXLFitsSInt16);
}

XLPointTypeChoice ChooseXLPointType(std::uint8_t class_set) {
  if (class_set & kXLFitsSByte) return {1, 2};
  if (class_set & kXLFitsUByte) return {0, 2};
  if (class_set & kXLFitsSInt16) return {3, 4};
  if (class_set & kXLFitsUInt16) return {2, 4};
  return {kXLNoPointType, 0};
}

XLPointRun BuildXLPointRun(std::span<const POINTL> points, const XLPointScale& scale, POINTL* current,
                           bool allow_relative, bool bezier) {
  const std::size_t n = std::min(points.size(), kMaxRunPoints);
  const bool use_relative = allow_relative && current != nullptr;

  // Scan: the longest prefix that one form (absolute or relative) can carry.
  std::uint8_t abs_set = 0xF;
  std::uint8_t rel_set = use_relative ? 0xF : 0;
  POINTL previous = use_relative ? *current : POINTL{};
  std::size_t length = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const XLScaledPoint a = ScaleXLPoint(scale, points[i]);
    const std::uint8_t trial_abs = abs_set & ClassifyXLCoordinate(a.x) & ClassifyXLCoordinate(a.y);
    std::uint8_t trial_rel = 0;
    if (use_relative) {
      const XLScaledPoint r = ScaleXLOffset(scale, points[i], previous);
      trial_rel = rel_set & ClassifyXLCoordinate(r.x) & ClassifyXLCoordinate(r.y);
      if (!bezier || i % 3 == 2) previous = points[i];
    }
    if (trial_abs == 0 && trial_rel == 0) break;
    abs_set = trial_abs;
    rel_set = trial_rel;
    length = i + 1;
  }

  XLPointRun run;
  if (length == 0) return run;

  const XLPointTypeChoice abs_type = ChooseXLPointType(abs_set);
  const XLPointTypeChoice rel_type = use_relative ? ChooseXLPointType(rel_set) : XLPointTypeChoice{kXLNoPointType, 0};
  XLPointTypeChoice chosen;
  bool relative;
  if (abs_type.bytes_per_point == 0 && rel_type.bytes_per_point == 0) return FailedRun();
  if (rel_type.bytes_per_point == 0) {
    chosen = abs_type;
    relative = false;
  } else if (abs_type.bytes_per_point == 0 || abs_type.bytes_per_point >= rel_type.bytes_per_point) {
    chosen = rel_type;
    relative = true;
  } else {
    chosen = abs_type;
    relative = false;
  }

  const std::size_t size = length * chosen.bytes_per_point;
  std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[size]());
  if (!data) return FailedRun();

  POINTL running = current != nullptr ? *current : POINTL{};
  for (std::size_t i = 0; i < length; ++i) {
    const XLScaledPoint p = relative ? ScaleXLOffset(scale, points[i], running) : ScaleXLPoint(scale, points[i]);
    PutPoint(data.get() + i * chosen.bytes_per_point, chosen.bytes_per_point, p);
    if (!bezier || i % 3 == 2) running = points[i];
  }
  if (current != nullptr) *current = running;

  run.data = std::move(data);
  run.length = static_cast<int>(length);
  run.point_type = chosen.point_type;
  run.bytes_per_point = chosen.bytes_per_point;
  run.relative = relative;
  return run;
}

void FixPointsToDevice(std::span<const POINTL> fixed, POINTL* out) {
  for (std::size_t i = 0; i < fixed.size(); ++i) {
    out[i].x = fixed[i].x >> 4;
    out[i].y = fixed[i].y >> 4;
  }
}

}  // namespace vorlgfx
