// Run-length and delta-row coding of image rows.
#include "image/row_codes.h"

#include <cstring>
#include <utility>

namespace vorlgfx {

// For 5 5 5 7 8 8 the code is FE 05, 00 07, FF 08 in hex: a repeat of three, one literal byte, a
// repeat of two.
std::size_t CompressRowRLE(std::uint8_t* out, std::span<const std::uint8_t> row) {
  const std::size_t n = row.size();
  std::size_t i = 0;
  std::size_t written = 0;
  auto put = [&](std::uint8_t b) {
    if (out) out[written] = b;
    ++written;
  };
  // The last byte never starts a pair, so a single byte left over becomes a literal run.
  auto pair_at = [&](std::size_t k) { return k + 1 < n && row[k] == row[k + 1]; };
  while (i < n) {
    if (pair_at(i)) {
      std::size_t run = 2;
      while (i + run < n && run < kRleMaxRun && row[i + run] == row[i]) ++run;
      // The negative control is stored as a byte: a run of 2 gives 255 and a run of 127 gives 130,
      // while literal controls stay within 0 to 126.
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
  // The top three bits hold the size less one, so `replacement` must have 1 to 8 bytes.
  const auto count_bits = static_cast<std::uint8_t>((replacement.size() - 1) << 5);
  if (offset <= kDeltaInlineOffset) {
    out[w++] = static_cast<std::uint8_t>(count_bits | offset);
  } else {
    out[w++] = static_cast<std::uint8_t>(count_bits | 31);
    std::size_t rest = offset - 31;
    // A byte of 255 means that another follows, so a rest of exactly 255 still needs a closing 0.
    // Offset 300 leaves 269 and gives 255, 14; offset 286 gives 255, 0.
    for (; rest >= 255; rest -= 255) out[w++] = 255;
    out[w++] = static_cast<std::uint8_t>(rest);
  }
  std::memcpy(out + w, replacement.data(), replacement.size());
  return w + replacement.size();
}

std::size_t DeltaRowEncode(std::uint8_t* out, std::span<const std::uint8_t> row, std::span<const std::uint8_t> seed) {
  const std::size_t n = row.size();
  // Leaves room for the count, which is known only at the end and has 16 bits, so the commands
  // must not exceed 65535 bytes.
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
    // Offsets count from the end of the previous replacement, so a change longer than 8 bytes
    // continues with offset 0. Row 1 2 3 4 against seed 1 9 3 9 gives 4 0, then 1 2 and 1 4.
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

// The pad is coded apart from the row, so no run crosses from one into the other.
std::uint8_t* AppendRleRow(std::uint8_t* out, std::span<const std::uint8_t> row, std::span<const std::uint8_t> coded_pad) {
  out += CompressRowRLE(out, row);
  std::memcpy(out, coded_pad.data(), coded_pad.size());
  return out + coded_pad.size();
}

std::uint8_t* AppendDeltaRow(std::uint8_t* out, std::span<const std::uint8_t> row, std::span<std::uint8_t> seed) {
  out += DeltaRowEncode(out, row, seed);
  // Only after coding: the seed must hold the previous row until then, and this row when the next
  // one is coded.
  std::memcpy(seed.data(), row.data(), row.size());
  return out;
}

#if defined(__clang__) && defined(__x86_64__)
namespace {

// Sixteen pixels at a time: three 16-byte shuffles, each taking the one
// byte it needs from its neighbour. Byte shuffles need SSSE3 and byte
// inserts SSE4.1, which the baseline of the build does not assume.
__attribute__((target("ssse3,sse4.1"))) std::size_t SwapRedBlueBlocks(std::uint8_t* p, std::size_t bytes) {
  using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
  std::size_t i = 0;
  // 48 bytes are the smallest step that holds both whole pixels and whole vectors. All three are
  // loaded before any is stored, because pixels cross the vector borders.
  for (; i + 48 <= bytes; i += 48) {
    Bytes16 a, b, c;
    std::memcpy(&a, p + i, 16);
    std::memcpy(&b, p + i + 16, 16);
    std::memcpy(&c, p + i + 32, 16);
    const Bytes16 x = __builtin_shufflevector(a, b, 2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 17);
    Bytes16 y = __builtin_shufflevector(b, c, 0, 0, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, 16, 15);
    Bytes16 z = __builtin_shufflevector(c, c, 0, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
    // The shuffle left a placeholder here. Byte 17 of the block takes byte 15, which lies in `a`;
    // likewise byte 32 takes byte 30 from `b`.
    y[1] = a[15];
    z[0] = b[14];
    std::memcpy(p + i, &x, 16);
    std::memcpy(p + i + 16, &y, 16);
    std::memcpy(p + i + 32, &z, 16);
  }
  return i;
}

}  // namespace
#endif

void SwapRedBlue(std::uint8_t* pixels, std::size_t width, std::size_t rows) {
  const std::size_t bytes = width * rows * 3;
  std::size_t i = 0;
#if defined(__clang__) && defined(__x86_64__)
  if (__builtin_cpu_supports("sse4.1")) i = SwapRedBlueBlocks(pixels, bytes);
#endif
  // Finishes what the blocks left, or does all the work without them. Of 20 pixels, 48 bytes go by
  // blocks and the last four pixels here.
  for (; i + 3 <= bytes; i += 3) std::swap(pixels[i], pixels[i + 2]);
}

void PickFirstComponent(std::uint8_t* out, const std::uint8_t* pixels, std::size_t width, std::size_t rows) {
  const std::size_t count = width * rows;
  // Writing never overtakes reading, so `out` may be the pixel buffer itself.
  for (std::size_t i = 0; i < count; ++i) out[i] = pixels[3 * i];
}

}  // namespace vorlgfx
