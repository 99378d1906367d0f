// The pixel target: drawing into a bitmap (memory and window DCs).
#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/gdi_driver.h"
#include "gdi/gdi_target.h"
#include "vplat/gdi/dc.h"

namespace vplat::gdi {
namespace {

// Every pixel the drawing calls have visited (tested against their clip
// or written), for tests that bound painting's work.
std::atomic<std::uint64_t> g_visited{0};

// One cosmetic line's pixels from (x0, y0), the end (x1, y1) left out. A
// line straight across or down is cut to `bounds` first: the same pixels
// show, and however long it is it costs no more than the bounds. Answers
// the pixels visited.
template <typename Plot>
std::uint64_t line_within(int x0, int y0, int x1, int y1, const RECT& bounds, Plot&& plot) {
  // A zero-length line takes this branch as well and yields an empty range, so it plots nothing.
  if (y0 == y1 || x0 == x1) {
    const bool across = y0 == y1;
    const int at = across ? y0 : x0;
    if (at < (across ? bounds.top : bounds.left) || at >= (across ? bounds.bottom : bounds.right)) return 0;
    const int from = across ? x0 : y0, to = across ? x1 : y1;
    // The pixels from `from` towards `to`, `to` left out, in either direction.
    const int first = std::max(from < to ? from : to + 1, static_cast<int>(across ? bounds.left : bounds.top));
    // Going left from 10 to 5 covers pixels 6 to 10, so the half-open range is 6 to 11. With
    // bounds from 0 to 8 it shrinks to 6 to 8 and two pixels are plotted. They are plotted in
    // ascending order in either direction.
    const int end = std::min(from < to ? to : from + 1, static_cast<int>(across ? bounds.right : bounds.bottom));
    for (int v = first; v < end; ++v) across ? plot(v, at) : plot(at, v);
    return end > first ? static_cast<std::uint64_t>(end - first) : 0;
  }
  std::uint64_t visited = 0;
  // A slanted line is walked in full, even outside the bounds, so plot has to test the clip
  // itself.
  line_pixels(x0, y0, x1, y1, [&](int x, int y) {
    ++visited;
    plot(x, y);
  });
  return visited;
}

// `r` grown by `by` on every side.
AreaD grown(const RECT& r, double by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

// The list must not be empty, since the largest element is dereferenced; callers test that first.
double longest(const std::vector<double>& dashes) { return *std::max_element(dashes.begin(), dashes.end()); }

// Each side is widened before the product, because 70000 by 70000 does not fit in 32 bits. Empty
// and inverted rectangles count as 0.
std::uint64_t area_of(const RECT& r) {
  return r.right > r.left && r.bottom > r.top
             ? static_cast<std::uint64_t>(r.right - r.left) * static_cast<std::uint64_t>(r.bottom - r.top)
             : 0;
}

// Indexed directly by the mix number, 1 to 16. Slot 0 is filler that rop3_of_mix never reads.
constexpr BYTE kMixRop3[17] = {0,    0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                               0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};

// Bit i of the code is the result for one combination of inputs: 4 in i stands for pattern, 2 for
// source, 1 for destination. All colour bits are computed at once by joining the terms of the set
// bits. For 0x5A bits 1, 3, 4 and 6 are set, which adds up to pattern XOR destination. The final
// mask removes the top byte that the complements fill with ones.
ULONG rop(BYTE r, ULONG p, ULONG s, ULONG d) {
  ULONG out = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(r & (1 << i))) continue;
    out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return out & 0xFFFFFF;
}

// Works in device coordinates whose 0,0 is the corner of the area given at construction; only get
// and put add the origin to reach the bitmap. The drawing calls intersect the caller's clip with
// shown_ first, then combine brush, source and existing pixel through rop, except for text, which
// overwrites.
class PixelTarget final : public Target {
 public:
  PixelTarget(std::shared_ptr<Bitmap> bm, RECT area, SIZE res)
      : bm_(std::move(bm)),
        origin_{area.left, area.top},
        size_{std::max<LONG>(0, area.right - area.left), std::max<LONG>(0, area.bottom - area.top)},
        res_(res) {
    const RECT held = intersect(area, RECT{0, 0, bm_->width(), bm_->height()});
    // For a 100 by 80 bitmap and the area -10,-5 to 50,40, the held part is 0,0 to 50,40 and the
    // origin is -10,-5, so shown_ becomes 10,5 to 60,45.
    shown_ = {held.left - origin_.x, held.top - origin_.y, held.right - origin_.x, held.bottom - origin_.y};
    // An area wholly off the bitmap gives an inverted rectangle; resetting it makes inside fail
    // everywhere and keeps the loops from running.
    if (shown_.right <= shown_.left || shown_.bottom <= shown_.top) shown_ = RECT{};
  }

