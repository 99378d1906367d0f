// The recorder's drawing calls and the descriptions of the engine objects
// they get.
#include <cmath>
#include <cstring>
#include <vector>

#include "recorder.h"

namespace vrec {

// Turns the engine's drawing calls into log lines and answers them. A call finds its Pdev through
// a surface, writes a header line put together by the description helpers, adds indented lines for
// paths, clips, glyphs or pixels, and normally fails only if the vrec.fail option names it.
// Describing a brush that is not solid may make the engine call RecRealizeBrush while the header
// is still being built, so the realization is logged before the drawing call that needed it. FIX
// values count sixteenths: fix() prints 32 as 2 and 40 as 2.5.
std::string fix(FIX v) {
  if (v % 16 == 0) return format("%d", v / 16);
  return format("%g", v / 16.0);
}

std::string rect(const RECTL& r) { return format("(%d,%d,%d,%d)", r.left, r.top, r.right, r.bottom); }

// Encodes each 16-bit unit by itself, in one to three bytes. A null s gives an empty string
// whatever n says.
std::string utf8(const WCHAR* s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; s && i < n; ++i) {
    const char32_t c = s[i];
    if (c < 0x80) out.push_back(static_cast<char>(c));
    else if (c < 0x800) {
      // Five bits go in the lead byte and six in the next: 0xE9 becomes C3 A9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      // Four, six and six bits: 0x20AC becomes E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// A null clip and a trivial one both leave the drawing unclipped, but they are logged differently
// because the engine passed different things.
std::string clip_of(CLIPOBJ* pco) {
  if (!pco) return "none";
  switch (pco->iDComplexity) {
    case DC_TRIVIAL: return "trivial";
    case DC_RECT: return "rect" + rect(pco->rclBounds);
    case DC_COMPLEX: return "complex" + rect(pco->rclBounds);
    default: return format("kind%u", pco->iDComplexity);
  }
}

// The rectangles of a complex clip, and the runs of its path.
void clip_details(Pdev* p, CLIPOBJ* pco) {
  // For the other kinds clip_of() has already told everything, so only a complex clip is
  // enumerated.
  if (!pco || pco->iDComplexity != DC_COMPLEX) return;
  // Asking for a fixed direction keeps the order of the logged rectangles independent of how the
  // engine stores the region.
  CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0);
  // Laid out as the engine fills it, a count followed by rectangles. With room for four, a clip of
  // six rectangles takes at least two calls.
  struct {
    ULONG c;
    RECTL r[4];
  } batch{};
  BOOL more;
  do {
    // The result tells whether more batches follow, not whether this one has data, so the batch is
    // logged before the result is tested.
    more = CLIPOBJ_bEnum(pco, sizeof batch, reinterpret_cast<ULONG*>(&batch));
    for (ULONG i = 0; i < batch.c; ++i) note(p, "  cliprect %s", rect(batch.r[i]).c_str());
  } while (more);
  // The path is a copy owned by the driver, which is why it is deleted at the end of this block.
  if (PATHOBJ* ppo = CLIPOBJ_ppoGetPath(pco)) {
    ULONG runs = 0;
    // The lines are held back because the run count, known only after the enumeration, is logged
    // ahead of them.
    std::vector<std::string> lines;
    PATHDATA pd;
    PATHOBJ_vEnumStart(ppo);
    bool go = true;
    while (go) {
      go = PATHOBJ_bEnum(ppo, &pd);
      // An empty run is not counted; continue goes back to the test of go, so an empty last run
      // still ends the loop.
      if (!pd.count) continue;
      ++runs;
      std::string line = format("  clippath run 0x%lX", static_cast<unsigned long>(pd.flags));
      // Integer division drops the fraction here, so 40 is logged as 2, unlike in path_details().
      for (ULONG i = 0; i < pd.count; ++i)
        line += format(" (%ld,%ld)", static_cast<long>(pd.pptfx[i].x / 16), static_cast<long>(pd.pptfx[i].y / 16));
      lines.push_back(line);
    }
    note(p, "  clippath runs=%u", runs);
    for (const auto& line : lines) note(p, "%s", line.c_str());
    EngDeletePath(ppo);
  }
}

// What the driver's realization of a brush records.
struct Realized {
  // Below HS_DDI_MAX this is a standard hatch; brush_of() treats other values as a bitmap pattern.
  ULONG hatch;
  LONG width, height;
  ULONG format;
  // The target colours for pattern indexes 0 and 1.
  ULONG colors[2];
};

std::string brush_of(BRUSHOBJ* pbo) {
  if (!pbo) return "-";
  // All bits set means the brush is not a solid colour, and only then is a realization asked for.
  if (pbo->iSolidColor != 0xFFFFFFFFu) return format("solid:0x%06X", pbo->iSolidColor);
  // Returns the realization kept with the brush or has the engine make one through
  // RecRealizeBrush. Null means that the realization failed.
  auto* r = static_cast<Realized*>(BRUSHOBJ_pvGetRbrush(pbo));
  if (!r) return "unrealized";
  // The colour of index 1 is printed before that of index 0.
  if (r->hatch < HS_DDI_MAX) return format("hatch:%u:0x%06X/0x%06X", r->hatch, r->colors[1], r->colors[0]);
  return format("pattern:%dx%d:fmt%u", r->width, r->height, r->format);
}

void path_details(Pdev* p, PATHOBJ* ppo) {
  RECTFX b{};
  PATHOBJ_vGetBounds(ppo, &b);
  note(p, "  path fl=0x%X curves=%u bounds=(%s,%s,%s,%s)", static_cast<unsigned>(ppo->fl), ppo->cCurves,
       fix(b.xLeft).c_str(), fix(b.yTop).c_str(), fix(b.xRight).c_str(), fix(b.yBottom).c_str());
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd;
  bool more = true;
  while (more) {
    // As with clips, the last run arrives together with a false result, so it is logged before the
    // loop ends.
    more = PATHOBJ_bEnum(ppo, &pd);
    if (!pd.count) break;
    std::string flags;
    // One letter per flag, so a closed figure of straight lines that fits in one run reads BEC.
    if (pd.flags & PD_BEGINSUBPATH) flags += "B";
    if (pd.flags & PD_ENDSUBPATH) flags += "E";
    if (pd.flags & PD_CLOSEFIGURE) flags += "C";
    if (pd.flags & PD_BEZIERS) flags += "Z";
    std::string pts;
    for (ULONG i = 0; i < pd.count; ++i) pts += " " + fix(pd.pptfx[i].x) + "," + fix(pd.pptfx[i].y);
    note(p, "  run %s%s", flags.c_str(), pts.c_str());
  }
}

std::string surface_of(SURFOBJ* so) {
  if (!so) return "-";
  static const char* const kFormats[] = {"?", "1bpp", "4bpp", "8bpp", "16bpp", "24bpp", "32bpp"};
  // The format number indexes the table, and the bound keeps larger values from reading past its
  // end.
  const char* fmt = so->iBitmapFormat < 7 ? kFormats[so->iBitmapFormat] : "?";
  return format("%s:%s:%dx%d%s", so->iType == STYPE_BITMAP ? "bitmap" : "device", fmt, so->sizlBitmap.cx,
                so->sizlBitmap.cy, (so->fjBitmap & BMF_TOPDOWN) ? ":topdown" : "");
}

namespace {

// A source bitmap's pixels as target colour indexes, for small sources.
void pixels(Pdev* p, SURFOBJ* src, XLATEOBJ* xlo, const RECTL& r) {
  // Only a bitmap surface has bits to read at pvScan0. The limit of 8 by 8 keeps the log short: a
  // 9-pixel-wide source logs no pixels at all.
  if (!src || src->iType != STYPE_BITMAP || r.right - r.left > 8 || r.bottom - r.top > 8) return;
  for (LONG y = r.top; y < r.bottom; ++y) {
    // lDelta is negative when scans are stored bottom-up, so the offset is computed in a signed
    // type.
    const BYTE* row = static_cast<const BYTE*>(src->pvScan0) + static_cast<std::ptrdiff_t>(src->lDelta) * y;
    std::string line;
    for (LONG x = r.left; x < r.right; ++x) {
      ULONG v = 0;
      switch (src->iBitmapFormat) {
        // The leftmost pixel is the highest bit: x = 9 reads bit 6 of the second byte.
        case BMF_1BPP: v = (row[x / 8] >> (7 - x % 8)) & 1; break;
        // Even x takes the high half of the byte, odd x the low half.
        case BMF_4BPP: v = (x % 2) ? row[x / 2] & 0xF : row[x / 2] >> 4; break;
        case BMF_8BPP: v = row[x]; break;
        case BMF_16BPP: v = row[2 * x] | (row[2 * x + 1] << 8); break;
        case BMF_24BPP: v = row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16); break;
        // Copying the bytes avoids reading a ULONG through a BYTE pointer.
        case BMF_32BPP: std::memcpy(&v, row + 4 * x, 4); break;
        default: break;
      }
      // The raw value is translated first, so the log shows the target's colour and not the
      // source's index.
      line += format(" %06X", XLATEOBJ_iXlate(xlo, v) & 0xFFFFFF);
    }
    note(p, "  pixels%s", line.c_str());
  }
}

void glyph_art(Pdev* p, const GLYPHBITS* gb) {
  // Glyph rows are padded to whole bytes only, not to four as bitmap scans are: a glyph 9 wide
  // takes 2 bytes a row.
  const LONG row = (gb->sizlBitmap.cx + 7) / 8;
  for (LONG y = 0; y < gb->sizlBitmap.cy; ++y) {
    std::string line;
    for (LONG x = 0; x < gb->sizlBitmap.cx; ++x) line += ((gb->aj[row * y + x / 8] >> (7 - x % 8)) & 1) ? '#' : '.';
    note(p, "    %s", line.c_str());
  }
}

void glyphs(Pdev* p, GLYPHPOS* gp, ULONG n) {
  for (ULONG i = 0; i < n; ++i) {
    // A glyph may come without a bitmap; then its handle and position are logged without a box.
    const GLYPHBITS* gb = gp[i].pgdf ? gp[i].pgdf->pgb : nullptr;
    if (gb)
      note(p, "  glyph hg=%u at=%d,%d box=%d,%d,%dx%d", gp[i].hg, gp[i].ptl.x, gp[i].ptl.y, gb->ptlOrigin.x,
           gb->ptlOrigin.y, gb->sizlBitmap.cx, gb->sizlBitmap.cy);
    else
      note(p, "  glyph hg=%u at=%d,%d", gp[i].hg, gp[i].ptl.x, gp[i].ptl.y);
    if (gb && p && p->glyph_art) glyph_art(p, gb);
  }
}

std::string line_of(LINEATTRS* la) {
  if (!la) return "-";
  // The width is a union: a float for geometric lines, an integer for cosmetic ones, so
  // LA_GEOMETRIC must choose the member. The temporary strings live until the whole expression
  // ends, which keeps their c_str() pointers valid during the call.
  std::string s = format("%s width=%s join=%u cap=%u", (la->fl & LA_GEOMETRIC) ? "geometric" : "cosmetic",
                         (la->fl & LA_GEOMETRIC) ? format("%g", la->elWidth.e).c_str() : format("%d", la->elWidth.l).c_str(),
                         la->iJoin, la->iEndCap);
  if (la->fl & LA_ALTERNATE) s += " alternate";
  if (la->cstyle) {
    s += " style=";
    // Style lengths are the same kind of union and follow the same flag. A cstyle of 0 means an
    // unbroken line.
    for (ULONG i = 0; i < la->cstyle; ++i)
      s += (i ? "," : "") + ((la->fl & LA_GEOMETRIC) ? format("%g", la->pstyle[i].e) : format("%d", la->pstyle[i].l));
  }
  return s;
}

std::string xform_of(XFORMOBJ* pxo) {
  if (!pxo) return "-";
  XFORML x{};
  const ULONG kind = XFORMOBJ_iGetXform(pxo, &x);
  return format("%u[%g %g %g %g %g %g]", kind, x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
}

}  // namespace
}  // namespace vrec

using namespace vrec;

BOOL APIENTRY RecRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ* pxlo,
                              ULONG iHatch) {
  Pdev* p = pdev_of(psoTarget);
  std::string table;
  // pulXlate is read only when XO_TABLE says there is a table, and at most four entries are
  // listed.
  if (pxlo && (pxlo->flXlate & XO_TABLE))
    for (ULONG i = 0; i < pxlo->cEntries && i < 4; ++i) table += format("%s0x%06X", i ? "," : "", pxlo->pulXlate[i]);
  note(p, "DrvRealizeBrush hatch=%u pattern=%s xlate=%s", iHatch, surface_of(psoPattern).c_str(),
       table.empty() ? "-" : table.c_str());
  // Tested after the note, so a refused realization is in the log too. The brush is then described
  // as unrealized.
  if (!psoPattern || !pxlo) return FALSE;
  if (psoPattern->iBitmapFormat == BMF_1BPP && psoPattern->sizlBitmap.cx <= 32) {
    std::string rows;
    // Logs the first byte of each scan, which is the leftmost eight pixels even when the pattern
    // is wider.
    for (LONG y = 0; y < psoPattern->sizlBitmap.cy; ++y)
      rows += format(" %02X", static_cast<const BYTE*>(psoPattern->pvScan0)[psoPattern->lDelta * y]);
    note(p, "  rows%s", rows.c_str());
  }
  // The engine owns this memory and frees it together with the realization, so there is no
  // matching free here.
  auto* r = static_cast<Realized*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(Realized)));
  if (!r) return FALSE;
  r->hatch = iHatch;
  r->width = psoPattern->sizlBitmap.cx;
  r->height = psoPattern->sizlBitmap.cy;
  r->format = psoPattern->iBitmapFormat;
  r->colors[0] = XLATEOBJ_iXlate(pxlo, 0);
  r->colors[1] = XLATEOBJ_iXlate(pxlo, 1);
  pbo->pvRbrush = r;
  return TRUE;
}

