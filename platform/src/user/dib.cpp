// Decoding packed DIBs (bitmap resources and icon images) into 32-bit pixels.
#include <bit>

#include "vplat/bytes.h"
#include "vplat/gdi_types.h"
#include "vplat/resource_format.h"

namespace vplat::rsrc {
namespace {

// Pictures beyond this side are refused before any size arithmetic.
constexpr std::int64_t kMaxSide = 1 << 15;

// One colour channel of a pixel: shift is the position of its lowest bit and bits its width. The
// scaling in get holds only for masks that pass contiguous.
struct ChannelMask {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  static ChannelMask of(std::uint32_t m) {
    ChannelMask c;
    c.mask = m;
    if (m) {
      c.shift = std::countr_zero(m);
      c.bits = std::popcount(m);
    }
    return c;
  }
  // The channel scaled to 8 bits.
  std::uint32_t get(std::uint32_t v) const {
    if (!mask) return 0;
    const std::uint32_t raw = (v & mask) >> shift;
    // Wider channels keep their top 8 bits: a 10-bit 1023 becomes 255.
    if (bits >= 8) return raw >> (bits - 8);
    const std::uint32_t max = (1u << bits) - 1;  // bits < 8 here
    // Half of max is added to round to nearest. For 5 bits max is 31, so 16 gives (4080 + 15) / 31
    // = 132 and 31 gives 255.
    return (raw * 255 + max / 2) / max;
  }
  // Masks must be contiguous runs of bits.
  bool contiguous() const {
    // Worked in 64 bits because a mask of all 32 bits needs 1 << 32. The mask 0x0500 has shift 8
    // and 2 bits, and 5 is not 3, so it is refused.
    return !mask || (std::uint64_t{mask} >> shift) == (std::uint64_t{1} << bits) - 1;
  }
};

std::uint32_t argb(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 0xFF) {
  return (std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

}  // namespace

// Gives pixels as 0xAARRGGBB with the top row first, whatever the stored order, or nullopt for
// damaged or unsupported data. mask_out is written only for an icon image that decodes, with one
// byte of 0 or 1 per pixel.
std::optional<DibImage> decode_dib(std::span<const std::uint8_t> dib, bool icon_image,
                                   std::vector<std::uint8_t>* mask_out) {
  vbytes::ByteReader r(dib);
  std::uint32_t header_size = 0;
  if (!r.u32(header_size)) return std::nullopt;

  // Held in 64 bits so that negating a height of -2147483648 does not overflow; the side limit
  // then refuses it.
  std::int64_t width = 0, height = 0;
  std::uint16_t planes = 0, bit_count = 0;
  std::uint32_t compression = BI_RGB, colours_used = 0;
  bool core = false;
  // The short header has unsigned 16-bit sides and no compression or colour count, so such a
  // picture is always bottom-up and uncompressed.
  if (header_size == sizeof(BITMAPCOREHEADER)) {
    std::uint16_t w = 0, h = 0;
    if (!r.u16(w) || !r.u16(h) || !r.u16(planes) || !r.u16(bit_count)) return std::nullopt;
    width = w;
    height = h;
    core = true;
  } else if (header_size >= sizeof(BITMAPINFOHEADER)) {
    std::int32_t w = 0, h = 0;
    std::uint32_t size_image = 0;
    std::int32_t xppm = 0, yppm = 0;
    std::uint32_t important = 0;
    // Only the first 40 bytes are read here. A longer header is passed over later, because the
    // colour table is placed by header_size.
    if (!r.i32(w) || !r.i32(h) || !r.u16(planes) || !r.u16(bit_count) || !r.u32(compression) ||
        !r.u32(size_image) || !r.i32(xppm) || !r.i32(yppm) || !r.u32(colours_used) || !r.u32(important))
      return std::nullopt;
    width = w;
    height = h;
  } else {
    return std::nullopt;
  }
  const bool top_down = height < 0;
  if (top_down) height = -height;
  if (planes != 1 || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return std::nullopt;
  if (icon_image) {
    // The header counts the colour rows and the mask rows together.
    if (height % 2 != 0) return std::nullopt;
    // A 32 by 32 icon has a header height of 64. The side limit was applied to the doubled height.
    height /= 2;
  }

  // Masks of 16- and 32-bit pictures: after a 40-byte header with
  // BI_BITFIELDS, or inside the longer headers.
  ChannelMask red, green, blue, alpha;
  switch (bit_count) {
    case 1: case 4: case 8: case 24:
      // Run-length encoded pictures are refused here.
      if (compression != BI_RGB) return std::nullopt;
      break;
    case 16:
    case 32:
      if (compression == BI_RGB) {
        if (bit_count == 16) {
          // Five bits for each channel. The top bit is ignored, and with no alpha mask the pixels
          // come out opaque.
          red = ChannelMask::of(0x7C00), green = ChannelMask::of(0x03E0), blue = ChannelMask::of(0x001F);
        } else {
          // The fourth byte is kept as it stands (an icon's alpha).
          red = ChannelMask::of(0x00FF0000), green = ChannelMask::of(0x0000FF00);
          blue = ChannelMask::of(0x000000FF), alpha = ChannelMask::of(0xFF000000);
        }
      } else if (compression == BI_BITFIELDS) {
        std::uint32_t m[4] = {0, 0, 0, 0};
        vbytes::ByteReader masks(dib);
        if (!masks.seek(sizeof(BITMAPINFOHEADER)) || !masks.u32(m[0]) || !masks.u32(m[1]) || !masks.u32(m[2]))
          return std::nullopt;
        // Only headers of 56 bytes or more hold a fourth mask; otherwise alpha stays zero and the
        // pixels are opaque.
        if (header_size >= 56 && !masks.u32(m[3])) return std::nullopt;
        red = ChannelMask::of(m[0]), green = ChannelMask::of(m[1]), blue = ChannelMask::of(m[2]);
        alpha = ChannelMask::of(m[3]);
        if (!red.contiguous() || !green.contiguous() || !blue.contiguous() || !alpha.contiguous())
          return std::nullopt;
      } else {
        return std::nullopt;
      }
      break;
    default:
      return std::nullopt;
  }

  // Colour table.
  std::size_t table_offset = header_size;
  // The three masks that follow a 40-byte header take 12 bytes; longer headers already count them
  // in their size.
  if (header_size == sizeof(BITMAPINFOHEADER) && compression == BI_BITFIELDS) table_offset += 12;
  std::vector<std::uint32_t> table;
  if (bit_count <= 8) {
    const std::uint32_t max_colours = 1u << bit_count;
    // A count of zero means the full table, such as 16 entries for 4 bits. A smaller count is
    // allowed, and from_table draws indices beyond it black.
    const std::uint32_t n = (core || colours_used == 0) ? max_colours : colours_used;
    if (n > max_colours) return std::nullopt;
    const std::size_t entry = core ? 3 : 4;
    vbytes::ByteReader t(dib);
    if (!t.seek(table_offset)) return std::nullopt;
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint8_t b = 0, g = 0, rr = 0, x = 0;
      // Entries are stored blue, green, red. The fourth byte of the longer form is read to step
      // over it, and each table colour is made opaque.
      if (!t.u8(b) || !t.u8(g) || !t.u8(rr) || (entry == 4 && !t.u8(x))) return std::nullopt;
      table.push_back(argb(rr, g, b));
    }
    table_offset += std::size_t{n} * entry;
  } else if (!core && colours_used != 0) {
    // Deeper pictures may carry an optional table to skip.
    if (colours_used > (dib.size() / 4)) return std::nullopt;
    // The count was checked against the data size first, so this product cannot wrap.
    table_offset += std::size_t{colours_used} * 4;
  }

  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which take 16 bytes.
  const std::size_t stride = ((static_cast<std::size_t>(width) * bit_count + 31) / 32) * 4;
  const std::size_t rows = static_cast<std::size_t>(height);
  const std::size_t mask_stride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
  const std::size_t needed = stride * rows + (icon_image ? mask_stride * rows : 0);
  // The pixel and mask loops below read through raw pointers and rely on this one check. An icon
  // image must contain its mask even when the caller does not ask for it.
  if (!vbytes::in_bounds(dib.size(), table_offset, needed)) return std::nullopt;
  const std::uint8_t* bits = dib.data() + table_offset;

  DibImage img;
  img.width = static_cast<std::int32_t>(width);
  img.height = static_cast<std::int32_t>(height);
  img.bit_count = bit_count;
  // True only for a two-entry table of pure black and pure white, in either order; other
  // two-colour pictures count as coloured.
  img.monochrome = bit_count == 1 && table.size() == 2 &&
                   ((table[0] == argb(0, 0, 0) && table[1] == argb(255, 255, 255)) ||
                    (table[0] == argb(255, 255, 255) && table[1] == argb(0, 0, 0)));
  img.pixels.resize(static_cast<std::size_t>(width) * rows);
  auto from_table = [&](std::uint32_t index) { return index < table.size() ? table[index] : argb(0, 0, 0); };
  for (std::size_t y = 0; y < rows; ++y) {
    // Bottom-up pictures store the last row first.
    const std::uint8_t* row = bits + stride * (top_down ? y : rows - 1 - y);
    std::uint32_t* out = img.pixels.data() + y * static_cast<std::size_t>(width);
    for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
      switch (bit_count) {
        // The leftmost pixel is the highest bit of its byte, so x = 0 shifts by 7.
        case 1: out[x] = from_table((row[x / 8] >> (7 - x % 8)) & 1); break;
        // Even pixels lie in the high half of the byte, odd ones in the low half.
        case 4: out[x] = from_table((row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF); break;
        case 8: out[x] = from_table(row[x]); break;
        case 16: {
          const std::uint32_t v = vbytes::load_u16(row + 2 * x);
          out[x] = argb(red.get(v), green.get(v), blue.get(v), alpha.mask ? alpha.get(v) : 0xFF);
          break;
        }
        case 24: out[x] = argb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
        case 32: {
          const std::uint32_t v = vbytes::load_u32(row + 4 * x);
          // For an uncompressed 32-bit picture alpha is the stored byte, so a picture that leaves
          // that byte zero comes out with zero alpha throughout.
          out[x] = argb(red.get(v), green.get(v), blue.get(v), alpha.mask ? alpha.get(v) : 0xFF);
          break;
        }
      }
    }
  }
  if (icon_image && mask_out) {
    // The mask starts right after the last colour row and follows the same row order, with its own
    // 4-byte padding.
    const std::uint8_t* mask = bits + stride * rows;
    mask_out->assign(static_cast<std::size_t>(width) * rows, 0);
    for (std::size_t y = 0; y < rows; ++y) {
      const std::uint8_t* row = mask + mask_stride * (top_down ? y : rows - 1 - y);
      for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x)
        (*mask_out)[y * static_cast<std::size_t>(width) + x] = (row[x / 8] >> (7 - x % 8)) & 1;
    }
  }
  return img;
}

}  // namespace vplat::rsrc
