// Drawing into the host's PostScript.
#include "pshost/render/ps_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "pshost/render/ps_document.h"
#include "pshost/render/ps_paint.h"
#include "pshost/render/ps_text.h"
#include "vplat/ddi.h"

namespace vplat::pshost {
namespace {

std::string fix(FIX v) { return ps_number(v / 16.0); }

// Left, top, width and height, the operand order shared by "rc" and "rf": the rectangle
// (10,20)-(110,70) gives "10 20 100 50".
std::string rect(const RECTL& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + " " +
         std::to_string(r.bottom - r.top);
}

// "gsave" and the clip of a drawing call; the call ends with "grestore".
std::string clip(CLIPOBJ* pco) {
  // The "gsave" comes even without a clip, because the callers append "grestore" in every case.
  std::string out = "gsave\n";
  if (!pco || pco->iDComplexity == DC_TRIVIAL) return out;
  if (pco->iDComplexity == DC_RECT) return out + rect(pco->rclBounds) + " rc\n";
  CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_ANY, 0);
  // Laid out as the enumeration's result, a count followed by its rectangles, with room for 16 per
  // call.
  struct {
    ULONG c;
    RECTL r[16];
  } batch{};
  std::string rects;
  BOOL more = TRUE;
  while (more) {
    // The call that returns FALSE can still deliver the last rectangles, so the batch is read
    // before the loop tests the result.
    more = CLIPOBJ_bEnum(pco, sizeof batch, reinterpret_cast<ULONG*>(&batch));
    for (ULONG i = 0; i < batch.c && i < 16; ++i) rects += rect(batch.r[i]) + " ";
  }
  // A complex clip without rectangles must not turn into an unclipped drawing, so one rectangle of
  // no size stands for it.
  if (rects.empty()) rects = "0 0 0 0 ";
  return out + "[" + rects + "] rc\n";
}

// Starts with "n", so nothing is left over from an earlier path. Records are joined in order, and
// one without PD_BEGINSUBPATH goes on from the last point of the record before it.
std::string path(PATHOBJ* ppo) {
  std::string out = "n\n";
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd{};
  bool more = true;
  while (more) {
    more = PATHOBJ_bEnum(ppo, &pd) != FALSE;
    // An empty path ends here, before its points are read.
    if (!pd.count || !pd.pptfx) break;
    ULONG i = 0;
    if (pd.flags & PD_BEGINSUBPATH) {
      out += fix(pd.pptfx[0].x) + " " + fix(pd.pptfx[0].y) + " m\n";
      i = 1;
    }
    if (pd.flags & PD_BEZIERS) {
      // A curve takes three points, two controls and an end. A record of 4 points that begins a
      // subpath gives one "m" and one "c"; the bound keeps an incomplete triple from being read.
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

// The one way from here into the job's output. Text outside a page is dropped and still counts as
// success.
bool draw(SURFOBJ* pso, const std::string& ps) {
  Pdev* p = pdev_of(pso);
  if (!p) return false;
  // Drawing outside a page has nowhere to go.
  if (!p->in_page) return true;
  p->pending += ps;
  // Text gathers until it exceeds 65536 bytes and is then flushed. Below that size, an earlier
  // output failure is still reported, so later calls fail too.
  const bool whole = p->pending.size() > 0x10000 ? p->flush() : !p->output_failed;
  if (!whole) SetLastError(p->output_error);
  return whole;
}

// False without a device is harmless, as draw() then refuses the call; the same goes for the 600
// in dpi().
bool gray(SURFOBJ* pso) {
  const Pdev* p = pdev_of(pso);
  return p && p->settings->monochrome();
}

int dpi(SURFOBJ* pso) {
  const Pdev* p = pdev_of(pso);
  return p ? p->dpi : 600;
}

// Two nested squares drawn in the same direction show the difference: "f" fills both, "ef" leaves
// the inner one open.
std::string fill_rule(FLONG options) { return (options & FP_WINDINGMODE) ? "f\n" : "ef\n"; }

// A picture: the source rectangle of a bitmap into a device rectangle.
std::string image(SURFOBJ* src, XLATEOBJ* pxlo, RECTL from, RECTL to, bool gray) {
  // Without readable bits the picture is an empty string, and the caller's output is a clip with
  // nothing drawn in it.
  if (!src || src->iType != STYPE_BITMAP || !src->pvScan0) return {};
  // Limits the source to the bitmap, so that raw_pixel() is asked for existing pixels only.
  from.left = std::max(0, from.left);
  from.top = std::max(0, from.top);
  from.right = std::min(src->sizlBitmap.cx, from.right);
  from.bottom = std::min(src->sizlBitmap.cy, from.bottom);
  const LONG w = from.right - from.left, h = from.bottom - from.top;
  if (w <= 0 || h <= 0) return {};
  if (to.left > to.right) std::swap(to.left, to.right);
  if (to.top > to.bottom) std::swap(to.top, to.bottom);
  // The picture fills the unit square, which this stretches over the target; the image matrix puts
  // the first row of samples at its top.
  std::string out = std::to_string(to.left) + " " + std::to_string(to.top) + " translate " +
                    std::to_string(to.right - to.left) + " " + std::to_string(to.bottom - to.top) + " scale\n";
  out += std::string(gray ? "/DeviceGray" : "/DeviceRGB") + " setcolorspace\n<</ImageType 1/Width " +
         std::to_string(w) + "/Height " + std::to_string(h) + "/BitsPerComponent 8/Decode[" +
         (gray ? "0 1" : "0 1 0 1 0 1") + "]/ImageMatrix[" + std::to_string(w) + " 0 0 " + std::to_string(h) +
         " 0 0]/DataSource currentfile/ASCIIHexDecode filter>>image\n";
  static const char kHex[] = "0123456789ABCDEF";
  std::size_t column = 0;
  auto put = [&](unsigned b) {
    out += kHex[(b >> 4) & 0xF];
    out += kHex[b & 0xF];
  };
  for (LONG y = from.top; y < from.bottom; ++y)
    for (LONG x = from.left; x < from.right; ++x) {
      const ULONG raw = raw_pixel(src, x, y);
      // Without a translation object the raw pixel value itself is taken as the colour.
      const ULONG c = pxlo ? XLATEOBJ_iXlate(pxlo, raw) : raw;
      if (gray) {
        put(gray_level(c));
      } else {
        // Red is in the low byte, so the colour 0x123456 is written as "563412".
        for (int shift : {0, 8, 16}) put((c >> shift) & 0xFF);
      }
      // Keeps lines to 78 hex digits: 39 gray pixels of 2 digits, or 13 colour pixels of 6.
      if (++column % (gray ? 39 : 13) == 0) out += '\n';
    }
  // The ">" ends the hex data; without it the filter would read on into the PostScript that
  // follows.
  return out + ">\n";
}

}  // namespace

BOOL APIENTRY host_StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                              LINEATTRS* la, MIX mix) {
  if (!ppo) return FALSE;
  std::string ps = clip(pco);
  // Brush and pen go into the text ahead of the path, so their settings are in force when "s"
  // strokes it.
  if (!brush(ps, pbo, pptlBrushOrg, transparent_background(mix), gray(pso), dpi(pso)) || !pen(ps, pxo, la, dpi(pso)))
    return FALSE;
  return draw(pso, ps + path(ppo) + "s\ngrestore\n");
}

BOOL APIENTRY host_FillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                            FLONG flOptions) {
  if (!ppo) return FALSE;
  std::string ps = clip(pco);
  if (!brush(ps, pbo, pptlBrushOrg, transparent_background(mix), gray(pso), dpi(pso))) return FALSE;
  return draw(pso, ps + path(ppo) + fill_rule(flOptions) + "grestore\n");
}

BOOL APIENTRY host_StrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                     LINEATTRS* la, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                     FLONG flOptions) {
  if (!ppo) return FALSE;
  // Built once and written twice, since filling uses up the current path.
  const std::string outline = path(ppo);
  // The inner "gsave" confines the fill's brush, so the stroke starts from the clip alone.
  std::string ps = clip(pco) + "gsave\n";
  if (!brush(ps, pboFill, pptlBrushOrg, transparent_background(mixFill), gray(pso), dpi(pso))) return FALSE;
  ps += outline + fill_rule(flOptions) + "grestore\n";
  if (!brush(ps, pboStroke, pptlBrushOrg, false, gray(pso), dpi(pso)) || !pen(ps, pxo, la, dpi(pso))) return FALSE;
  return draw(pso, ps + outline + "s\ngrestore\n");
}

