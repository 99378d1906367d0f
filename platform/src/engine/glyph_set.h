// Lays out an FD_GLYPHSET: runs of consecutive characters, then one handle
// per character, in one block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "vplat/ddi.h"

namespace vplat::eng {

// `chars` in ascending character order, each with its handle; `alloc(size)`
// answers zeroed memory of that size or null. Null when it does.
template <class Char, class Alloc>
FD_GLYPHSET* build_glyph_set(const std::vector<std::pair<Char, HGLYPH>>& chars, FLONG accel, Alloc alloc) {
  std::vector<std::pair<WCHAR, USHORT>> runs;  // first character, count
  for (const auto& ch : chars) {
    const auto c = static_cast<WCHAR>(ch.first);
    if (!runs.empty() && runs.back().first + runs.back().second == c && runs.back().second < 0xFFFF)
      ++runs.back().second;
    else
      runs.push_back({c, 1});
  }
  const std::size_t head = offsetof(FD_GLYPHSET, awcrun) + runs.size() * sizeof(WCRUN);
  const std::size_t size = head + chars.size() * sizeof(HGLYPH);
  auto* gs = static_cast<FD_GLYPHSET*>(alloc(size));
  if (!gs) return nullptr;
  gs->cjThis = static_cast<ULONG>(size);
  gs->flAccel = accel;
  gs->cGlyphsSupported = static_cast<ULONG>(chars.size());
  gs->cRuns = static_cast<ULONG>(runs.size());
  auto* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<std::uint8_t*>(gs) + head);
  std::size_t k = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    gs->awcrun[r].wcLow = runs[r].first;
    gs->awcrun[r].cGlyphs = runs[r].second;
    gs->awcrun[r].phg = handles + k;
    for (USHORT i = 0; i < runs[r].second; ++i, ++k) handles[k] = chars[k].second;
  }
  return gs;
}

}  // namespace vplat::eng
