// Filters over rows of 3-byte pixels (blue, green, red), the rows following
// each other without alignment bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlgfx {

// White (all three bytes 255) stays white, every other pixel becomes black.
// Source and destination may be the same rows.
void WhiteOnlyRowFilter(const std::uint8_t* source, std::uint8_t* destination, std::size_t pixels_per_row,
                        std::size_t rows);

}  // namespace vorlgfx
