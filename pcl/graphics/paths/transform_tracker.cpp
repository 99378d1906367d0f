// The transform tracker.
#include "paths/transform_tracker.h"

#include "pdev/pdev.h"
#include "xl/xl_ops.h"

namespace vorlgfx {
namespace {

// Writes a page transform to the job's writer only when it differs from the cached one.
// UpdatePageTransform compares, writes and then stores, while StoreTransform changes the cache
// with no output. The writer is looked up through owner on each use, so output follows owner when
// it is re-pointed.
XLWriter& Writer(TransformTracker& t) { return t.owner->job.writer; }

bool Equals(const CachedTransform& c, const Transform2D& t) {
  // The comparison is exact, with no tolerance, so a tiny difference in one value causes a new
  // write.
  return c.valid && c.a == t.a && c.b == t.b && c.c == t.c && c.d == t.d && c.e == t.e && c.f == t.f;
}

}  // namespace

std::unique_ptr<TransformTracker> CreateTransformTracker(PrinterPdev* pdev, std::uint32_t mode) {
  if (!pdev) return nullptr;
  auto t = std::make_unique<TransformTracker>();
  t->owner = pdev;
  t->mode_first = mode;
  t->mode_second = 1;
  t->cached = CachedTransform{1, 0, 0, 0, 0, 0, 0};
  return t;
}

void SetTransformTrackerModes(TransformTracker& t, std::uint32_t first, std::uint32_t second) {
  t.mode_first = first;
  t.mode_second = second;
}

void InvalidateWriterState(TransformTracker& t) { ResetXLStateCache(Writer(t).cache); }

int ResetGraphicsState(TransformTracker& t) {
  InvalidateWriterState(t);
  t.cached = CachedTransform{t.cached.valid, 0, 0, 0, 0, 0, 0};
  return 0;
}

std::int32_t SetTransformCacheValid(TransformTracker& t, std::int32_t valid) {
  const std::int32_t before = t.cached.valid;
  t.cached.valid = valid;
  return before;
}

int UpdatePageTransform(TransformTracker& t, const Transform2D& m) {
  if (Equals(t.cached, m)) return 0;
  // The cache is stored only after a successful write, so a failed transform is tried again on the
  // next call.
  if (XLSetPageTransform(Writer(t), m.a, m.b, m.c, m.d, m.e, m.f) != 0) return -1;
  StoreTransform(t, m);
  return 0;
}

void StoreTransform(TransformTracker& t, const Transform2D& m) {
  // Keeping the flag means that a cache marked invalid stays so, and updates keep writing until
  // SetTransformCacheValid sets it again.
  t.cached = CachedTransform{t.cached.valid, m.a, m.b, m.c, m.d, m.e, m.f};
}

Transform2D GetCachedTransform(const TransformTracker& t) {
  return {t.cached.a, t.cached.b, t.cached.c, t.cached.d, t.cached.e, t.cached.f};
}

int ClearClipToPage(TransformTracker& t) { return XLSetClipToPage(Writer(t)); }

}  // namespace vorlgfx