BOOL APIENTRY RecTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                         RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL*, MIX mix) {
  Pdev* p = pdev_of(pso);
  // These refusals come before the note and leave no line in the log.
  if (!p || !pstro || !pfo) return FALSE;
  IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  std::u16string face;
  if (ifi)
    for (const auto* c = reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName); *c; ++c)
      face.push_back(*c);
  XFORML x{};
  XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(pfo), &x);
  // The em height in device units is the length of the transformed vertical unit vector times the
  // units per em, so rotation does not change it. With 2048 units and eM21 = 0, an eM22 of
  // -0.0244140625 gives 50.
  const double em = ifi ? std::sqrt(static_cast<double>(x.eM21) * x.eM21 + static_cast<double>(x.eM22) * x.eM22) *
                              ifi->fwdUnitsPerEm
                        : 0;
  ULONG file_size = 0;
  // Null when the engine has no TrueType file for the font; otherwise the file's size and first
  // four bytes go into the log.
  const BYTE* file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(pfo, &file_size));
  std::size_t n = 0;
  while (pstro->pwszOrg && pstro->pwszOrg[n]) ++n;
  note(p, "DrvTextOut glyphs=%u accel=0x%X inc=%u bk=%s pgp=%s text=\"%s\" font=%s face=\"%s\" em=%.1f%s%s "
          "file=%s clip=%s fore=%s opaque=%s%s mix=0x%04X",
       pstro->cGlyphs, static_cast<unsigned>(pstro->flAccel), pstro->ulCharInc, rect(pstro->rclBkGround).c_str(),
       pstro->pgp ? "yes" : "no", utf8(pstro->pwszOrg, n).c_str(),
       (pfo->flFontType & DEVICE_FONTTYPE) ? format("device:%u", pfo->iFace).c_str() : "truetype",
       utf8(face.data(), face.size()).c_str(), em, (pfo->flFontType & FO_SIM_BOLD) ? " simbold" : "",
       (pfo->flFontType & FO_SIM_ITALIC) ? " simitalic" : "",
       file ? format("%u:%02X%02X%02X%02X", file_size, file[0], file[1], file[2], file[3]).c_str() : "-",
       clip_of(pco).c_str(), brush_of(pboFore).c_str(), prclOpaque ? rect(*prclOpaque).c_str() : "-",
       prclOpaque ? (":" + brush_of(pboOpaque)).c_str() : "", static_cast<unsigned>(mix));
  // The list has no count: a rectangle of four zeros ends it.
  for (RECTL* r = prclExtra; r && (r->left | r->top | r->right | r->bottom); ++r) note(p, "  extra %s", rect(*r).c_str());
  clip_details(p, pco);
  // With pgp set the whole glyph array is at hand; otherwise the positions have to be fetched in
  // batches.
  if (pstro->pgp) {
    glyphs(p, pstro->pgp, pstro->cGlyphs);
  } else {
    STROBJ_vEnumStart(pstro);
    ULONG c = 0;
    GLYPHPOS* gp = nullptr;
    bool more = true;
    while (more) {
      // The final batch comes with a false result and is still logged.
      more = STROBJ_bEnum(pstro, &c, &gp);
      if (!c) break;
      note(p, "  batch %u", c);
      glyphs(p, gp, c);
    }
  }
  // The failure is answered only after everything is logged, so a failing call leaves the same
  // details as a successful one.
  return !failing(p, "DrvTextOut");
}