BOOL APIENTRY host_BitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                          POINTL* pptlSrc, POINTL*, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  if (!prclTrg) return FALSE;
  // The low byte of a ROP4 is the foreground's operation, the high byte the background's.
  const BYTE rop3 = static_cast<BYTE>(rop4 & 0xFF);
  RECTL r = *prclTrg;
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  if (psoSrc && pptlSrc) {
    // The source takes its size from the target: a target of (10,10)-(30,20) with origin (5,5)
    // reads (5,5)-(25,15).
    const RECTL from{pptlSrc->x, pptlSrc->y, pptlSrc->x + (r.right - r.left), pptlSrc->y + (r.bottom - r.top)};
    return draw(psoTrg, clip(pco) + image(psoSrc, pxlo, from, r, gray(psoTrg)) + "grestore\n");
  }
  // Without a source: the destination untouched, black, white, or the
  // brush (a pattern's background left where the background's rop keeps
  // the destination).
  if (rop3 == 0xAA) return TRUE;
  std::string ps = clip(pco);
  if (rop3 == 0x00 || rop3 == 0xFF) ps += colour(rop3 == 0x00 ? 0 : 0xFFFFFF, gray(psoTrg));
  else if (!brush(ps, pbo, pptlBrush, ((rop4 >> 8) & 0xFF) == 0xAA, gray(psoTrg), dpi(psoTrg))) return FALSE;
  return draw(psoTrg, ps + rect(r) + " rf\ngrestore\n");
}