  RECT bounds() const override { return {0, 0, size_.cx, size_.cy}; }
  RECT shown() const override { return shown_; }
  SIZE resolution() const override { return res_; }
  std::map<std::string, std::unique_ptr<eng::Font>>& fonts() override { return fonts_; }

  std::optional<COLORREF> pixel(int x, int y) const override {
    // Callers can tell a pixel that isn't held from a black one, which get alone would not show,
    // as it answers 0 for both.
    if (!inside(x, y)) return std::nullopt;
    return get(x, y);
  }

  bool draw_path(const DevicePath& path, const StrokeSpec* pen, const FillSpec* brush, int fill_mode, int rop2,
                 const Region* clip) override {
    const Region area = visible(clip);
    const BYTE r3 = rop3_of_mix(rop2);
    std::uint64_t visited = 0;
    // The interior is filled before the outline, so the pen ends up on top where the two overlap.
    if (brush) {
      fill_polygons(path.polygons(0.2), fill_mode == WINDING, shown_.top, shown_.bottom, [&](int y, int x0, int x1) {
        // The span is cut to shown_ before walking. A pixel counts as visited even if the clip
        // rejects it, and one for which the brush has no colour keeps its old value.
        for (int x = std::max<int>(x0, shown_.left); x < std::min<int>(x1, shown_.right); ++x, ++visited)
          if (area.contains(x, y))
            if (auto c = brush_at(*brush, x, y)) put(x, y, rop(r3, *c, 0, get(x, y)));
      });
    }
    if (pen) {
      std::vector<bool> closed;
      auto lines = path.polygons(0.2, &closed);
      // Thin cosmetic lines are plotted pixel by pixel; other strokes are turned into an outline
      // and filled.
      if (!pen->geometric && pen->device_width <= 1) {
        std::vector<double> dashes = pen->style;
        for (double& d : dashes) d *= 3;
        // Set after the scaling above, so alternate pens stay at one pixel on and one off.
        if (pen->alternate) dashes = {1, 1};
        const RECT bounds = area.bounds();
        if (!dashes.empty()) {
          // The margin of the longest dash plus 2 keeps dashes that begin outside the clip but
          // reach into it.
          const AreaD near = grown(bounds, longest(dashes) + 2);
          lines = dash_lines(lines, closed, dashes, 0, &near);
          // Dashing changes the number of lines and every dash is open. The flags must match the
          // new list, or a dash would be joined back to its own start.
          closed.assign(lines.size(), false);
          // Each dash made is work as a pixel is.
          visited += lines.size();
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
          auto pts = lines[i];
          // Repeating the first point makes the loop below draw the closing edge too.
          if (closed[i] && !pts.empty()) pts.push_back(pts.front());
          // Every segment leaves out its end pixel, which the next one draws as its start. Joints
          // are thus plotted once, which matters for XOR mixes, where a second plot would undo the
          // first. The last point of an open line is not drawn.
          for (std::size_t k = 0; k + 1 < pts.size(); ++k)
            visited += line_within(static_cast<int>(std::lround(pts[k].x)), static_cast<int>(std::lround(pts[k].y)),
                                   static_cast<int>(std::lround(pts[k + 1].x)),
                                   static_cast<int>(std::lround(pts[k + 1].y)), bounds, [&](int x, int y) {
                                     if (area.contains(x, y)) put(x, y, rop(r3, pen->color, 0, get(x, y)));
                                   });
        }
      } else {
        if (!pen->style.empty()) {
          // The same average scale as in stroke_of, so dash lengths grow in step with
          // device_width.
          const double scale = std::sqrt(std::fabs(pen->world.determinant()));
          std::vector<double> dashes = pen->style;
          for (double& d : dashes) d *= scale;
          // Wider than the cosmetic margin, because the stroke's width and its mitred corners can
          // also reach into the clip from outside.
          const AreaD near =
              grown(area.bounds(), longest(dashes) + pen->device_width * std::max(1.0, pen->miter_limit) + 2);
          lines = dash_lines(lines, closed, dashes, 0, &near);
          closed.assign(lines.size(), false);
          visited += lines.size();
        }
        const auto outline = stroke_outline(lines, closed, pen->device_width, pen->join, pen->cap, pen->miter_limit);
        // Filled by the winding rule whatever the path's fill mode, so places where the stroke
        // overlaps itself stay solid.
        fill_polygons(outline, true, shown_.top, shown_.bottom, [&](int y, int x0, int x1) {
          for (int x = std::max<int>(x0, shown_.left); x < std::min<int>(x1, shown_.right); ++x, ++visited)
            if (area.contains(x, y)) put(x, y, rop(r3, pen->color, 0, get(x, y)));
        });
      }
    }
    g_visited += visited;
    return true;
  }

