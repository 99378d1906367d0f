// The page transform the printer has: the tracker of a job caches the last
// transform sent, so that a transform is written only when it changes, and
// resets the writer's graphics state at page starts.
#pragma once

#include <cstdint>
#include <memory>

#include "job/page_geometry.h"

namespace vorlgfx {

struct PrinterPdev;

// The cached transform as it is kept: a valid flag and the six values.
struct CachedTransform {
  std::int32_t valid;
  float a, b, c, d, e, f;
};
static_assert(sizeof(CachedTransform) == 28);

struct TransformTracker {
  PrinterPdev* owner;  // re-pointed when a reset moves the job to a new PDEV
  // Two mode words kept for the job; nothing the tracker does depends on them.
  std::uint32_t mode_first;
  std::uint32_t mode_second;
  CachedTransform cached;
};

// A tracker for the job of `pdev`: valid, all six values 0. The first
// argument of the modes is `mode` (the model's transform mode).
[[nodiscard]] std::unique_ptr<TransformTracker> CreateTransformTracker(PrinterPdev* pdev, std::uint32_t mode);
void SetTransformTrackerModes(TransformTracker& tracker, std::uint32_t first, std::uint32_t second);

// Marks the writer's state cache undetermined.
void InvalidateWriterState(TransformTracker& tracker);
// The writer's state cache undetermined and the cached transform's values
// zero (the valid flag stays), so the next page transform is written.
[[nodiscard]] int ResetGraphicsState(TransformTracker& tracker);
// Sets the valid flag; the previous one.
std::int32_t SetTransformCacheValid(TransformTracker& tracker, std::int32_t valid);
// Writes the transform unless the cache is valid and holds the same six
// values, then caches it: 0, or -1 when writing failed.
[[nodiscard]] int UpdatePageTransform(TransformTracker& tracker, const Transform2D& t);
// Caches the transform without writing it.
void StoreTransform(TransformTracker& tracker, const Transform2D& t);
[[nodiscard]] Transform2D GetCachedTransform(const TransformTracker& tracker);
// SetClipToPage (written only while a clip is set): 0, or -1.
[[nodiscard]] int ClearClipToPage(TransformTracker& tracker);

}  // namespace vorlgfx
