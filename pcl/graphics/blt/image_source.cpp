// Reading the pixels of a blt's source surface: rows as drawn (flipped,
// mirrored, shifted to the first pixel, turned into 24-bit colour and
// downscaled), one-bit masks, and images turned by 90 degrees.
#include <algorithm>
#include <cstring>
#include <vector>

#include "blt/blt_internal.h"
#include "vplat/ddi/services.h"

namespace vorlgfx {
namespace {

// `lDelta` is signed: a bottom-up surface has a negative one with `pvScan0` at its top row, so the
// same sum finds row `y` either way. The cast keeps the product signed and as wide as a pointer.
// `y` is not checked against the surface height.
const std::uint8_t* SourceRow(const SURFOBJ* so, LONG y) {
  return static_cast<const std::uint8_t*>(so->pvScan0) + static_cast<std::ptrdiff_t>(y) * so->lDelta;
}

// `width` pixels of `bits` from pixel `x0` of `in` (a row of `in_pixels`),
// moved to the start of `out`; the bits past the last pixel are cleared.
void ShiftRowBits(std::uint8_t* out, const std::uint8_t* in, std::uint32_t x0, std::uint32_t width,
                  std::uint32_t bits, std::uint32_t in_pixels) {
  const std::uint32_t n = RowBytes(width, bits);
  const std::uint64_t offset = std::uint64_t{x0} * bits;
  const std::size_t first = static_cast<std::size_t>(offset / 8);
  const unsigned shift = static_cast<unsigned>(offset % 8);
  const std::size_t in_bytes = RowBytes(in_pixels, bits);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::size_t k = first + i;
    const unsigned hi = in[k];
    // The right neighbour is read only while it lies inside the source row; past its end zeros
    // come in instead. With x0 = 3 at one bit a pixel, `first` is 0 and `shift` is 3, so out[0]
    // takes the low five bits of in[0] and the top three of in[1].
    const unsigned lo = shift && k + 1 < in_bytes ? in[k + 1] : 0;
    out[i] = static_cast<std::uint8_t>(shift ? (hi << shift) | (lo >> (8 - shift)) : hi);
  }
  const unsigned used = static_cast<unsigned>((std::uint64_t{width} * bits) % 8);
  // Ten one-bit pixels leave `used` = 2, and 0xFF00 >> 2 ends in 0xC0, which keeps the two
  // leftmost bits. When the pixels fill whole bytes `used` is 0 and nothing is masked.
  if (used) out[n - 1] &= static_cast<std::uint8_t>(0xFF00u >> used);
}

// The leftmost pixel sits in the highest bits of its byte, so at 4 bits an even `x` is the high
// nibble. A depth other than 1 or 4 is read as one byte a pixel.
std::uint32_t GetIndex(const std::uint8_t* row, std::uint32_t x, std::uint32_t bits) {
  switch (bits) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
    default: return row[x];
  }
}

// Changes just the bits of pixel `x`, so its neighbours in the same byte survive; MirrorRow
// depends on that when both swapped pixels share a byte. At one bit, a nonzero `v` sets the pixel.
void SetIndex(std::uint8_t* row, std::uint32_t x, std::uint32_t bits, std::uint32_t v) {
  if (bits == 1) {
    const std::uint8_t m = static_cast<std::uint8_t>(0x80 >> (x % 8));
    row[x / 8] = static_cast<std::uint8_t>(v ? row[x / 8] | m : row[x / 8] & ~m);
  } else if (bits == 4) {
    const unsigned s = x % 2 ? 0 : 4;
    row[x / 2] = static_cast<std::uint8_t>((row[x / 2] & ~(0xF << s)) | ((v & 0xF) << s));
  } else {
    row[x] = static_cast<std::uint8_t>(v);
  }
}

void PutDeviceColor(std::uint8_t* out, ULONG c) {
  out[0] = static_cast<std::uint8_t>(c);
  out[1] = static_cast<std::uint8_t>(c >> 8);
  out[2] = static_cast<std::uint8_t>(c >> 16);
}

