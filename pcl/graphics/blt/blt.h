// The blt core: everything that reaches vorlgfx as a bit-block transfer
// (DrvBitBlt, DrvStretchBlt, DrvStretchBltROP, DrvCopyBits). Fills of the
// destination with black, white or the brush become rectangles; blts with
// a mask or two raster operations go to the engine (EngBitBlt); source
// images become PCL XL images, colour-matched, row-compressed or JPEG-coded,
// or wait in the image queue for the outside colour engine.
#pragma once

#include <cstdint>

#include "vplat/ddi.h"

namespace vorlgfx {

struct PrinterPdev;

// The blt: TRUE, or FALSE (ERROR_INVALID_PARAMETER for a target without a
// valid PDEV). `source_rect` is the stretch's source rectangle, or for an
// unstretched blt one of the destination's size at the source origin.
[[nodiscard]] BOOL RenderBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                             const RECTL* dest, const RECTL* source_rect, const POINTL* mask_origin, BRUSHOBJ* brush,
                             const POINTL* brush_origin, ROP4 rop4);

// 0 for the ROP3 codes that use the source but not the pattern, else 1.
[[nodiscard]] int RopUsesPattern(std::uint8_t rop3);

// The queued images colour-matched (with the engine unless `use_engine` is
// false) and sent: 0, or -1 after which the queue is empty. Every drawing of
// another kind, and the page end, calls it first, so that images keep their
// place in the drawing order.
[[nodiscard]] int FlushQueuedImages(PrinterPdev* pdev, bool use_engine);

}  // namespace vorlgfx
