// Writing prepared images: turned on turned pages, as JPEG bands or as
// rows in blocks, raw or compressed; and the queued images of the engine.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "blt/blt.h"
#include "blt/blt_internal.h"
#include "image/jpeg_band.h"
#include "image/row_codes.h"
#include "pdev/pdev.h"
#include "xl/xl_ops.h"

namespace vorlgfx {
namespace {

// Blocks of padded rows are at most this long.
constexpr std::size_t kImageBlockBytes = 350000;
// A delta-row code carries its length in 16 bits: longer rows, whose code
// could pass that, go uncompressed.
constexpr std::uint32_t kDeltaRowMaxBytes = 32767;
// Images larger than this both ways are turned on a turned page.
constexpr std::uint32_t kTurnMinimum = 64;
constexpr std::uint8_t kJpegPadMultiple = 3;

// Depths other than 1 and 4 come out as 8 bits, so callers pass only index depths here, not the 24
// of a colour pixel.
XLColorDepth DepthOf(std::uint32_t bits) {
  return bits == 1 ? XLColorDepth::Bits1 : bits == 4 ? XLColorDepth::Bits4 : XLColorDepth::Bits8;
}

// Sizes go out as 16-bit values. A width of 70000 becomes 65535, where a plain cast would wrap it
// to 4464.
std::uint16_t Clamp16(std::uint32_t v) { return static_cast<std::uint16_t>(std::min<std::uint32_t>(v, 0xFFFF)); }

bool Indexed(const ImageInfo& info) {
  return info.format == kImageFormatIndexed || info.format == kImageFormatIndexedGray;
}

// The JPEG coding of the whole image as one band: `sent` when it went out
// as JPEG; 0 with `sent` false when it goes as rows; -1 when the image failed.
int SendImageJpeg(PrinterPdev& pdev, ImageJob& job, ImageInfo& info, std::uint8_t* pixels, std::uint32_t width,
                  std::uint32_t height, std::uint32_t dest_w, std::uint32_t dest_h, POINTL at, std::uint8_t rop3,
                  bool& sent) {
  sent = false;
  const std::size_t count = std::size_t{width} * height;
  if (info.format == kImageFormatIndexedGray && info.bits == 8) {
    // Gray levels in place of the indexes.
    for (std::size_t i = 0; i < count; ++i) pixels[i] = info.palette[pixels[i]];
    info.format = kImageFormatGray;
  }
  JpegBand band = ImageBand(info, width, height, &job.state.file, job.state.mode, rop3);
  // Up to here and through the coding below nothing has been written to the stream, so a return of
  // 0 leaves the caller free to begin the image afresh as rows.
  if (SelectBandCompression(band) != kBandMethodJpeg) return 0;
  const bool rgb = info.format == kImageFormatRgb;
  const int coded = CompressBandJpeg(band, pixels);
  if (coded == kJpegNotSmaller || coded == kJpegUnavailable) return 0;
  if (coded != kJpegCoded) return -1;
  XLWriter& w = pdev.job.writer;
  // The whole image goes out in a single read from row 0. The data sent is the first byte_count
  // bytes of the pixel buffer, not width times height. The calls are chained, so the first failure
  // stops the rest.
  if (XLSetCursor(w, at) || XLSetColorSpace(w, rgb ? XLColorSpace::RGB : XLColorSpace::Gray) ||
      XLBeginImage(w, XLColorMapping::Direct, XLColorDepth::Bits8, Clamp16(width), Clamp16(height), Clamp16(dest_w),
                   Clamp16(dest_h)) ||
      XLReadImage(w, 0, Clamp16(height), XLCompressMode::JPEG, kJpegPadMultiple, info.byte_count) ||
      XLWriteData(w, std::span<const std::uint8_t>(pixels, info.byte_count)) || XLEndImage(w))
    return -1;
  // Set only after the image has been ended; a failure midway returns -1 instead, and the caller
  // then does not try rows on top of a half-written image.
  sent = true;
  return 0;
}

// Sends from the head of the queue. The raster operation and clip are set again for each image,
// because each entry keeps the clip of its own drawing call. An entry is removed only once it has
// been sent, so on failure it and those behind it are still queued, and FlushQueuedImages drops
// them.
int SendQueuedImages(PrinterPdev& pdev, ImageJob& job) {
  while (ImageQueueEntry* e = job.queue.first) {
    std::uint8_t* px = e->pixels.Lock();
    if (!px || XLSetROP(pdev.job.writer, 0xCC) || SetKeptClip(pdev, e->geometry.clip.get(), e->geometry.dest) != 0 ||
        SendPreparedImage(pdev, job, e->info, px, true, 0xCC) != 0)
      return -1;
    RemoveImageQueueEntry(job.queue, e);
  }
  return 0;
}

}  // namespace

int SendImageRows(PrinterPdev& pdev, const std::uint8_t* pixels, std::uint32_t row_bytes, std::uint32_t rows,
                  XLCompressMode compression) {
  XLWriter& w = pdev.job.writer;
  if (rows == 0 || row_bytes == 0) return 0;
  // Rows are padded to a multiple of 4 bytes: a row of 301 bytes gets 3 and becomes 304, while one
  // of 300 gets none because of the outer remainder.
  const std::uint32_t pad = (4 - row_bytes % 4) % 4;
  const std::size_t padded = std::size_t{row_bytes} + pad;
  // The number of whole rows in a block. For 200 rows of 3000 bytes, 600000 is over the limit, so
  // blocks hold 350000 / 3000 = 116 rows and the second one the remaining 84. A single row longer
  // than the limit still makes a block of its own; without the minimum of 1 the loop below would
  // not advance.
  const std::size_t per_block =
      padded * rows > kImageBlockBytes ? std::max<std::size_t>(1, kImageBlockBytes / padded) : rows;
  // This has to come before the buffers are sized, as the row bound, the seed and the choice of
  // coder all follow from the final compression.
  if (compression == XLCompressMode::DeltaRow && row_bytes > kDeltaRowMaxBytes) compression = XLCompressMode::None;
  const std::uint8_t zeros[3] = {};
  std::uint8_t coded_pad_bytes[4] = {};
  // The padding is the same zeros for every row, so its run-length code is made once here and
  // appended to each coded row.
  const std::size_t coded_pad = CompressRowRLE(coded_pad_bytes, std::span(zeros, pad));
  LockedBlock coded;
  if (compression != XLCompressMode::None) {
    // The coders append through a bare pointer with no limit, so the buffer is sized for every row
    // of a block at its worst-case length. If that much memory cannot be had, the image goes
    // uncompressed rather than failing.
    const std::size_t row_bound =
        compression == XLCompressMode::RLE ? RleRowBound(row_bytes) + coded_pad : DeltaRowBound(row_bytes);
    // Only what the coders wrote is sent.
    if (!coded.Allocate(per_block * row_bound, BlockFill::kUnset)) compression = XLCompressMode::None;
  }
  // Allocated only when a block first goes raw, then reused; the first block is the largest, so
  // the size fits all later ones.
  LockedBlock raw;
  std::vector<std::uint8_t> seed(compression == XLCompressMode::DeltaRow ? row_bytes : 0, 0);
  for (std::size_t start = 0; start < rows; start += per_block) {
    const std::size_t n = std::min<std::size_t>(per_block, rows - start);
    const std::uint8_t* block = pixels + start * row_bytes;
    std::size_t length = 0;
    if (compression != XLCompressMode::None) {
      std::uint8_t* end = coded.data();
      for (std::size_t i = 0; i < n; ++i) {
        const std::span<const std::uint8_t> row(block + i * row_bytes, row_bytes);
        end = compression == XLCompressMode::RLE
                  ? AppendRleRow(end, row, std::span<const std::uint8_t>(coded_pad_bytes, coded_pad))
                  : AppendDeltaRow(end, row, seed);
      }
      // For 116 rows of 3000 bytes, a code of 348000 bytes or more makes the image raw. Nothing of
      // the block has been sent yet, so it is simply built again below from the source rows. Later
      // blocks are not tested and may come out longer than their raw form, which the worst-case
      // buffer allows for.
      length = static_cast<std::size_t>(end - coded.data());
      // Compression that does not pay on the first block is dropped for the image.
      if (start == 0 && length >= n * padded) compression = XLCompressMode::None;
    }
    const std::uint8_t* data = coded.data();
    if (compression == XLCompressMode::None) {
      if (raw.empty() && !raw.Allocate(per_block * padded, BlockFill::kUnset)) return -1;
      std::uint8_t* end = raw.data();
      for (std::size_t i = 0; i < n; ++i) end = AppendRawRow(end, std::span(block + i * row_bytes, row_bytes), pad);
      data = raw.data();
      length = n * padded;
    }
    if (XLReadImage(w, static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(n), compression, 4,
                    static_cast<std::uint32_t>(length)) ||
        XLWriteData(w, std::span(data, length)))
      return -1;
  }
  return 0;
}

int SendPreparedImage(PrinterPdev& pdev, ImageJob& job, ImageInfo& info, std::uint8_t* pixels, bool srccopy,
                      std::uint8_t rop3) {
  XLWriter& w = pdev.job.writer;
  const bool indexed = Indexed(info);
  const bool rgb = info.format == kImageFormatRgb;
  std::uint32_t width = info.width, height = info.height, dest_w = info.dest_width, dest_h = info.dest_height;
  POINTL at{static_cast<LONG>(std::lround(info.x)), static_cast<LONG>(std::lround(info.y))};
  std::uint8_t* data = pixels;
  // Zero stands for 1 and 4-bit indexes, whose pixels do not fill a byte; such images are not
  // turned.
  const std::uint32_t bytes_per_pixel = rgb ? 3 : (!indexed || info.bits == 8) ? 1 : 0;
  bool turned = false;
  // The cheap tests come first, so the pixels are only rotated when all of them hold. An image 64
  // pixels wide or high stays as it is, and so does one for which the rotation fails: it is then
  // sent unturned instead of being lost.
  if (pdev.job.feed_turned && width > kTurnMinimum && height > kTurnMinimum && bytes_per_pixel &&
      RotateImage90(pixels, width, height, bytes_per_pixel, job.work)) {
    data = job.work.data();
    const POINTL corner = at;
    std::swap(width, height);
    std::swap(dest_w, dest_h);
    if (XLSetPageRotation(w, 90)) return -1;
    // The image's lower left corner becomes its upper left one in the turned coordinates. dest_w
    // already holds the former height here: an image at (100, 200), 300 wide and 400 high, goes to
    // (-(200 + 400), 100) = (-600, 100).
    at = {-(corner.y + static_cast<LONG>(dest_w)), corner.x};
    turned = true;
  }
  // The stream carries red, green, blue.
  if (rgb) SwapRedBlue(data, width, height);
  bool sent = false;
  // From here on errors are collected in r instead of returned, so that every path reaches the
  // end, where the page rotation is undone.
  int r = 0;
  if (job.state.mode == kImageJpeg && srccopy)
    r = SendImageJpeg(pdev, job, info, data, width, height, dest_w, dest_h, at, rop3, sent);
  if (r == 0 && !sent) {
    const bool gray = info.format == kImageFormatGray || info.format == kImageFormatIndexedGray;
    const XLColorSpace space = gray ? XLColorSpace::Gray : XLColorSpace::RGB;
    r = XLSetCursor(w, at);
    if (r == 0 && indexed) {
      // Red, green, blue entries (or gray levels), as many as the index depth needs.
      std::uint8_t palette[256 * 3];
      const std::size_t entry = gray ? 1 : 3;
      // Gray entries take one byte, colour entries three, stored blue first and reversed here:
      // entry 1 takes its bytes from positions 5, 4 and 3. The local array has room for 256
      // entries, which palette_entries must not exceed.
      for (std::uint16_t i = 0; i < info.palette_entries; ++i) {
        if (gray) palette[i] = info.palette[i];
        else for (int c = 0; c < 3; ++c) palette[3 * i + c] = info.palette[3 * i + 2 - c];
      }
      r = XLSetColorSpacePalette(w, space, XLColorDepth::Bits8, std::span(palette, info.palette_entries * entry),
                                 DepthOf(info.bits));
    } else if (r == 0) {
      r = XLSetColorSpace(w, space);
    }
    const std::uint32_t bits = indexed ? info.bits : rgb ? 24 : 8;
    XLCompressMode compression = XLCompressMode::None;
    // Only the compressed-rows mode compresses. An image that falls back from JPEG therefore goes
    // out as raw rows.
    if (job.state.mode == kImageRowsCompressed) compression = rgb ? XLCompressMode::DeltaRow : XLCompressMode::RLE;
    if (r == 0)
      r = XLBeginImage(w, indexed ? XLColorMapping::Indexed : XLColorMapping::Direct,
                       indexed ? DepthOf(info.bits) : XLColorDepth::Bits8, Clamp16(width), Clamp16(height),
                       Clamp16(dest_w), Clamp16(dest_h));
    if (r == 0) r = SendImageRows(pdev, data, RowBytes(width, bits), height, compression);
    if (r == 0) r = XLEndImage(w);
  }
  // 90 and 270 make a full turn, which restores the page for later drawing. This runs even when
  // the image failed, and a failure here fails the image.
  if (turned && XLSetPageRotation(w, 270)) r = -1;
  return r ? -1 : 0;
}

int FlushQueuedImages(PrinterPdev* pdev, bool use_engine) {
  if (!pdev) return -1;
  ImageJob* job = ImageJobOf(*pdev);
  if (!job || job->queue.count == 0) return 0;
  if (!job->color) return -1;
  // The whole queue is colour matched before the first image is written, so a failure in matching
  // sends none of them.
  int r = ColorMatchQueuedImages(job->color, job->queue, use_engine);
  if (r == 0) r = SendQueuedImages(*pdev, *job);
  if (r != 0) {
    // Images not yet sent are dropped, so that the next flush does not run into the same failed
    // image again.
    ClearImageQueue(job->queue);
    return -1;
  }
  return 0;
}

}  // namespace vorlgfx
