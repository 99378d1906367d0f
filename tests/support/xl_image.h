// The images of a decoded PCL XL stream, expanded to their pixels as a
// printer reads them: uncompressed, run-length (method 1), JPEG (method 2,
// decoded with libjpeg) and delta-row (method 3) blocks, with the colour
// space and palette in effect when the image began. Written from the
// published protocol, independently of the driver's coders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "xl_decoder.h"

namespace vtest::xl {

struct DecodedImage {
  std::size_t offset = 0;    // of BeginImage
  int color_space = -1;      // 1 gray, 2 RGB; -1 none set in the page
  std::vector<std::uint8_t> palette;
  int mapping = 0;           // 0 direct, 1 indexed
  int bits = 0;              // 1, 4 or 8 per index or component
  int components = 1;        // 3 for a direct RGB image
  std::uint32_t width = 0, height = 0;
  std::uint32_t dest_width = 0, dest_height = 0;
  bool has_cursor = false;
  std::int64_t cursor_x = 0, cursor_y = 0;  // the last SetCursor before the image
  std::vector<int> compress_modes;          // of each block, in order
  std::vector<std::uint32_t> block_starts;  // StartLine of each block
  // Rows of (width x bits x components + 7) / 8 bytes without padding; red,
  // green, blue for RGB.
  std::vector<std::uint8_t> pixels;
  std::string error;  // empty when every block expanded

  std::size_t row_bytes() const { return (std::size_t{width} * bits * components + 7) / 8; }
  // The pixel at (x, y) as red, green, blue (gray and palette entries
  // looked up); {0, 0, 0} outside the image.
  std::uint32_t rgb(std::uint32_t x, std::uint32_t y) const;
};

// Every image of the stream, in order.
std::vector<DecodedImage> ExtractImages(const std::vector<Operation>& ops);

// Expands a PackBits stream into exactly `size` bytes.
bool ExpandRle(std::span<const std::uint8_t> data, std::size_t size, std::vector<std::uint8_t>& out,
               std::string& error);
// Expands `rows` delta rows of `row_bytes` bytes against `seed` (which ends
// as the last row) and appends them to `out`.
bool ExpandDeltaRows(std::span<const std::uint8_t> data, std::size_t row_bytes, std::size_t rows,
                     std::vector<std::uint8_t>& seed, std::vector<std::uint8_t>& out, std::string& error);
// Decodes a JPEG stream: its size, components (1 or 3) and rows.
bool DecodeJpeg(std::span<const std::uint8_t> data, std::uint32_t& width, std::uint32_t& height, int& components,
                std::vector<std::uint8_t>& out, std::string& error);

}  // namespace vtest::xl
