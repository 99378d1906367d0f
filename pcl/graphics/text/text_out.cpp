// The text output pipeline.
#include "text/text_out.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "blt/blt.h"
#include "brush/brush.h"
#include "fonts/font_cache.h"
#include "fonts/font_download.h"
#include "fonts/font_match.h"
#include "fonts/font_math.h"
#include "job/job.h"
#include "paths/clip.h"
#include "pclcommon/log/trace_log.h"
#include "pclcommon/model/model_query.h"
#include "pdev/pdev.h"
#include "vorldata/setting_values.h"
#include "xl/xl_ops.h"

namespace vorlgfx {
namespace {

using vorl::DDMID;

// Turns one text call into PCL XL operators. The opaque rectangle goes down first, then the glyph
// runs, then the extra rectangles. Within a run the steps depend on one another: paint is set, a
// font kind is chosen, codes are adjusted for a device font, attributes come from the font
// transform, and a downloaded font and its glyphs go out before the text that uses them. The kind
// travels by reference because the coverage check and the attribute step may both replace it. The
// download cache belongs to the PDEV and is made at the first download, so the page functions
// accept its absence.
constexpr float kItalicShear = 0.3162f;
constexpr float kBoldValue = 0.015f;
constexpr float kDegreesToRadians = 0.017453289f;

// The job's pieces the pipeline writes with.
struct TextJob {
  PrinterPdev& pdev;
  XLWriter& w;
};

// Rectangles painted with a brush and the ROP of the mix, no pen, even-odd
// fill.
bool PaintRectangle(TextJob& j, BRUSHOBJ* brush, POINTL* origin, MIX mix, const RECTL& r) {
  const ROP4 rop = RopToWriterRop(mix);
  // SelectFillSource answers true for success and the XL calls answer 0. The chain stops at the
  // first failure, so no rectangle is written after a setting that failed.
  return SelectFillSource(j.pdev, kSourceBrush, origin, brush, &rop) && XLSetPenNull(j.w) == 0 &&
         XLSetFillMode(j.w, XLFillMode::EvenOdd) == 0 && XLRectangle(j.w, r.left, r.top, r.right, r.bottom) == 0;
}

// The text's ROP, opaque modes and colour: the brush's solid colour (black
// when it is not solid), or for a lightened watermark the watermark's
// colour rule, as its frame takes it; even-odd fill.
bool SetTextPaint(TextJob& j, BRUSHOBJ* fore, MIX mix) {
  const ROP4 rop = RopToWriterRop(mix);
  if (XLSetROP(j.w, static_cast<std::uint8_t>(rop)) || XLSetPaintTxMode(j.w, XLTxMode::Opaque) ||
      XLSetSourceTxMode(j.w, XLTxMode::Opaque))
    return false;
  // In the watermark case the brush selection decides the colour. It gets no ROP, as the ROP has
  // already been written above.
  if (IsSecondPassMode(&j.pdev) && GetSecondPassValue(&j.pdev)) {
    if (!SelectFillSource(j.pdev, kSourceBrush, nullptr, fore, nullptr)) return false;
  } else {
    // A colour index of 0xFFFFFFFF marks a brush that has no solid colour.
    const ULONG color = fore->iSolidColor == 0xFFFFFFFFu ? 0 : fore->iSolidColor;
    if (!SetSolidColor(j.pdev, color, kSourceBrush, true)) return false;
  }
  return XLSetFillMode(j.w, XLFillMode::EvenOdd) == 0;
}

// The name lies at a byte offset inside the metrics record, and the result is a view into that
// record, so it lasts only as long as the record does. A missing record or an offset outside it
// gives an empty name.
std::u16string_view FaceOf(const IFIMETRICS* ifi) {
  if (!ifi || ifi->dpwszFaceName <= 0 || static_cast<ULONG>(ifi->dpwszFaceName) >= ifi->cjThis) return {};
  const auto* p = reinterpret_cast<const char16_t*>(reinterpret_cast<const std::uint8_t*>(ifi) + ifi->dpwszFaceName);
  // Bounds the scan when no terminator is found: with cjThis 200 and the name at offset 180, at
  // most (200 - 180) / 2 = 10 characters are read.
  const std::size_t max = (ifi->cjThis - static_cast<ULONG>(ifi->dpwszFaceName)) / 2;
  std::size_t n = 0;
  while (n < max && p[n]) ++n;
  return {p, n};
}

// Outlines are sent only for a TrueType font while the bitmap setting is 0; other fonts go as
// bitmaps.
FontKind DownloadKind(PrinterPdev& pdev, const FONTOBJ* pfo) {
  const bool truetype = (pfo->flFontType & TRUETYPE_FONTTYPE) != 0;
  return truetype && GetPdevSetting32(pdev, DDMID::TrueTypeAsBitmap) == 0 ? FontKind::TrueType : FontKind::Bitmap;
}

// The device font that stands in for a TrueType font: 1 found, 0 none
// (the font is downloaded), -1 the run fails.
int FindFontSubstitute(PrinterPdev& pdev, FONTOBJ* pfo, int& index) {
  DeviceFontTable* fonts = pdev.device_fonts;
  if (!fonts || !(pfo->flFontType & TRUETYPE_FONTTYPE)) return 0;
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  if (!ifi) return -1;
  SubstituteQuery q;
  q.face = FaceOf(ifi);
  q.charset = ifi->jWinCharSet;
  q.pitch_family = ifi->jWinPitchAndFamily;
  q.weight = ifi->usWinWeight;
  // Either a simulated slant or the font's own italic flag asks for an italic substitute.
  q.italic = (pfo->flFontType & FO_SIM_ITALIC) || (ifi->fsSelection & FM_SEL_ITALIC);
  namespace tt = vorl::setting_value::font_substitution;
  const std::uint32_t mode = GetPdevSetting32(pdev, DDMID::FontSubstitution);
  int r;
  // Both searches write the descriptor index through the reference, and it counts only when 1 is
  // returned. A setting other than these two fails the run instead of choosing a font.
  if (mode == tt::kAsApplicationAsks) r = TableSubstitute(pdev.font_substitutions, q, fonts->descriptors, index);
  else if (mode == tt::kPrinterFonts) r = ScoreSubstitute(pdev.font_substitutions, q, fonts->descriptors, index);
  else return -1;
  if (r == kSubstituteFound) return 1;
  return r == kSubstituteNone ? 0 : -1;
}

// The kind of a run and, for resident fonts, the descriptor index. -1: the
// run fails.
int ChooseFontKind(PrinterPdev& pdev, FONTOBJ* pfo, STROBJ* pstro, FontKind& kind, int& index, bool& substituted) {
  substituted = false;
  // With this flag the string holds glyph indices instead of characters, so it cannot be matched
  // to a resident font's codes and the run goes straight to a download.
  if (!(pstro->flAccel & SO_GLYPHINDEX_TEXTOUT)) {
    if (pfo->flFontType & DEVICE_FONTTYPE) {
      DeviceFontBlock* b = DeviceFontOf(pdev.device_fonts, pfo);
      // A device font has no download to fall back on here, so a font that is not in the table
      // fails the run.
      index = b ? FindDeviceFontById(pdev.device_fonts, b->font_id) : -1;
      if (index < 0) return -1;
      kind = FontKind::Device;
      return 0;
    }
    if (static_cast<SHORT>(GetPdevSetting16(pdev, DDMID::TTOption)) == DMTT_SUBDEV) {
      const int found = FindFontSubstitute(pdev, pfo, index);
      if (found < 0) return -1;
      if (found > 0) {
        kind = FontKind::Device;
        substituted = true;
        return 0;
      }
    }
  }
  // Reached by glyph-index runs, by fonts for which substitution is not asked, and by fonts for
  // which no substitute was found.
  kind = DownloadKind(pdev, pfo);
  return 0;
}

// A substituted font must have every character of the run; otherwise the
// run is downloaded, and the trace log says so. False when the check itself
// fails (the record's widths, a conversion): the run fails rather than print
// in another font.
bool CheckDeviceFontCoverage(PrinterPdev& pdev, FONTOBJ* pfo, std::span<const std::uint16_t> text, int index,
                             FontKind& kind) {
  // The index chosen among the descriptors also picks the record, so the two lists must stay in
  // the same order.
  const std::vector<std::uint8_t>& record = pdev.device_fonts->records[static_cast<std::size_t>(index)];
  GlyphWidthTable widths;
  if (OpenGlyphWidthTable(record, widths) != 0) return false;
  // A UTF-8 code page takes neither flag nor the lost-character answer; its
  // characters beyond ASCII come out longer than two bytes or as codes no
  // width table has.
  const bool utf8 = GetACP() == CP_UTF8;
  bool missing = false;
  for (std::uint16_t ch : text) {
    const WCHAR w = ch;
    char bytes[4] = {};
    BOOL lost = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, &w, 1, bytes, sizeof bytes, nullptr,
                                      utf8 ? nullptr : &lost);
    if (n <= 0) return false;
    // A question mark is exempt because it is itself the usual replacement character, so meeting
    // it does not show that a character was lost.
    if (lost && ch != u'?') {
      missing = true;
      continue;
    }
    const auto b0 = static_cast<std::uint8_t>(bytes[0]);
    // Two-byte codes are joined with the lead byte high: 0x82 and 0xA0 become 0x82A0, the form in
    // which the widths are looked up.
    const std::uint16_t code = n == 2 ? static_cast<std::uint16_t>((b0 << 8) | static_cast<std::uint8_t>(bytes[1]))
                                      : b0;
    // A font without a width table has every code of its range, at its one
    // width.
    const bool ranged = n <= 2 && !widths.single_widths && code >= widths.first_char && code <= widths.last_char;
    if (!ranged && (n > 2 || GetGlyphWidth(widths, code) <= 0)) {
      missing = true;
      break;
    }
  }
  if (missing) {
    // Changing the kind is the whole fallback: the caller tests it again after this call and then
    // takes the download path.
    kind = DownloadKind(pdev, pfo);
    // The copy supplies the terminator that c_str needs; the view may end at the record's edge
    // without one.
    const std::u16string face(FaceOf(FONTOBJ_pifi(pfo)));
    TraceWrite(u"Text: the printer's font for %s lacks a character of the run; the run is downloaded", face.c_str());
  }
  return true;
}

// Fills the attributes for the kind the run ends up with. A TrueType run whose tables cannot be
// read is turned into a bitmap run before the name is built, so the name, shear and weight all
// match the final kind.
bool PrepareTextAttributes(PrinterPdev& pdev, FONTOBJ* pfo, FontKind& kind, int index, TextAttributes& text,
                           TrueTypeFont& truetype) {
  text = TextAttributes{};
  XFORMOBJ* xo = FONTOBJ_pxoGetXform(pfo);
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  if (!xo || !ifi) return false;
  XFORML m{};
  if (XFORMOBJ_iGetXform(xo, &m) == DDI_ERROR) return false;
  DecomposeCharTransform(m.eM11, m.eM12, m.eM21, m.eM22, text);
  text.char_size = static_cast<float>(ifi->fwdUnitsPerEm);
  // Moves the vertical scale into the character size and leaves only its sign. With 2048 units per
  // em, scale_y 0.05 and scale_x 0.1, the size becomes 102.4, scale_y 1 and scale_x 2. A zero
  // scale is left alone, since dividing by it would spoil scale_x.
  if (text.scale_y != 0.0f) {
    const float sy = std::fabs(text.scale_y);
    text.char_size = static_cast<float>(ifi->fwdUnitsPerEm) * sy;
    text.scale_y = text.scale_y < 0 ? -1.0f : 1.0f;
    text.scale_x /= sy;
  }
  const std::u16string_view face = FaceOf(ifi);
  // Windows marks the vertical variant of a face with a leading @.
  const bool vertical = !face.empty() && face.front() == u'@';
  if (kind == FontKind::TrueType) {
    ULONG size = 0;
    const void* file = FONTOBJ_pvTrueTypeFontFile(pfo, &size);
    if (vertical || !file ||
        ReadTrueTypeTables({static_cast<const std::uint8_t*>(file), size}, face, truetype) != 0) {
      kind = FontKind::Bitmap;
      // A vertical face takes bitmaps by rule, so only a font whose data could not be used is
      // traced.
      if (!vertical) {
        const std::u16string name(face);
        TraceWrite(u"Text: no TrueType data of %s to download; its glyphs are sent as bitmaps", name.c_str());
      }
    }
  }
  const bool sim_bold = (pfo->flFontType & FO_SIM_BOLD) != 0, sim_italic = (pfo->flFontType & FO_SIM_ITALIC) != 0;
  switch (kind) {
    case FontKind::Device: {
      const DeviceFontDescriptor& d = pdev.device_fonts->descriptors[static_cast<std::size_t>(index)];
      std::memcpy(text.font_name, d.xl_name, kXLResidentNameBytes);
      text.symbol_set = d.symbol_set;
      break;
    }
    case FontKind::TrueType:
      // The name uses the font's own bold and italic flags, not the simulated ones, because
      // simulation is applied below as shear and bold value. The bitmap name takes the simulated
      // flags instead, since they change the glyph images themselves.
      if (!BuildTrueTypeFontName(face, ifi->fsSelection & FM_SEL_BOLD, ifi->fsSelection & FM_SEL_ITALIC,
                                 pfo->iTTUniq, text))
        return false;
      break;
    case FontKind::Bitmap:
      if (!BuildBitmapFontName(face, sim_bold, sim_italic, pfo->iTTUniq, text)) return false;
      break;
  }
  text.writing_mode = text.sub_mode = vertical ? 1 : 0;
  if (kind == FontKind::Bitmap) {
    // Bitmaps carry their slant and weight; the printer takes neither for them.
    text.shear_x = text.shear_y = text.bold = 0.0f;
  } else {
    // Added to the shear instead of replacing it, so a slant that comes from the transform is
    // kept.
    if (sim_italic) text.shear_x += kItalicShear;
    text.bold = sim_bold ? kBoldValue : 0.0f;
  }
  return true;
}

// Writes one Text operator with the settings it depends on. The piece must hold at least one
// glyph, because the cursor is taken from the first, and the codes must match the glyphs one for
// one.
int SendTextPiece(TextJob& j, std::span<const GLYPHPOS> glyphs, STROBJ* pstro, std::span<const std::uint16_t> codes,
                  const TextAttributes& text) {
  const Escapements e = ComputeEscapements(glyphs, pstro->ulCharInc, pstro->flAccel);
  XLWriter& w = j.w;
  // The name ends at the first null byte, so whichever branch filled font_name has to leave a
  // terminator in it.
  const std::string_view name(text.font_name);
  const std::span<const std::uint8_t> name_bytes(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
  if (XLSetCharBoldValue(w, text.bold) || XLSetCharShear(w, text.shear_x, text.shear_y) ||
      XLSetCharScale(w, text.scale_x, text.scale_y) ||
      XLSetCharSubMode(w, static_cast<XLCharSubMode>(text.sub_mode)) ||
      XLSetCharAttributes(w, static_cast<XLWritingMode>(text.writing_mode)) ||
      XLSetFont(w, name_bytes, text.char_size, text.symbol_set) || XLSetCursor(w, glyphs.front().ptl) ||
      XLSetCharAngle(w, static_cast<std::int16_t>(text.angle)))
    return -1;
  // An empty list is passed as null, which leaves that axis out of the operator.
  return XLText(w, codes, e.x.empty() ? nullptr : e.x.data(), e.y.empty() ? nullptr : e.y.data());
}

// A Text operator's arrays hold at most kXLMaxArrayElements characters: a
// longer run goes out in pieces, each from its first glyph's place.
int SendTextWithEscapements(TextJob& j, std::span<const GLYPHPOS> glyphs, STROBJ* pstro,
                            std::span<const std::uint16_t> codes, const TextAttributes& text) {
  for (std::size_t at = 0; at < glyphs.size(); at += kXLMaxArrayElements) {
    // A run one glyph over the limit gives a full piece and a piece of one glyph, whose only
    // escapement is 0.
    const std::size_t n = std::min(glyphs.size() - at, kXLMaxArrayElements);
    if (SendTextPiece(j, glyphs.subspan(at, n), pstro, codes.subspan(at, n), text) != 0) return -1;
  }
  return 0;
}

// Needs an existing font cache, since it is dereferenced at once.
DownloadContext MakeDownloadContext(PrinterPdev& pdev) {
  DownloadContext ctx{pdev.job.writer, *pdev.font_cache};
  ctx.compact = HasModelFeature(pdev.model, ModelFeature::kCompactTrueType);
  ctx.x_res = GetPdevSetting16(pdev, DDMID::PrintQuality);
  ctx.y_res = GetPdevSetting16(pdev, DDMID::YResolution);
  // Read as a signed value, zero or less means no usable vertical resolution: 600 with 0 becomes
  // 600 by 600.
  if (static_cast<std::int16_t>(ctx.y_res) <= 0) ctx.y_res = ctx.x_res;
  // Systems before 5.1 leave bold simulation of bitmaps to the driver.
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof v;
  v.dwMajorVersion = 5;
  v.dwMinorVersion = 1;
  ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  ctx.embolden_bitmaps = !VerifyVersionInfoW(&v, VER_MAJORVERSION | VER_MINORVERSION, mask);
  return ctx;
}

BOOL RenderGlyphRun(TextJob& j, BRUSHOBJ* fore, std::span<GLYPHPOS> glyphs, FONTOBJ* pfo, STROBJ* pstro,
                    const WCHAR* chars, MIX mix) {
  if (glyphs.empty()) return TRUE;
  if (!chars) return FALSE;
  if (!SetTextPaint(j, fore, mix)) return FALSE;
  // A copy of the text, because the device-font adjustment rewrites codes in place and the
  // caller's string must stay as it was.
  std::vector<std::uint16_t> codes(chars, chars + glyphs.size());
  FontKind kind = FontKind::Device;
  int index = -1;
  bool substituted = false;
  PrinterPdev& pdev = j.pdev;
  if (ChooseFontKind(pdev, pfo, pstro, kind, index, substituted) != 0) return FALSE;
  if (kind == FontKind::Device) {
    // Adjusted before the coverage check, so that the check sees the codes that would be sent.
    AdjustDeviceFontCodes(pdev.device_fonts->descriptors[static_cast<std::size_t>(index)].charset, codes);
    if (substituted && !CheckDeviceFontCoverage(pdev, pfo, codes, index, kind)) return FALSE;
  }
  TextAttributes text;
  TrueTypeFont truetype;
  if (!PrepareTextAttributes(pdev, pfo, kind, index, text, truetype)) return FALSE;
  // Tested afresh, not as an else of the block above, because the coverage check may have turned a
  // device run into a download.
  if (kind != FontKind::Device) {
    // Must come before the context is made, which refers to the cache.
    if (!pdev.font_cache) pdev.font_cache = new DownloadedFontCache;
    DownloadContext ctx = MakeDownloadContext(pdev);
    // Null also for a TrueType font that ended up as bitmaps, so half-read tables are not used.
    const TrueTypeFont* tt = kind == FontKind::TrueType ? &truetype : nullptr;
    // The font has to be in the printer before glyphs can be added to it; a failure of the first
    // call skips the second.
    if (EnsureFontDownloaded(ctx, kind, text, glyphs.size(), tt) != 0 ||
        EnsureGlyphsDownloaded(ctx, pfo, kind, text, tt, glyphs, codes) != 0)
      return FALSE;
  }
  return SendTextWithEscapements(j, glyphs, pstro, codes, text) == 0 ? TRUE : FALSE;
}

}  // namespace

// The first row gives the baseline's angle and the horizontal scale. The angle between the two
// rows then decides shear and vertical scale. Y is negated because device Y grows downward while
// angles are counted upward.
void DecomposeCharTransform(float m11, float m12, float m21, float m22, TextAttributes& text) {
  const float sx = VectorLength(m11, m12), sy = VectorLength(m21, m22);
  const int g = VectorAngle(m11, -m12), h = VectorAngle(m21, -m22);
  text.angle = static_cast<std::uint16_t>(g);
  text.scale_x = sx;
  text.shear_y = 0.0f;
  // Brings the difference into 0 to 359, since % keeps the sign: g = 10 and h = 280 give -270,
  // then 90, which is an upright, unslanted font.
  const int l = ((g - h) % 360 + 360) % 360;
  // Both axes lie on one line, so the glyphs have no height. The zero scale_y tells
  // PrepareTextAttributes to skip its division.
  if (l == 0 || l == 180) {
    text.shear_x = 0.0f;
    text.scale_y = 0.0f;
  } else if (l == 90 || l == 270) {
    // Right angles are set exactly instead of through the series, so ordinary text gets a shear of
    // exactly 0. At 270 the vertical axis is mirrored, hence the minus.
    text.shear_x = 0.0f;
    text.scale_y = l == 270 ? -sy : sy;
  } else {
    const float rad = static_cast<float>(l) * kDegreesToRadians;
    // With l = 60 and both lengths 1, shear_x is about -0.5 and scale_y about 0.866. A zero
    // baseline length gives no shear, which avoids the division.
    text.shear_x = sx != 0.0f ? -CosineSeries(rad) * sy / sx : 0.0f;
    text.scale_y = SineSeries(rad) * sy;
  }
}

Escapements ComputeEscapements(std::span<const GLYPHPOS> glyphs, ULONG char_inc, FLONG accel) {
  Escapements e;
  const std::size_t n = glyphs.size();
  if (n == 0) return e;
  // A single glyph has nothing to advance to, but still gets an X list of one zero.
  if (n == 1) {
    e.x.assign(1, 0);
    return e;
  }
  bool use_x = false, use_y = false;
  // With a fixed increment the flag picks the axis and positions are not read. Otherwise an axis
  // is used as soon as one glyph differs from the first: X at 100, 112, 130 on one line gives X
  // 12, 18, 0 and no Y list.
  if (char_inc) {
    (accel & SO_HORIZONTAL ? use_x : use_y) = true;
  } else {
    for (const GLYPHPOS& g : glyphs) {
      use_x = use_x || g.ptl.x != glyphs[0].ptl.x;
      use_y = use_y || g.ptl.y != glyphs[0].ptl.y;
    }
  }
  // A reversed run steps backwards: an increment of 24 over three glyphs gives -24, -24, 0.
  const auto step = static_cast<std::int16_t>((accel & SO_REVERSED) ? -static_cast<LONG>(char_inc)
                                                                   : static_cast<LONG>(char_inc));
  auto fill = [&](std::vector<std::int16_t>& out, bool horizontal) {
    out.resize(n, 0);
    for (std::size_t i = 0; i + 1 < n; ++i)
      out[i] = char_inc ? step
                        : static_cast<std::int16_t>(horizontal ? glyphs[i + 1].ptl.x - glyphs[i].ptl.x
                                                               : glyphs[i + 1].ptl.y - glyphs[i].ptl.y);
  };
  if (use_x) fill(e.x, true);
  if (use_y) fill(e.y, false);
  // All glyphs share one place; zeros in X keep them there and still give the operator a list.
  if (!use_x && !use_y) e.x.assign(n, 0);
  return e;
}

void AdjustDeviceFontCodes(std::uint8_t charset, std::span<std::uint16_t> codes) {
  for (std::uint16_t& c : codes) {
    if (charset == kShiftJisCharSet) {
      if (c == 0x00A0) c = 0x0020;
      else if (c == 0x00A5) c = 0x005C;
    } else if (charset == kSymbolCharSet && c >= 0xF000 && c <= 0xF0FF) {
      // The sum passes 16 bits and the cast wraps it: 0xF041 + 0x1000 = 0x10041 becomes 0x0041,
      // the plain symbol code.
      c = static_cast<std::uint16_t>(c + 0x1000);
    }
  }
}

int RemovePageFonts(PrinterPdev* pdev) {
  if (!pdev || !pdev->font_cache) return 0;
  return RemoveAllDownloadedFonts(*pdev->font_cache, pdev->job.writer);
}

void ForgetPageFonts(PrinterPdev* pdev) {
  if (pdev && pdev->font_cache) ResetFontCache(*pdev->font_cache);
}

BOOL RenderTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                   BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  PrinterPdev* pdev = PdevOfSurface(pso);
  if (!pso || !pstro || !pfo || !pboFore || !pdev) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Once the job has failed, nothing more is written to its stream.
  if ((pdev->ddi_flags & kDdiJobFailed) || pdev->job.failed) return FALSE;
  // Images still waiting for the colour engine go out before the text that may cover them.
  if (EnsurePageStarted(pdev) != 0 || FlushQueuedImages(pdev, true) != 0) return FALSE;
  // The second pass draws into the clip of the first.
  RECTL bounds = pstro->rclBkGround;
  // The clip must cover both the text background and the opaque rectangle, so the bounds grow to
  // their union before ApplyClip.
  if (prclOpaque)
    bounds = RECTL{std::min(bounds.left, prclOpaque->left), std::min(bounds.top, prclOpaque->top),
                   std::max(bounds.right, prclOpaque->right), std::max(bounds.bottom, prclOpaque->bottom)};
  if (!GetSecondPassState(pdev) && !ApplyClip(*pdev, pco, &bounds)) return FALSE;
  TextJob j{*pdev, pdev->job.writer};
  if (prclOpaque && !PaintRectangle(j, pboOpaque, pptlOrg, mix, *prclOpaque)) return FALSE;
  auto run = [&](std::span<GLYPHPOS> glyphs, const WCHAR* chars) {
    return RenderGlyphRun(j, pboFore, glyphs, pfo, pstro, chars, mix) != FALSE;
  };
  // When the glyph array is present the whole string is one run; otherwise the glyphs are fetched
  // in batches and each batch is drawn as its own run.
  if (pstro->pgp) {
    if (!run({pstro->pgp, pstro->cGlyphs}, pstro->pwszOrg)) return FALSE;
  } else {
    STROBJ_vEnumStart(pstro);
    const WCHAR* chars = pstro->pwszOrg;
    BOOL more = TRUE;
    while (more) {
      ULONG count = 0;
      GLYPHPOS* batch = nullptr;
      more = STROBJ_bEnum(pstro, &count, &batch);
      // DDI_ERROR is not zero, so without this test it would pass for "more to come".
      if (more == static_cast<BOOL>(DDI_ERROR)) return FALSE;
      if (count == 0 || !batch) break;
      if (!run({batch, count}, chars)) return FALSE;
      // The text pointer moves with the glyphs, so the next batch meets its own characters.
      if (chars) chars += count;
    }
  }
  if (prclExtra) {
    // The list ends with a rectangle of four zeros, so a list that starts with one paints nothing.
    for (const RECTL* r = prclExtra; r->left || r->top || r->right || r->bottom; ++r)
      if (!PaintRectangle(j, pboFore, pptlOrg, mix, *r)) return FALSE;
  }
  return TRUE;
}

}  // namespace vorlgfx
