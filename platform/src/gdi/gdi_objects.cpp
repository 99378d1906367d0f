// Pens, brushes, fonts and stock objects; selecting them into DCs; the pen
// and brush specs the targets draw with; the kind of a handle (GetObjectType).
#include <cmath>
#include <cstring>

#include "gdi/gdi_dc.h"
#include "vplat/fault.h"
#include "vplat/machine.h"

namespace vplat::gdi {
namespace {

// Keeps the drawing objects a DC can hold and turns the selected ones into drawing specs. The
// create calls check their arguments, fill a shared Pen, Brush or Font and register it for a
// handle; the stock table is built the same way on first use. A DcState holds each selection
// twice, as the handle that SelectObject returns later and as the shared object that drawing
// reads, so both must change together. At drawing time stroke_of and fill_of combine that object
// with the DC's colours, modes and transform, and an empty result means there is nothing to stroke
// or fill.
struct Stock {
  HGDIOBJ objects[DC_PEN + 1] = {};
};

// Copies at most LF_FACESIZE - 1 characters of the face name, so the last element is never written
// and stays free for the terminator.
std::shared_ptr<Font> make_font(const char16_t* face, LONG height, LONG weight, BYTE pitch_family) {
  auto f = std::make_shared<Font>();
  f->lf.lfHeight = height;
  f->lf.lfWeight = weight;
  f->lf.lfCharSet = ANSI_CHARSET;
  f->lf.lfPitchAndFamily = pitch_family;
  std::size_t i = 0;
  for (; face[i] && i + 1 < LF_FACESIZE; ++i) f->lf.lfFaceName[i] = face[i];
  f->stock = true;
  return f;
}

const Stock& stock() {
  // Built once, on the first call, by the initializer of a function-local static. The table is
  // never deleted, so the returned reference and its handles are not torn down with other statics
  // at exit. Slots without an assignment stay null; index 9 is such a gap between NULL_PEN and
  // OEM_FIXED_FONT.
  static const Stock* s = [] {
    auto* st = new Stock;
    auto brush = [](UINT style, COLORREF c, bool dc = false) {
      auto b = std::make_shared<Brush>();
      b->style = style;
      b->color = c;
      b->stock = true;
      // The flag makes fill_of take the DC's own brush colour in place of the one stored here;
      // dc_pen does the same for stroke_of.
      b->dc_brush = dc;
      return add_brush(b);
    };
    auto pen = [](DWORD style, COLORREF c, bool dc = false) {
      auto p = std::make_shared<Pen>();
      p->style = style;
      p->color = c;
      p->stock = true;
      p->dc_pen = dc;
      return add_pen(p);
    };
    st->objects[WHITE_BRUSH] = brush(BS_SOLID, 0xFFFFFF);
    st->objects[LTGRAY_BRUSH] = brush(BS_SOLID, 0xC0C0C0);
    st->objects[GRAY_BRUSH] = brush(BS_SOLID, 0x808080);
    st->objects[DKGRAY_BRUSH] = brush(BS_SOLID, 0x404040);
    st->objects[BLACK_BRUSH] = brush(BS_SOLID, 0x000000);
    st->objects[NULL_BRUSH] = brush(BS_NULL, 0);
    st->objects[WHITE_PEN] = pen(PS_SOLID, 0xFFFFFF);
    st->objects[BLACK_PEN] = pen(PS_SOLID, 0x000000);
    st->objects[NULL_PEN] = pen(PS_NULL, 0);
    st->objects[OEM_FIXED_FONT] = add_font(make_font(u"Courier New", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN));
    st->objects[ANSI_FIXED_FONT] = add_font(make_font(u"Courier New", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN));
    st->objects[ANSI_VAR_FONT] = add_font(make_font(u"Arial", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS));
    st->objects[SYSTEM_FONT] = add_font(make_font(u"System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS));
    st->objects[DEVICE_DEFAULT_FONT] = add_font(make_font(u"System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS));
    st->objects[SYSTEM_FIXED_FONT] = add_font(make_font(u"Courier New", 16, FW_NORMAL, FIXED_PITCH | FF_MODERN));
    st->objects[DEFAULT_GUI_FONT] = add_font(make_font(u"MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS));
    auto pal = std::make_shared<Palette>(default_palette(BMF_4BPP));
    st->objects[DEFAULT_PALETTE] = add_palette(pal);
    // One shared object serves all DCs, so the white given here, like the black of DC_PEN, is not
    // what gets drawn: the colour comes from the state of the DC in use.
    st->objects[DC_BRUSH] = brush(BS_SOLID, 0xFFFFFF, true);
    st->objects[DC_PEN] = pen(PS_SOLID, 0, true);
    return st;
  }();
  return *s;
}

// Style units of the predefined dashes of cosmetic pens, and (times the
// pen width) of geometric ones.
std::vector<double> dash_of(DWORD style, bool geometric) {
  // Lengths alternate between drawn and skipped. A cosmetic PS_DASH gives 6, 2, which the pixel
  // target triples to 18 pixels on and 6 off; a geometric one gives 3, 1, which stroke_of
  // multiplies by the pen width, so width 4 yields 12 on and 4 off. Solid, null and inside-frame
  // styles give an empty list, meaning an unbroken line.
  switch (style & PS_STYLE_MASK) {
    case PS_DASH: return geometric ? std::vector<double>{3, 1} : std::vector<double>{6, 2};
    case PS_DOT: return {1, 1};
    case PS_DASHDOT: return geometric ? std::vector<double>{3, 1, 1, 1} : std::vector<double>{3, 2, 1, 2};
    case PS_DASHDOTDOT: return {3, 1, 1, 1, 1, 1};
    default: return {};
  }
}

HPEN new_pen(std::shared_ptr<Pen> p) { return add_pen(std::move(p)); }

}  // namespace

// Each object is looked up from the handle just stored, which keeps the pair in step from the
// start. After this, the pen, brush, font and palette slots are filled, so the first SelectObject
// of a kind has an old handle to return.
void select_defaults(DcState& s) {
  const Stock& st = stock();
  s.hpen = st.objects[BLACK_PEN];
  s.pen = pen_of(s.hpen);
  s.hbrush = st.objects[WHITE_BRUSH];
  s.brush = brush_of(s.hbrush);
  s.hfont = st.objects[SYSTEM_FONT];
  s.font = font_of(s.hfont);
  s.hpalette = st.objects[DEFAULT_PALETTE];
  s.palette = palette_of(s.hpalette);
}

std::optional<StrokeSpec> stroke_of(const Dc& dc) {
  const Pen* p = dc.state.pen.get();
  // No pen and a PS_NULL pen are treated alike: the caller gets no spec and skips the stroke.
  if (!p || (p->style & PS_STYLE_MASK) == PS_NULL) return std::nullopt;
  StrokeSpec s;
  s.color = p->dc_pen ? dc.state.dc_pen_color : p->color;
  s.world = dc.to_device();
  const bool ext_geometric = p->extended && (p->style & PS_TYPE_MASK) == PS_GEOMETRIC;
  // An extended pen says through its type bits whether it is geometric. A plain pen is judged by
  // width: 0 and 1 are cosmetic, 2 and above are geometric and scale with the transform.
  s.geometric = ext_geometric || (!p->extended && p->width > 1);
  // The square root of the determinant's size is one average scale for both axes. With x doubled
  // and y times 8 the determinant is 16 and the scale 4, so a pen of width 3 becomes 12 device
  // pixels wide whatever its direction.
  const double scale = std::sqrt(std::fabs(s.world.determinant()));
  if (s.geometric) {
    s.width = p->width;
    // The floor of one pixel keeps a geometric pen visible when the transform shrinks it.
    s.device_width = std::max(1.0, p->width * scale);
    // Only extended pens carry cap, join and dash details. A wide plain pen keeps the defaults of
    // StrokeSpec and gets no dashes here, so a PS_DASH pen of width 5 is stroked unbroken.
    if (p->extended) {
      const DWORD cap = p->style & PS_ENDCAP_MASK, join = p->style & PS_JOIN_MASK;
      s.cap = cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE : cap == PS_ENDCAP_FLAT ? ENDCAP_BUTT : ENDCAP_ROUND;
      s.join = join == PS_JOIN_BEVEL ? JOIN_BEVEL : join == PS_JOIN_MITER ? JOIN_MITER : JOIN_ROUND;
      // User lengths are already in world units and go in as given, while the predefined patterns
      // are counted in pen widths and must be multiplied.
      if ((p->style & PS_STYLE_MASK) == PS_USERSTYLE)
        for (DWORD v : p->user_style) s.style.push_back(v);
      else
        for (double v : dash_of(p->style, true)) s.style.push_back(v * p->width);
    }
  } else {
    // A cosmetic line is one device pixel wide under any transform, so the pen's stored width is
    // not consulted.
    s.width = 1;
    s.device_width = 1;
    if ((p->style & PS_STYLE_MASK) == PS_ALTERNATE) s.alternate = true;
    else if ((p->style & PS_STYLE_MASK) == PS_USERSTYLE)
      for (DWORD v : p->user_style) s.style.push_back(v);
    else
      s.style = dash_of(p->style, false);
  }
  return s;
}

// An explicit brush wins; a null one stands for the brush selected in the DC. No result means
// nothing is to be filled, which is how BS_NULL leaves the interior untouched.
std::optional<FillSpec> fill_of(const Dc& dc, std::shared_ptr<const Brush> brush) {
  if (!brush) brush = dc.state.brush;
  if (!brush || brush->style == BS_NULL) return std::nullopt;
  FillSpec f;
  f.color = brush->dc_brush ? dc.state.dc_brush_color : brush->color;
  // The move empties the local pointer, so the colour has to be read from the brush before this
  // step.
  f.brush = std::move(brush);
  f.text_color = dc.state.text_color;
  f.bk_color = dc.state.bk_color;
  f.transparent = dc.state.bk_mode == TRANSPARENT;
  f.origin = dc.state.brush_org;
  return f;
}

}  // namespace vplat::gdi

using namespace vplat::gdi;

extern "C" {

// Here rather than beside the handle table: a DC's kind is the DC's own.
DWORD WINAPI GetObjectType(HGDIOBJ object) {
  VPLAT_FAIL_POINT("GetObjectType", ERROR_INVALID_HANDLE, 0);
  const DWORD kind = object_type_of(object);
  // The dereference relies on dc_of finding every handle that the table reports as OBJ_DC.
  if (kind == OBJ_DC) return dc_object_type(*dc_of(static_cast<HDC>(object)));
  if (kind == 0) SetLastError(ERROR_INVALID_HANDLE);
  return kind;
}

HGDIOBJ WINAPI GetStockObject(int i) {
  VPLAT_FAIL_POINT("GetStockObject", ERROR_INVALID_PARAMETER, nullptr);
  // An index out of range returns null without setting a last error.
  if (i < 0 || i > DC_PEN) return nullptr;
  return stock().objects[i];
}

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  VPLAT_FAIL_POINT("CreatePen", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  // The mask drops type, cap and join bits, so only the line style counts. PS_USERSTYLE and
  // PS_ALTERNATE lie above PS_INSIDEFRAME and are refused below; they need ExtCreatePen.
  const DWORD style = static_cast<DWORD>(iStyle) & PS_STYLE_MASK;
  if (style > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<Pen>();
  p->style = style;
  // A negative width is stored as 0, which stroke_of draws as a one-pixel cosmetic line.
  p->width = cWidth < 0 ? 0 : cWidth;
  p->color = color;
  return new_pen(std::move(p));
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* plpen) {
  VPLAT_FAIL_POINT("CreatePenIndirect", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  if (!plpen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Only the x member of the width point is used. CreatePen does the style and width checks, so
  // both calls accept the same pens.
  return CreatePen(static_cast<int>(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle, const DWORD* pstyle) {
  VPLAT_FAIL_POINT("ExtCreatePen", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  const bool geometric = (iPenStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
  const DWORD style = iPenStyle & PS_STYLE_MASK;
  // The rules are: a cosmetic pen has width exactly 1, PS_ALTERNATE is cosmetic only, and a style
  // array comes with PS_USERSTYLE and with no other style. PS_DASH with two entries fails, and so
  // does PS_USERSTYLE with none. The array may hold at most 16 entries.
  if (!plbrush || (!geometric && cWidth != 1) || (style == PS_USERSTYLE) != (cStyle > 0) ||
      (cStyle > 0 && (!pstyle || cStyle > 16)) || (style == PS_ALTERNATE && geometric)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<Pen>();
  p->extended = true;
  // The whole style word is kept, unlike in CreatePen, because stroke_of later reads the type, cap
  // and join bits from it.
  p->style = iPenStyle;
  p->width = static_cast<LONG>(cWidth);
  p->color = plbrush->lbColor;
  p->brush_style = plbrush->lbStyle;
  p->hatch = plbrush->lbHatch;
  // Copies the lengths, so the caller may release its array once the call returns.
  if (cStyle) p->user_style.assign(pstyle, pstyle + cStyle);
  return new_pen(std::move(p));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  VPLAT_FAIL_POINT("CreateSolidBrush", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  auto b = std::make_shared<Brush>();
  b->style = BS_SOLID;
  // Keeps the three colour bytes and drops the top one: 0x02112233 is stored as 0x00112233.
  b->color = color & 0xFFFFFF;
  return add_brush(std::move(b));
}

HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color) {
  VPLAT_FAIL_POINT("CreateHatchBrush", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = std::make_shared<Brush>();
  b->style = BS_HATCHED;
  b->hatch = iHatch;
  b->color = color & 0xFFFFFF;
  return add_brush(std::move(b));
}

HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
  VPLAT_FAIL_POINT("CreatePatternBrush", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  // A handle without a bitmap and a bitmap without pixels both fail here; the tiling in the pixel
  // target takes remainders by width and height, so neither may be zero.
  auto bm = bitmap_of(hbm);
  if (!bm || bm->width() == 0 || bm->height() == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = std::make_shared<Brush>();
  b->style = BS_PATTERN;
  auto copy = std::make_shared<Bitmap>(*bm);
  // The source may be selected in a DC and the copy would inherit that mark, although no DC holds
  // the copy. Clearing it on the copy leaves the source's own state alone.
  copy->selected = false;
  b->pattern = std::move(copy);
  return add_brush(std::move(b));
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush) {
  VPLAT_FAIL_POINT("CreateBrushIndirect", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  if (!plbrush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The meaning of lbHatch depends on the style: a hatch index, a bitmap handle or a pointer to a
  // packed DIB. For the DIB case lbColor carries the colour usage instead of a colour. BS_NULL
  // creates nothing and returns the shared stock brush.
  switch (plbrush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(plbrush->lbColor);
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(plbrush->lbHatch), plbrush->lbColor);
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_PATTERN:
    case BS_PATTERN8X8: return CreatePatternBrush(reinterpret_cast<HBITMAP>(plbrush->lbHatch));
    case BS_DIBPATTERNPT: return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(plbrush->lbHatch), plbrush->lbColor);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf) {
  VPLAT_FAIL_POINT("CreateFontIndirectW", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto f = std::make_shared<Font>();
  f->lf = *lplf;
  // The caller's array may be full with no terminator, so the last element is forced to zero
  // before the name is read as a string.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return add_font(std::move(f));
}

HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                         DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
                         DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName) {
  VPLAT_FAIL_POINT("CreateFontW", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  // Zeroing the structure leaves an empty face name when pszFaceName is null and terminates a name
  // the loop below cuts at 31 characters.
  LOGFONTW lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  // Comparing with zero first matters: a flag of 0x100 cast straight to BYTE would become 0 and
  // lose the italic.
  lf.lfItalic = static_cast<BYTE>(bItalic != 0);
  lf.lfUnderline = static_cast<BYTE>(bUnderline != 0);
  lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut != 0);
  lf.lfCharSet = static_cast<BYTE>(iCharSet);
  lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
  lf.lfQuality = static_cast<BYTE>(iQuality);
  lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
  for (std::size_t i = 0; pszFaceName && pszFaceName[i] && i + 1 < LF_FACESIZE; ++i) lf.lfFaceName[i] = pszFaceName[i];
  return CreateFontIndirectW(&lf);
}

// Returns the handle that was selected before, so the caller can put it back; null means failure
// and leaves the selection as it was. Regions are the exception, since they return a status code.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  VPLAT_FAIL_POINT("SelectObject", ERROR_INVALID_HANDLE, nullptr);
  auto dc = dc_for(hdc);
  if (!dc) return nullptr;
  DcState& s = dc->state;
  switch (object_type_of(h)) {
    case OBJ_PEN:
    // Plain and extended pens share one slot, so selecting either replaces the other.
    case OBJ_EXTPEN: {
      HGDIOBJ old = s.hpen;
      s.pen = pen_of(h);
      s.hpen = h;
      return old;
    }
    case OBJ_BRUSH: {
      HGDIOBJ old = s.hbrush;
      s.brush = brush_of(h);
      s.hbrush = h;
      return old;
    }
    case OBJ_FONT: {
      HGDIOBJ old = s.hfont;
      s.font = font_of(h);
      s.hfont = h;
      return old;
    }
    case OBJ_BITMAP: {
      if (dc->kind != DcKind::kMemory) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      auto bm = bitmap_of(h);
      // This has to come before the check of the selected mark. The DC's own bitmap usually
      // carries that mark, and selecting it again would otherwise be refused.
      if (bm == dc->bitmap) return h;
      if (bm->selected) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      HGDIOBJ old = dc->hbitmap;
      // The mark allows a bitmap in one DC at a time. One-pixel bitmaps are never marked, so
      // several DCs can hold the same one.
      if (dc->bitmap && dc->bitmap->width() * dc->bitmap->height() > 1) dc->bitmap->selected = false;
      // Read before the target is replaced, so the new target gets the resolution the DC had until
      // now.
      const SIZE res = dc->resolution();
      bm->selected = bm->width() * bm->height() > 1;
      dc->bitmap = bm;
      dc->hbitmap = static_cast<HBITMAP>(h);
      dc->target = make_pixel_target(bm, {0, 0, bm->width(), bm->height()}, res);
      return old;
    }
    case OBJ_REGION:
      // The value is the status from SelectClipRgn, such as SIMPLEREGION, cast to a handle type.
      // It must not be selected back or deleted.
      return reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(SelectClipRgn(hdc, static_cast<HRGN>(h))));
    default:
      // Palettes land here too, because they are selected through SelectPalette.
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
  }
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
  VPLAT_FAIL_POINT("GetCurrentObject", ERROR_INVALID_HANDLE, nullptr);
  auto dc = dc_for(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return dc->state.hpen;
    case OBJ_BRUSH: return dc->state.hbrush;
    case OBJ_FONT: return dc->state.hfont;
    case OBJ_PAL: return dc->state.hpalette;
    case OBJ_BITMAP: return dc->hbitmap;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

// The background flag is ignored. Both handles are checked before anything is stored, so a failure
// leaves the old palette selected.
HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL) {
  VPLAT_FAIL_POINT("SelectPalette", ERROR_INVALID_HANDLE, nullptr);
  auto dc = dc_for(hdc);
  auto p = palette_of(hPal);
  if (!dc || !p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ old = dc->state.hpalette;
  dc->state.palette = p;
  dc->state.hpalette = hPal;
  return static_cast<HPALETTE>(old);
}

UINT WINAPI RealizePalette(HDC hdc) {
  VPLAT_FAIL_POINT("RealizePalette", ERROR_INVALID_HANDLE, GDI_ERROR);
  auto dc = dc_for(hdc);
  // No entries are remapped, hence the count of 0 for a valid DC; GDI_ERROR marks a bad one.
  return dc ? 0 : GDI_ERROR;
}

}  // extern "C"
