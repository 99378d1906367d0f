// Range reduction and packing of device points.
#include "xl/xl_points.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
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

namespace {

// The form a run goes in: relative unless the absolute form takes fewer
// bytes a point.
struct RunForm {
  XLPointTypeChoice type;
  bool relative = false;
};

RunForm ChooseForm(XLPointTypeChoice abs_type, XLPointTypeChoice rel_type) {
  const bool relative = rel_type.bytes_per_point != 0 &&
                        (abs_type.bytes_per_point == 0 || abs_type.bytes_per_point >= rel_type.bytes_per_point);
  return {relative ? rel_type : abs_type, relative};
}

// A run of `length` points in `form` with room for its bytes: its own
// allocation, or the caller's buffer when one is given. Null room means
// memory ran out.
std::uint8_t* StartRun(XLPointRun& run, std::size_t length, RunForm form, XLPointBuffer* buffer) {
  const std::size_t size = length * form.type.bytes_per_point;
  std::uint8_t* room = nullptr;
  if (buffer != nullptr) {
    room = buffer->Reserve(size);
  } else {
    run.data.reset(new (std::nothrow) std::uint8_t[size]);
    room = run.data.get();
  }
  run.bytes = room;
  run.length = static_cast<int>(length);
  run.point_type = form.type.point_type;
  run.bytes_per_point = form.type.bytes_per_point;
  run.relative = form.relative;
  return room;
}

// The run as the general rules build it: every point scaled through
// ScaleXLPoint and ScaleXLOffset and classed one coordinate at a time. Taken
// for runs whose scale divides.
XLPointRun BuildScaledRun(std::span<const POINTL> points, const XLPointScale& scale, POINTL* current,
                          bool allow_relative, bool bezier, XLPointBuffer* buffer) {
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

  if (length == 0) return XLPointRun{};
  const XLPointTypeChoice abs_type = ChooseXLPointType(abs_set);
  const XLPointTypeChoice rel_type = use_relative ? ChooseXLPointType(rel_set) : XLPointTypeChoice{kXLNoPointType, 0};
  if (abs_type.bytes_per_point == 0 && rel_type.bytes_per_point == 0) return FailedRun();
  const RunForm form = ChooseForm(abs_type, rel_type);
  const XLPointTypeChoice chosen = form.type;
  const bool relative = form.relative;

  XLPointRun run;
  std::uint8_t* out = StartRun(run, length, form, buffer);
  if (out == nullptr) return FailedRun();
  POINTL running = current != nullptr ? *current : POINTL{};
  for (std::size_t i = 0; i < length; ++i) {
    const XLScaledPoint p = relative ? ScaleXLOffset(scale, points[i], running) : ScaleXLPoint(scale, points[i]);
    PutPoint(out + i * chosen.bytes_per_point, chosen.bytes_per_point, p);
    if (!bezier || i % 3 == 2) running = points[i];
  }
  if (current != nullptr) *current = running;
  return run;
}

// The point types that can carry every coordinate of a form seen so far, as
// two OR accumulators: of the coordinates themselves (all fit an unsigned
// type when no bit above it is set) and of their magnitudes v ^ (v >> 63),
// which is v for v >= 0 and -v - 1 below (all fit a signed type of n bits
// when no bit from n - 1 up is set). Differences of two 32-bit coordinates
// are exact in 64 bits, so nothing wraps into a range by accident.
struct Classes {
  std::uint64_t plain = 0;
  std::uint64_t magnitude = 0;
  void Add(std::int64_t v) {
    plain |= static_cast<std::uint64_t>(v);
    magnitude |= static_cast<std::uint64_t>(v ^ (v >> 63));
  }
  // Joins the accumulators of a block taken in 32 bits (see Block below). A
  // negative coordinate leaves bit 31 set, which rules out the unsigned
  // types as its sign extension would; magnitudes are never negative.
  void Merge(std::uint32_t block_plain, std::uint32_t block_magnitude) {
    plain |= block_plain;
    magnitude |= block_magnitude;
  }
  // Some 16-bit type still holds (the byte types lie inside them).
  bool Holds() const { return ((plain >> 16) == 0) | ((magnitude >> 15) == 0); }
  std::uint8_t Set() const {
    return ((plain >> 8) == 0 ? kXLFitsUByte : 0) | ((magnitude >> 7) == 0 ? kXLFitsSByte : 0) |
           ((plain >> 16) == 0 ? kXLFitsUInt16 : 0) | ((magnitude >> 15) == 0 ? kXLFitsSInt16 : 0);
  }
};

constexpr Classes kNoForm{~std::uint64_t{0}, ~std::uint64_t{0}};

std::uint32_t Diff(LONG a, LONG b) { return static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b); }

