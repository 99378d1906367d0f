// Clipping: the printer's clip kept and set only when it changes.
#include "paths/clip.h"

#include <algorithm>
#include <cstring>

#include "paths/path_render.h"
#include "pdev/pdev.h"
#include "xl/xl_ops.h"

namespace vorlgfx {
namespace {

// Keeps the printer's clip in step with each drawing's clip object while writing as little as
// possible. SetClipFromClipObj compares the wanted clip with the ClipState in the PDEV, goes back
// to the page clip where the new one cannot be set over the old, and records a new state only
// after its write succeeded. Complex clips are flattened into a copy by FlattenPathObj and
// compared through CacheClipPath.
bool Inside(const RECTL& inner, const RECTL& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

RECTL Sorted(const RECTL& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
          std::max(r.top, r.bottom)};
}

int ToPage(PrinterPdev& pdev, ClipState& c) {
  if (XLSetClipToPage(pdev.job.writer) != 0) return 0;
  c.state = kClipPage;
  return 1;
}

// The engine's path of a complex clip, given back when it is read.
FlattenedPath ClipPath(CLIPOBJ* clip) {
  PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
  if (!path) return {};
  FlattenedPath flat = FlattenPathObj(path);
  EngDeletePath(path);
  return flat;
}

}  // namespace

bool SamePath(const FlattenedPath& a, const FlattenedPath& b) {
  // With equal run counts, equal byte sizes mean equal point counts, so the memcmp below stays
  // inside both arrays: 2 runs and 5 points give (4 + 5) * 8 = 72.
  if (a.byte_size() != b.byte_size() || a.runs.size() != b.runs.size()) return false;
  for (std::size_t i = 0; i < a.runs.size(); ++i)
    if (a.runs[i].flags != b.runs[i].flags || a.runs[i].count != b.runs[i].count) return false;
  // The test for no points keeps a possibly null data() away from memcmp.
  return a.points.empty() || std::memcmp(a.points.data(), b.points.data(), a.points.size() * sizeof(POINTFIX)) == 0;
}

FlattenedPath FlattenPathObj(PATHOBJ* path) {
  FlattenedPath out;
  if (!path) return out;
  PATHOBJ_vEnumStart(path);
  PATHDATA pd{};
  bool more = true;
  while (more) {
    // The call that returns FALSE still delivers the last batch, so the points are stored before
    // the loop ends.
    more = PATHOBJ_bEnum(path, &pd) != FALSE;
    if (pd.count == 0 || !pd.pptfx) continue;
    // The start is kept as an index, since growing `points` may move its storage.
    out.runs.push_back(FlatRun{pd.flags, pd.count, out.points.size()});
    out.points.insert(out.points.end(), pd.pptfx, pd.pptfx + pd.count);
  }
  return out;
}

void FreeClipPathCache(PrinterPdev& pdev) {
  ClipState& c = pdev.clip;
  c.state = kClipUnknown;
  c.rect = RECTL{};
  c.cached = FlattenedPath{};
}

int CacheClipPath(PrinterPdev& pdev, FlattenedPath path) {
  ClipState& c = pdev.clip;
  if (path.empty()) return kClipPathEmpty;
  // The cached path counts only while it is the printer's clip; after a rectangle or page clip the
  // same path must be sent again.
  if (c.state == kClipPath && SamePath(c.cached, path)) return kClipPathUnchanged;
  c.cached = std::move(path);
  return kClipPathStored;
}

int SetClipFromClipObj(PrinterPdev& pdev, CLIPOBJ* clip, const FlattenedPath* path, const RECTL* bounds) {
  ClipState& c = pdev.clip;
  XLWriter& w = pdev.job.writer;
  // A page transform written since the clip was set leaves the printer's
  // clip to be set again.
  if ((c.state == kClipRectangle || c.state == kClipPath) && w.cache.clip_state == XLClipState::Invalid)
    c.state = kClipUnknown;
  if (c.state == kClipUnknown && !ToPage(pdev, c)) return 0;
  const BYTE complexity = clip ? clip->iDComplexity : DC_TRIVIAL;
  const RECTL rect = clip ? Sorted(clip->rclBounds) : RECTL{};
  // A rectangle around the whole drawing cuts nothing: bounds 100 to 200 inside a clip of 0 to 500
  // print alike under the page clip.
  if (complexity == DC_TRIVIAL || (complexity == DC_RECT && bounds && Inside(*bounds, rect)))
    return c.state == kClipPage ? 1 : ToPage(pdev, c);
  if (complexity == DC_RECT) {
    if (c.state == kClipRectangle && std::memcmp(&c.rect, &rect, sizeof rect) == 0) return 1;
    // A clip rectangle intersects the clip there is: only a smaller one can
    // be set over it.
    const bool narrower = c.state == kClipRectangle && Inside(rect, c.rect);
    if (c.state != kClipPage && !narrower && !ToPage(pdev, c)) return 0;
    if (XLSetClipRectangle(w, XLClipRegion::Interior, rect.left, rect.top, rect.right, rect.bottom) != 0) return 0;
    c.state = kClipRectangle;
    c.rect = rect;
    return 1;
  }
  if (complexity != DC_COMPLEX) return 0;
  const int cached = CacheClipPath(pdev, path ? *path : ClipPath(clip));
  if (cached == kClipPathUnchanged) return 1;
  if (cached == kClipPathEmpty) return 0;
  if (c.state != kClipPage && !ToPage(pdev, c)) return 0;
  // The path must be current before the clip is replaced by it. On failure the state stays
  // kClipPage, so the cached path is not mistaken for the one set.
  if (SendPath(w, c.cached) != 0 || XLSetClipMode(w, XLFillMode::EvenOdd) != 0 ||
      XLSetClipReplace(w, XLClipRegion::Interior) != 0)
    return 0;
  c.state = kClipPath;
  return 1;
}

}  // namespace vorlgfx
