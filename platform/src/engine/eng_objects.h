// The engine's objects behind the DDI records it hands to graphics DLLs.
// Each class holds its public record first and registers the record's
// address while it lives, so that a service called with a record pointer
// finds the object (and refuses a pointer the engine never made).
// Internal to the platform library.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/gdi_geometry.h"
#include "engine/gdi_palette.h"
#include "engine/gdi_region.h"
#include "vplat/ddi.h"
#include "vplat/host_file_image.h"

namespace vplat::eng {

// A set of live objects of one kind, keyed by their public record.
template <typename Public, typename Object>
class Registry {
 public:
  void add(const Public* p, Object* o) {
    std::lock_guard g(m_);
    map_[p] = o;
  }
  void remove(const Public* p) {
    std::lock_guard g(m_);
    map_.erase(p);
  }
  Object* find(const Public* p) {
    if (!p) return nullptr;
    std::lock_guard g(m_);
    auto it = map_.find(p);
    return it == map_.end() ? nullptr : it->second;
  }

 private:
  std::mutex m_;
  std::unordered_map<const Public*, Object*> map_;
};

// ---------------------------------------------------------------- surfaces

// A surface: a bitmap of the engine (its pixels here, or the caller's) or a
// device-managed surface. Made with make_bitmap/make_device; lives until
// EngDeleteSurface (or the end of its owner's scope for temporary ones).
class Surface {
 public:
  SURFOBJ so{};
  gdi::Palette palette;       // colour indexes of the bitmap (device: the PDEV's)
  FLONG hooks = 0;            // drawing calls the driver hooks (EngAssociateSurface)
  bool associated = false;
  std::vector<std::uint8_t> pixels;  // owned pixels (empty for user memory and devices)

  Surface();
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  bool is_bitmap() const { return so.iType == STYPE_BITMAP; }
  // Bytes of one row (its stride, without sign).
  static LONG row_bytes(LONG width, ULONG format);
  static int bits_of(ULONG format);
  // The raw colour index of a pixel; writes outside the bitmap are dropped.
  ULONG get(LONG x, LONG y) const;
  void set(LONG x, LONG y, ULONG index);
  RECTL bounds() const { return {0, 0, so.sizlBitmap.cx, so.sizlBitmap.cy}; }

  static Surface* of(const SURFOBJ* so);
  static Surface* of_handle(HSURF h);
};

// A bitmap surface with its own zeroed pixels (rows padded to 4 bytes).
std::unique_ptr<Surface> make_bitmap(SIZEL size, ULONG format, bool top_down);
// Registers a surface under a new handle; the table owns it until EngDeleteSurface.
HSURF keep_surface(std::unique_ptr<Surface> s);
// Removes a surface from the handle table and gives it back (null: unknown).
std::unique_ptr<Surface> take_surface(HSURF h);

// ---------------------------------------------------------------- paths and clips

// A path in device space as runs of points (see PATHDATA).
class Path {
 public:
  PATHOBJ po{};
  struct Run {
    FLONG flags = 0;
    std::size_t first = 0;  // into `points`
    std::size_t count = 0;
  };
  std::vector<POINTFIX> points;  // every run's points, run after run
  std::vector<Run> runs;
  std::size_t next = 0;
  RECTFX bounds{};

  explicit Path(const gdi::DevicePath& path);
  // The same runs, bounds and flags as `model`, as a path of its own.
  explicit Path(const Path& model, std::nullptr_t);
  ~Path();
  Path(const Path&) = delete;
  Path& operator=(const Path&) = delete;
  static Path* of(const PATHOBJ* po);
  // Paths handed to a driver to free with EngDeletePath.
  static std::unique_ptr<Path> take_for_delete(PATHOBJ* po);
  static PATHOBJ* give_to_driver(std::unique_ptr<Path> p);
};

// A clip region cut to its surface, with what a CLIPOBJ reports of it;
// built once and shared by the calls drawn under the same clip.
struct BuiltClip {
  gdi::Region region;  // device pixels the calls may touch
  RECTL bounds{};
  ULONG digest = 0;
  std::size_t rect_count = 0;
  // The region as a path, made when a driver first asks for it; each ask
  // gets a copy of its own to delete.
  mutable std::once_flag path_made;
  mutable std::unique_ptr<const Path> path;
};

// The clip region of one drawing call.
class Clip {
 public:
  CLIPOBJ co{};
  std::vector<RECTL> enum_rects;
  std::size_t enum_next = 0;

