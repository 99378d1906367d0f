// The pattern side of brushes: the record a realised brush is kept in, the
// hatch bitmaps, and the senders of one-bit, hatch, colour and watermark
// patterns. Internal to the brush code.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "vplat/ddi.h"

namespace vorlgfx {

struct PrinterPdev;

// A realised brush, in memory the engine keeps: this head, the pattern's
// rows (top-down, each a multiple of 4 bytes; 24-bit pixels as blue, green,
// red), then at `palette_position` the palette of `palette_entries` device
// colours. A hatch brush has no rows.
struct RealizedBrush {
  std::int32_t width;
  std::int32_t height;
  std::uint32_t format;  // BMF_1BPP, BMF_4BPP, BMF_8BPP or BMF_24BPP
  std::uint32_t flags;   // the pattern's, with BMF_TOPDOWN
  std::uint32_t palette_entries;
  std::uint32_t palette_position;  // from the record's start
  std::uint32_t hatch;             // 0-5 hatch styles, 6 and above a pattern
  std::uint32_t reserved[3];

  const std::uint8_t* rows() const { return reinterpret_cast<const std::uint8_t*>(this) + sizeof(RealizedBrush); }
  const std::uint32_t* palette() const {
    return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(this) + palette_position);
  }
  std::uint32_t color(std::uint32_t entry) const { return entry < palette_entries ? palette()[entry] : 0; }
};
static_assert(sizeof(RealizedBrush) == 40);

inline constexpr std::uint32_t kHatchStyles = 6;

// Row bytes of a pattern row of `width` pixels of `bits` bits.
[[nodiscard]] constexpr std::size_t PatternRowBytes(std::int64_t width, std::int64_t bits) {
  return static_cast<std::size_t>((width * bits + 31) / 32 * 4);
}

// The 16 x 16 hatch bitmap of a style: 0 on a line, 1 elsewhere; each row
// two pattern bytes, the leftmost pixel in the top bit.
[[nodiscard]] std::array<std::uint16_t, 16> HatchPattern(std::uint32_t style);

// Kinds of one-bit pattern.
inline constexpr int kOpaquePattern = 1;
inline constexpr int kTransparentBackground = 2;

// What a pattern pixel is sized for.
enum class PatternPixelKind : int {
  Hatch = 0,    // half a pattern brush's pixel, unless at the device resolution
  Pattern = 1,  // a pattern brush's pixel
  Fixed = 2,    // 48/1200 inch whatever the settings
};

// The size of one pattern pixel in 1/1200 inch, which scales a pattern to
// its destination size (pixels x resolution x size / 1200): with setting
// PatternAtDeviceResolution at 1, one device dot (1200 / resolution);
// otherwise 1200 / PatternResolution (0 taken as the device resolution),
// halved for a hatch. A device resolution of 0 is taken as 600.
[[nodiscard]] std::int32_t PatternPixelSize(PrinterPdev& pdev, PatternPixelKind kind);

// A one-bit pattern for the pen, the brush or both (`type`): the colours of
// its 0 and 1 pixels, its rows of PatternRowBytes(width, 1) bytes, its
// pixels sized by `scale`. 0 or -1.
[[nodiscard]] int SendMonoPattern(PrinterPdev& pdev, int type, int kind, std::uint32_t zero_color,
                                  std::uint32_t one_color, const POINTL* origin, std::int32_t width,
                                  std::int32_t height, std::span<const std::uint8_t> rows, PatternPixelKind scale);
[[nodiscard]] int SendHatchPattern(PrinterPdev& pdev, int type, int kind, std::uint32_t zero_color,
                                   std::uint32_t one_color, const POINTL* origin, std::uint32_t style);
[[nodiscard]] int SendColorPattern(PrinterPdev& pdev, int type, const POINTL* origin, const RealizedBrush& brush);
// The watermark's dotted screen in `color`: ORed onto the page (`or_form`)
// or ANDed with black dots.
[[nodiscard]] int SendWatermarkScreen(PrinterPdev& pdev, int type, std::uint32_t color, bool or_form);

}  // namespace vorlgfx