BOOL APIENTRY RecStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL*,
                            LINEATTRS* la, MIX mix) {
  Pdev* p = pdev_of(pso);
  // The transform is logged only for geometric lines, because a cosmetic width is already in
  // device units.
  note(p, "DrvStrokePath pen=%s line=%s xform=%s clip=%s mix=0x%04X", brush_of(pbo).c_str(), line_of(la).c_str(),
       (la && (la->fl & LA_GEOMETRIC)) ? xform_of(pxo).c_str() : "-", clip_of(pco).c_str(), static_cast<unsigned>(mix));
  path_details(p, ppo);
  clip_details(p, pco);
  return !failing(p, "DrvStrokePath");
}

BOOL APIENTRY RecFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* org, MIX mix,
                          FLONG flOptions) {
  Pdev* p = pdev_of(pso);
  // A missing brush origin is logged as 0,0.
  note(p, "DrvFillPath brush=%s fill=%s origin=%d,%d clip=%s mix=0x%04X", brush_of(pbo).c_str(),
       flOptions == FP_WINDINGMODE ? "winding" : "alternate", org ? org->x : 0, org ? org->y : 0, clip_of(pco).c_str(),
       static_cast<unsigned>(mix));
  path_details(p, ppo);
  clip_details(p, pco);
  return !failing(p, "DrvFillPath");
}

