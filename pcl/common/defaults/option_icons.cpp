// Icons of option list entries, made from packed DIBs of the model database.
// The DIB comes from a model file, so every size its header states is
// checked against the bytes given before anything is made of it.
#include "pclcommon/defaults/option_icons.h"

#include <cstring>
#include <memory>
#include <vector>

#include "drivershared/handles.h"
#include "pclcommon/defaults/option_lists.h"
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

int CreateIconFromDib(HMODULE module, const std::uint8_t* dib, std::size_t size, HICON* icon,
                      HPALETTE* palette) {
  if (icon) *icon = nullptr;
  if (palette) *palette = nullptr;
  IconDibLayout layout;
  if (!dib || !icon || !ValidateIconDib(std::span<const std::uint8_t>(dib, size), layout)) return 0;
  return MakeIconFromLayout(module, std::span<const std::uint8_t>(dib, size), layout, icon, palette);
}

namespace {

// The icon of a 32-bit colour plane and a 1-bit mask, both top-down, the
// mask's rows padded to 16 bits.
HICON IconFromPlanes(HMODULE /*module*/, std::uint32_t width, std::uint32_t height,
                     const std::vector<std::uint8_t>& mask, const std::vector<std::uint8_t>& colour) {
  const std::size_t mask_stride = ((width + 15) / 16) * 2;
  if (mask.size() < mask_stride * height || colour.size() < std::size_t{4} * width * height) return nullptr;
  UniqueGdiObject<HBITMAP> mask_bitmap(
      CreateBitmap(static_cast<int>(width), static_cast<int>(height), 1, 1, mask.data()));
  UniqueGdiObject<HBITMAP> colour_bitmap(
      CreateBitmap(static_cast<int>(width), static_cast<int>(height), 1, 32, colour.data()));
  if (!mask_bitmap || !colour_bitmap) return nullptr;
  ICONINFO info{TRUE, width / 2, height / 2, mask_bitmap.get(), colour_bitmap.get()};
  return CreateIconIndirect(&info);
}

}  // namespace

int MakeIconFromLayout(HMODULE module, std::span<const std::uint8_t> dib, const IconDibLayout& layout, HICON* icon,
                       HPALETTE* palette) {
  // The colour plane's header (the icon's own height) and its table as RGBQUADs.
  std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + 4u * layout.colours, 0);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = static_cast<LONG>(layout.width);
  header.biHeight = static_cast<LONG>(layout.height);
  header.biPlanes = 1;
  header.biBitCount = layout.bits;
  header.biCompression = BI_RGB;
  header.biClrUsed = layout.colours;
  std::memcpy(info.data(), &header, sizeof header);
  const bool core = layout.header_bytes == 12;
  std::vector<PALETTEENTRY> entries(layout.colours);
  for (std::uint32_t i = 0; i < layout.colours; ++i) {
    const std::uint8_t* c = dib.data() + layout.table_offset + i * (core ? 3u : 4u);
    std::uint8_t* q = info.data() + sizeof(BITMAPINFOHEADER) + 4u * i;
    q[0] = c[0];
    q[1] = c[1];
    q[2] = c[2];
    entries[i] = PALETTEENTRY{c[2], c[1], c[0], 0};  // blue-green-red to red-green-blue
  }
  const auto* bitmap_info = reinterpret_cast<const BITMAPINFO*>(info.data());

  // A 256-colour picture brings its palette, realized on the display.
  UniqueGdiObject<HPALETTE> colours;
  if (layout.colours == 256) {
    std::vector<std::uint8_t> logical(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * 255, 0);
    auto* lp = reinterpret_cast<LOGPALETTE*>(logical.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 256;
    std::memcpy(lp->palPalEntry, entries.data(), sizeof(PALETTEENTRY) * 256);
    colours.reset(CreatePalette(lp));
    if (!colours) return 0;
  }
  const UniqueDc dc(CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr));
  if (!dc) return 0;
  HPALETTE previous = nullptr;
  if (colours) {
    previous = SelectPalette(dc.get(), colours.get(), FALSE);
    RealizePalette(dc.get());
  }
  const UniqueGdiObject<HBITMAP> bitmap(CreateDIBitmap(dc.get(), &header, CBM_INIT, dib.data() + layout.colour_offset,
                                                    bitmap_info, DIB_RGB_COLORS));
  // The bitmap's pixels read back top-down, 32 bits each.
  std::vector<std::uint8_t> colour(static_cast<std::size_t>(layout.width) * 4u * layout.height);
  bool read = false;
  if (bitmap) {
    BITMAPINFO out{};
    out.bmiHeader = header;
    out.bmiHeader.biHeight = -static_cast<LONG>(layout.height);
    out.bmiHeader.biBitCount = 32;
    out.bmiHeader.biClrUsed = 0;
    read = GetDIBits(dc.get(), bitmap.get(), 0, layout.height, colour.data(), &out, DIB_RGB_COLORS) ==
           static_cast<int>(layout.height);
  }
  if (colours) SelectPalette(dc.get(), previous, FALSE);
  if (!read) return 0;

  // The mask's rows turned to top-down order, padded to 16 bits.
  const std::size_t dib_row = static_cast<std::size_t>(layout.mask_bytes / layout.height);
  const std::size_t row = (layout.width + 15u) / 16u * 2u;
  std::vector<std::uint8_t> mask(row * layout.height, 0);
  for (std::uint32_t y = 0; y < layout.height; ++y)
    std::memcpy(mask.data() + row * y, dib.data() + layout.mask_offset + dib_row * (layout.height - 1u - y), row);

  *icon = IconFromPlanes(module, layout.width, layout.height, mask, colour);
  if (!*icon) return 0;
  if (palette) *palette = colours.release();
  return 1;
}
