// Pictures for resources: PNG and .bmp files to packed DIBs, .ico files and
// PNGs to icon pictures and their group directory.
#include <png.h>

#include <cstring>
#include <memory>

#include "rc.h"
#include "vplat/bytes.h"
#include "vplat/gdi_types.h"

namespace vorl::rc {
namespace {

// Converts picture files into the packed forms that resources hold. PNGs are decoded through
// libpng's simplified interface and rewritten as bottom-up DIBs; .bmp files lose their file header
// once their layout has been checked. An .ico file is split into its pictures, and those stored as
// PNG take the same path as a single PNG icon. icon_group then writes the directory that ties icon
// pictures to resource ids. Failures are thrown as CompileError, with the caller's `what` at the
// front of the message.
constexpr std::uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// The size test comes first so that memcmp never reads past a short span.
bool is_png(std::span<const std::uint8_t> b) {
  return b.size() >= 8 && std::memcmp(b.data(), kPngMagic, 8) == 0;
}

// A decoded PNG: BGRA pixels, or palette indices with their colour map.
struct Png {
  int width = 0;
  int height = 0;
  bool has_alpha = false;
  // Set only for a palette without transparency; a palette with alpha is decoded to BGRA instead.
  bool paletted = false;
  std::vector<std::uint8_t> pixels;    // BGRA (4 per pixel), BGR (3) or indices (1)
  std::vector<std::uint8_t> colormap;  // BGR, 3 per entry
  // Entries of the colour map really in use; the buffer itself has room for 256.
  unsigned colours = 0;
};

// The first libpng call reads the header and reports the file's own format. That decides the
// output format, which is put back into image.format, and the second call converts to it. Rows
// come out top-down and unpadded.
Png read_png(std::span<const std::uint8_t> data, const std::string& what) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  // libpng refuses the structure unless the version is set beforehand.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
    throw CompileError(what + ": not a readable PNG (" + image.message + ")");
  // Always released, whatever happens below.
  std::unique_ptr<png_image, void (*)(png_image*)> guard(&image, [](png_image* i) { png_image_free(i); });
  Png out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  if (image.width == 0 || image.height == 0 || image.width > 32768 || image.height > 32768)
    throw CompileError(what + ": picture size out of range");
  // The colour table written by png_to_dib has no alpha, so only an opaque palette can stay
  // paletted.
  out.paletted = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0 && (image.format & PNG_FORMAT_FLAG_ALPHA) == 0;
  out.has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  if (out.paletted) {
    image.format = PNG_FORMAT_BGR_COLORMAP;
    out.colormap.resize(3 * 256);
    out.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, out.colormap.data()))
      throw CompileError(what + ": " + image.message);
    // The count is read after decoding, when libpng has filled in the colour map.
    out.colours = image.colormap_entries;
  } else {
    image.format = out.has_alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr))
      throw CompileError(what + ": " + image.message);
  }
  return out;
}

// The height is written positive, which in a DIB means the bottom row comes first, as
// bottom_up_rows delivers it.
void info_header(vbytes::ByteWriter& w, int width, int height, int bit_count, std::uint32_t image_size,
                 std::uint32_t colours) {
  w.u32(sizeof(BITMAPINFOHEADER))
      .i32(width)
      .i32(height)
      .u16(1)
      .u16(static_cast<std::uint16_t>(bit_count))
      .u32(BI_RGB)
      .u32(image_size)
      .i32(0)
      .i32(0)
      .u32(colours)
      .u32(0);
}

// DIB rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// units, so 16 bytes for 15 used.
std::size_t row_bytes(int width, int bit_count) {
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bit_count) + 31) / 32 * 4;
}

// Rows of `src` (top-down, `bpp` bytes per pixel) written bottom-up with
// DIB padding.
void bottom_up_rows(vbytes::ByteWriter& w, const std::vector<std::uint8_t>& src, int width, int height, int bpp) {
  const std::size_t stride = row_bytes(width, bpp * 8);
  const std::size_t used = static_cast<std::size_t>(width) * static_cast<std::size_t>(bpp);
  // The counter has to be signed, as the loop ends when it drops below 0.
  for (int y = height - 1; y >= 0; --y) {
    w.bytes(src.data() + used * static_cast<std::size_t>(y), used);
    w.zeros(stride - used);
  }
}

}  // namespace

