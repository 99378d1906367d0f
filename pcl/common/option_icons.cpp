// Icons of option list entries, made from packed DIBs of the model database.
// The DIB comes from a model file, so every size its header states is
// checked against the bytes given before anything is made of it.
#include "option_icons.h"

#include "option_lists.h"
#include "vplat/bytes.h"
#include "vplat/gdi_types.h"

namespace {

constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kInfoHeaderBytes = 40;

// Bytes of one row of `width` pixels of `bits` bits, padded to 32 bits.
constexpr std::uint64_t RowBytes(std::uint64_t width, std::uint64_t bits) { return (width * bits + 31) / 32 * 4; }

}  // namespace

bool ValidateIconDib(std::span<const std::uint8_t> dib, IconDibLayout& out) {
  out = IconDibLayout{};
  vbytes::ByteReader r(dib);
  std::uint32_t header = 0;
  if (!r.u32(header)) return false;
  std::int64_t width = 0, height = 0;
  std::uint16_t planes = 0, bits = 0;
  std::uint32_t colours = 0;
  std::uint32_t entry_bytes = 0;
  if (header == kCoreHeaderBytes) {
    std::uint16_t w = 0, h = 0;
    if (!r.u16(w) || !r.u16(h) || !r.u16(planes) || !r.u16(bits)) return false;
    width = w;
    height = h;
    if (bits != 1 && bits != 4 && bits != 8) return false;
    colours = 1u << bits;
    entry_bytes = 3;
  } else if (header >= kInfoHeaderBytes) {
    std::int32_t w = 0, h = 0;
    std::uint32_t compression = 0, image_size = 0, used = 0;
    if (!r.i32(w) || !r.i32(h) || !r.u16(planes) || !r.u16(bits) || !r.u32(compression) || !r.u32(image_size) ||
        !r.skip(8) || !r.u32(used))
      return false;
    width = w;
    height = h;
    // Icons are uncompressed pictures of 1 to 32 bits per pixel.
    if (compression != BI_RGB) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    // The used-colour count, or every colour of the depth when it is 0; no
    // table holds more colours than the depth has.
    const std::uint32_t depth_colours = bits <= 8 ? 1u << bits : 0;
    if (used > 256 || (bits <= 8 && used > depth_colours)) return false;
    colours = used != 0 ? used : depth_colours;
    entry_bytes = 4;
  } else {
    return false;
  }
  // The stored height is the colour plane's and the mask's together; rows
  // stored from the top (a negative height) are no icon.
  if (planes != 1 || width <= 0 || height <= 0 || height % 2 != 0) return false;

  out.header_bytes = header;
  out.width = static_cast<std::uint32_t>(width);
  out.height = static_cast<std::uint32_t>(height / 2);
  out.bits = bits;
  out.colours = colours;
  out.table_offset = header;
  const std::uint64_t table = static_cast<std::uint64_t>(colours) * entry_bytes;
  const std::uint64_t colour_plane = RowBytes(out.width, bits) * out.height;
  const std::uint64_t mask_plane = RowBytes(out.width, 1) * out.height;
  const std::uint64_t colour_offset = static_cast<std::uint64_t>(header) + table;
  const std::uint64_t mask_offset = colour_offset + colour_plane;
  if (mask_offset + mask_plane > dib.size()) return false;
  out.colour_offset = colour_offset;
  out.colour_bytes = colour_plane;
  out.mask_offset = mask_offset;
  out.mask_bytes = mask_plane;
  return true;
}

int CreateIconFromDib(HMODULE /*module*/, const std::uint8_t* dib, std::size_t size, HICON* icon,
                      HPALETTE* palette) {
  if (icon) *icon = nullptr;
  if (palette) *palette = nullptr;
  IconDibLayout layout;
  if (!dib || !icon || !ValidateIconDib(std::span<const std::uint8_t>(dib, size), layout)) return 0;
  return MakeIconFromLayout(std::span<const std::uint8_t>(dib, size), layout, icon, palette);
}

int MakeIconFromLayout(std::span<const std::uint8_t> /*dib*/, const IconDibLayout& /*layout*/, HICON* /*icon*/,
                       HPALETTE* /*palette*/) {
  // The platform has no icon creation from bitmaps (CreateIconIndirect) nor
  // display device contexts yet: no icon is made.
  return 0;
}
