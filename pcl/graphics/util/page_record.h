// The page records that the job, the page store and the replays share: a
// page as the printer sees it, in tenths of a millimetre.
#pragma once

#include <cstdint>

namespace vorlgfx {

// One page as the printer sees it: a paper, its printable area and margins.
// The page store keeps the output paper's record byte for byte.
struct PageRecord {
  std::int16_t paper;  // logical page: the escape's paper id; output: the paper code (OutputPaper)
  std::int16_t width;
  std::int16_t height;
  std::int16_t printable_width;
  std::int16_t printable_height;
  std::int16_t offset_x;  // centring of the printable area
  std::int16_t offset_y;
  std::int16_t reserved[2];
  std::int16_t left, right, top, bottom;  // margins
  std::uint16_t pad;
  std::int32_t flag;  // logical page: 1; output paper: duplexable
};
static_assert(sizeof(PageRecord) == 32);

struct LogicalPageRecord {
  PageRecord page;
  std::int32_t landscape;
};
static_assert(sizeof(LogicalPageRecord) == 36);

}  // namespace vorlgfx
