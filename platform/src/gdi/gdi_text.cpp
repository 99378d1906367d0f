// Font realization, text layout, and the text calls of the application side.
#include "gdi/gdi_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "vplat/fault.h"
#include "vplat/machine.h"

namespace vplat::gdi {
namespace {

// Turns the font selected in a DC and a UTF-16 string into glyphs at device positions, and answers
// measuring calls from the same fonts. realize_font comes first: it picks a printer or TrueType
// face, builds the design-to-device matrix and finds or makes the font in the target's cache. For
// drawing, layout_text then builds a TextRun that ExtTextOutW hands to the target; the measuring
// calls instead scale the font's device lengths back with to_logical. The cache owns the fonts, so
// a RealizedFont only borrows its pointer and should be used before the cache can be emptied.
constexpr double kPi = 3.14159265358979323846;

// A zero vector has no direction and gives (1, 0), which avoids a division by zero.
PointD unit(PointD v) {
  const double l = std::hypot(v.x, v.y);
  return l > 0 ? PointD{v.x / l, v.y / l} : PointD{1, 0};
}

// The raw bytes of the LOGFONTW, embedded zeros included, start the key, so any differing field
// makes another entry. The matrix adds the DC's scale and turn, and the flag keeps a device font
// apart from a TrueType one. The offsets of the matrix are left out because they don't change
// glyph shapes.
std::string key_of(const LOGFONTW& lf, const Matrix& m, bool device) {
  std::string k(reinterpret_cast<const char*>(&lf), sizeof lf);
  char buf[160];
  std::snprintf(buf, sizeof buf, "|%.9g %.9g %.9g %.9g|%d", m.m11, m.m12, m.m21, m.m22, device ? 1 : 0);
  return k + buf;
}

}  // namespace

// Gives nullopt when the DC has no target or font, when no face is found, or when the engine can't
// realize the font; callers must test for it.
std::optional<RealizedFont> realize_font(Dc& dc) {
  if (!dc.target || !dc.state.font) return std::nullopt;
  LOGFONTW lf = dc.state.font->lf;
  const Matrix to_dev = dc.to_device();
  const bool advanced = dc.state.graphics_mode == GM_ADVANCED;
  // Logical lengths along x and y as device lengths.
  const double sx = std::hypot(to_dev.m11, to_dev.m12), sy = std::hypot(to_dev.m21, to_dev.m22);
  RealizedFont rf;
  // Device lengths times this are logical lengths. With two pixels to a logical unit along y it is
  // 0.5; a collapsed y axis falls back to 1.
  rf.to_logical = sy > 0 ? 1 / sy : 1;

  // A printer's own font when the face names one of them.
  Device* device = dc.target->device();
  // Device faces are numbered from 1, so 0 means that no printer font matched and a TrueType face
  // is chosen below.
  ULONG device_face = 0;
  if (device && lf.lfFaceName[0]) {
    const auto& names = device->device_fonts();
    for (std::size_t i = 0; i < names.size(); ++i)
      if (equal_nocase(names[i], wview(lf.lfFaceName))) device_face = static_cast<ULONG>(i + 1);
  }
  // Null metrics also lead to the TrueType branch, even if the name matched.
  IFIMETRICS* dev_ifi = device_face ? device->device_font_metrics(device_face) : nullptr;
  FaceChoice choice;
  int upem, cell, avg;
  if (dev_ifi) {
    upem = dev_ifi->fwdUnitsPerEm > 0 ? dev_ifi->fwdUnitsPerEm : 1000;
    cell = dev_ifi->fwdWinAscender + dev_ifi->fwdWinDescender;
    avg = dev_ifi->fwdAveCharWidth;
  } else {
    choice = choose_face(lf);
    if (!choice.face) return std::nullopt;
    upem = choice.face->units_per_em;
    cell = choice.face->win_ascent + choice.face->win_descent;
    avg = choice.face->average_width;
  }
  // The cell height divides below; with no usable one, a positive lfHeight is taken as the em.
  if (cell <= 0) cell = upem;
  // The em in logical units: a negative height is the em, a positive one the cell.
  double em = 0;
  // With 1000 units per em and a cell of 1250, lfHeight -16 gives an em of 16, and lfHeight 20
  // gives 20 * 1000 / 1250 = 16 too. Zero at 96 dpi gives 16 device pixels, scaled to logical
  // units.
  if (lf.lfHeight < 0) em = -static_cast<double>(lf.lfHeight);
  else if (lf.lfHeight > 0) em = static_cast<double>(lf.lfHeight) * upem / cell;
  else em = 12.0 * dc.resolution().cy / 72.0 * rf.to_logical;  // 12 points
  double em_x = em;
  // A non-zero lfWidth sets the average character width apart from the height: width 10 with an
  // average of 500 in 1000 units gives em_x = 20. Zero keeps the face's own proportions.
  if (lf.lfWidth != 0 && avg > 0) em_x = std::fabs(static_cast<double>(lf.lfWidth)) * upem / avg;
  // Design units (y down) to device: size, turn by the escapement, then the
  // DC's transform (the compatible mode keeps only its scale).
  const double angle = lf.lfEscapement / 10.0 * kPi / 180.0;
  const Matrix size{em_x / upem, 0, 0, em / upem, 0, 0};
  // lfEscapement is in tenths of a degree, counterclockwise. As y grows down, 900 turns the
  // baseline from (1, 0) to (0, -1), up the page.
  const Matrix turn{std::cos(angle), -std::sin(angle), std::sin(angle), std::cos(angle), 0, 0};
  // Offsets are dropped since glyph shapes don't depend on position. sx and sy are lengths and so
  // not negative: in compatible mode a mirrored or rotated DC leaves the glyphs upright.
  Matrix linear = advanced ? Matrix{to_dev.m11, to_dev.m12, to_dev.m21, to_dev.m22, 0, 0} : Matrix{sx, 0, 0, sy, 0, 0};
  // The order matters: sizing must come before the turn, or a differing em_x and em would skew
  // turned glyphs.
  const Matrix m = size.then(turn).then(linear);
  rf.baseline = unit(m.apply_vector({1, 0}));
  rf.down = unit(m.apply_vector({0, 1}));

  auto& cache = dc.target->fonts();
  const std::string key = key_of(lf, m, dev_ifi != nullptr);
  auto it = cache.find(key);
  if (it == cache.end()) {
    const SIZE res = dc.resolution();
    // em / to_logical is the em in device pixels; 16 pixels at 96 dpi are 12 points.
    const auto points = static_cast<ULONG>(std::lround(em / rf.to_logical * 72.0 / (res.cy ? res.cy : 96)));
    std::unique_ptr<eng::Font> f;
    if (dev_ifi)
      f = eng::realize_device_font(device->font_calls(), device_face, dev_ifi, m, res, points,
                                   lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight, lf.lfItalic != 0);
    else f = eng::realize_truetype(choice.face, m, choice.sim_bold, choice.sim_italic, res, points);
    // A failure isn't cached, so the next call tries again.
    if (!f) return std::nullopt;
    // Emptied whole rather than entry by entry: the cache can reach 65 fonts, and the next new one
    // clears it first. Clearing destroys the fonts, so pointers from earlier calls must not be
    // used afterwards. The new font is still held by f and isn't affected.
    if (cache.size() > 64) {
      if (device) device->drop_fonts();
      else cache.clear();
    }
    if (device) device->font_realized(&f->fo);
    it = cache.emplace(key, std::move(f)).first;
  }
  rf.font = it->second.get();
  rf.device_font = dev_ifi != nullptr;
  // Only the TrueType branch chooses a face; test device_font before using this, as GetTextFaceW
  // does.
  rf.face = choice.face;
  return rf;
}

std::optional<TextRun> layout_text(Dc& dc, const RealizedFont& rf, int x, int y, UINT options, const RECT* rect,
                                   const WCHAR* text, UINT count, const INT* dx, PointD* end) {
  // Works in two passes: the first collects the advances, as centring and right alignment need
  // their total, and the second places the glyphs from the aligned origin.
  TextRun run;
  run.font = rf.font;
  const eng::Font::Metrics fm = rf.font->metrics();
  const Matrix to_dev = dc.to_device();
  const UINT align = dc.state.text_align;
  // With TA_UPDATECP the text starts at the DC's current position and x and y are ignored here.
  PointD ref = (align & TA_UPDATECP) ? dc.device_point(dc.state.current.x, dc.state.current.y)
                                     : dc.device_point(x, y);
  // Advances along the baseline, device units.
  std::vector<PointD> adv;
  const double extra = dc.state.char_extra * std::hypot(to_dev.m11, to_dev.m12);
  for (UINT i = 0; i < count; ++i) {
    // One glyph per UTF-16 unit; with ETO_GLYPH_INDEX the units already are glyph indexes.
    const HGLYPH hg = (options & ETO_GLYPH_INDEX) ? text[i] : rf.font->glyph_of(text[i]);
    run.glyphs.push_back(hg);
    PointD a;
    if (dx) {
      // With ETO_PDY the array holds x, y pairs, so it needs 2 * count entries: {10, 0, 10, 2}
      // moves the second glyph's successor by (10, 2). Caller spacing replaces the font's advance,
      // and char_extra isn't added to it.
      const double lx = dx[(options & ETO_PDY) ? 2 * i : i];
      const double ly = (options & ETO_PDY) ? dx[2 * i + 1] : 0;
      a = to_dev.apply_vector({lx, ly});
    } else {
      a = rf.font->advance(hg);
      // The extra spacing runs along the baseline, so it follows turned text.
      a = {a.x + rf.baseline.x * extra, a.y + rf.baseline.y * extra};
    }
    adv.push_back(a);
  }
  PointD total{0, 0};
  for (const PointD& a : adv) total = {total.x + a.x, total.y + a.y};
  PointD origin = ref;
  // TA_CENTER contains the TA_RIGHT bit, so the whole value is compared and centring is tested
  // before right alignment.
  if ((align & TA_CENTER) == TA_CENTER) origin = {ref.x - total.x / 2, ref.y - total.y / 2};
  else if (align & TA_RIGHT) origin = {ref.x - total.x, ref.y - total.y};
  // TA_BASELINE contains the TA_BOTTOM bit and so must be tested first; its origin is already on
  // the baseline. The other cases move the origin there: for upright text at y 100 with ascent 15
  // and descent 4, bottom alignment gives 96 and top alignment 115.
  if ((align & TA_BASELINE) == TA_BASELINE) {
  } else if (align & TA_BOTTOM) {
    origin = {origin.x - rf.down.x * fm.descent, origin.y - rf.down.y * fm.descent};
  } else {
    origin = {origin.x + rf.down.x * fm.ascent, origin.y + rf.down.y * fm.ascent};
  }
  PointD pen = origin;
  bool equal = !dx && count > 0;
  for (UINT i = 0; i < count; ++i) {
    // Rounds the exact pen position, not each advance, so errors don't add up: advances of 7.4
    // from 0 put glyphs at 0, 7, 15 and 22.
    run.positions.push_back({static_cast<LONG>(std::lround(pen.x)), static_cast<LONG>(std::lround(pen.y))});
    pen = {pen.x + adv[i].x, pen.y + adv[i].y};
    if (i > 0 && (adv[i].x != adv[0].x || adv[i].y != adv[0].y)) equal = false;
  }
  const bool horizontal = std::fabs(rf.baseline.y) < 1e-9 && rf.baseline.x > 0;
  run.accel = (horizontal ? SO_HORIZONTAL : 0) | (dx ? 0 : SO_FLAG_DEFAULT_PLACEMENT) |
              ((options & ETO_GLYPH_INDEX) ? SO_GLYPHINDEX_TEXTOUT : 0) | (total.x < 0 ? SO_REVERSED : 0);
  // A fixed advance is told for fixed-pitch fonts only.
  const IFIMETRICS* pitch = rf.font->ifi();
  const bool fixed = pitch && ((pitch->flInfo & FM_INFO_CONSTANT_WIDTH) || (pitch->jWinPitchAndFamily & 3) == FIXED_PITCH);
  // `equal` implies at least one glyph, so adv[0] exists. A fractional advance such as 7.4 can't
  // be told as a whole increment and leaves char_inc at 0.
  if (equal && fixed && horizontal && adv[0].x == std::round(adv[0].x) && adv[0].x > 0)
    run.char_inc = static_cast<ULONG>(adv[0].x);
  // The cell box of the run.
  const PointD corners[4] = {
      {origin.x - rf.down.x * fm.ascent, origin.y - rf.down.y * fm.ascent},
      {pen.x - rf.down.x * fm.ascent, pen.y - rf.down.y * fm.ascent},
      {origin.x + rf.down.x * fm.descent, origin.y + rf.down.y * fm.descent},
      {pen.x + rf.down.x * fm.descent, pen.y + rf.down.y * fm.descent}};
  // Starts inside out so that the first corner sets all four edges. For turned text the result is
  // the upright box around the tilted cell.
  double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
  for (const PointD& c : corners) {
    l = std::min(l, c.x);
    t = std::min(t, c.y);
    r = std::max(r, c.x);
    b = std::max(b, c.y);
  }
  // Halves round up on both sides of zero, unlike lround: -2.5 becomes -2, not -3.
  run.background = {static_cast<LONG>(std::floor(l + 0.5)), static_cast<LONG>(std::floor(t + 0.5)),
                    static_cast<LONG>(std::floor(r + 0.5)), static_cast<LONG>(std::floor(b + 0.5))};
  // An ETO_OPAQUE rectangle takes the place of the cell box, whatever the background mode. Its
  // corners are put in order because the DC's transform may mirror them.
  if (rect && (options & ETO_OPAQUE)) {
    const PointD a = dc.device_point(rect->left, rect->top), c = dc.device_point(rect->right, rect->bottom);
    run.opaque = normalized(RECTL{static_cast<LONG>(std::lround(a.x)), static_cast<LONG>(std::lround(a.y)),
                                  static_cast<LONG>(std::lround(c.x)), static_cast<LONG>(std::lround(c.y))});
  } else if (dc.state.bk_mode == OPAQUE && count > 0) {
    run.opaque = run.background;
  }
  run.bk_color = dc.state.bk_color;
  run.color = dc.state.text_color;
  run.text.assign(text, text + count);
  run.brush_origin = dc.state.brush_org;
  // Underline and strike-out bars along a horizontal baseline.
  const LOGFONTW& lf = dc.state.font->lf;
  const IFIMETRICS* ifi = rf.font->ifi();
  if (horizontal && ifi && (lf.lfUnderline || lf.lfStrikeOut) && ifi->fwdUnitsPerEm > 0) {
    // Device pixels per design unit, taken from the cell height; the max guards against a zero
    // divisor.
    const double scale = (fm.ascent + fm.descent) / std::max(1, ifi->fwdWinAscender + ifi->fwdWinDescender);
    // Positions count upwards from the baseline, hence the subtraction. With scale 0.016, baseline
    // 115, position -100 and size 50, the top is 116.6, rounded to 117, and the height 0.8 becomes
    // the minimum of one pixel.
    auto bar = [&](double pos, double size) {
      const double top = origin.y - pos * scale;
      const double h = std::max(1.0, std::round(size * scale));
      const LONG y0 = static_cast<LONG>(std::lround(top));
      run.extra.push_back({static_cast<LONG>(std::lround(origin.x)), y0, static_cast<LONG>(std::lround(pen.x)),
                           y0 + static_cast<LONG>(h)});
    };
    if (lf.lfUnderline) bar(ifi->fwdUnderscorePosition, ifi->fwdUnderscoreSize);
    if (lf.lfStrikeOut) bar(ifi->fwdStrikeoutPosition, ifi->fwdStrikeoutSize);
  }
  if (end) {
    // The end point is wanted in logical units, so it goes back through the inverse transform; if
    // there is none, the caller gets its own x and y.
    Matrix inv;
    PointD after = ref;
    after = {ref.x + total.x, ref.y + total.y};
    *end = to_dev.invert(inv) ? inv.apply(after) : PointD{static_cast<double>(x), static_cast<double>(y)};
  }
  return run;
}

}  // namespace vplat::gdi

