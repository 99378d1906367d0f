// Colours, brushes and pens as PostScript.
#include "pshost/render/ps_paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "pshost/render/ps_document.h"
#include "vplat/windows.h"

namespace vplat::pshost {
namespace {

// Turns DDI colours, brushes and pens into PostScript text appended to the caller's string. A
// patterned brush takes two stages: host_RealizeBrush copies its bitmap, read by raw_pixel and
// colour-translated, into a block headed by RealizedBrush; brush later fetches that block and has
// pattern write it as a tiling pattern. Colours keep red in the low byte, and grey jobs go through
// gray_level. The short names rf, rg, g and w are not PostScript operators, so the document must
// define them before this text runs.
constexpr char kHex[] = "0123456789ABCDEF";

// The largest pattern the host keeps: its pixels go into one PostScript
// string.
constexpr std::size_t kMaxPatternBytes = 65535;

void put_hex(std::string& out, unsigned byte) {
  out += kHex[(byte >> 4) & 0xF];
  out += kHex[byte & 0xF];
}

// The tile of a realized brush as a PostScript pattern, made in the
// current space (device pixels) at the brush's origin; its pixels are
// those of kPatternDpi, so that a hatch's lines show alike on any printer.
std::string pattern(const RealizedBrush& b, const POINTL* origin, bool transparent, bool gray, int dpi) {
  const std::string w = std::to_string(b.width), h = std::to_string(b.height);
  std::string paint;
  if (b.two_colours) {
    // The background, then the ones as a mask in the brush's colour.
    if (!transparent) paint += colour(b.colours[0], gray) + "0 0 " + w + " " + h + " rf\n";
    // The operand true makes imagemask paint the 1 bits and leave the 0 bits alone, so whatever
    // lies behind shows through when the background was not filled.
    paint += colour(b.colours[1], gray) + w + " " + h + " true[1 0 0 1 0 0]<";
    // imagemask takes rows padded to whole bytes: a width of 10 gives 2 bytes, the last 6 bits
    // staying 0.
    const ULONG row_bytes = (b.width + 7) / 8;
    for (ULONG y = 0; y < b.height; ++y)
      for (ULONG byte = 0; byte < row_bytes; ++byte) {
        unsigned v = 0;
        for (ULONG bit = 0; bit < 8; ++bit) {
          const ULONG x = byte * 8 + bit;
          // The leftmost pixel is the highest bit: with width 10 and only pixels 0 and 9 set, the
          // row is written as 8040.
          if (x < b.width && b.pixels()[y * b.width + x]) v |= 0x80u >> bit;
        }
        put_hex(paint, v);
      }
    paint += ">imagemask\n";
  } else {
    paint += w + " " + h + " 8[1 0 0 1 0 0]<";
    for (ULONG i = 0; i < b.width * b.height; ++i) {
      const BYTE* px = b.pixels() + 3 * static_cast<std::size_t>(i);
      if (gray) {
        put_hex(paint, gray_level(px[0] | (px[1] << 8) | (px[2] << 16)));
      } else {
        for (int k = 0; k < 3; ++k) put_hex(paint, px[k]);
      }
    }
    paint += gray ? ">image\n" : ">false 3 colorimage\n";
  }
  const std::string ox = std::to_string(origin ? origin->x : 0), oy = std::to_string(origin ? origin->y : 0);
  // Below kPatternDpi the factor stays 1, so a tile pixel never shrinks under a device pixel: 1200
  // dpi gives 2, 300 dpi gives 1.
  const std::string k = ps_number(std::max(1.0, static_cast<double>(dpi) / kPatternDpi));
  // PaintType 1 lets the procedure set its own colours; its leading pop drops the pattern
  // dictionary that the interpreter pushes.
  return "<</PatternType 1/PaintType 1/TilingType 1/BBox[0 0 " + w + " " + h + "]/XStep " + w + "/YStep " + h +
         "/PaintProc{pop\n" + paint + "}bind>>[" + k + " 0 0 " + k + " " + ox + " " + oy +
         "]makepattern setpattern\n";
}

}  // namespace

// The weights add up to 1, so white stays 255, while pure red gives 76 (0.299 * 255 = 76.2). The
// clamp catches floating-point overshoot.
unsigned gray_level(ULONG c) {
  const double v = 0.299 * (c & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * ((c >> 16) & 0xFF);
  return static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 255.0)));
}

