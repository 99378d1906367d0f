// Paper records of the geometry tests, in tenths of a millimetre: a paper
// with 4.2 mm around its printable area, centred, the margins the same.
#pragma once

#include <cstdint>

#include "job/job_options.h"

namespace vorlgfx::testing {

inline PageRecord PaperRecord(std::int16_t width, std::int16_t height) {
  PageRecord r{};
  r.width = width;
  r.height = height;
  r.printable_width = static_cast<std::int16_t>(width - 84);
  r.printable_height = static_cast<std::int16_t>(height - 84);
  r.offset_x = r.offset_y = 42;
  r.left = r.right = r.top = r.bottom = 42;
  return r;
}

}  // namespace vorlgfx::testing
