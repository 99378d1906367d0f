// Where a stamp's text goes on the page: the text box is turned by the
// stamp's angle and then either aligned once in the area or repeated in a
// grid of tiles over it. The overlay drawing and the preview map points of
// the text box to the page with the placement.
#pragma once

#include <cstdint>

// A size or point in the caller's units.
struct StampSize {
  float width;
  float height;
};
struct StampPoint {
  float x;
  float y;
};

// A placement: the rotation matrix, the offset, the tile step and the tile
// grid (columns and rows both 0 when the text is aligned, not tiled).
struct StampPlacement {
  float m11;
  float m12;
  float m21;
  float m22;
  float tx;
  float ty;
  float step_x;
  float step_y;
  std::uint16_t columns;
  std::uint16_t rows;
};

// The most tiles a placement answers.
inline constexpr std::int32_t kMaxStampTiles = 0x7FFFFFF;

// Places a box of size `box` in an area of size `area`, turned by `angle`
// whole degrees. Frame kind 2 turns the box about its centre; any other kind
// turns it about a corner so that the turned box starts at the area's
// origin. A non-zero `alignment` aligns it once (horizontal in bits 8-11,
// vertical in bits 0-3: 1 start, 2 centre, 3 end) and answers 1; alignment
// 0 tiles the area and answers columns x rows (at most 0x7FFFFFF). -1 for a
// missing argument.
[[nodiscard]] std::int32_t ComputeStampPlacement(const StampSize* area, const StampSize* box, std::int16_t angle,
                                                 std::uint16_t frame_kind, std::uint16_t alignment,
                                                 StampPlacement* out);

// Maps a point of the text box to the page: turned, moved by the offset
// and, when tiling, by the step times the tile's column and row. 0; -1 for a
// missing argument or a tile number not below the placement's count (1 when
// aligned, columns x rows when tiling).
[[nodiscard]] std::int32_t MapTiledPoint(const StampPlacement* placement, const StampPoint* point, std::int32_t tile,
                                         StampPoint* out);
