// The blt core's seam to the fill and clip layer: solid brushes, the raster
// operation and the clip of a drawing call, as far as images need them.
#include "blt_internal.h"
#include "pdev.h"
#include "xl_ops.h"

namespace vorlgfx {
namespace {

// Device coordinates of a 28.4 point.
POINTL Device(const POINTFIX& p) { return {FXTOLROUND(p.x), FXTOLROUND(p.y)}; }

}  // namespace

int SelectFillSource(PrinterPdev& pdev, int type, const POINTL*, BRUSHOBJ* brush, const ROP4* rop4) {
  XLWriter& w = pdev.job.writer;
  if (rop4) {
    std::uint8_t rop3 = static_cast<std::uint8_t>(*rop4);
    if (type == kFillPen && rop3 != 0xA0 && rop3 != 0xAA && rop3 != 0xF0 && rop3 != 0xFA) rop3 = 0xF0;
    if (XLSetROP(w, rop3)) return 0;
  }
  if (XLSetPaintTxMode(w, XLTxMode::Opaque) || XLSetSourceTxMode(w, XLTxMode::Opaque)) return 0;
  if (!brush) return 1;
  // Pattern brushes are realized by the brush layer; without it none is drawn.
  if (brush->iSolidColor == 0xFFFFFFFFu) return 0;
  ImageJob* job = ImageJobOf(pdev);
  if (!job) return 0;
  const ULONG c = brush->iSolidColor;  // the device's PAL_BGR index: blue in the low byte
  const std::uint8_t px[3] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                              static_cast<std::uint8_t>(c >> 16)};
  std::uint8_t out[3];
  PdevColorSettings settings(pdev);
  const int converted =
      ConvertObjectColor(job->color, &job->class_word, settings, false, px, out, 1, 1, kObjectGraphics, false);
  if (converted < 0) return 0;
  if (converted == kConvertedGray)
    return XLSetColorSpace(w, XLColorSpace::Gray) || XLSetBrushGray(w, out[0]) ? 0 : 1;
  return XLSetColorSpace(w, XLColorSpace::RGB) || XLSetBrushRGB(w, out[2], out[1], out[0]) ? 0 : 1;
}

int SetClipFromCopy(PrinterPdev& pdev, const ClipCopy& clip) {
  XLWriter& w = pdev.job.writer;
  switch (clip.dcomplexity) {
    case DC_TRIVIAL:
      return XLSetClipToPage(w);
    case DC_RECT:
      return XLSetClipRectangle(w, XLClipRegion::Interior, clip.bounds.left, clip.bounds.top, clip.bounds.right,
                                clip.bounds.bottom);
    default:
      break;
  }
  if (XLNewPath(w)) return -1;
  POINTL current{0, 0};
  for (const ClipCopy::Run& run : clip.path) {
    std::vector<POINTL> points;
    for (const POINTFIX& p : run.points) points.push_back(Device(p));
    std::span<const POINTL> rest(points);
    if (run.flags & PD_BEGINSUBPATH) {
      if (XLSetCursor(w, rest.front())) return -1;
      current = rest.front();
      rest = rest.subspan(1);
    }
    if (!rest.empty() &&
        ((run.flags & PD_BEZIERS) ? XLBezierPathPoints(w, rest, current) : XLLinePathPoints(w, rest, current)))
      return -1;
    if ((run.flags & (PD_ENDSUBPATH | PD_CLOSEFIGURE)) && XLCloseSubPath(w)) return -1;
  }
  return XLSetClipMode(w, XLFillMode::NonZeroWinding) || XLSetClipReplace(w, XLClipRegion::Interior) ? -1 : 0;
}

bool IsPageFeedTurned(PrinterPdev&) { return false; }

}  // namespace vorlgfx