  bool pat_blt(const RECT& rc, const FillSpec* brush, BYTE rop3, const Region* clip) override {
    const Region area = visible(clip).combine(Region(rc), RGN_AND);
    for (const RECT& r : area.rects()) g_visited += area_of(r);
    for (const RECT& r : area.rects())
      for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) {
          // Without a brush the pattern input is 0, which has no effect on raster codes that
          // ignore the pattern.
          std::optional<COLORREF> p = brush ? brush_at(*brush, x, y) : COLORREF{0};
          if (!p) continue;  // transparent background of a hatch
          put(x, y, rop(rop3, *p, 0, get(x, y)));
        }
    return true;
  }

  bool text(const TextRun& run, const Region* clip) override {
    const Region area = visible(clip);
    // The background goes first so that the glyphs land on top of it.
    if (run.opaque) fill(area.combine(Region(*run.opaque), RGN_AND), run.bk_color);
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
      const GLYPHDATA* gd = run.font ? run.font->glyph(run.glyphs[i], true) : nullptr;
      const GLYPHBITS* gb = gd ? gd->gdf.pgb : nullptr;
      if (!gb) continue;
      // The glyph's own origin offsets its bitmap from the text position.
      const LONG ox = run.positions[i].x + gb->ptlOrigin.x, oy = run.positions[i].y + gb->ptlOrigin.y;
      // Glyph rows are padded to whole bytes with the leftmost pixel in the highest bit. A glyph
      // 10 wide uses 2 bytes a row, and x = 9 is bit 6 of the second byte.
      const LONG row = (gb->sizlBitmap.cx + 7) / 8;
      g_visited += area_of(RECT{0, 0, gb->sizlBitmap.cx, gb->sizlBitmap.cy});
      for (LONG y = 0; y < gb->sizlBitmap.cy; ++y)
        for (LONG x = 0; x < gb->sizlBitmap.cx; ++x)
          if ((gb->aj[row * y + x / 8] >> (7 - x % 8)) & 1)
            if (area.contains(ox + x, oy + y)) put(ox + x, oy + y, run.color);
    }
    for (const RECTL& r : run.extra) fill(area.combine(Region(r), RGN_AND), run.color);
    return true;
  }

  bool blit(const RECT& dst, const ImageSource& src, const FillSpec* brush, BYTE rop3, const Region* clip) override {
    const RECT d = normalized(dst);
    const Region area = visible(clip).combine(Region(d), RGN_AND);
    // Mirroring happens only when one of the two rectangles is reversed; if both are, the
    // reversals cancel out.
    const bool flip_x = (dst.right < dst.left) != (src.rect.right < src.rect.left);
    const bool flip_y = (dst.bottom < dst.top) != (src.rect.bottom < src.rect.top);
    const RECT s = normalized(src.rect);
    const LONG dw = d.right - d.left, dh = d.bottom - d.top, sw = s.right - s.left, sh = s.bottom - s.top;
    // An empty blit counts as success. Returning here also protects the divisions by dw and dh
    // below.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || !src.surface) return true;
    for (const RECT& r : area.rects()) g_visited += area_of(r);
    for (const RECT& r : area.rects())
      for (LONG y = r.top; y < r.bottom; ++y) {
        const LONG dy = flip_y ? d.bottom - 1 - y : y - d.top;
        // Picks one source row without blending. Two source rows stretched to four give 0, 0, 1,
        // 1; eight shrunk to four give 0, 2, 4, 6. As dy is below dh, the result stays inside the
        // source, and the 64-bit product avoids overflow.
        const LONG sy = s.top + static_cast<LONG>(static_cast<long long>(dy) * sh / dh);
        for (LONG x = r.left; x < r.right; ++x) {
          const LONG dx = flip_x ? d.right - 1 - x : x - d.left;
          const LONG sx = s.left + static_cast<LONG>(static_cast<long long>(dx) * sw / dw);
          const COLORREF sc = src.palette.rgb_of(src.surface->get(sx, sy));
          // A transparent hatch gap counts as 0 here, whereas pat_blt leaves such a pixel alone.
          const COLORREF p = brush ? brush_at(*brush, x, y).value_or(0) : 0;
          put(x, y, rop(rop3, p, sc, get(x, y)));
        }
      }
    return true;
  }

