// DIB reading into engine bitmaps.
#include "gdi/gdi_dib.h"

#include <cstring>

#include "vplat/gdi.h"

namespace vplat::gdi {
namespace {

// Copies device-independent bitmaps and GDI bitmaps into engine surfaces that carry their own
// palette. read_packed_dib only works out where the pixel bits begin and leaves the parsing to
// read_dib. That one checks the header before it allocates, builds the palette from the colour
// table or masks, and then copies the rows into top-down order. surface_of_bitmap starts from GDI
// pixels instead and ends in the same DibSurface.
constexpr LONG kMaxSide = 0x10000;

// A depth without an engine format, such as 2, gives 0, which read_dib turns into a refusal.
ULONG format_of(int bits) {
  switch (bits) {
    case 1: return BMF_1BPP;
    case 4: return BMF_4BPP;
    case 8: return BMF_8BPP;
    case 16: return BMF_16BPP;
    case 24: return BMF_24BPP;
    case 32: return BMF_32BPP;
    default: return 0;
  }
}

}  // namespace

std::optional<DibSurface> read_dib(const BITMAPINFO* bmi, const void* bits, UINT usage, const Palette* dc_palette,
                                   UINT first_scan, long lines) {
  if (!bmi) return std::nullopt;
  const auto* raw = reinterpret_cast<const std::uint8_t*>(bmi);
  DWORD header_size;
  // The size comes first because it decides which header layout follows.
  std::memcpy(&header_size, raw, 4);
  LONG width, height;
  WORD bit_count;
  DWORD compression = BI_RGB, colors_used = 0;
  std::size_t entry = 4;
  if (header_size == sizeof(BITMAPCOREHEADER)) {
    BITMAPCOREHEADER h;
    std::memcpy(&h, raw, sizeof h);
    width = h.bcWidth;
    height = h.bcHeight;
    bit_count = h.bcBitCount;
    // Colour entries behind a core header are three bytes long, without the fourth reserved byte.
    entry = 3;
  } else if (header_size >= sizeof(BITMAPINFOHEADER)) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, raw, sizeof h);
    width = h.biWidth;
    height = h.biHeight;
    bit_count = h.biBitCount;
    compression = h.biCompression;
    colors_used = h.biClrUsed;
  } else {
    return std::nullopt;
  }
  const ULONG format = format_of(bit_count);
  const bool bitfields = compression == BI_BITFIELDS && (bit_count == 16 || bit_count == 32);
  // The lower limit on height also keeps the negation below from overflowing.
  if (!format || width <= 0 || height == 0 || width > kMaxSide || height > kMaxSide || height < -kMaxSide ||
      (compression != BI_RGB && !bitfields) || !bits)
    return std::nullopt;
  DibSurface d;
  d.width = width;
  d.height = height < 0 ? -height : height;
  d.bottom_up = height > 0;
  // Colour table (or masks) behind the header.
  const std::uint8_t* table = raw + header_size;
  if (bit_count <= 8) {
    // A count of 0, or one too large for the depth, means a full table. With 4 bits, 0 or 20 reads
    // 16 entries; 5 reads five, and the rest are filled with black so that every pixel value has
    // an entry.
    const DWORD n = colors_used && colors_used <= (1u << bit_count) ? colors_used : (1u << bit_count);
    d.palette.mode = PAL_INDEXED;
    for (DWORD i = 0; i < n; ++i) {
      if (usage == DIB_PAL_COLORS) {
        WORD idx;
        std::memcpy(&idx, table + 2 * i, 2);
        d.palette.entries.push_back(dc_palette && idx < dc_palette->entries.size() ? dc_palette->entries[idx] : 0);
      } else {
        const std::uint8_t* e = table + entry * i;
        // The file order is blue, green, red, while a COLORREF has red lowest: bytes 10 20 30
        // (hex) become 0x102030.
        d.palette.entries.push_back(e[2] | (e[1] << 8) | (e[0] << 16));
      }
    }
    while (d.palette.entries.size() < (1u << bit_count)) d.palette.entries.push_back(0);
  } else if (bitfields) {
    d.palette.mode = PAL_BITFIELDS;
    // Headers of 52 bytes and more hold the masks themselves at offset 40; with a 40-byte header
    // they follow it.
    std::memcpy(d.palette.masks, header_size >= 52 ? raw + 40 : table, 12);
  } else {
    d.palette = default_palette(format);
  }
  const LONG stride = eng::Surface::row_bytes(width, format);
  const long total = d.height;
  const long first = static_cast<long>(first_scan);
  const long count = lines < 0 ? total : std::min<long>(lines, total - first);
  if (first < 0 || count <= 0 || first >= total) return std::nullopt;
  d.surface = eng::make_bitmap({width, d.height}, format, true);
  d.surface->palette = d.palette;
  const auto* src = static_cast<const std::uint8_t*>(bits);
  for (long i = 0; i < count; ++i) {
    // Row i of the data is scan first + i; scans count from the bottom of a bottom-up picture.
    const long scan = first + i;
    // In a bottom-up picture of 100 rows scan 0 lands in row 99 and scan 99 in row 0.
    const long y = d.bottom_up ? total - 1 - scan : scan;
    std::memcpy(static_cast<std::uint8_t*>(d.surface->so.pvScan0) + static_cast<std::size_t>(stride) * y,
                src + static_cast<std::size_t>(stride) * i, static_cast<std::size_t>(stride));
  }
  return d;
}

std::optional<DibSurface> read_packed_dib(const void* packed, UINT usage) {
  if (!packed) return std::nullopt;
  const auto* raw = static_cast<const std::uint8_t*>(packed);
  BITMAPINFOHEADER h;
  std::memcpy(&h, raw, sizeof h);
  if (h.biSize < sizeof h) return std::nullopt;
  // Must agree with the table read_dib walks, or the pixels start at the wrong byte. An 8-bit DIB
  // with biClrUsed 0 has 256 * 4 = 1024 bytes of RGB entries, or 512 of palette indices.
  std::size_t table = 0;
  if (h.biBitCount <= 8)
    table = (h.biClrUsed && h.biClrUsed <= (1u << h.biBitCount) ? h.biClrUsed : (1u << h.biBitCount)) *
            (usage == DIB_PAL_COLORS ? 2 : 4);
  else if (h.biCompression == BI_BITFIELDS && h.biSize == 40)
    table = 12;
  return read_dib(reinterpret_cast<const BITMAPINFO*>(packed), raw + h.biSize + table, usage, nullptr);
}

DibSurface surface_of_bitmap(const Bitmap& bm, COLORREF zero, COLORREF one) {
  DibSurface d;
  d.width = bm.width();
  d.height = bm.height();
  if (bm.bits_pixel() == 1) {
    d.surface = eng::make_bitmap({bm.width(), bm.height()}, BMF_1BPP, true);
    d.palette.mode = PAL_INDEXED;
    d.palette.entries = {zero & 0xFFFFFF, one & 0xFFFFFF};
  } else {
    d.surface = eng::make_bitmap({bm.width(), bm.height()}, BMF_32BPP, true);
    d.palette = default_palette(BMF_32BPP);
  }
  d.surface->palette = d.palette;
  // Monochrome pixels are stored as palette indices 0 and 1, others as colours with the top byte
  // cleared.
  for (int y = 0; y < bm.height(); ++y)
    for (int x = 0; x < bm.width(); ++x)
      d.surface->set(x, y, bm.bits_pixel() == 1 ? bm.pixel(x, y) : bm.pixel(x, y) & 0xFFFFFF);
  return d;
}

}  // namespace vplat::gdi