BOOL APIENTRY RecStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                   LINEATTRS* la, BRUSHOBJ* pboFill, POINTL*, MIX mix, FLONG flOptions) {
  Pdev* p = pdev_of(pso);
  // Both brushes go into one header, and the path they share is listed once below it.
  note(p, "DrvStrokeAndFillPath pen=%s line=%s xform=%s brush=%s fill=%s clip=%s mix=0x%04X",
       brush_of(pboStroke).c_str(), line_of(la).c_str(), (la && (la->fl & LA_GEOMETRIC)) ? xform_of(pxo).c_str() : "-",
       brush_of(pboFill).c_str(), flOptions == FP_WINDINGMODE ? "winding" : "alternate", clip_of(pco).c_str(),
       static_cast<unsigned>(mix));
  path_details(p, ppo);
  clip_details(p, pco);
  return !failing(p, "DrvStrokeAndFillPath");
}

BOOL APIENTRY RecBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        RECTL* prclTrg, POINTL* pptlSrc, POINTL*, BRUSHOBJ* pbo, POINTL*, ROP4 rop4) {
  Pdev* p = pdev_of(psoTrg);
  note(p, "DrvBitBlt trg=%s src=%s srcpt=%s mask=%s brush=%s rop=0x%04X clip=%s",
       prclTrg ? rect(*prclTrg).c_str() : "-", surface_of(psoSrc).c_str(),
       pptlSrc ? format("%d,%d", pptlSrc->x, pptlSrc->y).c_str() : "-", surface_of(psoMask).c_str(),
       brush_of(pbo).c_str(), static_cast<unsigned>(rop4), clip_of(pco).c_str());
  // All three are needed to find the source area, since only its corner is passed. The size comes
  // from the target: source point 2,3 with target (10,10,14,15) gives (2,3,6,8).
  if (psoSrc && prclTrg && pptlSrc)
    pixels(p, psoSrc, pxlo,
           {pptlSrc->x, pptlSrc->y, pptlSrc->x + prclTrg->right - prclTrg->left, pptlSrc->y + prclTrg->bottom - prclTrg->top});
  clip_details(p, pco);
  return !failing(p, "DrvBitBlt");
}

