// Selecting the pen and the brush: ROPs, transparency, and the colour or
// pattern of the brush.
#include "brush/brush.h"

#include <algorithm>
#include <array>

#include "brush/brush_patterns.h"
#include "job/job.h"
#include "pdev/pdev.h"
#include "xl/xl_ops.h"

namespace vorlgfx {
namespace {

// The ROP3 of each GDI mix code 1-16: the pattern (pen or brush) against the
// destination.
constexpr std::array<std::uint8_t, 16> kMixRop = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                                  0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
constexpr std::uint8_t kMixCopyPen = 13;
constexpr std::uint8_t kMixNop = 11;  // the destination is left: a transparent background
// The ROP3s a pen may take; any other draws the pen plainly.
constexpr std::array<std::uint8_t, 4> kPenRops = {0xA0, 0xAA, 0xF0, 0xFA};
constexpr std::uint8_t kRopCopy = 0xF0;

std::uint8_t MixRop(unsigned mix) { return kMixRop[((mix & 0xF) + 15) % 16]; }

std::uint8_t MixOfRop(std::uint8_t rop) {
  for (std::size_t i = 0; i < kMixRop.size(); ++i)
    if (kMixRop[i] == rop) return static_cast<std::uint8_t>(i + 1);
  return kMixCopyPen;
}

int WriteRop(XLWriter& w, int type, const ROP4* rop) {
  if (!rop) return 0;
  std::uint8_t rop3 = static_cast<std::uint8_t>(*rop & 0xFF);
  if (type == kSourcePen && std::find(kPenRops.begin(), kPenRops.end(), rop3) == kPenRops.end()) rop3 = kRopCopy;
  return XLSetROP(w, rop3);
}

int SetTxModes(XLWriter& w, XLTxMode mode) { return XLSetPaintTxMode(w, mode) | XLSetSourceTxMode(w, mode); }

// The watermark's colour (a COLORREF setting) as a device colour, each
// channel half way to white: the lightened form the sheet's preview shows,
// the hue kept. A screen of dots would keep the hue only at the printer's
// own resolution, and text and frame must print alike.
std::uint32_t LightenedWatermarkColor(PrinterPdev& pdev) {
  const std::uint32_t c = GetPdevSetting32(pdev, vorl::DDMID::WatermarkColor);
  const std::uint32_t device = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  std::uint32_t out = 0;
  for (const int shift : {0, 8, 16}) out |= (128u + ((device >> shift) & 0xFFu) / 2) << shift;
  return out;
}

}  // namespace

std::uint16_t RopToWriterRop(MIX mix) {
  return static_cast<std::uint16_t>((MixRop((mix >> 8) & 0xFF) << 8) | MixRop(mix & 0xFF));
}

std::uint16_t RopToMix(ROP4 rop) {
  return static_cast<std::uint16_t>((MixOfRop(static_cast<std::uint8_t>(rop >> 8)) << 8) |
                                    MixOfRop(static_cast<std::uint8_t>(rop)));
}

int SelectFillSource(PrinterPdev& pdev, int type, const POINTL* origin, BRUSHOBJ* brush, const ROP4* rop) {
  XLWriter& w = pdev.job.writer;
  const int target = type < 0 ? -type : type;
  if (!brush) return WriteRop(w, target, rop) == 0 && SetTxModes(w, XLTxMode::Opaque) == 0 ? 1 : 0;
  // A solid brush has no realised record. A pattern brush's style is 6 or
  // more, so the style alone does not tell it from a solid one.
  const RealizedBrush* realized = nullptr;
  if (brush->iSolidColor == 0xFFFFFFFF) {
    realized = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
    if (!realized) return 0;
  }
  int kind = kOpaquePattern;
  if (rop) {
    if ((RopToMix(*rop) >> 8) == kMixNop) kind = kTransparentBackground;
    if (WriteRop(w, target, rop) != 0) return 0;
  }
  int r;
  if (realized && realized->hatch < kHatchStyles) {
    // The hatch lines are the brush's colour (palette entry 1).
    r = SendHatchPattern(pdev, target, kind, realized->color(1), realized->color(0), origin, realized->hatch);
  } else if (!realized) {
    const bool lightened = IsSecondPassMode(&pdev) && GetSecondPassValue(&pdev);
    r = SetTxModes(w, XLTxMode::Opaque);
    if (r == 0 && !SetSolidColor(pdev, lightened ? LightenedWatermarkColor(pdev) : brush->iSolidColor, target, false))
      r = -1;
  } else if (realized->format == BMF_1BPP) {
    const std::size_t bytes = PatternRowBytes(realized->width, 1) * static_cast<std::size_t>(realized->height);
    r = SendMonoPattern(pdev, target, kind, realized->color(0), realized->color(1), origin, realized->width,
                        realized->height, std::span(realized->rows(), bytes), PatternPixelKind::Pattern);
  } else {
    r = SendColorPattern(pdev, target, origin, *realized);
  }
  // A pattern that cannot be sent fails the drawing: it would print in
  // whatever pen or brush was there before.
  return r == 0 ? 1 : 0;
}

int SetSolidColor(PrinterPdev& pdev, std::uint32_t color, int type, bool text) {
  XLWriter& w = pdev.job.writer;
  std::uint8_t pixel[3] = {static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(color >> 8),
                           static_cast<std::uint8_t>(color >> 16)};
  const int kind = ConvertBrushColor(pdev, pixel, text);
  const bool pen = type == kSourcePen || type == kSourceBoth;
  const bool fill = type == kSourceBrush || type == kSourceBoth;
  int r = 0;
  if (kind == kBrushColorGray) {
    r |= XLSetColorSpace(w, XLColorSpace::Gray);
    if (pen) r |= XLSetPenGray(w, pixel[0]);
    if (fill) r |= XLSetBrushGray(w, pixel[0]);
  } else if (kind == kBrushColorRgb) {
    r |= XLSetColorSpace(w, XLColorSpace::RGB);
    if (pen) r |= XLSetPenRGB(w, pixel[0], pixel[1], pixel[2]);
    if (fill) r |= XLSetBrushRGB(w, pixel[0], pixel[1], pixel[2]);
  } else {
    return 0;
  }
  return r == 0 ? 1 : 0;
}

}  // namespace vorlgfx
