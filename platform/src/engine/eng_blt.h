// The engine's own bit-block transfer on bitmap surfaces: raster operations
// of pattern, source and destination, masks, stretching and clipping; and
// the read-back and write-back through the driver for device surfaces.
// Internal to the platform library.
#pragma once

#include "engine/eng_objects.h"

namespace vplat::eng {

// A ROP3 applied to the bits of colour indexes.
ULONG apply_rop3(BYTE rop, ULONG pattern, ULONG source, ULONG dest);
bool rop3_uses_source(BYTE rop);
bool rop3_uses_pattern(BYTE rop);

// One transfer. `source_rect` is the source area for a stretch (null: the
// target's size at `source_point`). Device surfaces go through DrvCopyBits.
struct BltRequest {
  SURFOBJ* target = nullptr;
  SURFOBJ* source = nullptr;
  SURFOBJ* mask = nullptr;
  CLIPOBJ* clip = nullptr;
  XLATEOBJ* xlate = nullptr;
  RECTL target_rect{};
  const RECTL* source_rect = nullptr;
  POINTL source_point{};
  POINTL mask_point{};
  BRUSHOBJ* brush = nullptr;
  POINTL brush_origin{};
  ROP4 rop4 = 0xCCCC;
};
BOOL engine_blt(const BltRequest& r);

}  // namespace vplat::eng
