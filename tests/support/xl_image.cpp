// Image blocks of a PCL XL stream expanded to pixels.
#include "xl_image.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <vplat/bytes.h>

extern "C" {
#include <jpeglib.h>
}

namespace vtest::xl {
namespace {

using vorlgfx::XLAttribute;
using vorlgfx::XLOperator;

// The fallback applies only when the attribute is absent. A present value that is real or has no
// elements yields 0 through Value::i.
std::int64_t IntOf(const Operation& op, XLAttribute a, std::int64_t fallback) {
  const Value* v = op.get(a);
  return v ? v->i() : fallback;
}

bool Fail(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

// `pub` must stay the first member: libjpeg knows only its address, and JpegJump casts that
// address back to the whole record.
struct JpegTrap {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return. The message is formatted before the jump,
// while the library's state still describes the error.
[[noreturn]] void JpegJump(j_common_ptr cinfo) {
  auto* trap = reinterpret_cast<JpegTrap*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, trap->message);
  std::longjmp(trap->jump, 1);
}

// Replaces the default handler, which would print warnings to stderr.
void JpegQuiet(j_common_ptr) {}

// The decoding frame holds only plain records, so the jump skips no destructor.
bool DecodeJpegInto(std::span<const std::uint8_t> data, std::uint32_t& width, std::uint32_t& height,
                    int& components, std::uint8_t* (*grow)(void*, std::size_t), void* sink, char* message) {
  jpeg_decompress_struct cinfo;
  JpegTrap trap;
  trap.message[0] = 0;
  cinfo.err = jpeg_std_error(&trap.pub);
  trap.pub.error_exit = JpegJump;
  trap.pub.output_message = JpegQuiet;
  // setjmp returns 0 when first called and 1 when JpegJump comes back here. It must precede
  // jpeg_create_decompress, since any library call from there on may raise an error, and a jump to
  // a buffer not yet set is undefined.
  if (setjmp(trap.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", trap.message);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  // The source reads directly from `data`, which must stay in place until decoding ends.
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  width = cinfo.output_width;
  height = cinfo.output_height;
  components = cinfo.output_components;
  const std::size_t stride = std::size_t{width} * static_cast<std::size_t>(components);
  // The pixel buffer comes through a callback so that the vector owning it lives in the caller,
  // outside the frame the jump returns to. The output size is known only after
  // jpeg_start_decompress.
  std::uint8_t* rows = grow(sink, stride * height);
  // The library advances output_scanline as it delivers rows, so the counter both ends the loop
  // and picks the destination row.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = rows + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Copies `rows` rows of `row_bytes` out of rows of `stride` bytes into the image.
void PlaceRows(DecodedImage& image, std::uint32_t start, std::uint32_t rows, const std::uint8_t* from,
               std::size_t stride) {
  // Only the image's own row width is copied, so padding at the end of each source row is dropped.
  // With 9-byte rows padded to 12, each step moves 12 bytes in the source and 9 in the image. Rows
  // below the image's height are ignored.
  const std::size_t rb = image.row_bytes();
  for (std::uint32_t y = 0; y < rows && start + y < image.height; ++y)
    std::memcpy(image.pixels.data() + (start + y) * rb, from + y * stride, rb);
}

// Turns one ReadImage block into rows of the image. Each mode first produces its rows in full and
// PlaceRows runs last, so a block that fails leaves the pixels untouched. `seed` carries the last
// delta row from block to block.
bool ExpandBlock(DecodedImage& image, const Operation& op, std::vector<std::uint8_t>& seed, std::string& error) {
  const auto start = static_cast<std::uint32_t>(IntOf(op, XLAttribute::StartLine, 0));
  const auto rows = static_cast<std::uint32_t>(IntOf(op, XLAttribute::BlockHeight, 0));
  const int mode = static_cast<int>(IntOf(op, XLAttribute::CompressMode, 0));
  const std::int64_t pad = IntOf(op, XLAttribute::PadBytesMultiple, 4);
  // Recorded before any check, so a block that is then refused still shows up in both lists.
  image.compress_modes.push_back(mode);
  image.block_starts.push_back(start);
  // Added in 64 bits, because a 32-bit sum of a large start and height could wrap and pass the
  // test.
  if (std::uint64_t{start} + rows > image.height) return Fail(error, "block passes the image's height");
  const std::size_t rb = image.row_bytes();
  if (pad < 1 || pad > 4) return Fail(error, "PadBytesMultiple " + std::to_string(pad));
  // Rounds the row up to a multiple of pad: 10 bytes with pad 4 give (10 + 3) / 4 * 4 = 12. The
  // range test above also rules out a division by zero.
  const std::size_t padded = (rb + static_cast<std::size_t>(pad) - 1) / static_cast<std::size_t>(pad) *
                             static_cast<std::size_t>(pad);
  switch (mode) {
    case 0:
      if (op.data.size() != padded * rows) return Fail(error, "uncompressed block of the wrong size");
      PlaceRows(image, start, rows, op.data.data(), padded);
      return true;
    case 1: {
      std::vector<std::uint8_t> out;
      // The run-length data expands to rows with their padding, so the expected size uses the
      // padded width.
      if (!ExpandRle(op.data, padded * rows, out, error)) return false;
      PlaceRows(image, start, rows, out.data(), padded);
      return true;
    }
    case 3: {
      std::vector<std::uint8_t> out;
      // A seed of another size means that no delta row of this image came before, so the rows
      // start from zeros. Otherwise the last row of the previous delta block goes on as the seed.
      if (seed.size() != padded) seed.assign(padded, 0);
      if (!ExpandDeltaRows(op.data, padded, rows, seed, out, error)) return false;
      PlaceRows(image, start, rows, out.data(), padded);
      return true;
    }
    case 2: {
      std::uint32_t w = 0, h = 0;
      int c = 0;
      std::vector<std::uint8_t> out;
      if (!DecodeJpeg(op.data, w, h, c, out, error)) return false;
      // A JPEG block brings its own dimensions and must match exactly: the full image width and
      // the rows of this block, not the height of the whole image.
      if (w != image.width || h != rows) return Fail(error, "JPEG size differs from the image's block");
      if (c != image.components || image.bits != 8 || image.mapping != 0)
        return Fail(error, "JPEG components do not fit the image's colour space");
      // Decoded JPEG rows are packed, so the stride is width times components and PadBytesMultiple
      // plays no part.
      PlaceRows(image, start, rows, out.data(), std::size_t{w} * static_cast<std::size_t>(c));
      return true;
    }
    default:
      return Fail(error, "CompressMode " + std::to_string(mode));
  }
}

}  // namespace

// Each control byte is taken as signed: 0 to 127 copies the next n + 1 bytes, and -1 to -127
// repeats the next byte 1 - n times. The data 02 AA BB CC FE 11 expands to AA BB CC 11 11 11, as
// FE is -2 and gives three copies. The result must be exactly `size` bytes.
bool ExpandRle(std::span<const std::uint8_t> data, std::size_t size, std::vector<std::uint8_t>& out,
               std::string& error) {
  out.clear();
  out.reserve(size);
  vbytes::ByteReader r(data);
  while (!r.at_end()) {
    std::uint8_t control = 0;
    if (!r.u8(control)) return Fail(error, "RLE: truncated");
    const auto n = static_cast<std::int8_t>(control);
    // This has to come before the repeat case, where -128 would count as a run of 129.
    if (n == -128) continue;  // no operation
    if (n >= 0) {
      std::span<const std::uint8_t> literal;
      if (!r.bytes(static_cast<std::size_t>(n) + 1, literal)) return Fail(error, "RLE: literal run past the data");
      out.insert(out.end(), literal.begin(), literal.end());
    } else {
      std::uint8_t b = 0;
      if (!r.u8(b)) return Fail(error, "RLE: repeat run without its byte");
      out.insert(out.end(), static_cast<std::size_t>(1 - n), b);
    }
    // Checked after each run, so oversized data stops within one run of the limit instead of
    // growing the output to its end.
    if (out.size() > size) return Fail(error, "RLE: expands past the block's rows");
  }
  if (out.size() != size)
    return Fail(error, "RLE: expands to " + std::to_string(out.size()) + " bytes, not " + std::to_string(size));
  return true;
}

// Each row is a length followed by commands that overwrite parts of the row before it. `seed` is
// that row, changed in place; on success it holds the last row, ready for the next block. After a
// failure it may be half updated.
bool ExpandDeltaRows(std::span<const std::uint8_t> data, std::size_t row_bytes, std::size_t rows,
                     std::vector<std::uint8_t>& seed, std::vector<std::uint8_t>& out, std::string& error) {
  if (seed.size() != row_bytes) seed.assign(row_bytes, 0);
  vbytes::ByteReader r(data);
  for (std::size_t y = 0; y < rows; ++y) {
    std::uint16_t length = 0;
    vbytes::ByteReader row;
    // The sub-reader confines the commands to this row's bytes, so a bad command cannot read into
    // the next row.
    if (!r.u16(length) || !r.sub(length, row)) return Fail(error, "delta row " + std::to_string(y) + ": truncated");
    std::size_t at = 0;
    while (!row.at_end()) {
      std::uint8_t control = 0;
      if (!row.u8(control)) return Fail(error, "delta row: truncated command");
      // The top three bits hold the count less one and the low five the offset: 0x45 replaces 3
      // bytes after skipping 5.
      const std::size_t count = (control >> 5) + 1u;
      std::size_t offset = control & 0x1F;
      // An offset of 31 goes on in further bytes, up to and including the first that is not 255.
      // The bytes 255 and 10 give 31 + 255 + 10 = 296; an offset of exactly 31 needs a following
      // 0.
      if (offset == 31) {
        std::uint8_t more = 255;
        while (more == 255) {
          if (!row.u8(more)) return Fail(error, "delta row: truncated offset");
          offset += more;
        }
      }
      // Offsets count from the end of the previous replacement, not from the start of the row.
      at += offset;
      if (!vbytes::in_bounds(row_bytes, at, count)) return Fail(error, "delta row: replacement past the row");
      if (!row.copy(seed.data() + at, count)) return Fail(error, "delta row: truncated replacement");
      at += count;
    }
    // The whole row is emitted, changed or not, so a row of length 0 repeats the one above.
    out.insert(out.end(), seed.begin(), seed.end());
  }
  if (!r.at_end()) return Fail(error, "delta rows: bytes left after the block's rows");
  return true;
}

// Wraps DecodeJpegInto for callers that hold a vector. On failure the sizes and `out` may already
// have been written, so they count only when this returns true.
bool DecodeJpeg(std::span<const std::uint8_t> data, std::uint32_t& width, std::uint32_t& height, int& components,
                std::vector<std::uint8_t>& out, std::string& error) {
  char message[JMSG_LENGTH_MAX] = {};
  // It captures nothing, so that it converts to the plain function pointer DecodeJpegInto takes;
  // the vector travels as the void pointer.
  auto grow = [](void* sink, std::size_t n) {
    auto* v = static_cast<std::vector<std::uint8_t>*>(sink);
    v->assign(n, 0);
    return v->data();
  };
  if (data.empty()) return Fail(error, "JPEG: no data");
  if (!DecodeJpegInto(data, width, height, components, grow, &out, message))
    return Fail(error, std::string("JPEG: ") + message);
  return true;
}

// Gives a pixel as 0xRRGGBB. Pixels outside the image and indexes outside the palette come back as
// 0, the same value as black.
std::uint32_t DecodedImage::rgb(std::uint32_t x, std::uint32_t y) const {
  if (x >= width || y >= height || pixels.empty()) return 0;
  const std::uint8_t* row = pixels.data() + std::size_t{y} * row_bytes();
  if (mapping == 0) {
    if (components == 3) {
      const std::uint8_t* p = row + std::size_t{x} * 3;
      return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
    // Repeats the gray value in all three channels: 0x80 becomes 0x808080.
    return row[x] * 0x010101u;
  }
  std::uint32_t index = 0;
  switch (bits) {
    // Leftmost pixels sit in the highest bits. At one bit, x = 10 is bit 5 of byte 1; at four
    // bits, even x takes the high half of the byte.
    case 1: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
    case 4: index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF; break;
    default: index = row[x]; break;
  }
  const std::size_t entry = static_cast<std::size_t>(ColorSpaceComponents(color_space));
  // Palette entries take 3 bytes in an RGB space and 1 otherwise. The test is on the end of the
  // entry, so one that is cut short counts as missing.
  if ((index + 1) * entry > palette.size()) return 0;
  const std::uint8_t* p = palette.data() + index * entry;
  return entry == 3 ? (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2] : p[0] * 0x010101u;
}

// Replays the colour space, palette and cursor through the stream and copies them into each image
// at BeginImage, so later changes do not reach it. An image that fails to decode is still
// returned, with its error set.
std::vector<DecodedImage> ExtractImages(const std::vector<Operation>& ops) {
  std::vector<DecodedImage> images;
  int color_space = -1;
  std::vector<std::uint8_t> palette;
  struct Saved {
    int color_space;
    std::vector<std::uint8_t> palette;
  };
  std::vector<Saved> stack;
  bool has_cursor = false;
  std::int64_t cx = 0, cy = 0;
  // Points into `images`. Only BeginImage grows that vector, and it sets the pointer anew
  // afterwards, so a reallocation never leaves a stale one in use.
  DecodedImage* open = nullptr;
  std::vector<std::uint8_t> seed;
  for (const Operation& op : ops) {
    switch (op.op()) {
      case XLOperator::BeginPage:
        color_space = -1;
        palette.clear();
        stack.clear();
        break;
      case XLOperator::PushGS:
        stack.push_back({color_space, palette});
        break;
      case XLOperator::PopGS:
        // A PopGS without a matching PushGS on the page leaves the colour state as it is.
        if (!stack.empty()) {
          color_space = stack.back().color_space;
          palette = stack.back().palette;
          stack.pop_back();
        }
        break;
      case XLOperator::SetColorSpace: {
        color_space = static_cast<int>(IntOf(op, XLAttribute::ColorSpace, -1));
        // A colour space set without PaletteData has no palette, so the old one must not linger.
        palette.clear();
        if (const Value* p = op.get(XLAttribute::PaletteData))
          for (std::int64_t b : p->ints) palette.push_back(static_cast<std::uint8_t>(b));
        break;
      }
      case XLOperator::SetCursor:
        if (const Value* p = op.get(XLAttribute::Point)) {
          has_cursor = true;
          cx = static_cast<std::int64_t>(p->num(0));
          cy = static_cast<std::int64_t>(p->num(1));
        }
        break;
      case XLOperator::BeginImage: {
        DecodedImage& im = images.emplace_back();
        im.offset = op.offset;
        im.color_space = color_space;
        im.palette = palette;
        im.mapping = static_cast<int>(IntOf(op, XLAttribute::ColorMapping, 0));
        static constexpr int kBits[] = {1, 4, 8};
        const std::int64_t depth = IntOf(op, XLAttribute::ColorDepth, 2);
        im.bits = depth >= 0 && depth <= 2 ? kBits[depth] : 8;
        // Indexed pixels hold one index each, whatever the colour space; its component count then
        // applies to the palette entries.
        im.components = im.mapping == 0 ? ColorSpaceComponents(color_space) : 1;
        im.width = static_cast<std::uint32_t>(IntOf(op, XLAttribute::SourceWidth, 0));
        im.height = static_cast<std::uint32_t>(IntOf(op, XLAttribute::SourceHeight, 0));
        if (const Value* d = op.get(XLAttribute::DestinationSize)) {
          im.dest_width = static_cast<std::uint32_t>(d->i(0));
          im.dest_height = static_cast<std::uint32_t>(d->i(1));
        }
        im.has_cursor = has_cursor;
        im.cursor_x = cx;
        im.cursor_y = cy;
        // Needs the size and format fields set above, as row_bytes() depends on them. Lines that
        // no block covers stay 0.
        im.pixels.assign(im.row_bytes() * im.height, 0);
        open = &im;
        // Delta rows start from zeros in each image; a seed left by the previous image would
        // corrupt the first rows.
        seed.clear();
        break;
      }
      case XLOperator::ReadImage:
        // Blocks after the first failure are skipped, so the error names the first bad block and
        // the rows placed before it remain.
        if (open && open->error.empty()) {
          std::string error;
          if (!ExpandBlock(*open, op, seed, error))
            open->error = "byte " + std::to_string(op.offset) + ": " + error;
        }
        break;
      case XLOperator::EndImage:
        open = nullptr;
        break;
      default:
        break;
    }
  }
  return images;
}

}  // namespace vtest::xl
