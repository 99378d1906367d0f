// Drawing into the host's PostScript.
#include "pshost/render/ps_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pshost/render/ps_document.h"
#include "vplat/ddi.h"

namespace vplat::pshost {
namespace {

std::string fix(FIX v) { return ps_number(v / 16.0); }

// A colour of the device palette (red in the low byte) as "r g b rg".
std::string color(ULONG c) {
  return ps_number((c & 0xFF) / 255.0) + " " + ps_number(((c >> 8) & 0xFF) / 255.0) + " " +
         ps_number(((c >> 16) & 0xFF) / 255.0) + " rg\n";
}

// A brush: its solid colour; patterns and hatches are drawn as mid grey.
std::string brush(BRUSHOBJ* pbo) {
  if (!pbo) return color(0);
  return pbo->iSolidColor != 0xFFFFFFFFu ? color(pbo->iSolidColor) : std::string("0.5 0.5 0.5 rg\n");
}

std::string rect(const RECTL& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + " " +
         std::to_string(r.bottom - r.top);
}

// "gsave" and the clip of a drawing call; the call ends with "grestore".
std::string clip(CLIPOBJ* pco) {
  std::string out = "gsave\n";
  if (!pco || pco->iDComplexity == DC_TRIVIAL) return out;
  if (pco->iDComplexity == DC_RECT) return out + rect(pco->rclBounds) + " rc\n";
  CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_ANY, 0);
  struct {
    ULONG c;
    RECTL r[16];
  } batch{};
  std::string rects;
  BOOL more = TRUE;
  while (more) {
    more = CLIPOBJ_bEnum(pco, sizeof batch, reinterpret_cast<ULONG*>(&batch));
    for (ULONG i = 0; i < batch.c && i < 16; ++i) rects += rect(batch.r[i]) + " ";
  }
  if (rects.empty()) rects = "0 0 0 0 ";
  return out + "[" + rects + "] rc\n";
}

std::string path(PATHOBJ* ppo) {
  std::string out = "n\n";
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd{};
  bool more = true;
  while (more) {
    more = PATHOBJ_bEnum(ppo, &pd) != FALSE;
    if (!pd.count || !pd.pptfx) break;
    ULONG i = 0;
    if (pd.flags & PD_BEGINSUBPATH) {
      out += fix(pd.pptfx[0].x) + " " + fix(pd.pptfx[0].y) + " m\n";
      i = 1;
    }
    if (pd.flags & PD_BEZIERS) {
      for (; i + 2 < pd.count; i += 3)
        out += fix(pd.pptfx[i].x) + " " + fix(pd.pptfx[i].y) + " " + fix(pd.pptfx[i + 1].x) + " " +
               fix(pd.pptfx[i + 1].y) + " " + fix(pd.pptfx[i + 2].x) + " " + fix(pd.pptfx[i + 2].y) + " c\n";
    } else {
      for (; i < pd.count; ++i) out += fix(pd.pptfx[i].x) + " " + fix(pd.pptfx[i].y) + " l\n";
    }
    if (pd.flags & PD_CLOSEFIGURE) out += "h\n";
  }
  return out;
}

// The pen's width in device pixels: a geometric pen's width through its
// transform, a cosmetic pen one pixel. Empty when the transform cannot be
// read: the line would come out in another width.
std::string line_width(XFORMOBJ* pxo, LINEATTRS* la) {
  double width = 1;
  if (la && (la->fl & LA_GEOMETRIC)) {
    XFORML x{};
    if (pxo && XFORMOBJ_iGetXform(pxo, &x) == DDI_ERROR) return {};
    const double scale = pxo ? std::sqrt(std::abs(static_cast<double>(x.eM11) * x.eM22 - static_cast<double>(x.eM12) * x.eM21)) : 1.0;
    width = std::max(1.0, la->elWidth.e * scale);
  }
  return ps_number(width) + " w\n";
}

bool draw(SURFOBJ* pso, const std::string& ps) {
  Pdev* p = pdev_of(pso);
  if (!p) return false;
  // Drawing outside a page has nowhere to go.
  if (!p->in_page) return true;
  p->pending += ps;
  if (p->pending.size() > 0x10000) p->flush();
  return true;
}

// One pixel of a bitmap as a raw value of its format.
ULONG raw_pixel(SURFOBJ* so, LONG x, LONG y) {
  const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + static_cast<std::ptrdiff_t>(so->lDelta) * y;
  switch (so->iBitmapFormat) {
    case BMF_1BPP: return (row[x / 8] >> (7 - x % 8)) & 1;
    case BMF_4BPP: return (x % 2) ? row[x / 2] & 0xF : row[x / 2] >> 4;
    case BMF_8BPP: return row[x];
    case BMF_16BPP: return static_cast<ULONG>(row[2 * x] | (row[2 * x + 1] << 8));
    case BMF_24BPP: return static_cast<ULONG>(row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16));
    case BMF_32BPP: {
      ULONG v = 0;
      std::memcpy(&v, row + 4 * x, 4);
      return v;
    }
    default: return 0;
  }
}

