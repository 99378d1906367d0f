// Paper sizes by their dimensions: the size codes the probe answers for an
// input tray, from the micrometre dimensions the Printer MIB gives.
#pragma once

#include <cstdint>
#include <span>

namespace dsq {

struct MediaSizeRow {
  std::int32_t code;
  std::int32_t short_side;  // micrometres
  std::int32_t long_side;
};

// The table in search order: US and envelope sizes, ISO A, B and C, DL, JIS B,
// then the codes from 10001 on.
std::span<const MediaSizeRow> media_size_table();

// Size code when no row matches.
inline constexpr std::int32_t kUnknownMediaSize = 10000;
// A side may differ from the table by this much (inclusive).
inline constexpr std::int32_t kMediaSizeTolerance = 2000;

// The first row whose sides are both within the tolerance of the given ones
// (either order), or null.
const MediaSizeRow* find_media_size(std::int32_t side1, std::int32_t side2);

// Level in percent of a maximum, rounded: (level * 100 + 50) / maximum; -1
// when the level is below 0 or the maximum below 1.
std::int32_t level_percent(std::int32_t level, std::int32_t maximum);

}  // namespace dsq