// A difference of a coordinate below 2^30 in magnitude and any 32-bit one
// lies within 3 * 2^30, so when its low 32 bits fit a 16-bit type the
// difference itself does: a wrong one would be 2^32 away.
constexpr int kSmallBits = 30;
std::uint32_t Magnitude32(std::int32_t v) { return static_cast<std::uint32_t>(v ^ (v >> 31)); }
bool IsSmall(POINTL q) { return ((Magnitude32(q.x) | Magnitude32(q.y)) >> kSmallBits) == 0; }

// The coordinates of a point list read as one flat list x0 y0 x1 y1 ...: the
// same work then applies to both axes, and a point's base is the coordinate
// two places back. Read through bytes, which may alias anything.
static_assert(sizeof(POINTL) == 8 && offsetof(POINTL, x) == 0 && offsetof(POINTL, y) == 4);
inline std::int32_t Coord(const POINTL* p, std::ptrdiff_t k) {
  std::int32_t v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(p) + k * 4, sizeof v);
  return v;
}

// Four coordinates at once, in vector registers where the target has them.
using U4 = std::uint32_t __attribute__((vector_size(16)));
using S4 = std::int32_t __attribute__((vector_size(16)));
inline U4 Load4(const POINTL* p, std::ptrdiff_t k) {
  U4 v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(p) + k * 4, sizeof v);
  return v;
}
inline U4 Magnitude4(U4 v) { return v ^ static_cast<U4>(static_cast<S4>(v) >> 31); }
inline std::uint32_t Or4(U4 v) { return v[0] | v[1] | v[2] | v[3]; }

// The accumulators of one block of points in 32 bits, taken four
// coordinates at a time. With a small origin, an absolute coordinate that
// seems to fit does. With a small point before the block, the relative ones
// that seem to fit do too: each step that fits moves less than 2^16, so every
// base in the block stays far enough from the ends of 32 bits. Either way
// the block holds only where its differences are exact, and its last point
// is checked before it becomes the base of the next.
struct Block {
  static constexpr std::size_t kLinePoints = 8;   // four vectors of coordinates
  static constexpr std::size_t kCurvePoints = 6;  // two whole curve segments
  std::uint32_t abs_plain = 0, abs_magnitude = 0, rel_plain = 0, rel_magnitude = 0;

  struct Sums {
    U4 abs_plain{}, abs_magnitude{}, rel_plain{}, rel_magnitude{};
    void Add(U4 v, U4 origin, U4 base) {
      const U4 a = v - origin, r = v - base;
      abs_plain |= a;
      abs_magnitude |= Magnitude4(a);
      rel_plain |= r;
      rel_magnitude |= Magnitude4(r);
    }
    Block Reduce() const { return {Or4(abs_plain), Or4(abs_magnitude), Or4(rel_plain), Or4(rel_magnitude)}; }
  };
  static U4 Pair(POINTL a, POINTL b) {
    return U4{static_cast<std::uint32_t>(a.x), static_cast<std::uint32_t>(a.y), static_cast<std::uint32_t>(b.x),
              static_cast<std::uint32_t>(b.y)};
  }
  // The points of a line, each relative to the point before it (p[-1]
  // must exist).
  static Block Line(const POINTL* p, POINTL origin) {
    Sums s;
    const U4 o = Pair(origin, origin);
    for (std::ptrdiff_t k = 0; k < static_cast<std::ptrdiff_t>(2 * kLinePoints); k += 4)
      s.Add(Load4(p, k), o, Load4(p, k - 2));
    return s.Reduce();
  }
  // The points of a curve from the start of a segment, each relative to the
  // end of the segment before (p[-1] must exist).
  static Block Curve(const POINTL* p, POINTL origin) {
    Sums s;
    const U4 o = Pair(origin, origin);
    const POINTL first = p[-1], second = p[2];
    s.Add(Load4(p, 0), o, Pair(first, first));
    s.Add(Load4(p, 4), o, Pair(first, second));
    s.Add(Load4(p, 8), o, Pair(second, second));
    return s.Reduce();
  }
};

