// Font programs from FreeType's outlines: Type 1 charstrings and Type 3
// bitmap glyphs.
#include "pshost/render/ps_font_programs.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <span>

namespace vplat::pshost {
namespace {

// FreeType's outline, point by point, into a charstring.
struct CharstringWriter {
  Type1Charstring charstring;

  static int move(const FT_Vector* p, void* self) {
    static_cast<CharstringWriter*>(self)->charstring.move_to(p->x, p->y);
    return 0;
  }
  static int line(const FT_Vector* p, void* self) {
    static_cast<CharstringWriter*>(self)->charstring.line_to(p->x, p->y);
    return 0;
  }
  static int cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* p, void* self) {
    static_cast<CharstringWriter*>(self)->charstring.curve_to(c1->x, c1->y, c2->x, c2->y, p->x, p->y);
    return 0;
  }
  static int conic(const FT_Vector* c, const FT_Vector* p, void* self) {
    // The quadratic piece as the cubic that draws it, from the current point.
    Type1Charstring& t = static_cast<CharstringWriter*>(self)->charstring;
    const double x0 = static_cast<double>(t.x()), y0 = static_cast<double>(t.y());
    t.curve_to(x0 + 2.0 / 3 * (c->x - x0), y0 + 2.0 / 3 * (c->y - y0), p->x + 2.0 / 3 * (c->x - p->x),
               p->y + 2.0 / 3 * (c->y - p->y), p->x, p->y);
    return 0;
  }
};

// The fixed-point factor of an FT_Matrix, and of 26.6 pixels.
constexpr double kFixed = 65536.0;
constexpr double kSubpixels = 64.0;
// The largest string PostScript takes: a bitmap goes in bands of rows that
// each fit one.
constexpr std::size_t kMaxBandBytes = 65535;

}  // namespace

std::vector<std::uint8_t> type1_charstring(const FT_Outline& outline, long advance) {
  CharstringWriter w{Type1Charstring(advance)};
  FT_Outline_Funcs funcs{&CharstringWriter::move, &CharstringWriter::line, &CharstringWriter::conic,
                         &CharstringWriter::cubic, 0, 0};
  FT_Outline copy = outline;
  if (copy.n_contours > 0 && FT_Outline_Decompose(&copy, &funcs, &w)) return {};
  return w.charstring.end();
}

bool bitmap_glyph_proc(FT_Library library, FT_Face face, unsigned glyph, const GlyphTransform& to_device,
                       long embolden, std::string& proc) {
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return false;
  FT_Outline& outline = face->glyph->outline;
  if (embolden && FT_Outline_EmboldenXY(&outline, embolden, 0)) return false;
  // Font units to 26.6 device pixels, y up as FreeType renders.
  auto fixed = [](double v) { return static_cast<FT_Fixed>(std::lround(v * kSubpixels * kFixed)); };
  FT_Matrix m{fixed(to_device.a), fixed(to_device.c), fixed(-to_device.b), fixed(-to_device.d)};
  FT_Outline_Transform(&outline, &m);
  FT_BBox box{};
  FT_Outline_Get_CBox(&outline, &box);
  const long x0 = static_cast<long>(std::floor(box.xMin / kSubpixels));
  const long y0 = static_cast<long>(std::floor(box.yMin / kSubpixels));
  const long x1 = static_cast<long>(std::ceil(box.xMax / kSubpixels));
  const long y1 = static_cast<long>(std::ceil(box.yMax / kSubpixels));
  const long w = x1 - x0, h = y1 - y0;
  if (outline.n_points == 0 || w <= 0 || h <= 0) {
    proc = "0 0 0 0 0 0 setcachedevice\n";
    return true;
  }
  // FreeType's rasteriser takes coordinates of 16 bits.
  if (w > 0x7FFF || h > 0x7FFF) return false;
  FT_Outline_Translate(&outline, -x0 * 64, -y0 * 64);
  const std::size_t pitch = (static_cast<std::size_t>(w) + 7) / 8;
  std::vector<std::uint8_t> bits(pitch * static_cast<std::size_t>(h), 0);
  FT_Bitmap bitmap{};
  bitmap.rows = static_cast<unsigned>(h);
  bitmap.width = static_cast<unsigned>(w);
  bitmap.pitch = static_cast<int>(pitch);
  bitmap.buffer = bits.data();
  bitmap.num_grays = 2;
  bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
  if (FT_Outline_Get_Bitmap(library, &outline, &bitmap)) return false;
  // The box in device pixels, y down: its top row is at -y1.
  proc = "0 0 " + std::to_string(x0) + " " + std::to_string(-y1) + " " + std::to_string(x1) + " " +
         std::to_string(-y0) + " setcachedevice\n";
  const std::size_t band = std::max<std::size_t>(1, kMaxBandBytes / pitch);
  for (std::size_t row = 0; row < static_cast<std::size_t>(h); row += band) {
    const std::size_t rows = std::min(band, static_cast<std::size_t>(h) - row);
    proc += std::to_string(w) + " " + std::to_string(rows) + " true[1 0 0 1 " + std::to_string(-x0) + " " +
            std::to_string(y1 - static_cast<long>(row)) + "]" +
            hex_string(std::span(bits).subspan(row * pitch, rows * pitch)) + "imagemask\n";
  }
  return true;
}

}  // namespace vplat::pshost