BOOL APIENTRY RecCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          POINTL* pptlSrc) {
  // A read-back of the device (the engine's own blts) paints white, as a
  // printer driver does: it has no pixels to give.
  Pdev* p = pdev_of(psoSrc && psoSrc->iType != STYPE_BITMAP ? psoSrc : psoDest);
  note(p, "DrvCopyBits dest=%s src=%s rect=%s srcpt=%d,%d clip=%s", surface_of(psoDest).c_str(),
       surface_of(psoSrc).c_str(), prclDest ? rect(*prclDest).c_str() : "-", pptlSrc ? pptlSrc->x : 0,
       pptlSrc ? pptlSrc->y : 0, clip_of(pco).c_str());
  // The answer is that of the erase itself, so vrec.fail has no effect on a read-back.
  if (psoSrc && psoSrc->iType != STYPE_BITMAP) return EngEraseSurface(psoDest, prclDest, 0xFFFFFFFFu);
  if (psoSrc && prclDest && pptlSrc)
    pixels(p, psoSrc, pxlo,
           {pptlSrc->x, pptlSrc->y, pptlSrc->x + prclDest->right - prclDest->left,
            pptlSrc->y + prclDest->bottom - prclDest->top});
  return !failing(p, "DrvCopyBits");
}

BOOL APIENTRY RecStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*, COLORADJUSTMENT*,
                            POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL*, ULONG iMode) {
  Pdev* p = pdev_of(psoDest);
  // Source and target sizes may differ here, so both rectangles are logged, and no pixels.
  note(p, "DrvStretchBlt dest=%s srcrect=%s src=%s mode=%u clip=%s", prclDest ? rect(*prclDest).c_str() : "-",
       prclSrc ? rect(*prclSrc).c_str() : "-", surface_of(psoSrc).c_str(), iMode, clip_of(pco).c_str());
  return !failing(p, "DrvStretchBlt");
}

BOOL APIENTRY RecStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*,
                               COLORADJUSTMENT*, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL*, ULONG iMode,
                               BRUSHOBJ* pbo, DWORD rop4) {
  Pdev* p = pdev_of(psoDest);
  // Differs from the plain stretch in that a brush and a raster operation take part, so the header
  // names them as well.
  note(p, "DrvStretchBltROP dest=%s srcrect=%s src=%s mode=%u brush=%s rop=0x%04X clip=%s",
       prclDest ? rect(*prclDest).c_str() : "-", prclSrc ? rect(*prclSrc).c_str() : "-", surface_of(psoSrc).c_str(),
       iMode, brush_of(pbo).c_str(), static_cast<unsigned>(rop4), clip_of(pco).c_str());
  return !failing(p, "DrvStretchBltROP");
}
