// The parts of a packed bitmap, read through a checking cursor.
#include "drivershared/packed_dib.h"

#include <cstdlib>

#include "vplat/bytes.h"

namespace {

// The header of a packed bitmap is read field by field, its limits are checked, and the offsets of
// table and rows are worked out from it. ReadPackedDibColour relies on the count and table offset
// found that way, so ReadPackedDib has to succeed on the same bytes first.
constexpr std::int32_t kMaxSide = 0x4000;
constexpr std::uint32_t kMaxColours = 256;
constexpr std::size_t kMaskBytes = 12;

}  // namespace

bool ReadPackedDib(std::span<const std::uint8_t> dib, PackedDib& out) {
  vbytes::ByteReader r(dib);
  BITMAPINFOHEADER h{};
  if (!r.u32(h.biSize) || h.biSize < sizeof(BITMAPINFOHEADER) || !r.i32(h.biWidth) || !r.i32(h.biHeight) ||
      !r.u16(h.biPlanes) || !r.u16(h.biBitCount) || !r.u32(h.biCompression) || !r.u32(h.biSizeImage) ||
      !r.i32(h.biXPelsPerMeter) || !r.i32(h.biYPelsPerMeter) || !r.u32(h.biClrUsed) || !r.u32(h.biClrImportant))
    return false;
  // INT32_MIN has no positive counterpart, so it must be refused before std::abs sees it. Other
  // negative heights pass, and their absolute value counts the rows.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biWidth > kMaxSide ||
      std::abs(h.biHeight) > kMaxSide)
    return false;
  const std::uint16_t bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  // Uncompressed, or 16 and 32 bits by colour masks; a 40-byte header has
  // its three masks behind it, before the colours and bits.
  const bool masks = h.biCompression == BI_BITFIELDS && (bits == 16 || bits == 32);
  if (h.biCompression != BI_RGB && !masks) return false;
  std::uint32_t colours = h.biClrUsed;
  // No count: as many colours as the bit count can name.
  if (colours == 0 && bits <= 8) colours = 1u << bits;
  if (colours > kMaxColours) return false;
  // A header of 52 bytes or more already has the masks inside it, so nothing is added for them.
  const std::size_t mask_bytes = masks && h.biSize < sizeof(BITMAPINFOHEADER) + kMaskBytes ? kMaskBytes : 0;
  const std::size_t table_offset = std::size_t{h.biSize} + mask_bytes;
  const std::size_t bits_offset = table_offset + std::size_t{colours} * 4;
  // Rows are padded to whole 32-bit units: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8
  // units, 32 bytes.
  const std::size_t stride = ((static_cast<std::size_t>(h.biWidth) * bits + 31) / 32) * 4;
  if (!vbytes::in_bounds(dib.size(), bits_offset, stride * static_cast<std::size_t>(std::abs(h.biHeight))))
    return false;
  // `out` is written after the last check, so a refused picture leaves it as it was.
  out.header = h;
  out.colours = colours;
  out.table_offset = table_offset;
  out.bits_offset = bits_offset;
  return true;
}

bool ReadPackedDibColour(std::span<const std::uint8_t> dib, const PackedDib& parts, std::uint32_t index,
                         PALETTEENTRY& out) {
  if (index >= parts.colours) return false;
  vbytes::ByteReader r(dib);
  std::uint8_t blue = 0, green = 0, red = 0;
  if (!r.seek(parts.table_offset + std::size_t{index} * 4) || !r.u8(blue) || !r.u8(green) || !r.u8(red)) return false;
  out = PALETTEENTRY{red, green, blue, 0};
  return true;
}