// A picture: the source rectangle of a bitmap into a device rectangle.
std::string image(SURFOBJ* src, XLATEOBJ* pxlo, RECTL from, RECTL to) {
  if (!src || src->iType != STYPE_BITMAP || !src->pvScan0) return {};
  from.left = std::max(0, from.left);
  from.top = std::max(0, from.top);
  from.right = std::min(src->sizlBitmap.cx, from.right);
  from.bottom = std::min(src->sizlBitmap.cy, from.bottom);
  const LONG w = from.right - from.left, h = from.bottom - from.top;
  if (w <= 0 || h <= 0) return {};
  if (to.left > to.right) std::swap(to.left, to.right);
  if (to.top > to.bottom) std::swap(to.top, to.bottom);
  std::string out = std::to_string(to.left) + " " + std::to_string(to.top) + " translate " +
                    std::to_string(to.right - to.left) + " " + std::to_string(to.bottom - to.top) + " scale\n";
  out += "/DeviceRGB setcolorspace\n<</ImageType 1/Width " + std::to_string(w) + "/Height " + std::to_string(h) +
         "/BitsPerComponent 8/Decode[0 1 0 1 0 1]/ImageMatrix[" + std::to_string(w) + " 0 0 " + std::to_string(h) +
         " 0 0]/DataSource currentfile/ASCIIHexDecode filter>>image\n";
  static const char kHex[] = "0123456789ABCDEF";
  std::size_t column = 0;
  for (LONG y = from.top; y < from.bottom; ++y)
    for (LONG x = from.left; x < from.right; ++x) {
      const ULONG raw = raw_pixel(src, x, y);
      const ULONG c = pxlo ? XLATEOBJ_iXlate(pxlo, raw) : raw;
      for (int shift : {0, 8, 16}) {
        const unsigned b = (c >> shift) & 0xFF;
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
      }
      if (++column % 13 == 0) out += '\n';
    }
  return out + ">\n";
}

}  // namespace

BOOL APIENTRY host_StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL*,
                              LINEATTRS* la, MIX) {
  const std::string width = line_width(pxo, la);
  if (!ppo || width.empty()) return FALSE;
  return draw(pso, clip(pco) + brush(pbo) + width + path(ppo) + "s\ngrestore\n");
}

BOOL APIENTRY host_FillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX, FLONG flOptions) {
  if (!ppo) return FALSE;
  return draw(pso, clip(pco) + brush(pbo) + path(ppo) + ((flOptions & FP_WINDINGMODE) ? "f\n" : "ef\n") + "grestore\n");
}

BOOL APIENTRY host_StrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                     LINEATTRS* la, BRUSHOBJ* pboFill, POINTL*, MIX, FLONG flOptions) {
  const std::string width = line_width(pxo, la);
  if (!ppo || width.empty()) return FALSE;
  const std::string outline = path(ppo);
  return draw(pso, clip(pco) + brush(pboFill) + outline + ((flOptions & FP_WINDINGMODE) ? "f\n" : "ef\n") +
                       brush(pboStroke) + width + outline + "s\ngrestore\n");
}

