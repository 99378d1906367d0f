// The device target: drawing on a printer DC becomes DDI calls of its
// graphics DLL, with the engine's objects made for each call.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "engine/eng_blt.h"
#include "engine/gdi_driver.h"
#include "gdi/gdi_target.h"
#include "vplat/gdi/dc.h"
#include "vplat/gdi_services.h"
#include "vplat/kernel.h"

namespace vplat::gdi {
namespace {

// Turns paths, rectangle fills, text and blits into calls of a printer driver's entry points. A
// drawing call fetches the device surface, works out the area it may touch, clips to that and can
// return success early when nothing would show. It then makes the engine objects for clip,
// colours, brushes and lines, and calls a driver function only if the driver has it and the
// surface's hook flags name it. Fills and blits otherwise go to the engine, while paths and text
// fail with ERROR_NOT_SUPPORTED. Brushes are cached on the device, the last built clip in the
// target.
std::atomic<unsigned> g_text_batch{0};

// A FIX counts sixteenths of a pixel in a LONG, so the largest whole pixel it can name is
// 134217727.
constexpr double kFarthestPixel = 2147483647.0 / 16;

// Bounds the path by its points grown by `grow`. Bezier control points are included because a
// curve stays inside the hull of its four points, which gives a box that may be too large but not
// too small.
RECTL path_bounds(const DevicePath& p, double grow) {
  // The box starts inside out so that the first point sets all four sides. A path without figures
  // leaves l above r, and the test below returns an empty rectangle for it.
  double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
  for (const Figure& f : p.figures) {
    auto add = [&](PointD q) {
      l = std::min(l, q.x);
      t = std::min(t, q.y);
      r = std::max(r, q.x);
      b = std::max(b, q.y);
    };
    add(f.start);
    for (const auto& s : f.segments) {
      if (s.bezier) {
        add(s.c1);
        add(s.c2);
      }
      add(s.to);
    }
  }
  if (l > r) return {0, 0, 0, 0};
  // Held to the pixels a FIX can name, as the path's points are: a huge
  // transform must not run the conversion past a LONG.
  auto held = [](double v) { return static_cast<LONG>(std::clamp(v, -kFarthestPixel, kFarthestPixel)); };
  // The right and bottom edges are exclusive, hence the extra 1: points from x 10 to 20 with no
  // growth give left 10 and right 21.
  return {held(std::floor(l - grow)), held(std::floor(t - grow)), held(std::ceil(r + grow)) + 1,
          held(std::ceil(b + grow)) + 1};
}

// How far a pen's stroke reaches past its path: half its width, further at
// square caps and mitred joins; a cosmetic line keeps to its pixels.
double reach(const StrokeSpec* pen) {
  if (!pen || !pen->geometric) return 0;
  const double half = pen->device_width / 2;
  // A square cap's corner lies half the width times the square root of 2 from the line's end. With
  // a device width of 10 and a miter limit of 10 the reach is 5 * 10 = 50 pixels; with a round
  // join it is about 7.07.
  return half * std::max(std::sqrt(2.0), pen->join == JOIN_MITER ? pen->miter_limit : 1.0);
}

// True when the gaps of a hatch or of a monochrome pattern must leave the page as it is. Colour
// patterns and solid brushes have no background bits, so they do not count even in transparent
// mode.
bool transparent_background(const FillSpec* f) {
  if (!f || !f->transparent || !f->brush) return false;
  return f->brush->style == BS_HATCHED || (f->brush->pattern && f->brush->pattern->bits_pixel() == 1);
}

class DeviceTarget final : public Target {
 public:
  explicit DeviceTarget(Device& d) : dev_(d) {}

  RECT bounds() const override {
    SURFOBJ* so = dev_.surface();
    // Without a surface the area is empty; the drawing methods test for that themselves before
    // they build a clip.
    return so ? RECT{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy} : RECT{0, 0, 0, 0};
  }
  SIZE resolution() const override {
    return {static_cast<LONG>(dev_.info().ulLogPixelsX), static_cast<LONG>(dev_.info().ulLogPixelsY)};
  }
  std::map<std::string, std::unique_ptr<eng::Font>>& fonts() override { return dev_.font_cache; }
  Device* device() override { return &dev_; }

