// Device points in the 16-bit coordinate range of the stream: the point scale
// that brings 32-bit device coordinates into range, the choice of the
// smallest point type, and the packing of point runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include <vplat/types.h>

namespace vorlgfx {

// The translation and scale that bring a list of device points into range.
// A point p is sent as (p - offset) / scale; a printer that applies
// SetPageOrigin(offset) and SetPageScale(scale) around the operator sees the
// device coordinates again. The identity is {0, 0, 0, 1.0, 1.0}.
struct XLPointScale {
  std::int32_t offset_x = 0;
  std::int32_t offset_y = 0;
  std::int16_t rotation = 0;  // degrees; the computation leaves it 0
  float scale_x = 1.0f;
  float scale_y = 1.0f;
};

// A coordinate pair to send, before it is checked against a point type.
struct XLScaledPoint {
  std::int64_t x;
  std::int64_t y;
};

// Fit classes of one coordinate: which point types can carry it.
inline constexpr std::uint8_t kXLFitsUByte = 0x1;   // 0..255
inline constexpr std::uint8_t kXLFitsSByte = 0x2;   // -128..127
inline constexpr std::uint8_t kXLFitsUInt16 = 0x4;  // 0..65535
inline constexpr std::uint8_t kXLFitsSInt16 = 0x8;  // -32768..32767

// The point type a run is sent with; bytes_per_point 0 means none fits.
struct XLPointTypeChoice {
  std::uint8_t point_type;  // an XLPointType value, 0xFF for none
  std::uint8_t bytes_per_point;
};

inline constexpr std::uint8_t kXLNoPointType = 0xFF;

// Fills `out` for the points and rewrites them in place: points that all lie
// in -32768..32767 keep the identity; otherwise they are centred on their
// bounding box and divided by a whole divisor m when their width or height
// needs it. Callers that still need the points compute it on a copy.
void ComputeXLPointScale(std::size_t count, POINTL* points, XLPointScale& out);

// The point to send for an absolute coordinate, and for a coordinate relative
// to `previous`. An axis whose scale is not exactly 1.0 is divided as real32
// and truncated toward zero.
[[nodiscard]] XLScaledPoint ScaleXLPoint(const XLPointScale& scale, POINTL point);
XLScaledPoint ScaleXLOffset(const XLPointScale& scale, POINTL point, POINTL previous);

// The fit class of a value (0 when no point type can carry it).
[[nodiscard]] std::uint8_t ClassifyXLCoordinate(std::int64_t value);

// sbyte before ubyte before sint16 before uint16: the smallest type that the
// class set allows, preferring the signed one of a size.
[[nodiscard]] XLPointTypeChoice ChooseXLPointType(std::uint8_t class_set);

// The packed points of the longest run that one point type can carry.
struct XLPointRun {
  std::unique_ptr<std::uint8_t[]> data;  // the run's own bytes; null when the run is empty or failed, or
                                         // when they were packed into an XLPointBuffer
  const std::uint8_t* bytes = nullptr;   // the packed points, wherever they are
  int length = 0;                        // points in the run; -1 on failure
  std::uint8_t point_type = kXLNoPointType;
  std::uint8_t bytes_per_point = 0;
  bool relative = false;                 // offsets from the previous point
  std::size_t byte_size() const { return length > 0 ? static_cast<std::size_t>(length) * bytes_per_point : 0; }
  std::span<const std::uint8_t> packed() const { return {bytes, byte_size()}; }
};

// Room for packed runs that a caller keeps from run to run: runs of up to
// kInline bytes stay inside it, longer ones use one allocation that grows to
// the longest run and is reused, so a path's runs cost no allocation each.
class XLPointBuffer {
 public:
  static constexpr std::size_t kInline = 256;
  // Room for `size` bytes, or null when memory runs out. What was in it
  // before is gone.
  std::uint8_t* Reserve(std::size_t size);

 private:
  std::uint8_t inline_[kInline];
  std::unique_ptr<std::uint8_t[]> heap_;
  std::size_t heap_size_ = 0;
};

// Builds a run from the first points (at most 65535 of them). Relative coding
// is tried when `current` is given and `allow_relative` is set; it is chosen
// unless the absolute form takes fewer bytes per point. `current` (when
// given) ends at the last point of the run, or with `bezier` at the end point
// of its last whole segment, since the three points of a Bezier segment are
// all relative to the segment's start. A run of length 0 means not even the
// first point fits.
[[nodiscard]] XLPointRun BuildXLPointRun(std::span<const POINTL> points, const XLPointScale& scale, POINTL* current,
                                         bool allow_relative, bool bezier);
// The same run packed into `buffer`: its bytes stay valid until the buffer
// packs the next run or goes away.
[[nodiscard]] XLPointRun BuildXLPointRun(std::span<const POINTL> points, const XLPointScale& scale, POINTL* current,
                                         bool allow_relative, bool bezier, XLPointBuffer& buffer);

// 28.4 fixed-point points to whole device units, rounded toward minus
// infinity. `out` holds as many points as `fixed`.
void FixPointsToDevice(std::span<const POINTL> fixed, POINTL* out);

}  // namespace vorlgfx