// Picks the DIB depth from the decoded PNG: 8 bits with a colour table, 32 bits with alpha, or 24
// bits without.
Bytes png_to_dib(std::span<const std::uint8_t> data, const std::string& what) {
  const Png png = read_png(data, what);
  vbytes::ByteWriter w;
  if (png.paletted) {
    info_header(w, png.width, png.height, 8, static_cast<std::uint32_t>(row_bytes(png.width, 8) * png.height),
                png.colours);
    // Table entries are four bytes, blue, green, red and a zero. Their number must equal the count
    // in the header, because the pixels start right after them.
    for (unsigned i = 0; i < png.colours; ++i)
      w.u8(png.colormap[3 * i]).u8(png.colormap[3 * i + 1]).u8(png.colormap[3 * i + 2]).u8(0);
    bottom_up_rows(w, png.pixels, png.width, png.height, 1);
  } else {
    const int bpp = png.has_alpha ? 4 : 3;
    info_header(w, png.width, png.height, bpp * 8,
                static_cast<std::uint32_t>(row_bytes(png.width, bpp * 8) * png.height), 0);
    bottom_up_rows(w, png.pixels, png.width, png.height, bpp);
  }
  return w.take();
}

// A packed DIB has no field saying where its bits start; a reader works it out from header and
// colour table. The table's size is therefore computed here, and the bits are joined directly to
// it.
Bytes bmp_to_dib(std::span<const std::uint8_t> bmp, const std::string& what) {
  vbytes::ByteReader r(bmp);
  std::uint8_t b = 0, m = 0;
  std::uint32_t file_size = 0, bits_offset = 0, header_size = 0;
  std::uint16_t reserved1 = 0, reserved2 = 0;
  // The file size and the reserved words are read only to move on to the fields behind them.
  if (!r.u8(b) || !r.u8(m) || b != 'B' || m != 'M' || !r.u32(file_size) || !r.u16(reserved1) ||
      !r.u16(reserved2) || !r.u32(bits_offset) || !r.u32(header_size))
    throw CompileError(what + ": not a .bmp file");
  constexpr std::size_t kFileHeader = 14;
  // The colour table's size: what lies between the header and the bits,
  // cut to what the header says it holds.
  std::size_t table = 0;
  if (header_size == sizeof(BITMAPINFOHEADER) || header_size == sizeof(BITMAPCOREHEADER) || header_size > 40) {
    std::uint16_t bit_count = 0;
    std::uint32_t compression = 0, used = 0;
    // The older core header has 16-bit sizes, so its bit count sits at offset 10 instead of 14. It
    // has no compression or colour count, and its table entries are 3 bytes, not 4.
    const bool core = header_size == sizeof(BITMAPCOREHEADER);
    if (!r.peek_at(kFileHeader + (core ? 10 : 14), bit_count)) throw CompileError(what + ": cut short");
    if (!core && (!r.peek_at(kFileHeader + 16, compression) || !r.peek_at(kFileHeader + 32, used)))
      throw CompileError(what + ": cut short");
    // A colour count of 0 means the full palette: 8 bits give 256 entries, 1024 bytes, or 768 with
    // a core header.
    if (bit_count <= 8) table = (used && !core ? used : (1u << bit_count)) * (core ? 3 : 4);
    else if (!core) table = std::size_t{used} * 4;
    // Three 32-bit colour masks follow the 40-byte header in this mode; larger headers hold the
    // masks within themselves.
    if (compression == BI_BITFIELDS && header_size == sizeof(BITMAPINFOHEADER)) table += 12;
  }
  // For a full 8-bit palette this is 14 + 40 + 1024 = 1078. The bits may start later than that but
  // not earlier, and both positions must lie within the file before the copies below.
  const std::size_t head = kFileHeader + header_size + table;
  if (bits_offset < head || bits_offset > bmp.size() || head > bmp.size())
    throw CompileError(what + ": bits offset out of place");
  Bytes dib(bmp.begin() + kFileHeader, bmp.begin() + static_cast<std::ptrdiff_t>(head));
  // Any gap between the table and the bits is left out here.
  dib.insert(dib.end(), bmp.begin() + bits_offset, bmp.end());
  // Decoding serves as a check only; its result is dropped and the bytes are returned as
  // assembled.
  if (!vplat::rsrc::decode_dib(dib)) throw CompileError(what + ": unsupported or damaged picture");
  return dib;
}