 private:
  bool inside(int x, int y) const {
    return x >= shown_.left && y >= shown_.top && x < shown_.right && y < shown_.bottom;
  }

  COLORREF get(int x, int y) const {
    if (!inside(x, y)) return 0;
    const std::uint32_t v = bm_->pixel(x + origin_.x, y + origin_.y);
    if (bm_->bits_pixel() == 1) return v ? 0xFFFFFF : 0;
    // The bitmap keeps red in bits 16 to 23 and a COLORREF keeps it in the lowest byte, so
    // 0x112233 is returned as 0x332211.
    return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
  }

  void put(int x, int y, COLORREF c) {
    if (!inside(x, y)) return;
    // A monochrome bitmap stores white for a luminance of 128 or more. Other depths get the
    // swapped colour with the top byte set to 0xFF.
    if (bm_->bits_pixel() == 1) bm_->set_pixel(x + origin_.x, y + origin_.y, luminance(c) >= 128 ? 1 : 0);
    else
      bm_->set_pixel(x + origin_.x, y + origin_.y,
                     0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
  }

  // Drawing reaches the pixels the bitmap holds, however large the area:
  // every loop runs over this part only.
  Region visible(const Region* clip) const {
    Region all(shown_);
    return clip ? clip->combine(all, RGN_AND) : all;
  }

  void fill(const Region& r, COLORREF c) {
    for (const RECT& rc : r.rects()) g_visited += area_of(rc);
    for (const RECT& rc : r.rects())
      for (LONG y = rc.top; y < rc.bottom; ++y)
        for (LONG x = rc.left; x < rc.right; ++x) put(x, y, c);
  }

  // The brush's colour at a device pixel; nothing for a transparent background.
  static std::optional<COLORREF> brush_at(const FillSpec& f, LONG x, LONG y) {
    const Brush* b = f.brush.get();
    if (!b || b->style == BS_SOLID) return f.color;
    // Patterns are anchored at the brush origin and not at the shape, so neighbouring fills line
    // up.
    const LONG px = x - f.origin.x, py = y - f.origin.y;
    if (b->style == BS_HATCHED) {
      const std::uint8_t* rows = hatch_rows(b->hatch);
      // Masking with 7 also wraps negative offsets: -1 becomes 7.
      const bool on = rows && ((rows[py & 7] >> (7 - (px & 7))) & 1);
      if (on) return f.color;
      if (f.transparent) return std::nullopt;
      return f.bk_color;
    }
    if (b->pattern) {
      const Bitmap& p = *b->pattern;
      const int w = p.width(), h = p.height();
      // The C++ remainder is negative for a negative left side, so the width is added and the
      // remainder taken again: with w = 8, -1 becomes 7.
      const int ix = static_cast<int>(((px % w) + w) % w), iy = static_cast<int>(((py % h) + h) % h);
      const std::uint32_t v = p.pixel(ix, iy);
      // A monochrome pattern has no colours of its own: set bits take the DC's background colour
      // and clear bits its text colour.
      if (p.bits_pixel() == 1) return v ? f.bk_color : f.text_color;
      return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
    }
    return f.color;
  }

  // Shared ownership keeps the pixels alive for as long as the target exists.
  std::shared_ptr<Bitmap> bm_;
  POINT origin_;  // where device 0,0 lies in the bitmap (may be outside it)
  SIZE size_;     // the device area
  RECT shown_;    // the part of the device area that the bitmap holds
  SIZE res_;
  std::map<std::string, std::unique_ptr<eng::Font>> fonts_;
};

}  // namespace

// The total covers all pixel targets and is never reset, so the work of one operation is the
// difference between two calls.
std::uint64_t pixels_visited() { return g_visited.load(); }

// A mix out of range falls back to 0xF0, for which rop returns the pattern colour unchanged.
BYTE rop3_of_mix(int rop2) { return rop2 >= 1 && rop2 <= 16 ? kMixRop3[rop2] : 0xF0; }

// The bitmap must not be null, as the constructor reads its size. The area may reach beyond it on
// any side.
std::unique_ptr<Target> make_pixel_target(std::shared_ptr<Bitmap> bitmap, RECT area, SIZE resolution) {
  return std::make_unique<PixelTarget>(std::move(bitmap), area, resolution);
}

}  // namespace vplat::gdi
