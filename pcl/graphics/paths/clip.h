// The clip of drawings, shared by paths, text, images and blts: the clip the
// printer has is kept (the page, a rectangle, or a path), and nothing is
// written when a drawing's clip is the same. A complex clip's path is kept
// flattened, so that a repeated one is recognised by comparing it.
#pragma once

#include <cstdint>
#include <vector>

#include "vplat/ddi.h"

namespace vorlgfx {

struct PrinterPdev;

// A path read out of its PATHOBJ: its runs of points as the engine
// enumerated them (flags, count, where the points start), then all points.
struct FlatRun {
  FLONG flags;
  std::uint32_t count;
  std::size_t first;  // index of its first point
};
struct FlattenedPath {
  std::vector<FlatRun> runs;
  std::vector<POINTFIX> points;
  // The size the engine's block of this path takes: 16 bytes a run, 8 a point.
  std::size_t byte_size() const { return (2 * runs.size() + points.size()) * 8; }
  bool empty() const { return points.empty(); }
};
[[nodiscard]] bool SamePath(const FlattenedPath& a, const FlattenedPath& b);
FlattenedPath FlattenPathObj(PATHOBJ* path);

// Clip states of the PDEV.
inline constexpr int kClipPage = 0;
inline constexpr int kClipRectangle = 1;
inline constexpr int kClipPath = 2;
inline constexpr int kClipUnknown = 3;

struct ClipState {
  int state = kClipUnknown;
  RECTL rect{};  // device units, while the state is a rectangle
  FlattenedPath cached;  // the complex clip last set
};

// At every page start: the clip is unknown and the cached path dropped.
void FreeClipPathCache(PrinterPdev& pdev);

// Answers of CacheClipPath.
inline constexpr int kClipPathEmpty = 0;
inline constexpr int kClipPathUnchanged = 1;
inline constexpr int kClipPathStored = 2;
[[nodiscard]] int CacheClipPath(PrinterPdev& pdev, FlattenedPath path);

// Sets the printer's clip to that of `clip` for a drawing within `bounds`
// (device units; null: not known), from `path` when given (else from the
// clip object): 1, or 0 when it cannot be set (an empty complex clip, a
// failed write).
[[nodiscard]] int SetClipFromClipObj(PrinterPdev& pdev, CLIPOBJ* clip, const FlattenedPath* path, const RECTL* bounds);
inline int ApplyClip(PrinterPdev& pdev, CLIPOBJ* clip, const RECTL* bounds) {
  return SetClipFromClipObj(pdev, clip, nullptr, bounds);
}

}  // namespace vorlgfx