// Packing n points as one type: absolute from `origin`, or relative to the
// point before (a line) or to the end of the segment before (a curve), the
// first ones to `before`. A point type of 2 bytes carries a byte a
// coordinate, one of 4 bytes a little-endian 16-bit word. Only the low bytes
// of a difference go out, so 32-bit wrapping does no harm here.
template <std::size_t kBytes>
void PutCoord(std::uint8_t* out, std::size_t k, std::uint32_t v) {
  if constexpr (kBytes == 2) {
    out[k] = static_cast<std::uint8_t>(v);
  } else if constexpr (std::endian::native == std::endian::little) {
    const auto word = static_cast<std::uint16_t>(v);
    std::memcpy(out + 2 * k, &word, 2);
  } else {
    out[2 * k] = static_cast<std::uint8_t>(v);
    out[2 * k + 1] = static_cast<std::uint8_t>(v >> 8);
  }
}

// Four coordinates at once: narrowed to bytes or 16-bit words and stored
// together where the words' order in memory is already the stream's.
using U4x8 = std::uint8_t __attribute__((vector_size(4)));
using U4x16 = std::uint16_t __attribute__((vector_size(8)));
template <std::size_t kBytes>
void PutCoords4(std::uint8_t* out, std::size_t k, U4 v) {
  if constexpr (kBytes == 2) {
    const U4x8 bytes = __builtin_convertvector(v, U4x8);
    std::memcpy(out + k, &bytes, sizeof bytes);
  } else if constexpr (std::endian::native == std::endian::little) {
    const U4x16 words = __builtin_convertvector(v, U4x16);
    std::memcpy(out + 2 * k, &words, sizeof words);
  } else {
    for (std::size_t j = 0; j < 4; ++j) PutCoord<kBytes>(out, k + j, v[j]);
  }
}