  bool draw_path(const DevicePath& path, const StrokeSpec* pen, const FillSpec* brush, int fill_mode, int rop2,
                 const Region* clip) override {
    SURFOBJ* so = dev_.surface();
    // Having neither pen nor brush is a success with nothing to do; only a missing surface is a
    // failure.
    if (!so || (!pen && !brush)) return so != nullptr;
    const RECTL drawn = path_bounds(path, reach(pen));
    eng::Clip co(kept_clip(clip), &drawn);
    if (clip && !co.touches(drawn)) return true;  // nothing shows
    eng::Path po(path);
    // The low byte is the foreground mix, the next one the background mix. R2_COPYPEN (13) with a
    // transparent hatch gives 0x0B0D: the lines are painted and R2_NOP keeps the page between
    // them.
    const MIX mix = static_cast<MIX>(rop2) | (static_cast<MIX>(transparent_background(brush) ? R2_NOP : rop2) << 8);
    POINTL org = brush ? POINTL{brush->origin.x, brush->origin.y} : POINTL{0, 0};
    const FLONG options = fill_mode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
    LINEATTRS la{};
    std::vector<FLOAT_LONG> style;
    eng::Brush* pen_brush = nullptr;
    std::unique_ptr<eng::Xform> xo;
    if (pen) {
      la.fl = (pen->geometric ? LA_GEOMETRIC : 0) | (pen->alternate ? LA_ALTERNATE : 0);
      la.iJoin = pen->join;
      la.iEndCap = pen->cap;
      la.eMiterLimit = static_cast<FLOATL>(pen->miter_limit);
      // elWidth is a union whose valid member depends on LA_GEOMETRIC: a float width, scaled by
      // the world transform passed along, or a whole number of pixels for a cosmetic line. The
      // dash lengths below follow the same rule.
      if (pen->geometric) la.elWidth.e = static_cast<FLOATL>(pen->width);
      else la.elWidth.l = 1;
      for (double v : pen->style) {
        FLOAT_LONG e{};
        if (pen->geometric) e.e = static_cast<FLOATL>(v);
        else e.l = static_cast<LONG>(v);
        style.push_back(e);
      }
      // la.pstyle points into `style`, so it is set only once the vector has stopped growing, and
      // `style` must live until the driver calls are over.
      if (!style.empty()) {
        la.fl |= LA_STYLED;
        la.cstyle = static_cast<ULONG>(style.size());
        la.pstyle = style.data();
      }
      pen_brush = solid(pen->color);
      xo = std::make_unique<eng::Xform>(pen->world);
    }
    eng::Brush* fill_brush = brush ? brush_for(*brush) : nullptr;
    const FLONG hooks = hooks_of(so);
    auto stroke = dev_.driver().get<PFN_DrvStrokePath>(INDEX_DrvStrokePath);
    auto fillp = dev_.driver().get<PFN_DrvFillPath>(INDEX_DrvFillPath);
    auto both = dev_.driver().get<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath);
    // One combined call is preferred. Without it the fill goes first and the stroke second, so
    // that the outline lies on top of the interior.
    if (pen && brush && both && (hooks & HOOK_STROKEANDFILLPATH))
      return both(so, &po.po, &co.co, &xo->xo, &pen_brush->bo, &la, &fill_brush->bo, &org, mix, options);
    BOOL ok = TRUE;
    if (brush) {
      if (!fillp || !(hooks & HOOK_FILLPATH)) return unsupported();
      // The path object is set back to its start before each of the two calls, so the stroke reads
      // the same figures as the fill did.
      po.next = 0;
      ok = fillp(so, &po.po, &co.co, &fill_brush->bo, &org, mix, options);
    }
    if (pen && ok) {
      if (!stroke || !(hooks & HOOK_STROKEPATH)) return unsupported();
      po.next = 0;
      // A stroke has no background to leave out, so both halves of the mix are the same rop2,
      // unlike the fill's.
      ok = stroke(so, &po.po, &co.co, &xo->xo, &pen_brush->bo, &org, &la, static_cast<MIX>(rop2) | (rop2 << 8));
    }
    return ok;
  }

  bool pat_blt(const RECT& rc, const FillSpec* brush, BYTE rop3, const Region* clip) override {
    SURFOBJ* so = dev_.surface();
    if (!so) return false;
    RECTL r = normalized(rc);
    eng::Clip co(kept_clip(clip), &r);
    if (!co.touches(r)) return true;
    // The low byte applies to the foreground, the high byte to the background. 0xAA is the
    // operation that keeps the destination, so a transparent hatch with 0xF0 becomes 0xAAF0.
    const ROP4 rop4 = rop3 | (static_cast<ROP4>(transparent_background(brush) ? 0xAA : rop3) << 8);
    POINTL org = brush ? POINTL{brush->origin.x, brush->origin.y} : POINTL{0, 0};
    eng::Brush* b = brush ? brush_for(*brush) : nullptr;
    auto blt = dev_.driver().get<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
    if (blt && (hooks_of(so) & HOOK_BITBLT))
      return blt(so, nullptr, nullptr, &co.co, nullptr, &r, nullptr, nullptr, b ? &b->bo : nullptr, &org, rop4);
    return EngBitBlt(so, nullptr, nullptr, &co.co, nullptr, &r, nullptr, nullptr, b ? &b->bo : nullptr, &org, rop4);
  }

