// Sessions, pages, comments and the page coordinate system.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "xl/xl_ops.h"

namespace vorlgfx {
namespace {

using A = XLAttribute;
using Op = XLOperator;

constexpr std::uint8_t Byte(auto v) { return static_cast<std::uint8_t>(v); }
constexpr bool Omitted(std::uint16_t v) { return (v & kXLOmit) != 0; }

std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A page-coordinate change moves the printer's clip away from what the
// cache says was set.
int AfterPageChange(XLWriter& w, int result) {
  if (result == 0 && w.cache.clip_state != XLClipState::Page) w.cache.clip_state = XLClipState::Invalid;
  return result;
}

// A transform offset as a whole device coordinate: truncated, NaN as 0,
// clamped to the 32-bit range that device coordinates have.
std::int64_t TruncateOffset(float v) {
  if (std::isnan(v)) return 0;
  const double t = std::trunc(static_cast<double>(v));
  return static_cast<std::int64_t>(std::clamp(t, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                              static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

// The printer takes one rotation and two positive scales. A transform
// that is no turn of an axis-aligned scale goes out as the rotation and
// scales of its polar form (the stretch it gives to a circle): what is drawn
// with it, a pen's width and dashes included, comes out as the transform
// itself would draw it, since a pen and its dashes look the same when
// turned or mirrored before the transform. The angle is in whole degrees.
void PolarRotationAndScale(float a, float b, float c, float d, std::int32_t& rotation, float& sx, float& sy) {
  const double p = double{a} * a + double{c} * c;
  const double q = double{a} * b + double{c} * d;
  const double r = double{b} * b + double{d} * d;
  const double mean = (p + r) / 2.0;
  const double spread = std::hypot((p - r) / 2.0, q);
  const double phi = 0.5 * std::atan2(2.0 * q, p - r);  // the longer axis, turned from x toward y
  sx = static_cast<float>(std::sqrt(mean + spread));
  sy = static_cast<float>(std::sqrt(std::max(mean - spread, 0.0)));
  // The stream's angles turn from x away from y.
  rotation = static_cast<std::int32_t>(std::lround(-phi * 180.0 / std::numbers::pi));
}

}  // namespace

int XLBeginSession(XLWriter& w, std::uint16_t units_x, std::uint16_t units_y, XLMeasure measure,
                   std::uint8_t error_report) {
  if (XLPutUInt16XY(w, units_x, units_y) || XLPutAttribute(w, A::UnitsPerMeasure) ||
      XLPutUByte(w, Byte(measure)) || XLPutAttribute(w, A::Measure) || XLPutUByte(w, error_report) ||
      XLPutAttribute(w, A::ErrorReport) || XLPutOperator(w, Op::BeginSession)) {
    return -1;
  }
  return 0;
}

int XLEndSession(XLWriter& w) { return XLPutOperator(w, Op::EndSession); }

int XLBeginPage(XLWriter& w, const XLPageSetup& p) {
  if (XLPutUByte(w, p.orientation) || XLPutAttribute(w, A::Orientation)) return -1;
  if (!Omitted(p.media_source) && (XLPutUByte(w, Byte(p.media_source)) || XLPutAttribute(w, A::MediaSource))) {
    return -1;
  }
  if (Omitted(p.media_size)) {
    if (XLPutReal32XY(w, p.custom_width, p.custom_height) || XLPutAttribute(w, A::CustomMediaSize) ||
        XLPutUByte(w, p.custom_units) || XLPutAttribute(w, A::CustomMediaSizeUnits)) {
      return -1;
    }
  } else if (XLPutUByte(w, Byte(p.media_size)) || XLPutAttribute(w, A::MediaSize)) {
    return -1;
  }
  if (!p.media_type.empty() && (XLPutUByteArray(w, Bytes(p.media_type)) || XLPutAttribute(w, A::MediaType))) {
    return -1;
  }
  if (!Omitted(p.media_destination) &&
      (XLPutUByte(w, Byte(p.media_destination)) || XLPutAttribute(w, A::MediaDestination))) {
    return -1;
  }
  if (!Omitted(p.simplex_mode) && (XLPutUByte(w, Byte(p.simplex_mode)) || XLPutAttribute(w, A::SimplexPageMode))) {
    return -1;
  }
  if (!Omitted(p.duplex_mode)) {
    if (XLPutUByte(w, Byte(p.duplex_mode)) || XLPutAttribute(w, A::DuplexPageMode)) return -1;
    if (!Omitted(p.duplex_side) && (XLPutUByte(w, Byte(p.duplex_side)) || XLPutAttribute(w, A::DuplexPageSide))) {
      return -1;
    }
  }
  return XLPutOperator(w, Op::BeginPage);
}

int XLEndPage(XLWriter& w, std::uint16_t copies) {
  if (copies != 0 && (XLPutUInt16(w, copies) || XLPutAttribute(w, A::PageCopies))) return -1;
  return XLPutOperator(w, Op::EndPage);
}

int XLOpenDataSource(XLWriter& w, XLSourceType source_type, XLDataOrg data_org) {
  if (XLPutUByte(w, Byte(source_type)) || XLPutAttribute(w, A::SourceType) || XLPutUByte(w, Byte(data_org)) ||
      XLPutAttribute(w, A::DataOrg) || XLPutOperator(w, Op::OpenDataSource)) {
    return -1;
  }
  return 0;
}

int XLCloseDataSource(XLWriter& w) { return XLPutOperator(w, Op::CloseDataSource); }

int XLComment(XLWriter& w, std::string_view text) {
  if (XLPutUByteArray(w, Bytes(text)) || XLPutAttribute(w, A::CommentData) || XLPutOperator(w, Op::Comment)) {
    return -1;
  }
  return 0;
}

int XLVendorCommentPC(XLWriter& w, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "KVPC=%02u", value & 0xFFu);
  return XLComment(w, text);
}

int XLVendorCommentSR(XLWriter& w, unsigned first, unsigned second) {
  char text[16];
  std::snprintf(text, sizeof text, "KVSR=%02u", (first | (second << 2)) & 0xFFu);
  return XLComment(w, text);
}

int XLVendorCommentCC(XLWriter& w) { return XLComment(w, "KVCC=00"); }

int XLPushGS(XLWriter& w) { return XLPutOperator(w, Op::PushGS); }
int XLPopGS(XLWriter& w) { return XLPutOperator(w, Op::PopGS); }

int XLSetPageDefaultCTM(XLWriter& w) { return AfterPageChange(w, XLPutOperator(w, Op::SetPageDefaultCTM)); }

int XLSetPageOrigin(XLWriter& w, std::int16_t x, std::int16_t y) {
  const int r = (XLPutSInt16XY(w, x, y) || XLPutAttribute(w, A::PageOrigin) || XLPutOperator(w, Op::SetPageOrigin))
                    ? -1
                    : 0;
  return AfterPageChange(w, r);
}

int XLSetPageRotation(XLWriter& w, std::int32_t angle) {
  std::int64_t a = angle;
  if (a > 360) {
    a = ((a - 361) % 360) + 1;
  } else if (a < -360) {
    a = -(((-a - 361) % 360) + 1);
  }
  const int r = (XLPutSInt16(w, static_cast<std::int16_t>(a)) || XLPutAttribute(w, A::PageAngle) ||
                 XLPutOperator(w, Op::SetPageRotation))
                    ? -1
                    : 0;
  return AfterPageChange(w, r);
}

int XLSetPageScale(XLWriter& w, float x, float y) {
  const int r =
      (XLPutReal32XY(w, x, y) || XLPutAttribute(w, A::PageScale) || XLPutOperator(w, Op::SetPageScale)) ? -1 : 0;
  return AfterPageChange(w, r);
}

int XLSetPageOriginSteps(XLWriter& w, std::int64_t x, std::int64_t y) {
  // Offsets are device coordinates or their negations; the bound keeps the
  // number of steps finite whatever a caller passes.
  constexpr std::int64_t kBound = std::int64_t{1} << 32;
  x = std::clamp(x, -kBound, kBound);
  y = std::clamp(y, -kBound, kBound);
  for (;;) {
    std::int64_t sx = std::min<std::int64_t>(x, 32767);
    std::int64_t sy = std::min<std::int64_t>(y, 32767);
    if (sx < -32767) sx = -32768;
    if (sy < -32767) sy = -32768;
    if (XLSetPageOrigin(w, static_cast<std::int16_t>(sx), static_cast<std::int16_t>(sy)) != 0) return -1;
    if (sx == x && sy == y) return 0;
    x -= sx;
    y -= sy;
  }
}

float FastHypot(float x, float y) {
  float p = std::max(std::fabs(x), std::fabs(y));
  float q = std::min(std::fabs(x), std::fabs(y));
  if (q == 0.0f) return p;
  for (int i = 0; i < 3; ++i) {
    float r = (q / p) * (q / p);
    r = r / (4.0f + r);
    p = p + 2.0f * r * p;
    q = q * r;
  }
  return p;
}

int XLSetPageTransform(XLWriter& w, float a, float b, float c, float d, float e, float f) {
  std::int32_t rotation = 0;
  float sx, sy;
  const char* note = nullptr;
  if (b == 0.0f && c == 0.0f) {
    if (a < 0.0f && d < 0.0f) {
      rotation = 180;
    } else if (!(a > 0.0f && d > 0.0f)) {
      note = "MIRROR!!!";
    }
    sx = std::fabs(a);
    sy = std::fabs(d);
  } else if (a == 0.0f && d == 0.0f) {
    rotation = 90;
    if (b > 0.0f && c < 0.0f) {
      rotation = 270;
    } else if (!(b < 0.0f && c > 0.0f)) {
      note = "MIRROR!!!";
    }
    sx = std::fabs(b);
    sy = std::fabs(c);
  } else {
    note = "CTM!!!";
    PolarRotationAndScale(a, b, c, d, rotation, sx, sy);
  }
  // The comment only marks what the printer cannot be told; its result does
  // not count (a failed write still stops the steps below).
  if (note != nullptr) (void)XLComment(w, note);
  if (XLSetPageDefaultCTM(w) || XLSetPageOriginSteps(w, TruncateOffset(e), TruncateOffset(f)) ||
      XLSetPageRotation(w, rotation) || XLSetPageScale(w, sx, sy)) {
    return -1;
  }
  return 0;
}

int PushXLPointScale(XLWriter& w, const XLPointScale& s) {
  if ((s.offset_x != 0 || s.offset_y != 0) && XLSetPageOriginSteps(w, s.offset_x, s.offset_y) != 0) return -1;
  if (s.rotation != 0 && XLSetPageRotation(w, s.rotation) != 0) return -1;
  if (!(s.scale_x == 1.0f && s.scale_y == 1.0f) && XLSetPageScale(w, s.scale_x, s.scale_y) != 0) return -1;
  return 0;
}

int PopXLPointScale(XLWriter& w, const XLPointScale& s) {
  if (!(s.scale_x == 1.0f && s.scale_y == 1.0f) && XLSetPageScale(w, 1.0f / s.scale_x, 1.0f / s.scale_y) != 0) {
    return -1;
  }
  if (s.rotation != 0 && XLSetPageRotation(w, -std::int32_t{s.rotation}) != 0) return -1;
  if ((s.offset_x != 0 || s.offset_y != 0) &&
      XLSetPageOriginSteps(w, -std::int64_t{s.offset_x}, -std::int64_t{s.offset_y}) != 0) {
    return -1;
  }
  return 0;
}

}  // namespace vorlgfx