  // `region` null: only the surface bounds limit the drawing.
  static std::shared_ptr<const BuiltClip> build(const gdi::Region* region, const RECTL& surface);
  // `drawing` is the drawing's device bounds when known (it may make the
  // clip trivial).
  Clip(std::shared_ptr<const BuiltClip> built, const RECTL* drawing);
  Clip(const gdi::Region* region, const RECTL& surface, const RECTL* drawing)
      : Clip(build(region, surface), drawing) {}
  ~Clip();
  Clip(const Clip&) = delete;
  Clip& operator=(const Clip&) = delete;
  static Clip* of(const CLIPOBJ* co);
  // The pixels a drawing may touch: the region, or the surface's bounds.
  const gdi::Region& effective() const { return built_->region; }
  // True when some pixel of the rectangle lies inside the clip.
  bool touches(const RECTL& r) const { return built_->region.intersects(r); }
  // The region as a path, made once for the calls drawn under this clip.
  const Path& path() const;

 private:
  std::shared_ptr<const BuiltClip> built_;
};

// ---------------------------------------------------------------- colour translation and transforms

class VPLAT_API Xlate {
 public:
  XLATEOBJ xo{};
  gdi::Palette src, dst;
  std::vector<ULONG> table;

  Xlate(const gdi::Palette& from, const gdi::Palette& to);
  ~Xlate();
  Xlate(const Xlate&) = delete;
  Xlate& operator=(const Xlate&) = delete;
  ULONG translate(ULONG index) const;
  static Xlate* of(const XLATEOBJ* xo);
};

class VPLAT_API Xform {
 public:
  XFORMOBJ xo{};
  gdi::Matrix m;

  explicit Xform(const gdi::Matrix& matrix);
  ~Xform();
  Xform(const Xform&) = delete;
  Xform& operator=(const Xform&) = delete;
  static Xform* of(const XFORMOBJ* xo);
};

// ---------------------------------------------------------------- brushes

// A brush for one surface: a solid colour index, or a pattern that the
// driver realizes through DrvRealizeBrush when asked for its realization.
class Brush {
 public:
  BRUSHOBJ bo{};
  COLORREF rgb = 0;  // the solid or hatch colour
  PFN_DrvRealizeBrush realize = nullptr;
  SURFOBJ* target = nullptr;
  std::unique_ptr<Surface> pattern;  // 8 x 8 hatch or the pattern bitmap
  std::unique_ptr<Xlate> xlate;      // pattern colours to the target's
  ULONG hatch = HS_DDI_MAX;
  std::vector<std::unique_ptr<std::byte[]>> blocks;  // BRUSHOBJ_pvAllocRbrush memory
  int realizations = 0;  // calls of DrvRealizeBrush

  Brush();
  ~Brush();
  Brush(const Brush&) = delete;
  Brush& operator=(const Brush&) = delete;
  bool solid() const { return bo.iSolidColor != 0xFFFFFFFFu; }
  // The pattern's colour index at a target pixel (brush origin applied).
  ULONG pattern_index(LONG x, LONG y, POINTL origin) const;
  static Brush* of(const BRUSHOBJ* bo);
};

// ---------------------------------------------------------------- fonts and glyph runs

// A font realized for one device: TrueType through FreeType, or one of the
// driver's own fonts.
class Font {
 public:
  FONTOBJ fo{};
  Font();
  virtual ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  virtual IFIMETRICS* ifi() = 0;
  virtual Xform* xform() = 0;
  // The glyph's data (with its bitmap when `bits`); valid until the next call.
  virtual GLYPHDATA* glyph(HGLYPH hg, bool bits) = 0;
  virtual FD_GLYPHSET* glyph_set() = 0;
  // The font file's bytes (TrueType only).
  virtual const HostFileImage* file() { return nullptr; }
  // The glyph of a character (the default glyph when the font lacks it).
  virtual HGLYPH glyph_of(char32_t c) = 0;
  // A glyph's advance as a device vector.
  virtual gdi::PointD advance(HGLYPH hg) = 0;
  // Line metrics in device pixels, measured along the font's vertical.
  struct Metrics {
    double ascent = 0, descent = 0, internal_leading = 0, external_leading = 0;
    double average_width = 0, max_width = 0;
  };
  virtual Metrics metrics() = 0;
  static Font* of(const FONTOBJ* fo);
};

// A run of glyphs for one DrvTextOut.
class GlyphRun {
 public:
  STROBJ so{};
  Font* font = nullptr;
  std::vector<GLYPHPOS> positions;
  std::vector<WCHAR> text;
  std::vector<GLYPHDEF> defs;  // one per glyph, filled by enumeration
  std::size_t next = 0;
  std::size_t batch = 0;  // glyphs per STROBJ_bEnum, 0: all at once
  DWORD code_page = 0;

  GlyphRun();
  ~GlyphRun();
  GlyphRun(const GlyphRun&) = delete;
  GlyphRun& operator=(const GlyphRun&) = delete;
  static GlyphRun* of(const STROBJ* so);
};

}  // namespace vplat::eng
