// Brushes and fill sources: GDI brushes and mixes become the pen and brush
// of the stream (a solid colour, a hatch, a one-bit or a colour pattern) with
// the ROP and transparency modes. Pattern brushes are realised into records
// the engine keeps (DrvRealizeBrush).
#pragma once

#include <cstdint>
#include <span>

#include "vplat/ddi.h"

namespace vorlgfx {

struct PrinterPdev;

// Targets of a selection: the pen, the brush or both. Passed negated, the
// target asks for the watermark screen's form that ORs its colour onto the
// page.
inline constexpr int kSourcePen = 1;
inline constexpr int kSourceBrush = 2;
inline constexpr int kSourceBoth = 3;

// (background ROP3 << 8) | foreground ROP3 of a GDI mix.
[[nodiscard]] std::uint16_t RopToWriterRop(MIX mix);
// (background mix << 8) | foreground mix of a ROP4; a ROP3 without a mix
// gives mix 13 (copy the pen).
[[nodiscard]] std::uint16_t RopToMix(ROP4 rop);

// DrvRealizeBrush: the brush's pattern and palette in a record the engine
// keeps. FALSE (with ERROR_INVALID_PARAMETER for a missing object) when it
// cannot be made.
[[nodiscard]] BOOL RealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate,
                                ULONG hatch);

// Sets the pen, the brush or both (`type`) from `brush` (null: only the ROP
// and opaque modes), with the ROP of `rop` when given: 1, or 0 when the
// brush cannot be fetched, a write failed or the colour could not be had.
[[nodiscard]] int SelectFillSource(PrinterPdev& pdev, int type, const POINTL* origin, BRUSHOBJ* brush, const ROP4* rop);
// A solid colour (a device colour: blue in the low byte) for the pen, the
// brush or both: 1, or 0.
[[nodiscard]] int SetSolidColor(PrinterPdev& pdev, std::uint32_t color, int type, bool text);

// Colour classes of ConvertBrushColor.
inline constexpr int kBrushColorFailed = 0;
inline constexpr int kBrushColorRgb = 1;
inline constexpr int kBrushColorGray = 2;
// Brings pixels (blue, green, red each) to what the printer takes, after the
// page's colour detection has seen them: kBrushColorRgb with the pixels as
// red, green, blue, kBrushColorGray with one gray byte a pixel first in
// `pixels`, or kBrushColorFailed.
[[nodiscard]] int ConvertBrushColor(PrinterPdev& pdev, std::span<std::uint8_t> pixels, bool text);

}  // namespace vorlgfx