using namespace vplat::gdi;
namespace eng = vplat::eng;

namespace {

// Advances of the characters in logical units.
bool char_advances(Dc& dc, const WCHAR* s, int n, std::vector<double>& out, RealizedFont& rf) {
  auto r = realize_font(dc);
  if (!r) return false;
  rf = *r;
  out.clear();
  const double extra = dc.state.char_extra;
  for (int i = 0; i < n; ++i) {
    const PointD a = rf.font->advance(rf.font->glyph_of(s[i]));
    // Takes the length of the advance vector, so turned text measures along its baseline.
    // char_extra is already logical and is added after the scaling.
    out.push_back(std::hypot(a.x, a.y) * rf.to_logical + extra);
  }
  return true;
}

}  // namespace

extern "C" {

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                        const INT* lpDx) {
  VPLAT_FAIL_POINT("ExtTextOutW", ERROR_INVALID_HANDLE, FALSE);
  auto dc = dc_for(hdc);
  if (!dc) return FALSE;
  // A null string is accepted with a zero count, which the rectangle-only call uses.
  if (c > 0 && !lpString) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Text is not part of a recorded path here.
  if (dc->recording) return TRUE;
  if (!dc->can_draw()) return FALSE;
  const Region* clip = dc->clip();
  // Owns the combined region that `clip` points to, so it must live until the drawing calls below
  // are done.
  std::optional<Region> clipped;
  if (lprect && (options & ETO_CLIPPED)) {
    const PointD a = dc->device_point(lprect->left, lprect->top), b = dc->device_point(lprect->right, lprect->bottom);
    const Region r(RECT{static_cast<LONG>(std::lround(a.x)), static_cast<LONG>(std::lround(a.y)),
                        static_cast<LONG>(std::lround(b.x)), static_cast<LONG>(std::lround(b.y))});
    // A null DC clip means no limit, so the rectangle alone becomes the clip.
    clipped = clip ? clip->combine(r, RGN_AND) : r;
    clip = &*clipped;
  }
  if (c == 0) {
    // Only the opaque rectangle.
    if (!lprect || !(options & ETO_OPAQUE)) return TRUE;
    const PointD a = dc->device_point(lprect->left, lprect->top), b = dc->device_point(lprect->right, lprect->bottom);
    auto bk = std::make_shared<Brush>();
    bk->color = dc->state.bk_color;
    FillSpec f;
    f.brush = bk;
    f.color = bk->color;
    const RECT r = normalized(RECT{static_cast<LONG>(std::lround(a.x)), static_cast<LONG>(std::lround(a.y)),
                                   static_cast<LONG>(std::lround(b.x)), static_cast<LONG>(std::lround(b.y))});
    // 0xF0 is the PATCOPY operation: the brush replaces the page. No font is realized on this
    // route, so the fill works even when the DC's font can't be.
    return dc->target->pat_blt(r, &f, 0xF0, clip) ? TRUE : FALSE;
  }
  auto rf = realize_font(*dc);
  if (!rf) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  PointD end;
  auto run = layout_text(*dc, *rf, x, y, options, lprect, lpString, c, lpDx, &end);
  if (!run) return FALSE;
  // The current position moves before drawing, so it has advanced even if the target then reports
  // failure.
  if (dc->state.text_align & TA_UPDATECP) dc->state.current = end;
  return dc->target->text(*run, clip) ? TRUE : FALSE;
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  VPLAT_FAIL_POINT("TextOutW", ERROR_INVALID_HANDLE, FALSE);
  // Must be caught before the cast to UINT, where -1 would become a count of over four billion.
  if (c < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
  VPLAT_FAIL_POINT("GetTextExtentPoint32W", ERROR_INVALID_HANDLE, FALSE);
  // With no fit pointer the extent limit of 0 has no effect.
  return GetTextExtentExPointW(hdc, lpString, c, 0, nullptr, nullptr, psizl);
}

BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, INT* lpnFit,
                                  INT* lpnDx, LPSIZE lpSize) {
  VPLAT_FAIL_POINT("GetTextExtentExPointW", ERROR_INVALID_HANDLE, FALSE);
  auto dc = dc_for(hdc);
  if (!dc) return FALSE;
  // An empty string is valid and measures zero wide, with the font's full height.
  if (cchString < 0 || (cchString > 0 && !lpszString) || !lpSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<double> adv;
  RealizedFont rf;
  if (!char_advances(*dc, lpszString, cchString, adv, rf)) return FALSE;
  double sum = 0;
  int fit = 0;
  for (int i = 0; i < cchString; ++i) {
    sum += adv[static_cast<std::size_t>(i)];
    // Entries are running totals, rounded from the exact sum: advances of 7.4 give 7, 15 and 22.
    // All cchString entries are written, also those past the limit.
    if (lpnDx) lpnDx[i] = static_cast<INT>(std::lround(sum));
    // Keeps the last prefix that fits; with totals 7, 15 and 22, a limit of 15 gives 2. The loop
    // goes on because the size returned covers the whole string.
    if (lpnFit && std::lround(sum) <= nMaxExtent) fit = i + 1;
  }
  if (lpnFit) *lpnFit = fit;
  const eng::Font::Metrics m = rf.font->metrics();
  lpSize->cx = static_cast<LONG>(std::lround(sum));
  lpSize->cy = static_cast<LONG>(std::lround((m.ascent + m.descent) * rf.to_logical));
  return TRUE;
}

BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
  VPLAT_FAIL_POINT("GetTextMetricsW", ERROR_INVALID_HANDLE, FALSE);
  auto dc = dc_for(hdc);
  if (!dc || !lptm) return FALSE;
  auto rf = realize_font(*dc);
  if (!rf) return FALSE;
  const eng::Font::Metrics m = rf->font->metrics();
  const IFIMETRICS* ifi = rf->font->ifi();
  const LOGFONTW& lf = dc->state.font->lf;
  const double k = rf->to_logical;
  // Filled locally and copied at the end, so a failed call leaves the caller's structure
  // untouched.
  TEXTMETRICW tm{};
  tm.tmAscent = static_cast<LONG>(std::lround(m.ascent * k));
  tm.tmDescent = static_cast<LONG>(std::lround(m.descent * k));
  // Adds the rounded parts so that height equals ascent plus descent exactly: 10.4 and 3.4 give 10
  // + 3 = 13, where rounding their sum would give 14.
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = static_cast<LONG>(std::lround(m.internal_leading * k));
  tm.tmExternalLeading = static_cast<LONG>(std::lround(m.external_leading * k));
  tm.tmAveCharWidth = static_cast<LONG>(std::lround(m.average_width * k));
  tm.tmMaxCharWidth = static_cast<LONG>(std::lround(m.max_width * k));
  // The requested weight wins, then the font's own, then FW_NORMAL.
  tm.tmWeight = lf.lfWeight ? lf.lfWeight : (ifi ? ifi->usWinWeight : FW_NORMAL);
  const SIZE res = dc->resolution();
  tm.tmDigitizedAspectX = res.cx;
  tm.tmDigitizedAspectY = res.cy;
  // Without font metrics the character range, charset and pitch stay zero.
  if (ifi) {
    tm.tmFirstChar = ifi->wcFirstChar;
    tm.tmLastChar = ifi->wcLastChar;
    tm.tmDefaultChar = ifi->wcDefaultChar;
    tm.tmBreakChar = ifi->wcBreakChar;
    tm.tmCharSet = ifi->jWinCharSet;
    const bool fixed = (ifi->jWinPitchAndFamily & 0x03) == FIXED_PITCH;
    // TMPF_FIXED_PITCH has the reverse of its name's sense: a set bit means variable pitch. The
    // mask 0xF0 keeps the family and drops the pitch bits.
    tm.tmPitchAndFamily = static_cast<BYTE>((ifi->jWinPitchAndFamily & 0xF0) | (fixed ? 0 : TMPF_FIXED_PITCH) |
                                            (rf->device_font ? TMPF_DEVICE : TMPF_VECTOR | TMPF_TRUETYPE));
  }
  tm.tmItalic = lf.lfItalic;
  tm.tmUnderlined = lf.lfUnderline;
  tm.tmStruckOut = lf.lfStrikeOut;
  *lptm = tm;
  return TRUE;
}