// Does no bounds check: x and y must lie inside the bitmap. The signed stride lets a bottom-up
// bitmap, whose lDelta is negative, step backwards from pvScan0. An unlisted format reads as 0.
ULONG raw_pixel(const SURFOBJ* so, LONG x, LONG y) {
  const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + static_cast<std::ptrdiff_t>(so->lDelta) * y;
  switch (so->iBitmapFormat) {
    // The leftmost pixel is the top bit: x = 10 reads bit 5 of byte 1.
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

BOOL APIENTRY host_RealizeBrush(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ* pxlo, ULONG iHatch) {
  if (!pbo || !psoPattern || psoPattern->iType != STYPE_BITMAP || !psoPattern->pvScan0) return FALSE;
  const LONG w = psoPattern->sizlBitmap.cx, h = psoPattern->sizlBitmap.cy;
  const bool two = psoPattern->iBitmapFormat == BMF_1BPP;
  // The limit counts the bytes of the PostScript string, not of the block: a colour tile of 147 x
  // 148 needs 65268 and passes, one of 148 x 148 needs 65712 and fails.
  if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF ||
      (two ? (static_cast<std::size_t>(w) + 7) / 8 : 3 * static_cast<std::size_t>(w)) * static_cast<std::size_t>(h) >
          kMaxPatternBytes)
    return FALSE;
  const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * (two ? 1 : 3);
  // One allocation holds the header and, straight behind it, the pixels, where pixels() looks for
  // them.
  auto* b = static_cast<RealizedBrush*>(BRUSHOBJ_pvAllocRbrush(pbo, static_cast<ULONG>(sizeof(RealizedBrush) + pixels)));
  if (!b) return FALSE;
  *b = RealizedBrush{};
  b->width = static_cast<ULONG>(w);
  b->height = static_cast<ULONG>(h);
  b->hatch = iHatch;
  b->two_colours = two ? TRUE : FALSE;
  auto xlate = [&](ULONG raw) { return pxlo ? XLATEOBJ_iXlate(pxlo, raw) : raw; };
  // Two-colour pixels stay 0 or 1 and only the two colours are translated, so brush can still
  // leave out the background at drawing time.
  if (two) {
    b->colours[0] = xlate(0);
    b->colours[1] = xlate(1);
  }
  auto* out = reinterpret_cast<BYTE*>(b + 1);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      const ULONG raw = raw_pixel(psoPattern, x, y);
      if (two) {
        *out++ = static_cast<BYTE>(raw & 1);
      } else {
        const ULONG c = xlate(raw);
        *out++ = static_cast<BYTE>(c & 0xFF);
        *out++ = static_cast<BYTE>((c >> 8) & 0xFF);
        *out++ = static_cast<BYTE>((c >> 16) & 0xFF);
      }
    }
  pbo->pvRbrush = b;
  return TRUE;
}

std::string colour(ULONG c, bool gray) {
  if (gray) return ps_number(gray_level(c) / 255.0) + " g\n";
  return ps_number((c & 0xFF) / 255.0) + " " + ps_number(((c >> 8) & 0xFF) / 255.0) + " " +
         ps_number(((c >> 16) & 0xFF) / 255.0) + " rg\n";
}

