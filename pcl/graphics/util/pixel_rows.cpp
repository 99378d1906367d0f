// Filters over rows of 3-byte pixels.
#include "util/pixel_rows.h"

namespace vorlgfx {

// Thresholds rows to black and white, walking all of them as one run of pixels.
void WhiteOnlyRowFilter(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels_per_row,
                        std::size_t rows) {
  const std::size_t count = pixels_per_row * rows;
  for (std::size_t i = 0; i < count; ++i) {
    // Tested before anything is written, so filtering in place works; 255, 255, 254 becomes 0, 0,
    // 0.
    const bool white = source[3 * i] == 255 && source[3 * i + 1] == 255 && source[3 * i + 2] == 255;
    destination[3 * i] = destination[3 * i + 1] = destination[3 * i + 2] = white ? 255 : 0;
  }
}

}  // namespace vorlgfx