  bool text(const TextRun& run, const Region* clip) override {
    SURFOBJ* so = dev_.surface();
    auto text_out = dev_.driver().get<PFN_DrvTextOut>(INDEX_DrvTextOut);
    if (!so || !run.font) return false;
    if (!text_out || !(hooks_of(so) & HOOK_TEXTOUT)) return unsupported();
    RECTL drawn = run.background;
    // The clip area must cover both the text's own box and the opaque rectangle, since either can
    // reach past the other.
    if (run.opaque) drawn = {std::min(drawn.left, run.opaque->left), std::min(drawn.top, run.opaque->top),
                             std::max(drawn.right, run.opaque->right), std::max(drawn.bottom, run.opaque->bottom)};
    eng::Clip co(kept_clip(clip), &drawn);
    if (!co.touches(drawn)) return true;
    eng::GlyphRun gr;
    gr.font = run.font;
    gr.text.assign(run.text.begin(), run.text.end());
    gr.text.push_back(0);
    gr.positions.resize(run.glyphs.size());
    gr.defs.assign(run.glyphs.size(), GLYPHDEF{});
    for (std::size_t i = 0; i < run.glyphs.size(); ++i) gr.positions[i] = GLYPHPOS{run.glyphs[i], nullptr, run.positions[i]};
    // The batch size is read once per call, so a change from another thread cannot split one run
    // between two modes.
    gr.batch = g_text_batch.load();
    gr.code_page = GetACP();
    gr.so.cGlyphs = static_cast<ULONG>(run.glyphs.size());
    gr.so.flAccel = run.accel;
    gr.so.ulCharInc = run.char_inc;
    gr.so.rclBkGround = run.background;
    // Taken after the terminating zero was appended, because that push can move the buffer.
    gr.so.pwszOrg = gr.text.data();
    if (gr.batch == 0) {
      // Every position at once, with its glyph definition.
      ULONG c = 0;
      GLYPHPOS* all = nullptr;
      STROBJ_bEnum(&gr.so, &c, &all);
      // The enumeration above advanced the string object; it is rewound so that a driver that
      // enumerates again starts at the first glyph.
      STROBJ_vEnumStart(&gr.so);
      gr.so.pgp = gr.positions.data();
    }
    std::vector<RECTL> extra = run.extra;
    // The DDI takes the extra rectangles as a bare array without a count, so an empty rectangle
    // marks its end. No extras at all are passed as null instead.
    if (!extra.empty()) extra.push_back(RECTL{0, 0, 0, 0});
    RECTL opaque = run.opaque.value_or(RECTL{0, 0, 0, 0});
    eng::Brush* fore = solid(run.color);
    eng::Brush* back = run.opaque ? solid(run.bk_color) : nullptr;
    POINTL org{run.brush_origin.x, run.brush_origin.y};
    return text_out(so, &gr.so, &run.font->fo, &co.co, extra.empty() ? nullptr : extra.data(),
                    run.opaque ? &opaque : nullptr, &fore->bo, back ? &back->bo : nullptr, &org,
                    static_cast<MIX>(R2_COPYPEN) | (static_cast<MIX>(R2_COPYPEN) << 8));
  }