int WINAPI GetTextFaceW(HDC hdc, int c, LPWSTR lpName) {
  VPLAT_FAIL_POINT("GetTextFaceW", ERROR_INVALID_HANDLE, 0);
  auto dc = dc_for(hdc);
  if (!dc) return 0;
  auto rf = realize_font(*dc);
  if (!rf) return 0;
  const std::u16string name = rf->device_font ? vplat::eng::ifi_face_name(rf->font->ifi()) : rf->face->family;
  // A null buffer asks for the size, terminator included: a five-letter name gives 6, while
  // copying it returns 5.
  if (!lpName) return static_cast<int>(name.size() + 1);
  if (c <= 0) return 0;
  // Leaves room for the terminator; a buffer of 4 takes three characters of a longer name.
  const std::size_t n = std::min<std::size_t>(name.size(), static_cast<std::size_t>(c - 1));
  std::memcpy(lpName, name.data(), n * sizeof(WCHAR));
  lpName[n] = 0;
  return static_cast<int>(n);
}

BOOL WINAPI GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, INT* lpBuffer) {
  VPLAT_FAIL_POINT("GetCharWidth32W", ERROR_INVALID_HANDLE, FALSE);
  auto dc = dc_for(hdc);
  // The 0xFFFF limit keeps each code within one UTF-16 unit and the loop counter from wrapping.
  // The buffer needs iLast - iFirst + 1 entries.
  if (!dc || !lpBuffer || iLast < iFirst || iLast > 0xFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string chars;
  for (UINT ch = iFirst; ch <= iLast; ++ch) chars.push_back(static_cast<char16_t>(ch));
  std::vector<double> adv;
  RealizedFont rf;
  if (!char_advances(*dc, chars.data(), static_cast<int>(chars.size()), adv, rf)) return FALSE;
  for (std::size_t i = 0; i < adv.size(); ++i) lpBuffer[i] = static_cast<INT>(std::lround(adv[i]));
  return TRUE;
}

BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC) {
  VPLAT_FAIL_POINT("GetCharABCWidthsW", ERROR_INVALID_HANDLE, FALSE);
  auto dc = dc_for(hdc);
  if (!dc || !lpABC || wLast < wFirst || wLast > 0xFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto rf = realize_font(*dc);
  if (!rf) return FALSE;
  for (UINT ch = wFirst; ch <= wLast; ++ch) {
    const GLYPHDATA* gd = rf->font->glyph(rf->font->glyph_of(ch), false);
    // The glyph's measures are fixed point with four fraction bits, hence the 16.
    const double k = rf->to_logical / 16.0;
    // A character with no glyph data reports zero widths.
    ABC abc{};
    if (gd) {
      abc.abcA = static_cast<int>(std::lround(gd->fxA * k));
      abc.abcB = static_cast<UINT>(std::lround((gd->fxAB - gd->fxA) * k));
      // C is what remains of the rounded advance, so A + B + C adds up to it. With to_logical 1,
      // fxA 8, fxAB 112 and fxD 120 give A = 1, B = 7 and an advance of 8, so C = 0; rounding C by
      // itself would give 1 and a sum of 9.
      abc.abcC = static_cast<int>(std::lround(gd->fxD * k)) - abc.abcA - static_cast<int>(abc.abcB);
    }
    lpABC[ch - wFirst] = abc;
  }
  return TRUE;
}

}  // extern "C"
