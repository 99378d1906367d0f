// PNG files in and out of the stand-in's bitmaps (libpng), for tools and tests.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

#include "engine/gdi_object.h"
#include "vplat/gdi_services.h"

namespace vplat {
namespace {

// Writes a GDI bitmap out as a 24-bit RGB PNG and reads a PNG into a top-down 32-bit DIB, both
// through libpng. Each direction opens the file, creates the libpng structures, arms `setjmp` and
// then moves the pixels. A libpng error jumps back to that `setjmp`, where the structures are
// destroyed and the error text is set. The `File` holder closes the handle on each return.
struct File {
  FILE* f = nullptr;
  ~File() {
    if (f) std::fclose(f);
  }
};

void set_error(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

bool save_bitmap_png(HBITMAP bitmap, const std::filesystem::path& file, std::string* error) {
  auto bm = gdi::bitmap_of(bitmap);
  if (!bm || bm->width() == 0 || bm->height() == 0) {
    set_error(error, "no such bitmap, or an empty one");
    return false;
  }
  File out;
  out.f = std::fopen(file.c_str(), "wb");
  if (!out.f) {
    set_error(error, "cannot create " + file.string());
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    set_error(error, "out of memory");
    return false;
  }
  // One row of three bytes per pixel, reused for the whole picture. It is built before `setjmp`,
  // so an error jump does not skip its destructor.
  std::vector<png_byte> row(static_cast<std::size_t>(bm->width()) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    set_error(error, "cannot write " + file.string());
    return false;
  }
  png_init_io(png, out.f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(bm->width()), static_cast<png_uint_32>(bm->height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < bm->height(); ++y) {
    for (int x = 0; x < bm->width(); ++x) {
      std::uint32_t v = bm->pixel(x, y);
      // A set monochrome pixel becomes full white; a raw 1 would be written as the almost black
      // (0, 0, 1).
      if (bm->bits_pixel() == 1) v = v ? 0xFFFFFF : 0;
      row[3 * static_cast<std::size_t>(x)] = static_cast<png_byte>((v >> 16) & 0xFF);
      row[3 * static_cast<std::size_t>(x) + 1] = static_cast<png_byte>((v >> 8) & 0xFF);
      row[3 * static_cast<std::size_t>(x) + 2] = static_cast<png_byte>(v & 0xFF);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool read_png(const std::filesystem::path& file, DibPicture& out, std::string* error) {
  File in;
  in.f = std::fopen(file.c_str(), "rb");
  if (!in.f) {
    set_error(error, "cannot open " + file.string());
    return false;
  }
  png_byte sig[8];
  if (std::fread(sig, 1, 8, in.f) != 8 || png_sig_cmp(sig, 0, 8)) {
    set_error(error, file.string() + " is not a PNG file");
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    set_error(error, "out of memory");
    return false;
  }
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    set_error(error, file.string() + " is damaged");
    return false;
  }
  png_init_io(png, in.f);
  // The signature check has already consumed eight bytes, and libpng must be told or it would look
  // for them again.
  png_set_sig_bytes(png, 8);
  // Pictures larger than this are refused rather than read.
  png_set_user_limits(png, 16384, 16384);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  // Every form becomes 8-bit blue, green, red, alpha.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  // Only pictures without alpha get this opaque byte; one that has its own keeps it.
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  // Must follow the transformations above and precede the read, so that libpng's rows have the
  // four bytes per pixel that `out.bits` provides.
  png_read_update_info(png, info);
  out.header = BITMAPINFOHEADER{};
  out.header.biSize = sizeof(BITMAPINFOHEADER);
  out.header.biWidth = static_cast<LONG>(w);
  // A negative height marks a top-down DIB, matching the PNG's row order.
  out.header.biHeight = -static_cast<LONG>(h);
  out.header.biPlanes = 1;
  out.header.biBitCount = 32;
  out.header.biCompression = BI_RGB;
  // At the size limit this is 16384 * 16384 * 4 = 2^30, which still fits in 32 bits.
  out.header.biSizeImage = w * h * 4;
  out.bits.assign(static_cast<std::size_t>(w) * h * 4, 0);
  rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = out.bits.data() + static_cast<std::size_t>(y) * w * 4;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace vplat