  bool blit(const RECT& dst, const ImageSource& src, const FillSpec* brush, BYTE rop3, const Region* clip) override {
    SURFOBJ* so = dev_.surface();
    if (!so || !src.surface) return false;
    RECTL d = dst, s = src.rect;
    RECTL dn = normalized(d);
    eng::Clip co(kept_clip(clip), &dn);
    if (!co.touches(dn)) return true;
    eng::Xlate xl(src.palette, dev_.palette());
    eng::Brush* b = brush ? brush_for(*brush) : nullptr;
    POINTL org = brush ? POINTL{brush->origin.x, brush->origin.y} : POINTL{0, 0};
    const ROP4 rop4 = rop3 | (static_cast<ROP4>(rop3) << 8);
    const FLONG hooks = hooks_of(so);
    // The sizes are compared with their signs, and the target must run left to right and top to
    // bottom. A mirrored copy of equal size therefore takes the stretching way, as the plain
    // copies have no mirroring.
    const bool same_size = d.right - d.left == s.right - s.left && d.bottom - d.top == s.bottom - s.top &&
                           d.left <= d.right && d.top <= d.bottom;
    SURFOBJ* sso = &src.surface->so;
    if (same_size) {
      POINTL from{s.left, s.top};
      auto copy = dev_.driver().get<PFN_DrvCopyBits>(INDEX_DrvCopyBits);
      auto blt = dev_.driver().get<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
      // DrvCopyBits takes no raster operation, so it serves only 0xCC, the plain source copy.
      if (rop3 == 0xCC && copy && (hooks & HOOK_COPYBITS)) return copy(so, sso, &co.co, &xl.xo, &d, &from);
      if (blt && (hooks & HOOK_BITBLT))
        return blt(so, sso, nullptr, &co.co, &xl.xo, &d, &from, nullptr, b ? &b->bo : nullptr, &org, rop4);
      return EngBitBlt(so, sso, nullptr, &co.co, &xl.xo, &d, &from, nullptr, b ? &b->bo : nullptr, &org, rop4);
    }
    auto stretch = dev_.driver().get<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt);
    auto stretch_rop = dev_.driver().get<PFN_DrvStretchBltROP>(INDEX_DrvStretchBltROP);
    // DrvStretchBlt has no raster operation either; others need DrvStretchBltROP or the two steps
    // below.
    if (rop3 == 0xCC && stretch && (hooks & HOOK_STRETCHBLT))
      return stretch(so, sso, nullptr, &co.co, &xl.xo, nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR);
    if (stretch_rop && (hooks & HOOK_STRETCHBLTROP))
      // The brush origin travels as the halftone origin: the call has no other.
      return stretch_rop(so, sso, nullptr, &co.co, &xl.xo, nullptr, &org, &d, &s, nullptr, COLORONCOLOR,
                         b ? &b->bo : nullptr, rop4);
    // Stretch by the engine into a bitmap of the target's size, then transfer that.
    auto temp = eng::make_bitmap({dn.right - dn.left, dn.bottom - dn.top}, src.surface->so.iBitmapFormat, true);
    // The copy keeps the source's format and palette, so the stretch needs no colour translation.
    // The second pass does it once, together with the brush and the raster operation.
    temp->palette = src.palette;
    // The target is moved to the bitmap's origin with its direction kept. For left 100 and right
    // 50, dn.left is 50 and the local edges are 50 and 0, so the mirroring is done in this
    // stretch.
    RECTL local{d.left - dn.left, d.top - dn.top, d.right - dn.left, d.bottom - dn.top};
    if (!EngStretchBlt(&temp->so, sso, nullptr, nullptr, nullptr, nullptr, nullptr, &local, &s, nullptr, COLORONCOLOR))
      return false;
    ImageSource again{temp.get(), src.palette, RECT{0, 0, dn.right - dn.left, dn.bottom - dn.top}};
    // This goes no deeper than one level: dn is normalized and the new source has exactly its
    // size, so the call takes the same_size branch.
    return blit(dn, again, brush, rop3, clip);
  }

 private:
  // The clip of the last call, built again only when the DC's clip or the
  // surface differs: pages draw many calls under one clip.
  std::shared_ptr<const eng::BuiltClip> kept_clip(const Region* clip) {
    const RECT b = bounds();
    const bool same_surface = kept_.surface.left == b.left && kept_.surface.top == b.top &&
                              kept_.surface.right == b.right && kept_.surface.bottom == b.bottom;
    // Regions are compared by value, not by address, so a clip changed in place is noticed.
    // had_region keeps "no clip" apart from an empty region, which is what source holds in that
    // case.
    if (kept_.built && same_surface && kept_.had_region == (clip != nullptr) && (!clip || *clip == kept_.source))
      return kept_.built;
    kept_.built = eng::Clip::build(clip, b);
    kept_.had_region = clip != nullptr;
    kept_.source = clip ? *clip : Region();
    kept_.surface = b;
    return kept_.built;
  }

  static FLONG hooks_of(SURFOBJ* so) {
    eng::Surface* s = eng::Surface::of(so);
    // A surface the engine does not know has no hooks, so no driver drawing function is called for
    // it.
    return s ? s->hooks : 0;
  }

