// Selecting the pen and the brush: ROPs, transparency and the colour.
#include "brush.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "pdev.h"
#include "xl_ops.h"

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

int Opaque(XLWriter& w) { return XLSetPaintTxMode(w, XLTxMode::Opaque) | XLSetSourceTxMode(w, XLTxMode::Opaque); }

// One target (pen or brush) from the brush.
int SelectOne(PrinterPdev& pdev, int type, BRUSHOBJ* brush, const ROP4* rop) {
  XLWriter& w = pdev.job.writer;
  if (!brush) return WriteRop(w, type, rop) == 0 && Opaque(w) == 0 ? 1 : 0;
  if (WriteRop(w, type, rop) != 0 || Opaque(w) != 0) return 0;
  return SetSolidColor(pdev, brush->iSolidColor, type, false);
}

}  // namespace

std::uint16_t RopToWriterRop(MIX mix) {
  return static_cast<std::uint16_t>((MixRop((mix >> 8) & 0xFF) << 8) | MixRop(mix & 0xFF));
}

std::uint16_t RopToMix(ROP4 rop) {
  return static_cast<std::uint16_t>((MixOfRop(static_cast<std::uint8_t>(rop >> 8)) << 8) |
                                    MixOfRop(static_cast<std::uint8_t>(rop)));
}

BOOL RealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) { return FALSE; }

int SelectFillSource(PrinterPdev& pdev, int type, const POINTL*, BRUSHOBJ* brush, const ROP4* rop) {
  const int target = type < 0 ? -type : type;
  if (target == kSourceBoth)
    return SelectOne(pdev, kSourcePen, brush, rop) && SelectOne(pdev, kSourceBrush, brush, rop) ? 1 : 0;
  return SelectOne(pdev, target, brush, rop);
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