// A row of 16, 24 or 32-bit pixels as blue, green, red.
void ConvertRowToRgb(std::uint8_t* out, const std::uint8_t* in, std::uint32_t x0, std::uint32_t width,
                     std::uint32_t bpp, XlateKind kind, XLATEOBJ* xlate) {
  // The fixed strides of 3 and 4 below hold only when `kind` came from XlateKindOf for this same
  // `bpp`. `out` needs room for three bytes a pixel.
  const std::uint32_t bytes = bpp / 8;
  in += std::size_t{x0} * bytes;
  switch (kind) {
    case XlateKind::Copy:
      std::memcpy(out, in, std::size_t{width} * 3);
      return;
    case XlateKind::SwapRedBlue:
      for (std::uint32_t i = 0; i < width; ++i) {
        out[3 * i] = in[3 * i + 2];
        out[3 * i + 1] = in[3 * i + 1];
        out[3 * i + 2] = in[3 * i];
      }
      return;
    case XlateKind::DropFourth:
    case XlateKind::DropFourthSwap: {
      const bool swap = kind == XlateKind::DropFourthSwap;
      for (std::uint32_t i = 0; i < width; ++i) {
        out[3 * i] = in[4 * i + (swap ? 2 : 0)];
        out[3 * i + 1] = in[4 * i + 1];
        out[3 * i + 2] = in[4 * i + (swap ? 0 : 2)];
      }
      return;
    }
    case XlateKind::Translate:
      for (std::uint32_t i = 0; i < width; ++i) {
        ULONG v = 0;
        // The pixel is put together low byte first, whatever its size: the bytes 0x34, 0x12 of a
        // 16-bit pixel give 0x1234, the value the translation expects.
        for (std::uint32_t b = 0; b < bytes; ++b) v |= ULONG{in[bytes * i + b]} << (8 * b);
        PutDeviceColor(out + 3 * i, XLATEOBJ_iXlate(xlate, v));
      }
      return;
  }
}

// The device colour of an index of an indexed source.
ULONG IndexColor(XLATEOBJ* xlate, std::uint32_t index) {
  // A translation that carries its table is read directly, without a call to the engine for each
  // pixel. An index past the table gives 0, black, rather than a read beyond it.
  if (xlate && (xlate->flXlate & XO_TABLE) && xlate->pulXlate)
    return index < xlate->cEntries ? xlate->pulXlate[index] : 0;
  // Without a translation object the index itself stands as the colour.
  return xlate ? XLATEOBJ_iXlate(xlate, index) : index;
}

}  // namespace