  static bool unsupported() {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }

  eng::Brush* cached(const std::string& key) {
    auto& cache = dev_.brush_cache;
    auto it = cache.find(key);
    return it == cache.end() ? nullptr : it->second.get();
  }

  eng::Brush* keep(const std::string& key, std::unique_ptr<eng::Brush> b) {
    auto& cache = dev_.brush_cache;
    if (cache.size() > 256) cache.clear();
    return (cache[key] = std::move(b)).get();
  }

  eng::Brush* solid(COLORREF c) {
    char key[32];
    // The key uses only the 24 colour bits, so values that differ in the top byte share one brush.
    std::snprintf(key, sizeof key, "solid:%06X", static_cast<unsigned>(c & 0xFFFFFF));
    if (eng::Brush* b = cached(key)) return b;
    auto b = std::make_unique<eng::Brush>();
    b->rgb = c & 0xFFFFFF;
    b->bo.iSolidColor = dev_.palette().index_of(b->rgb);
    return keep(key, std::move(b));
  }

  eng::Brush* brush_for(const FillSpec& f) {
    const Brush* br = f.brush.get();
    // A brush that is neither solid nor hatched and has no pattern is drawn in its plain colour.
    if (!br || br->style == BS_SOLID || (br->style != BS_HATCHED && !br->pattern)) return solid(f.color);
    char key[96];
    // The three colours are part of the key because they are built into the brush's palette: the
    // same hatch under a new background colour needs another entry.
    std::snprintf(key, sizeof key, "brush:%llu:%06X:%06X:%06X", static_cast<unsigned long long>(br->serial),
                  static_cast<unsigned>(f.color), static_cast<unsigned>(f.text_color), static_cast<unsigned>(f.bk_color));
    if (eng::Brush* b = cached(key)) return b;
    auto b = std::make_unique<eng::Brush>();
    // All ones is the DDI's mark for a brush that is not solid, which tells the driver to ask for
    // its realization.
    b->bo.iSolidColor = 0xFFFFFFFFu;
    b->rgb = f.color;
    b->realize = dev_.driver().get<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush);
    b->target = dev_.surface();
    Palette from;
    from.mode = PAL_INDEXED;
    if (br->style == BS_HATCHED) {
      // The hatch lines are the 1 bits: entry 1 is the brush colour, 0 the background.
      b->hatch = static_cast<ULONG>(br->hatch);
      b->pattern = eng::make_bitmap({8, 8}, BMF_1BPP, true);
      if (SURFOBJ* h = dev_.hatch_surface(br->hatch)) {
        eng::Surface* hs = eng::Surface::of(h);
        for (LONG y = 0; y < 8; ++y)
          for (LONG x = 0; x < 8; ++x) b->pattern->set(x, y, hs ? hs->get(x, y) : 0);
      }
      // Entry 0 is the background and entry 1 the hatch colour; the monochrome pattern below is
      // the other way round, with 0 as text colour and 1 as background, as GDI defines it.
      from.entries = {f.bk_color, f.color};
    } else if (br->pattern->bits_pixel() == 1) {
      const Bitmap& p = *br->pattern;
      b->pattern = eng::make_bitmap({p.width(), p.height()}, BMF_1BPP, true);
      for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) b->pattern->set(x, y, p.pixel(x, y));
      from.entries = {f.text_color, f.bk_color};
    } else {
      const Bitmap& p = *br->pattern;
      b->pattern = eng::make_bitmap({p.width(), p.height()}, BMF_32BPP, true);
      for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) b->pattern->set(x, y, p.pixel(x, y) & 0xFFFFFF);
      from = default_palette(BMF_32BPP);
    }
    b->pattern->palette = from;
    // Maps pattern values to device colours, so `from` must be complete by now.
    b->xlate = std::make_unique<eng::Xlate>(from, dev_.palette());
    return keep(key, std::move(b));
  }

  // Not owned: the device must outlive this target.
  Device& dev_;
  struct {
    std::shared_ptr<const eng::BuiltClip> built;
    bool had_region = false;
    Region source;
    RECT surface{};
  } kept_;
};

}  // namespace

std::unique_ptr<Target> make_device_target(Device& device) { return std::make_unique<DeviceTarget>(device); }

}  // namespace vplat::gdi

// Takes effect from the next text call on; 0 hands over the whole run at once.
void vplat::set_text_enumeration_batch(unsigned glyphs) { vplat::gdi::g_text_batch.store(glyphs); }