// Sixteen coordinates at once, the main pace of packing: narrowing four
// vectors together takes fewer steps than narrowing each alone. Wider than
// the baseline's registers, they are passed by reference only.
using U16 = std::uint32_t __attribute__((vector_size(64)));
using U16x8 = std::uint8_t __attribute__((vector_size(16)));
using U16x16 = std::uint16_t __attribute__((vector_size(32)));
inline void Load16(U16& v, const POINTL* p, std::ptrdiff_t k) {
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(p) + k * 4, sizeof v);
}
inline void Join(U16& v, U4 a, U4 b, U4 c, U4 d) {
  using U8 = std::uint32_t __attribute__((vector_size(32)));
  const U8 ab = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
  const U8 cd = __builtin_shufflevector(c, d, 0, 1, 2, 3, 4, 5, 6, 7);
  v = __builtin_shufflevector(ab, cd, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}
// The first kCount of the sixteen coordinates go out.
template <std::size_t kBytes, std::size_t kCount = 16>
void PutCoords16(std::uint8_t* out, std::size_t k, const U16& v) {
  if constexpr (kBytes == 2) {
    const U16x8 bytes = __builtin_convertvector(v, U16x8);
    std::memcpy(out + k, &bytes, kCount);
  } else if constexpr (std::endian::native == std::endian::little) {
    const U16x16 words = __builtin_convertvector(v, U16x16);
    std::memcpy(out + 2 * k, &words, 2 * kCount);
  } else {
    for (std::size_t j = 0; j < kCount; ++j) PutCoord<kBytes>(out, k + j, v[j]);
  }
}

template <std::size_t kBytes>
void PackAbsolute(std::uint8_t* out, const POINTL* p, std::size_t n, POINTL origin) {
  const U4 o = Block::Pair(origin, origin);
  U16 o16, v;
  Join(o16, o, o, o, o);
  std::size_t k = 0;
  for (; k + 16 <= 2 * n; k += 16) {
    Load16(v, p, static_cast<std::ptrdiff_t>(k));
    v -= o16;
    PutCoords16<kBytes>(out, k, v);
  }
  for (; k + 4 <= 2 * n; k += 4) PutCoords4<kBytes>(out, k, Load4(p, static_cast<std::ptrdiff_t>(k)) - o);
  for (; k < 2 * n; ++k)
    PutCoord<kBytes>(out, k, Diff(Coord(p, static_cast<std::ptrdiff_t>(k)), o[k & 1]));
}

template <std::size_t kBytes>
void PackLine(std::uint8_t* out, const POINTL* p, std::size_t n, POINTL before) {
  if (n == 0) return;
  PutCoord<kBytes>(out, 0, Diff(p[0].x, before.x));
  PutCoord<kBytes>(out, 1, Diff(p[0].y, before.y));
  std::size_t k = 2;
  U16 v, base;
  for (; k + 16 <= 2 * n; k += 16) {
    const auto i = static_cast<std::ptrdiff_t>(k);
    Load16(v, p, i);
    Load16(base, p, i - 2);
    v -= base;
    PutCoords16<kBytes>(out, k, v);
  }
  for (; k + 4 <= 2 * n; k += 4) {
    const auto i = static_cast<std::ptrdiff_t>(k);
    PutCoords4<kBytes>(out, k, Load4(p, i) - Load4(p, i - 2));
  }
  for (; k < 2 * n; ++k) {
    const auto i = static_cast<std::ptrdiff_t>(k);
    PutCoord<kBytes>(out, k, Diff(Coord(p, i), Coord(p, i - 2)));
  }
}

template <std::size_t kBytes>
void PackCurve(std::uint8_t* out, const POINTL* p, std::size_t n, POINTL before) {
  std::size_t s = 0;
  // Two whole segments at a time: three vectors of coordinates.
  for (; s + 6 <= n; s += 6) {
    const POINTL first = s == 0 ? before : p[s - 1], second = p[s + 2];
    const auto k = static_cast<std::ptrdiff_t>(2 * s);
    U16 v;
    Join(v, Load4(p, k) - Block::Pair(first, first), Load4(p, k + 4) - Block::Pair(first, second),
         Load4(p, k + 8) - Block::Pair(second, second), U4{});
    PutCoords16<kBytes, 12>(out, 2 * s, v);
  }
  for (; s < n; s += 3) {
    const POINTL b = s == 0 ? before : p[s - 1];
    const std::int32_t base[2] = {b.x, b.y};
    const std::size_t end = 2 * std::min(s + 3, n);
    for (std::size_t k = 2 * s; k < end; ++k)
      PutCoord<kBytes>(out, k, Diff(Coord(p, static_cast<std::ptrdiff_t>(k)), base[k & 1]));
  }
}

template <std::size_t kBytes>
void Pack(std::uint8_t* out, const POINTL* p, std::size_t n, POINTL origin, POINTL before, bool relative,
          bool bezier) {
  if (!relative) {
    PackAbsolute<kBytes>(out, p, n, origin);
  } else if (bezier) {
    PackCurve<kBytes>(out, p, n, before);
  } else {
    PackLine<kBytes>(out, p, n, before);
  }
}

// Runs are what a path-heavy page spends its time on. Without a divisor
// every coordinate is a plain difference, taken in two passes: the run's
// length with the types each form can take, then the packing in the chosen
// one.
XLPointRun BuildRun(std::span<const POINTL> points, const XLPointScale& scale, POINTL* current, bool allow_relative,
                    bool bezier, XLPointBuffer* buffer) {
  if (!(scale.scale_x == 1.0f && scale.scale_y == 1.0f)) {
    return BuildScaledRun(points, scale, current, allow_relative, bezier, buffer);
  }
  const std::size_t n = std::min(points.size(), kMaxRunPoints);
  const bool use_relative = allow_relative && current != nullptr;
  const POINTL origin{scale.offset_x, scale.offset_y};
  const POINTL before = use_relative ? *current : POINTL{};
  const POINTL* p = points.data();

  // One pass: each point joins the classes of both forms while one of them
  // still holds in 16 bits. The first point (or curve segment) goes alone, as
  // its relative base is the current point; then whole blocks are taken in 32
  // bits while the classes hold and the point before each block is small.
  // The classes only ever lose types, so a block that fails is walked again
  // point by point in 64 bits to find where the run ends.
  Classes absolute, relative_form = use_relative ? Classes{} : kNoForm;
  POINTL base = before;
  int segment_point = 0;
  std::size_t length = 0;
  auto add_point = [&] {
    Classes a = absolute, r = relative_form;
    const std::int64_t x = p[length].x, y = p[length].y;
    a.Add(x - origin.x);
    a.Add(y - origin.y);
    r.Add(x - base.x);
    r.Add(y - base.y);
    if (!(a.Holds() || r.Holds())) return false;
    absolute = a;
    relative_form = r;
    if (!bezier || ++segment_point == 3) {
      base = p[length];
      segment_point = 0;
    }
    ++length;
    return true;
  };
  const std::size_t alone = bezier ? 3 : 1;
  bool open = true;
  while (open && length < std::min(alone, n)) open = add_point();
  if (open && length == alone && IsSmall(origin) && IsSmall(p[length - 1])) {
    const std::size_t step = bezier ? Block::kCurvePoints : Block::kLinePoints;
    while (length + step <= n) {
      const Block b = bezier ? Block::Curve(p + length, origin) : Block::Line(p + length, origin);
      Classes a = absolute, r = relative_form;
      a.Merge(b.abs_plain, b.abs_magnitude);
      r.Merge(b.rel_plain, b.rel_magnitude);
      if (!(a.Holds() || r.Holds())) break;
      absolute = a;
      relative_form = r;
      length += step;
      if (!IsSmall(p[length - 1])) break;
    }
    base = p[length - 1];  // blocks end on whole segments
  }
  while (open && length < n) open = add_point();

  if (length == 0) return XLPointRun{};
  const XLPointTypeChoice abs_type = ChooseXLPointType(absolute.Set());
  const XLPointTypeChoice rel_type = ChooseXLPointType(relative_form.Set());
  const RunForm form = ChooseForm(abs_type, rel_type);

  XLPointRun run;
  std::uint8_t* out = StartRun(run, length, form, buffer);
  if (out == nullptr) return FailedRun();
  if (form.type.bytes_per_point == 2) {
    Pack<2>(out, p, length, origin, before, form.relative, bezier);
  } else {
    Pack<4>(out, p, length, origin, before, form.relative, bezier);
  }
  // The current point ends at the run's last point, or the end of its last
  // whole segment.
  const std::size_t ended = bezier ? length - length % 3 : length;
  if (current != nullptr && ended > 0) *current = p[ended - 1];
  return run;
}

}  // namespace

std::uint8_t* XLPointBuffer::Reserve(std::size_t size) {
  if (size <= kInline) return inline_;
  if (size > heap_size_) {
    heap_.reset();  // the old room goes first, so the two are never held at once
    heap_.reset(new (std::nothrow) std::uint8_t[size]);
    heap_size_ = heap_ ? size : 0;
  }
  return heap_.get();
}

XLPointRun BuildXLPointRun(std::span<const POINTL> points, const XLPointScale& scale, POINTL* current,
                           bool allow_relative, bool bezier) {
  return BuildRun(points, scale, current, allow_relative, bezier, nullptr);
}

XLPointRun BuildXLPointRun(std::span<const POINTL> points, const XLPointScale& scale, POINTL* current,
                           bool allow_relative, bool bezier, XLPointBuffer& buffer) {
  return BuildRun(points, scale, current, allow_relative, bezier, &buffer);
}

void FixPointsToDevice(std::span<const POINTL> fixed, POINTL* out) {
  for (std::size_t i = 0; i < fixed.size(); ++i) {
    out[i].x = fixed[i].x >> 4;
    out[i].y = fixed[i].y >> 4;
  }
}

}  // namespace vorlgfx
