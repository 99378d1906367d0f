// The clips of blts: set at once, or kept with an image that waits for the
// colour engine and set again when it goes out.
#include "blt/blt_internal.h"
#include "pdev/pdev.h"
#include "vplat/ddi/services.h"

namespace vorlgfx {

int SetBltClip(PrinterPdev& pdev, CLIPOBJ* clip, const RECTL& bounds) {
  return ApplyClip(pdev, clip, &bounds) == 1 ? 0 : -1;
}

std::unique_ptr<BltClip> KeepClip(CLIPOBJ* clip) {
  auto kept = std::make_unique<BltClip>();
  if (!clip) return kept;
  kept->header = *clip;
  if (clip->iDComplexity != DC_COMPLEX) return kept;
  PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
  if (!path) return nullptr;
  kept->path = FlattenPathObj(path);
  EngDeletePath(path);
  return kept;
}

int SetKeptClip(PrinterPdev& pdev, const QueuedClip* kept, const RECTL& bounds) {
  const auto* c = dynamic_cast<const BltClip*>(kept);
  if (!c) return SetBltClip(pdev, nullptr, bounds);
  // The clip object is gone: its copy and its path stand in for it.
  CLIPOBJ header = c->header;
  return SetClipFromClipObj(pdev, &header, &c->path, &bounds) == 1 ? 0 : -1;
}

}  // namespace vorlgfx
