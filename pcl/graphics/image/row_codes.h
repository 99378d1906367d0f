// The row coders of image data: the run-length method (PackBits runs, at
// most 127 bytes a run) and the delta-row method of the stream's image
// blocks, and the small pixel reshuffles done before rows go out.
//
// Coders write into buffers the caller sized with the bounds below; they
// cannot fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vorlgfx {

// The longest run either run kind of the RLE coder writes.
inline constexpr std::size_t kRleMaxRun = 127;
// The most bytes one delta-row command replaces.
inline constexpr std::size_t kDeltaMaxRun = 8;
// Offsets up to this fit the command byte; larger ones take extra bytes.
inline constexpr std::size_t kDeltaInlineOffset = 30;

// The RLE code of one row into `out`; with a null `out` only the size. A row
// of one byte is the literal run (0, byte); two equal bytes start a repeat
// run (control 1 - n, the byte); other bytes form literal runs (n - 1, the
// bytes) that end before the next pair of equal bytes.
[[nodiscard]] std::size_t CompressRowRLE(std::uint8_t* out, std::span<const std::uint8_t> row);
// The most bytes CompressRowRLE writes for a row of `length` bytes.
[[nodiscard]] constexpr std::size_t RleRowBound(std::size_t length) {
  return length + (length + kRleMaxRun - 1) / kRleMaxRun;
}

// One delta-row command: the control byte (count - 1) << 5 | offset for an
// offset up to 30, else | 31 followed by (offset - 31) / 255 bytes 255 and
// the rest; then the 1 to 8 replacement bytes. Bytes written.
[[nodiscard]] std::size_t DeltaRowCommand(std::uint8_t* out, std::span<const std::uint8_t> replacement,
                                          std::size_t offset);
// The delta-row code of `row` against `seed` (same length): a two-byte
// little-endian count of the command bytes, then the commands. An unchanged
// row is 0, 0. Bytes written, the count included.
[[nodiscard]] std::size_t DeltaRowEncode(std::uint8_t* out, std::span<const std::uint8_t> row,
                                         std::span<const std::uint8_t> seed);
// The most bytes DeltaRowEncode writes for a row of `length` bytes.
[[nodiscard]] constexpr std::size_t DeltaRowBound(std::size_t length) { return 2 + 2 * length + 1; }

// Row appenders of an image block: each writes at `out` and answers the new
// end. The raw form copies the row and its zero pad bytes; the RLE form the
// row's code and the pad bytes' code (coded once by the caller); the delta
// form the row's code against `seed`, which then takes the row.
[[nodiscard]] std::uint8_t* AppendRawRow(std::uint8_t* out, std::span<const std::uint8_t> row, std::size_t pad);
std::uint8_t* AppendRleRow(std::uint8_t* out, std::span<const std::uint8_t> row,
                           std::span<const std::uint8_t> coded_pad);
[[nodiscard]] std::uint8_t* AppendDeltaRow(std::uint8_t* out, std::span<const std::uint8_t> row,
                                           std::span<std::uint8_t> seed);

// Exchanges the first and third byte of every three-byte pixel in place.
void SwapRedBlue(std::uint8_t* pixels, std::size_t width, std::size_t rows);
// The first byte of every three-byte pixel.
void PickFirstComponent(std::uint8_t* out, const std::uint8_t* pixels, std::size_t width, std::size_t rows);

}  // namespace vorlgfx