std::uint32_t BitsOfFormat(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

XlateKind XlateKindOf(const XLATEOBJ* xlate, std::uint32_t bpp) {
  const bool wide = bpp == 32;
  // Tested before the shortcuts: they move whole bytes, and a 16-bit pixel has no separate byte
  // for each channel.
  if (bpp == 16) return XlateKind::Translate;
  // The source already has blue first, so no channel changes place; a 32-bit pixel just loses its
  // fourth byte.
  if (!xlate || (xlate->flXlate & XO_TRIVIAL) || (xlate->iSrcType == PAL_BGR && xlate->iDstType == PAL_BGR))
    return wide ? XlateKind::DropFourth : XlateKind::Copy;
  if (xlate->iSrcType == PAL_RGB && xlate->iDstType == PAL_BGR)
    return wide ? XlateKind::DropFourthSwap : XlateKind::SwapRedBlue;
  return XlateKind::Translate;
}

void MirrorRow(std::uint8_t* row, std::uint32_t width, std::uint32_t bits) {
  if (bits >= 8) {
    const std::uint32_t bytes = bits / 8;
    for (std::uint32_t i = 0, j = width - 1; i < j; ++i, --j)
      for (std::uint32_t b = 0; b < bytes; ++b) std::swap(row[bytes * i + b], row[bytes * j + b]);
    return;
  }
  // Counting in pixels rather than bytes keeps the padding at the end of the row: with a width of
  // 3, the bits 100 become 001 in the same top three positions. Pixel 0 must therefore already be
  // at the start of the row, and the middle pixel of an odd width stays put.
  for (std::uint32_t i = 0, j = width - 1; i < j; ++i, --j) {
    const std::uint32_t a = GetIndex(row, i, bits), z = GetIndex(row, j, bits);
    SetIndex(row, i, bits, z);
    SetIndex(row, j, bits, a);
  }
}

bool ExtractSourceRows(const BltSource& src, bool flipped, bool mirrored, DownscalerState* down, MovableBlock& out,
                       std::uint32_t& width, std::uint32_t& height) {
  const auto sw = static_cast<std::uint32_t>(src.rect.right - src.rect.left);
  const auto sh = static_cast<std::uint32_t>(src.rect.bottom - src.rect.top);
  const bool direct = src.bpp >= 16;
  // Direct sources leave here as 24-bit rows whatever their depth, while indexed ones keep their
  // own depth and their indices. The caller needs PaletteOf for the colours of the latter.
  const std::uint32_t bits = direct ? 24 : src.bpp;
  width = down ? down->new_width() : sw;
  height = down ? down->new_height() : sh;
  const std::uint32_t row_bytes = RowBytes(width, bits);
  // Every row is written whole below, or the block is not used.
  if (!out.Allocate(std::size_t{row_bytes} * height, BlockFill::kUnset)) return false;
  std::uint8_t* px = out.Lock();
  if (!px) return false;
  const XlateKind kind = direct ? XlateKindOf(src.xlate, src.bpp) : XlateKind::Copy;
  std::vector<std::uint8_t> rgb(direct ? std::size_t{sw} * 3 : 0);
  std::uint32_t produced = 0;
  // `i` counts source rows and `produced` finished output rows; the two drift apart when
  // downscaling. The second test stops before a row would be written past the end of the block.
  for (std::uint32_t i = 0; i < sh && produced < height; ++i) {
    // With top = 10 and bottom = 14, a flipped source is read as rows 13, 12, 11, 10.
    const LONG y = flipped ? src.rect.bottom - 1 - static_cast<LONG>(i) : src.rect.top + static_cast<LONG>(i);
    const std::uint8_t* in = SourceRow(src.surface, y);
    std::uint8_t* row = px + std::size_t{row_bytes} * produced;
    if (!direct) {
      ShiftRowBits(row, in, static_cast<std::uint32_t>(src.rect.left), width, bits,
                   static_cast<std::uint32_t>(src.surface->sizlBitmap.cx));
    } else if (!down) {
      ConvertRowToRgb(row, in, static_cast<std::uint32_t>(src.rect.left), width, src.bpp, kind, src.xlate);
    } else {
      ConvertRowToRgb(rgb.data(), in, static_cast<std::uint32_t>(src.rect.left), sw, src.bpp, kind, src.xlate);
      const int n = down->ScaleRow(rgb.data(), rgb.size());
      if (n < 0) {
        out.Unlock();
        return false;
      }
      // The downscaler took the row in but has no output row ready yet, so the next source row
      // aims at the same slot.
      if (n == 0) continue;
      down->CopyOutputRow(row, row_bytes);
    }
    // Mirroring comes last, on the output row, because its width may be the downscaled one.
    if (mirrored) MirrorRow(row, width, bits);
    ++produced;
  }
  out.Unlock();
  // Too few rows from the downscaler count as failure, since the rest of the block was never
  // filled.
  return produced == height;
}

bool ExtractMaskRows(const BltSource& src, bool flipped, bool mirrored, MovableBlock& out) {
  const auto w = static_cast<std::uint32_t>(src.rect.right - src.rect.left);
  const auto h = static_cast<std::uint32_t>(src.rect.bottom - src.rect.top);
  const std::uint32_t row_bytes = RowBytes(w, 1);
  // The default fill matters here: SetIndex below touches just `w` bits a row, so the padding bits
  // keep what Allocate put there. With kUnset they would be undefined.
  if (!out.Allocate(std::size_t{row_bytes} * h)) return false;
  std::uint8_t* px = out.Lock();
  if (!px) return false;
  std::vector<std::uint8_t> rgb(std::size_t{w} * 3);
  const XlateKind kind = src.bpp >= 16 ? XlateKindOf(src.xlate, src.bpp) : XlateKind::Copy;
  for (std::uint32_t i = 0; i < h; ++i) {
    const LONG y = flipped ? src.rect.bottom - 1 - static_cast<LONG>(i) : src.rect.top + static_cast<LONG>(i);
    const std::uint8_t* in = SourceRow(src.surface, y);
    std::uint8_t* row = px + std::size_t{row_bytes} * i;
    const auto x0 = static_cast<std::uint32_t>(src.rect.left);
    // One-bit sources go over bit for bit with no colour lookup. For other depths the mask bit
    // comes from the pixel's translated colour.
    if (src.bpp == 1) {
      ShiftRowBits(row, in, x0, w, 1, static_cast<std::uint32_t>(src.surface->sizlBitmap.cx));
    } else {
      if (src.bpp >= 16) {
        ConvertRowToRgb(rgb.data(), in, x0, w, src.bpp, kind, src.xlate);
      } else {
        for (std::uint32_t x = 0; x < w; ++x) PutDeviceColor(&rgb[3 * x], IndexColor(src.xlate, GetIndex(in, x0 + x, src.bpp)));
      }
      for (std::uint32_t x = 0; x < w; ++x) {
        // Exact white gives 1 and everything else 0, so a near white of 254, 255, 255 counts as
        // image.
        const bool white = rgb[3 * x] == 255 && rgb[3 * x + 1] == 255 && rgb[3 * x + 2] == 255;
        SetIndex(row, x, 1, white ? 1 : 0);
      }
    }
    if (mirrored) MirrorRow(row, w, 1);
  }
  out.Unlock();
  return true;
}

bool SourceIsBlackAndWhite(const BltSource& src) {
  // The top byte is not part of the colour and is dropped before comparing.
  auto bw = [](ULONG c) { c &= 0xFFFFFF; return c == 0 || c == 0xFFFFFF; };
  const auto w = static_cast<std::uint32_t>(src.rect.right - src.rect.left);
  // For one-bit sources the two palette colours decide alone, without reading a pixel; a colour
  // other than black or white fails the test even if no pixel uses it.
  if (src.bpp == 1) return bw(IndexColor(src.xlate, 0)) && bw(IndexColor(src.xlate, 1));
  std::vector<std::uint8_t> rgb(std::size_t{w} * 3);
  const XlateKind kind = src.bpp >= 16 ? XlateKindOf(src.xlate, src.bpp) : XlateKind::Copy;
  for (LONG y = src.rect.top; y < src.rect.bottom; ++y) {
    const std::uint8_t* in = SourceRow(src.surface, y);
    for (std::uint32_t x = 0; x < w; ++x) {
      ULONG c = 0;
      if (src.bpp >= 16) {
        // The whole row is converted at its first pixel, and the later pixels of the row read from
        // `rgb`.
        if (x == 0) ConvertRowToRgb(rgb.data(), in, static_cast<std::uint32_t>(src.rect.left), w, src.bpp, kind, src.xlate);
        c = rgb[3 * x] | (ULONG{rgb[3 * x + 1]} << 8) | (ULONG{rgb[3 * x + 2]} << 16);
      } else {
        c = IndexColor(src.xlate, GetIndex(in, static_cast<std::uint32_t>(src.rect.left) + x, src.bpp));
      }
      if (!bw(c)) return false;
    }
  }
  return true;
}

// Meant for depths of 1, 4 and 8, giving 2, 16 and 256 entries; `palette` must hold three bytes
// for each, so 768 at 8 bits. Entries beyond the translation's table come out black through
// IndexColor.
void PaletteOf(const BltSource& src, std::uint8_t* palette, std::uint16_t& entries) {
  entries = static_cast<std::uint16_t>(1u << src.bpp);
  for (std::uint32_t i = 0; i < entries; ++i) PutDeviceColor(palette + 3 * i, IndexColor(src.xlate, i));
}

// Turns clockwise. Both images are packed without row padding, and the result is `height` pixels
// wide and `width` rows tall, so the caller must swap its dimensions. `pixels` must not lie in
// `work`, which is cleared before the copy.
bool RotateImage90(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                   std::uint32_t bytes_per_pixel, LockedBlock& work) {
  if (bytes_per_pixel < 1 || bytes_per_pixel > 4) return false;
  const std::size_t need = std::size_t{width} * height * bytes_per_pixel;
  // The block is only ever grown, so it can serve several images; its size may exceed what this
  // image uses.
  if (work.size() < need && !work.Allocate(need)) return false;
  std::memset(work.data(), 0, need);
  // Source row y becomes column height - 1 - y. In an image 3 wide and 2 high, the top right pixel
  // (x = 2, y = 0) lands at index 2 * 2 + 1 = 5, the bottom right.
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      std::memcpy(work.data() + (std::size_t{x} * height + (height - 1 - y)) * bytes_per_pixel,
                  pixels + (std::size_t{y} * width + x) * bytes_per_pixel, bytes_per_pixel);
  return true;
}

}  // namespace vorlgfx