BOOL APIENTRY host_CopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                            POINTL* pptlSrc) {
  // 0xCCCC is a plain source copy for foreground and background alike.
  return host_BitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr, 0xCCCC);
}

BOOL APIENTRY host_StretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo,
                              COLORADJUSTMENT*, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL*, ULONG) {
  if (!prclDest || !prclSrc) return FALSE;
  // The two rectangles may differ in size; the samples are written unscaled and PostScript does
  // the stretching.
  return draw(psoDest, clip(pco) + image(psoSrc, pxlo, *prclSrc, *prclDest, gray(psoDest)) + "grestore\n");
}

BOOL APIENTRY host_TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                           RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX) {
  Pdev* p = pdev_of(pso);
  if (!p || !pstro || !pfo) return FALSE;
  // Tested ahead of draw() so that no font work is done for text that would be dropped.
  if (!p->in_page) return TRUE;
  const bool grey = p->settings->monochrome();
  std::string ps = clip(pco);
  // The opaque background is painted first, as it would otherwise cover the glyphs.
  if (prclOpaque) {
    if (!brush(ps, pboOpaque, pptlOrg, false, grey, p->dpi)) return FALSE;
    ps += rect(*prclOpaque) + " rf\n";
  }
  // This brush also serves the underline rectangles below, which set none of their own.
  if (!brush(ps, pboFore, pptlOrg, false, grey, p->dpi)) return FALSE;
  // Made at the first text call and kept on the device, so later calls share the same font state.
  if (!p->fonts) p->fonts = std::make_shared<FontState>(p->settings->features().ppd().fonts);
  if (!p->fonts->show(ps, pstro, pfo, p->settings->public_part().dmTTOption == DMTT_SUBDEV,
                      download_format(p->settings->option("%TTDownloadFormat"))))
    return FALSE;
  // Underlines and strike-outs: rectangles up to an empty one.
  for (const RECTL* r = prclExtra; r && (r->left != r->right || r->top != r->bottom); ++r) ps += rect(*r) + " rf\n";
  return draw(pso, ps + "grestore\n");
}

}  // namespace vplat::pshost
