// The parts of the blt core that its files share.
#pragma once

#include <cstdint>

#include "blt/image_job.h"
#include "image/downscale.h"
#include "image/image_queue.h"
#include "image/locked_block.h"
#include "paths/clip.h"
#include "vplat/ddi.h"
#include "xl/vocab/xl_enums.h"

namespace vorlgfx {

struct PrinterPdev;

// How the source pixels of one blt are read.
struct BltSource {
  SURFOBJ* surface = nullptr;
  XLATEOBJ* xlate = nullptr;
  RECTL rect{};              // inside the surface, normalised
  std::uint32_t bpp = 0;     // 1, 4, 8, 16, 24 or 32
};

// How a 16, 24 or 32-bit source pixel becomes blue, green, red.
enum class XlateKind { Copy, SwapRedBlue, DropFourth, DropFourthSwap, Translate };
[[nodiscard]] XlateKind XlateKindOf(const XLATEOBJ* xlate, std::uint32_t bpp);

// Bits per pixel of a bitmap format; 0 for formats blts do not take.
[[nodiscard]] std::uint32_t BitsOfFormat(ULONG format);
// Bytes of a row of `width` pixels of `bits`, without padding.
[[nodiscard]] constexpr std::uint32_t RowBytes(std::uint32_t width, std::uint32_t bits) {
  return static_cast<std::uint32_t>((std::uint64_t{width} * bits + 7) / 8);
}

// The source's rows, top-down as drawn (bottom-up when `flipped`), each
// reversed when `mirrored`; 1, 4 and 8-bit rows keep their indexes, others
// become 24-bit blue, green, red, through the downscaler when one is given.
// Rows of RowBytes(width, bits) follow each other in `out`.
[[nodiscard]] bool ExtractSourceRows(const BltSource& src, bool flipped, bool mirrored, DownscalerState* down,
                                     MovableBlock& out, std::uint32_t& width, std::uint32_t& height);
// One-bit rows of the source: for a one-bit source its bits, for others 1
// for white pixels and 0 for the rest.
[[nodiscard]] bool ExtractMaskRows(const BltSource& src, bool flipped, bool mirrored, MovableBlock& out);
// Every pixel of the source black or white (of a one-bit source, its two
// colours).
[[nodiscard]] bool SourceIsBlackAndWhite(const BltSource& src);
// The device colours (blue, green, red) of the 2^bpp indexes of an indexed
// source: a palette with the entries its index depth needs.
void PaletteOf(const BltSource& src, std::uint8_t* palette, std::uint16_t& entries);
// Reverses the first `width` pixels of a row in place.
void MirrorRow(std::uint8_t* row, std::uint32_t width, std::uint32_t bits);
// Pixels of 1 to 4 bytes turned 90 degrees clockwise into `work` (grown as
// needed): source pixel (x, y) goes to row x, position height - 1 - y.
[[nodiscard]] bool RotateImage90(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                                 std::uint32_t bytes_per_pixel, LockedBlock& work);

// The image rows in blocks of at most 350000 bytes of padded rows, with the
// compression asked for (dropped for the whole image when the first block
// does not shrink). 0 or -1.
[[nodiscard]] int SendImageRows(PrinterPdev& pdev, const std::uint8_t* pixels, std::uint32_t row_bytes,
                                std::uint32_t rows, XLCompressMode compression);
// A prepared image (its info and pixels) written from its colour space on:
// turned on a turned page, as JPEG where the mode and the band allow, else
// as rows. 0 or -1.
[[nodiscard]] int SendPreparedImage(PrinterPdev& pdev, ImageJob& job, ImageInfo& info, std::uint8_t* pixels,
                                    bool srccopy, std::uint8_t rop3);

// The clip of a drawing within `bounds`: 0, or -1 when it cannot be set.
[[nodiscard]] int SetBltClip(PrinterPdev& pdev, CLIPOBJ* clip, const RECTL& bounds);
// A drawing call's clip kept for an image that waits in the queue: a copy of
// the clip object and, for a complex clip, its path; null when the path
// cannot be had.
struct BltClip : QueuedClip {
  CLIPOBJ header{};
  FlattenedPath path;
};
[[nodiscard]] std::unique_ptr<BltClip> KeepClip(CLIPOBJ* clip);
// The kept clip set again for the image.
[[nodiscard]] int SetKeptClip(PrinterPdev& pdev, const QueuedClip* kept, const RECTL& bounds);

}  // namespace vorlgfx