// Builds the classic icon layout: 32-bit colour rows followed by a 1-bit mask, both bottom-up. The
// first read supplies the size for the limit and the buffer.
IconImage png_icon_image(std::span<const std::uint8_t> data, const std::string& what) {
  Png png = read_png(data, what);
  if (png.width > 256 || png.height > 256) throw CompileError(what + ": icons are at most 256 x 256");
  // Read again with alpha whatever the file holds.
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(png.width) * png.height * 4);
  {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
      throw CompileError(what + ": not a readable PNG");
    image.format = PNG_FORMAT_BGRA;
    const bool ok = png_image_finish_read(&image, nullptr, bgra.data(), 0, nullptr);
    // Released before the result is tested, so the failure path frees it too.
    png_image_free(&image);
    if (!ok) throw CompileError(what + ": not a readable PNG");
  }
  const std::size_t mask_stride = row_bytes(png.width, 1);
  vbytes::ByteWriter w;
  // An icon's header gives twice the height, for colour rows and mask together. A 32 x 32 icon
  // says 64, with 4096 + 128 = 4224 bytes of image.
  info_header(w, png.width, png.height * 2, 32,
              static_cast<std::uint32_t>(row_bytes(png.width, 32) * png.height + mask_stride * png.height), 0);
  bottom_up_rows(w, bgra, png.width, png.height, 4);
  // A mask bit is set where alpha is below 128. The leftmost pixel takes the highest bit, so pixel
  // 10 is bit 0x20 of byte 1; padding bits stay 0.
  for (int y = png.height - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(mask_stride, 0);
    for (int x = 0; x < png.width; ++x)
      if (bgra[(static_cast<std::size_t>(y) * png.width + x) * 4 + 3] < 128) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    w.bytes(row);
  }
  IconImage out;
  out.width = png.width;
  out.height = png.height;
  out.bit_count = 32;
  out.image = w.take();
  return out;
}

// Walks the directory entries in order and returns one picture for each. Any bad entry fails the
// whole file.
std::vector<IconImage> ico_images(std::span<const std::uint8_t> ico, const std::string& what) {
  vbytes::ByteReader r(ico);
  std::uint16_t reserved = 0, type = 0, count = 0;
  if (!r.u16(reserved) || !r.u16(type) || !r.u16(count) || reserved != 0 || type != 1 || count == 0)
    throw CompileError(what + ": not an icon file");
  std::vector<IconImage> out;
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint8_t w = 0, h = 0, colours = 0, zero = 0;
    std::uint16_t planes = 0, bit_count = 0;
    std::uint32_t bytes = 0, offset = 0;
    // Every field is read to keep the reader in step, but width, height and bit count are later
    // taken from the picture itself.
    if (!r.u8(w) || !r.u8(h) || !r.u8(colours) || !r.u8(zero) || !r.u16(planes) || !r.u16(bit_count) ||
        !r.u32(bytes) || !r.u32(offset))
      throw CompileError(what + ": icon directory cut short");
    // Needed before subspan, which does not check its range.
    if (!vbytes::in_bounds(ico.size(), offset, bytes)) throw CompileError(what + ": picture outside the file");
    const auto picture = ico.subspan(offset, bytes);
    const std::string which = what + " picture " + std::to_string(i + 1);
    if (is_png(picture)) {
      out.push_back(png_icon_image(picture, which));
      continue;
    }
    const auto img = vplat::rsrc::decode_dib(picture, true);
    if (!img) throw CompileError(which + ": unsupported or damaged picture");
    IconImage e;
    e.width = img->width;
    e.height = img->height;
    e.colours = colours;
    e.bit_count = img->bit_count;
    // A DIB picture is kept byte for byte, while a PNG one has been rebuilt as a DIB above.
    e.image.assign(picture.begin(), picture.end());
    out.push_back(std::move(e));
  }
  return out;
}

// Each entry ends in a resource id where an .ico file has an offset. Ids run upward from first_id
// in list order, so the caller must store the pictures under the same ids.
Bytes icon_group(const std::vector<IconImage>& images, std::uint16_t first_id) {
  vbytes::ByteWriter w;
  w.u16(0).u16(1).u16(static_cast<std::uint16_t>(images.size()));
  std::uint16_t id = first_id;
  for (const auto& i : images) {
    // Width and height have one byte each, and 256 is written as 0.
    w.u8(static_cast<std::uint8_t>(i.width >= 256 ? 0 : i.width))
        .u8(static_cast<std::uint8_t>(i.height >= 256 ? 0 : i.height))
        .u8(i.colours)
        .u8(0)
        .u16(1)
        .u16(i.bit_count)
        .u32(static_cast<std::uint32_t>(i.image.size()))
        .u16(id++);
  }
  return w.take();
}

}  // namespace vorl::rc