BOOL APIENTRY host_BitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                          POINTL* pptlSrc, POINTL*, BRUSHOBJ* pbo, POINTL*, ROP4 rop4) {
  if (!prclTrg) return FALSE;
  const BYTE rop3 = static_cast<BYTE>(rop4 & 0xFF);
  RECTL r = *prclTrg;
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  if (psoSrc && pptlSrc) {
    const RECTL from{pptlSrc->x, pptlSrc->y, pptlSrc->x + (r.right - r.left), pptlSrc->y + (r.bottom - r.top)};
    return draw(psoTrg, clip(pco) + image(psoSrc, pxlo, from, r) + "grestore\n");
  }
  // Without a source: the destination untouched, black, white, or the brush.
  if (rop3 == 0xAA) return TRUE;
  const std::string fill = rop3 == 0x00 ? color(0) : rop3 == 0xFF ? color(0xFFFFFF) : brush(pbo);
  return draw(psoTrg, clip(pco) + fill + rect(r) + " rf\ngrestore\n");
}

BOOL APIENTRY host_CopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                            POINTL* pptlSrc) {
  return host_BitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr, 0xCCCC);
}

BOOL APIENTRY host_StretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo,
                              COLORADJUSTMENT*, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL*, ULONG) {
  if (!prclDest || !prclSrc) return FALSE;
  return draw(psoDest, clip(pco) + image(psoSrc, pxlo, *prclSrc, *prclDest) + "grestore\n");
}

BOOL APIENTRY host_TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL*, RECTL* prclOpaque,
                           BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL*, MIX) {
  if (!pstro) return FALSE;
  std::string ps = clip(pco);
  if (prclOpaque) ps += brush(pboOpaque) + rect(*prclOpaque) + " rf\n";
  // The font's size: its em in device pixels, from the font's transform. A
  // font whose transform or metrics cannot be read fails the call: the text
  // would come out in another size or weight.
  double em = 12;
  bool bold = false;
  if (pfo) {
    XFORML x{};
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
    if (!pxo || XFORMOBJ_iGetXform(pxo, &x) == DDI_ERROR || !ifi) return FALSE;
    const double units = ifi->fwdUnitsPerEm ? ifi->fwdUnitsPerEm : 2048;
    em = units * std::hypot(static_cast<double>(x.eM21), static_cast<double>(x.eM22));
    bold = ifi->usWinWeight >= 600;
  }
  const std::string size = ps_number(em);
  ps += brush(pboFore) + (bold ? "/Helvetica-Bold" : "/Helvetica") + " findfont[" + size + " 0 0 -" + size +
        " 0 0]makefont setfont\n";
  const std::u16string_view text =
      pstro->pwszOrg ? std::u16string_view(pstro->pwszOrg, pstro->cGlyphs) : std::u16string_view();
  ULONG index = 0;
  auto show = [&](const GLYPHPOS* g, ULONG n) {
    for (ULONG i = 0; i < n; ++i, ++index) {
      const char16_t ch = index < text.size() ? text[index] : u'?';
      ps += std::to_string(g[i].ptl.x) + " " + std::to_string(g[i].ptl.y) + " m " + ps_string({&ch, 1}) + " show\n";
    }
  };
  if (pstro->pgp) {
    show(pstro->pgp, pstro->cGlyphs);
  } else {
    STROBJ_vEnumStart(pstro);
    BOOL more = TRUE;
    while (more) {
      ULONG n = 0;
      GLYPHPOS* g = nullptr;
      more = STROBJ_bEnum(pstro, &n, &g);
      if (static_cast<ULONG>(more) == DDI_ERROR) return FALSE;
      if (g) show(g, n);
    }
  }
  return draw(pso, ps + "grestore\n");
}

}  // namespace vplat::pshost
