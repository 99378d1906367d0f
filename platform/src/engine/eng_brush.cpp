// Brush, colour-translation and transform objects of the engine and their
// services.
#include <cmath>
#include <cstring>

#include "engine/eng_objects.h"
#include "vplat/fault.h"

namespace vplat::eng {
namespace {

// Ties the plain structures that drivers hold to the engine's own brush, translation and transform
// objects. A constructor registers the address of the structure embedded in its object and the
// destructor removes it, so the exported calls can find the object behind a driver's pointer and
// refuse an unknown one. The three registries are made on first use and never deleted, which lets
// objects destroyed at exit still unregister. Brushes use translations in turn, to turn pattern
// pixels into target colours.
Registry<BRUSHOBJ, Brush>& brushes() {
  static auto* r = new Registry<BRUSHOBJ, Brush>;
  return *r;
}
Registry<XLATEOBJ, Xlate>& xlates() {
  static auto* r = new Registry<XLATEOBJ, Xlate>;
  return *r;
}
Registry<XFORMOBJ, Xform>& xforms() {
  static auto* r = new Registry<XFORMOBJ, Xform>;
  return *r;
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
LONG round_l(double v) { return static_cast<LONG>(std::lround(v)); }

}  // namespace

// The address of bo is the lookup key, so a brush must stay where it was constructed.
Brush::Brush() { brushes().add(&bo, this); }
Brush::~Brush() { brushes().remove(&bo); }
Brush* Brush::of(const BRUSHOBJ* bo) { return brushes().find(bo); }

ULONG Brush::pattern_index(LONG x, LONG y, POINTL origin) const {
  if (solid() || !pattern) return bo.iSolidColor;
  const LONG w = pattern->so.sizlBitmap.cx, h = pattern->so.sizlBitmap.cy;
  if (w <= 0 || h <= 0) return 0;
  LONG px = (x - origin.x) % w, py = (y - origin.y) % h;
  // The remainder of a negative offset is negative, so it is moved into the tile: x 2 with origin
  // 5 and width 8 gives -3, then 5.
  if (px < 0) px += w;
  if (py < 0) py += h;
  // The pixel is an index in the pattern's own colours and needs the translation, if there is one,
  // before it can be used on the target.
  const ULONG raw = pattern->get(px, py);
  return xlate ? xlate->translate(raw) : raw;
}

Xlate::Xlate(const gdi::Palette& from, const gdi::Palette& to) : src(from), dst(to) {
  xo.iSrcType = static_cast<USHORT>(from.mode);
  xo.iDstType = static_cast<USHORT>(to.mode);
  // Picks the cheapest form: nothing to do for equal palettes, a table made in advance for an
  // indexed source of up to 65536 entries, and otherwise a calculation for each colour in
  // translate().
  if (from == to) {
    xo.flXlate = XO_TRIVIAL;
  } else if (from.mode == PAL_INDEXED && from.entries.size() <= 65536) {
    for (std::size_t i = 0; i < from.entries.size(); ++i)
      table.push_back(to.index_of(from.rgb_of(static_cast<ULONG>(i))));
    xo.flXlate = XO_TABLE;
    xo.cEntries = static_cast<ULONG>(table.size());
    // Taken only after the table is complete, because growing the vector could move its storage.
    xo.pulXlate = table.data();
  }
  // Added to the flags set above, so a two-colour target can also be trivial or have a table.
  if (to.mode == PAL_INDEXED && to.entries.size() == 2) xo.flXlate |= XO_TO_MONO;
  xlates().add(&xo, this);
}

Xlate::~Xlate() { xlates().remove(&xo); }
Xlate* Xlate::of(const XLATEOBJ* xo) { return xlates().find(xo); }

ULONG Xlate::translate(ULONG index) const {
  if (xo.flXlate & XO_TRIVIAL) return index;
  // An index beyond the table gives 0.
  if (!table.empty()) return index < table.size() ? table[index] : 0;
  return dst.index_of(src.rgb_of(index));
}

Xform::Xform(const gdi::Matrix& matrix) : m(matrix) { xforms().add(&xo, this); }
Xform::~Xform() { xforms().remove(&xo); }
Xform* Xform::of(const XFORMOBJ* xo) { return xforms().find(xo); }

}  // namespace vplat::eng

using namespace vplat::eng;

extern "C" {

PVOID WINAPI BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  VPLAT_FAIL_POINT("BRUSHOBJ_pvAllocRbrush", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  Brush* b = Brush::of(pbo);
  if (!b || cj == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto block = std::make_unique<std::byte[]>(cj);
  std::memset(block.get(), 0, cj);
  PVOID p = block.get();
  // The brush owns the block, and the driver gets a bare pointer it must not free. The address
  // stays valid when the list of blocks grows.
  b->blocks.push_back(std::move(block));
  return p;
}

PVOID WINAPI BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  VPLAT_FAIL_POINT("BRUSHOBJ_pvGetRbrush", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  Brush* b = Brush::of(pbo);
  if (!b) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A brush already realized is answered from the stored pointer, so the driver's realize function
  // is not called again.
  if (b->bo.pvRbrush) return b->bo.pvRbrush;
  if (b->solid() || !b->realize || !b->pattern) return nullptr;
  // Remembered so that only a block allocated during this realization can be taken as its result.
  const std::size_t before = b->blocks.size();
  ++b->realizations;
  if (!b->realize(&b->bo, b->target, &b->pattern->so, nullptr, b->xlate ? &b->xlate->xo : nullptr, b->hatch))
    return nullptr;
  // The driver may set the pointer itself; otherwise its last block is it.
  if (!b->bo.pvRbrush && b->blocks.size() > before) b->bo.pvRbrush = b->blocks.back().get();
  return b->bo.pvRbrush;
}

ULONG WINAPI BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) {
  Brush* b = Brush::of(pbo);
  if (!b || !b->solid()) return 0xFFFFFFFFu;
  return b->rgb;
}

ULONG WINAPI XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  Xlate* x = Xlate::of(pxlo);
  // A null translation means the colour stays as it is; an unknown object gives 0xFFFFFFFF.
  if (!x) return pxlo ? 0xFFFFFFFFu : iColor;
  return x->translate(iColor);
}

ULONG* WINAPI XLATEOBJ_piVector(XLATEOBJ* pxlo) {
  VPLAT_FAIL_POINT("XLATEOBJ_piVector", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  Xlate* x = Xlate::of(pxlo);
  // Null is also the answer for trivial translations and for sources without a table; callers then
  // translate colour by colour.
  return x && !x->table.empty() ? x->table.data() : nullptr;
}

ULONG WINAPI XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
  VPLAT_FAIL_POINT("XLATEOBJ_cGetPalette", ERROR_INVALID_PARAMETER, 0);
  Xlate* x = Xlate::of(pxlo);
  if (!x) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const vplat::gdi::Palette* p = nullptr;
  bool masks = false;
  switch (iPal) {
    case XO_SRCPALETTE: p = &x->src; break;
    case XO_DESTPALETTE:
    case XO_DESTDCPALETTE: p = &x->dst; break;
    case XO_SRCBITFIELDS: p = &x->src; masks = true; break;
    case XO_DESTBITFIELDS: p = &x->dst; masks = true; break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
  if (masks) {
    if (p->mode != PAL_BITFIELDS) return 0;
    // A null buffer asks for the number of entries only.
    if (!pPal) return 3;
    const ULONG n = cPal < 3 ? cPal : 3;
    for (ULONG i = 0; i < n; ++i) pPal[i] = p->masks[i];
    return n;
  }
  if (p->mode != PAL_INDEXED) return 0;
  const ULONG total = static_cast<ULONG>(p->entries.size());
  if (!pPal) return total;
  // Copies no more than the caller has room for and returns that number: 256 entries with cPal 16
  // give 16.
  const ULONG n = cPal < total ? cPal : total;
  for (ULONG i = 0; i < n; ++i) pPal[i] = p->entries[i];
  return n;
}

ULONG WINAPI XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  VPLAT_FAIL_POINT("XFORMOBJ_iGetXform", ERROR_INVALID_PARAMETER, DDI_ERROR);
  Xform* x = Xform::of(pxo);
  if (!x) return DDI_ERROR;
  const vplat::gdi::Matrix& m = x->m;
  if (pxform)
    *pxform = XFORML{static_cast<FLOATL>(m.m11), static_cast<FLOATL>(m.m12), static_cast<FLOATL>(m.m21),
                     static_cast<FLOATL>(m.m22), static_cast<FLOATL>(m.dx), static_cast<FLOATL>(m.dy)};
  // Tested from the most general kind down, so a scaling with an offset is reported as GX_SCALE.
  // The offset must therefore be read from the matrix and not ruled out by the answer.
  if (!m.linear_is_scale()) return GX_GENERAL;
  if (m.m11 != 1 || m.m22 != 1) return GX_SCALE;
  return (m.dx != 0 || m.dy != 0) ? GX_OFFSET : GX_IDENTITY;
}

ULONG WINAPI XFORMOBJ_iGetFloatObjXform(XFORMOBJ* pxo, FLOATOBJ_XFORM* pfxo) {
  VPLAT_FAIL_POINT("XFORMOBJ_iGetFloatObjXform", ERROR_INVALID_PARAMETER, DDI_ERROR);
  return XFORMOBJ_iGetXform(pxo, pfxo);
}

BOOL WINAPI XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
  VPLAT_FAIL_POINT("XFORMOBJ_bApplyXform", ERROR_INVALID_PARAMETER, FALSE);
  Xform* x = Xform::of(pxo);
  // The mode check relies on XF_INV_FXTOL being the highest mode.
  if (!x || !pvIn || !pvOut || iMode > XF_INV_FXTOL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  vplat::gdi::Matrix m = x->m;
  if (iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL) {
    vplat::gdi::Matrix inv;
    // A matrix without an inverse fails here, before any output is written.
    if (!m.invert(inv)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    m = inv;
  }
  for (ULONG i = 0; i < cPoints; ++i) {
    // Input and output may be the same array: read the point before writing.
    const LONG* in = static_cast<const LONG*>(pvIn) + 2 * i;
    double px = in[0], py = in[1];
    // Fixed-point input has 16 units to one, so 40 stands for 2.5.
    if (iMode == XF_INV_FXTOL) {
      px /= 16;
      py /= 16;
    }
    const vplat::gdi::PointD p = m.apply({px, py});
    LONG* out = static_cast<LONG*>(pvOut) + 2 * i;
    if (iMode == XF_LTOFX) {
      // Scaled before rounding, so sixteenths survive: 2.5 gives 40, where rounding first would
      // give 48.
      out[0] = round_l(p.x * 16);
      out[1] = round_l(p.y * 16);
    } else {
      out[0] = round_l(p.x);
      out[1] = round_l(p.y);
    }
  }
  return TRUE;
}

}  // extern "C"
