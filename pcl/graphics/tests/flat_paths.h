// Flattened paths written in device units, for the path tests.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "paths/clip.h"

namespace vorlgfx::testing {

// A path of runs in device units (stored as 28.4).
inline FlattenedPath Path(std::initializer_list<std::pair<FLONG, std::vector<POINTL>>> runs) {
  FlattenedPath p;
  for (const auto& [flags, points] : runs) {
    p.runs.push_back(FlatRun{flags, static_cast<std::uint32_t>(points.size()), p.points.size()});
    for (const POINTL& q : points) p.points.push_back(POINTFIX{q.x * 16, q.y * 16});
  }
  return p;
}

}  // namespace vorlgfx::testing
