// Run-length and delta-row coding of image rows.
#include "image/row_codes.h"

#include <cstring>
#include <utility>

namespace vorlgfx {

std::size_t CompressRowRLE(std::uint8_t* out, std::span<const std::uint8_t> row) {
  const std::size_t n = row.size();
  std::size_t i = 0;
  std::size_t written = 0;
  auto put = [&](std::uint8_t b) {
    if (out) out[written] = b;
    ++written;
  };
  auto pair_at = [&](std::size_t k) { return k + 1 < n && row[k] == row[k + 1]; };
  while (i < n) {
    if (pair_at(i)) {
      std::size_t run = 2;
      while (i + run < n && run < kRleMaxRun && row[i + run] == row[i]) ++run;
      put(static_cast<std::uint8_t>(1 - static_cast<int>(run)));
      put(row[i]);
      i += run;
      continue;
    }
    const std::size_t start = i;
    while (i < n && i - start < kRleMaxRun && (i == start || !pair_at(i))) ++i;
    put(static_cast<std::uint8_t>(i - start - 1));
    if (out) std::memcpy(out + written, row.data() + start, i - start);
    written += i - start;
  }
  return written;
}

std::size_t DeltaRowCommand(std::uint8_t* out, std::span<const std::uint8_t> replacement, std::size_t offset) {
  std::size_t w = 0;
  const auto count_bits = static_cast<std::uint8_t>((replacement.size() - 1) << 5);
  if (offset <= kDeltaInlineOffset) {
    out[w++] = static_cast<std::uint8_t>(count_bits | offset);
  } else {
    out[w++] = static_cast<std::uint8_t>(count_bits | 31);
    std::size_t rest = offset - 31;
    for (; rest >= 255; rest -= 255) out[w++] = 255;
    out[w++] = static_cast<std::uint8_t>(rest);
  }
  std::memcpy(out + w, replacement.data(), replacement.size());
  return w + replacement.size();
}

std::size_t DeltaRowEncode(std::uint8_t* out, std::span<const std::uint8_t> row, std::span<const std::uint8_t> seed) {
  const std::size_t n = row.size();
  std::size_t w = 2;
  std::size_t i = 0;
  std::size_t previous_end = 0;
  while (i < n) {
    if (row[i] == seed[i]) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < n && i - start < kDeltaMaxRun && row[i] != seed[i]) ++i;
    w += DeltaRowCommand(out + w, row.subspan(start, i - start), start - previous_end);
    previous_end = i;
  }
  const std::size_t count = w - 2;
  out[0] = static_cast<std::uint8_t>(count);
  out[1] = static_cast<std::uint8_t>(count >> 8);
  return w;
}

std::uint8_t* AppendRawRow(std::uint8_t* out, std::span<const std::uint8_t> row, std::size_t pad) {
  std::memcpy(out, row.data(), row.size());
  std::memset(out + row.size(), 0, pad);
  return out + row.size() + pad;
}

std::uint8_t* AppendRleRow(std::uint8_t* out, std::span<const std::uint8_t> row, std::span<const std::uint8_t> coded_pad) {
  out += CompressRowRLE(out, row);
  std::memcpy(out, coded_pad.data(), coded_pad.size());
  return out + coded_pad.size();
}

std::uint8_t* AppendDeltaRow(std::uint8_t* out, std::span<const std::uint8_t> row, std::span<std::uint8_t> seed) {
  out += DeltaRowEncode(out, row, seed);
  std::memcpy(seed.data(), row.data(), row.size());
  return out;
}

void SwapRedBlue(std::uint8_t* pixels, std::size_t width, std::size_t rows) {
  const std::size_t count = width * rows;
  for (std::size_t i = 0; i < count; ++i) std::swap(pixels[3 * i], pixels[3 * i + 2]);
}

void PickFirstComponent(std::uint8_t* out, const std::uint8_t* pixels, std::size_t width, std::size_t rows) {
  const std::size_t count = width * rows;
  for (std::size_t i = 0; i < count; ++i) out[i] = pixels[3 * i];
}

}  // namespace vorlgfx