bool brush(std::string& out, BRUSHOBJ* pbo, const POINTL* origin, bool transparent, bool gray, int dpi) {
  if (!pbo) {
    out += colour(0, gray);
    return true;
  }
  // An iSolidColor of 0xFFFFFFFF marks a brush without a solid colour, which needs its
  // realization.
  if (pbo->iSolidColor != 0xFFFFFFFFu) {
    out += colour(pbo->iSolidColor, gray);
    return true;
  }
  const auto* b = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(pbo));
  // The signature is checked before any other field, so a block not filled by host_RealizeBrush is
  // refused; nothing has been added to out by then.
  if (!b || b->signature != RealizedBrush::kSignature) return false;
  out += pattern(*b, origin, transparent, gray, dpi);
  return true;
}

bool pen(std::string& out, XFORMOBJ* pxo, const LINEATTRS* la, int dpi) {
  const bool geometric = la && (la->fl & LA_GEOMETRIC);
  // World units to device pixels along the pen's way.
  double scale = 1;
  if (geometric && pxo) {
    XFORML x{};
    if (XFORMOBJ_iGetXform(pxo, &x) == DDI_ERROR) return false;
    // The root of the determinant's size is the mean scale, unchanged by rotation or mirroring:
    // stretching by 2 across and 8 down gives 4.
    scale = std::sqrt(std::abs(static_cast<double>(x.eM11) * x.eM22 - static_cast<double>(x.eM12) * x.eM21));
  }
  out += ps_number(geometric ? std::max(1.0, la->elWidth.e * scale) : 1.0) + " w\n";
  if (!la) return true;
  if (geometric) {
    // PostScript numbers joins miter 0, round 1, bevel 2 and caps butt 0, round 1, square 2; an
    // unknown value falls to round. The miter limit is raised to 1 because setmiterlimit rejects
    // less.
    const int join = la->iJoin == JOIN_MITER ? 0 : la->iJoin == JOIN_BEVEL ? 2 : 1;
    const int cap = la->iEndCap == ENDCAP_BUTT ? 0 : la->iEndCap == ENDCAP_SQUARE ? 2 : 1;
    out += std::to_string(join) + " setlinejoin " + std::to_string(cap) + " setlinecap " +
           ps_number(std::max(1.0, static_cast<double>(la->eMiterLimit))) + " setmiterlimit\n";
  }
  if (la->fl & LA_ALTERNATE) {
    out += "[1 1]0 setdash\n";
    return true;
  }
  // A solid line writes no setdash, so the caller's graphics state must not hold an earlier dash.
  if (!(la->fl & LA_STYLED) || la->cstyle == 0 || !la->pstyle) return true;
  // Style units: a geometric pen's are world units, a cosmetic pen's a
  // fraction of an inch.
  const double unit = geometric ? scale : static_cast<double>(dpi) / kStyleUnitsPerInch;
  // A cosmetic entry of 3 at 600 dpi becomes 3 * 600 / 25 = 72 pixels.
  std::vector<double> dash;
  for (ULONG i = 0; i < la->cstyle; ++i)
    dash.push_back(std::max(0.0, (geometric ? la->pstyle[i].e : static_cast<double>(la->pstyle[i].l)) * unit));
  double offset = (geometric ? la->elStyleState.e : static_cast<double>(la->elStyleState.l)) * unit;
  if (la->fl & LA_STARTGAP) {
    // PostScript's dashes begin drawn: begin one element in.
    std::rotate(dash.begin(), dash.begin() + 1, dash.end());
    // Skips to the gap now at the end: entries 4 (gap) and 6 (dash) become [6 4] with 6 added to
    // the offset, so the line opens with the gap of 4.
    for (std::size_t i = 0; i + 1 < dash.size(); ++i) offset += dash[i];
  }
  // A pattern of nothing but gaps draws nothing, as GDI's does.
  double total = 0;
  for (double d : dash) total += d;
  if (total <= 0) return true;
  out += "[";
  for (std::size_t i = 0; i < dash.size(); ++i) out += (i ? " " : "") + ps_number(dash[i]);
  out += "]" + ps_number(offset) + " setdash\n";
  return true;
}

}  // namespace vplat::pshost
