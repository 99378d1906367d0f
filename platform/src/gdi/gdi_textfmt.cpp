// Formatted text (DrawTextW), font enumeration and character sets.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "gdi/gdi_text.h"
#include "vplat/fault.h"
#include "vplat/machine.h"

namespace vplat::gdi {
namespace {

// Draws or sizes text in a rectangle, lists TrueType and printer fonts through a caller's
// callback, and translates between character sets, code pages and signature bits. DrawTextW works
// in a fixed order: tabs, line splitting, mnemonic marks, wrapping, then measuring and output. The
// mark positions are taken from the stripped text, so wrapping has to carry them along with the
// lines. While it draws it borrows the DC's text alignment and background colour, and both are put
// back on success and on failure. The font listing first settles which faces to show and under
// which names, and only then calls back.
struct CharsetRow {
  BYTE charset;
  UINT code_page;
  DWORD signature;  // FONTSIGNATURE.fsCsb[0] bit
};

// TranslateCharsetInfo takes the first row that matches, so the order counts when a signature has
// several bits. 0x00000005 shares a bit with the ANSI and the Russian row and gives ANSI_CHARSET.
constexpr CharsetRow kCharsets[] = {
    {ANSI_CHARSET, 1252, 0x00000001},        {EASTEUROPE_CHARSET, 1250, 0x00000002},
    {RUSSIAN_CHARSET, 1251, 0x00000004},     {GREEK_CHARSET, 1253, 0x00000008},
    {TURKISH_CHARSET, 1254, 0x00000010},     {HEBREW_CHARSET, 1255, 0x00000020},
    {ARABIC_CHARSET, 1256, 0x00000040},      {BALTIC_CHARSET, 1257, 0x00000080},
    {VIETNAMESE_CHARSET, 1258, 0x00000100},  {THAI_CHARSET, 874, 0x00010000},
    {SHIFTJIS_CHARSET, 932, 0x00020000},     {GB2312_CHARSET, 936, 0x00040000},
    {HANGUL_CHARSET, 949, 0x00080000},       {CHINESEBIG5_CHARSET, 950, 0x00100000},
    {JOHAB_CHARSET, 1361, 0x00200000},       {SYMBOL_CHARSET, 42, 0x80000000},
};
static_assert(std::size(kCharsets) == 16);

// The width of a text; nothing when it cannot be measured.
std::optional<LONG> width_of(HDC hdc, const std::u16string& s) {
  SIZE sz{0, 0};
  if (!GetTextExtentPoint32W(hdc, s.data(), static_cast<int>(s.size()), &sz)) return std::nullopt;
  return sz.cx;
}

// Splits a line at spaces into lines no wider than `max`; nothing when a
// width cannot be measured.
std::optional<std::vector<std::u16string>> wrap(HDC hdc, const std::u16string& line, LONG max) {
  // Greedy filling: a word joins the current line as long as the joined text still fits. With room
  // for five equal characters, "aa bb cc" gives "aa bb" and "cc". A word wider than `max` is not
  // broken; it gets a line of its own and sticks out.
  std::vector<std::u16string> out;
  std::u16string cur;
  std::size_t i = 0;
  while (i < line.size()) {
    std::size_t j = line.find(u' ', i);
    if (j == std::u16string::npos) j = line.size();
    const std::u16string word = line.substr(i, j - i);
    const std::u16string tried = cur.empty() ? word : cur + u" " + word;
    std::optional<LONG> width = 0;
    // The first word of a line is taken unmeasured, since it has to go somewhere whatever its
    // width. `width` then stays 0 and is not looked at.
    if (!cur.empty() && !(width = width_of(hdc, tried))) return std::nullopt;
    if (!cur.empty() && *width > max) {
      out.push_back(cur);
      cur = word;
    } else {
      cur = tried;
    }
    i = j + 1;
  }
  // The last line is added even when it is empty, so a blank line of the text keeps its row and
  // the result has at least one entry.
  out.push_back(cur);
  return out;
}

// The values stay in the face's design units and are not scaled to a size. An ascent of 1854 and a
// descent of 434 on an em of 2048 give a height of 2288 and an internal leading of 240; a cell
// smaller than the em gives a leading of 0.
void fill_metrics(const FontFace& f, NEWTEXTMETRICW& ntm) {
  TEXTMETRICW& tm = ntm.tm;
  tm.tmAscent = f.win_ascent;
  tm.tmDescent = f.win_descent;
  tm.tmHeight = f.win_ascent + f.win_descent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - f.units_per_em);
  tm.tmAveCharWidth = f.average_width;
  tm.tmMaxCharWidth = f.units_per_em;
  tm.tmWeight = f.weight;
  tm.tmItalic = f.italic ? 1 : 0;
  tm.tmCharSet = f.charset;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
  // TMPF_FIXED_PITCH means the opposite of its name in the Windows API: the bit is set for
  // variable pitch. Only the family in the high four bits is kept from pitch_family.
  tm.tmPitchAndFamily =
      static_cast<BYTE>((f.pitch_family & 0xF0) | (f.fixed_pitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE);
  // Weight 600 and up counts as bold. An italic face of weight 700 gets both flags, and
  // NTM_REGULAR is left for upright faces below 600.
  ntm.ntmFlags = (f.italic ? NTM_ITALIC : 0) | (f.weight >= 600 ? NTM_BOLD : 0) |
                 (!f.italic && f.weight < 600 ? NTM_REGULAR : 0);
  ntm.ntmSizeEM = static_cast<UINT>(f.units_per_em);
  ntm.ntmCellHeight = static_cast<UINT>(tm.tmHeight);
  ntm.ntmAvgWidth = static_cast<UINT>(f.average_width);
}

// `cap` counts the terminator and must be at least 1, or `cap - 1` would wrap around. A longer
// name is cut: a cap of 32 keeps 31 characters.
void copy_name(WCHAR* dst, std::size_t cap, std::u16string_view s) {
  const std::size_t n = std::min(s.size(), cap - 1);
  std::memcpy(dst, s.data(), n * sizeof(WCHAR));
  dst[n] = 0;
}

}  // namespace

// A '&' is dropped and the character after it is copied without a further look, which is how "&&"
// leaves one '&'. "a&&b&c" becomes "a&bc" with the mark 3. A '&' at the very end has nothing to
// underline and disappears. New marks are appended to what `marks` already holds.
std::u16string strip_prefixes(std::u16string_view s, std::vector<std::size_t>* marks) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'&' && i + 1 < s.size()) {
      ++i;
      // The size before the push is the index the letter will have in the result, not in the
      // source.
      if (marks && s[i] != u'&') marks->push_back(out.size());
    } else if (s[i] == u'&') {
      continue;
    }
    out.push_back(s[i]);
  }
  return out;
}

}  // namespace vplat::gdi

using namespace vplat::gdi;

extern "C" {

int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  VPLAT_FAIL_POINT("DrawTextW", ERROR_INVALID_HANDLE, 0);
  auto dc = dc_for(hdc);
  // Null text is accepted only with a count of 0 and is then laid out as one empty line. A
  // negative count means the text ends at its terminator, so there it needs a real pointer.
  if (!dc || !lprc || (!lpchText && cchText != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string text = cchText < 0 ? std::u16string(vplat::wview(lpchText))
                                    : std::u16string(lpchText, static_cast<std::size_t>(cchText));
  if (format & DT_EXPANDTABS) {
    std::u16string expanded;
    for (char16_t ch : text) {
      // Tab stops lie 8 characters apart, whatever the font's widths. After "ab" a tab adds 6
      // spaces, and at a stop it adds a full 8.
      if (ch == u'\t') expanded.append(8 - expanded.size() % 8, u' ');
      else expanded.push_back(ch);
    }
    text = expanded;
  }
  std::vector<std::u16string> lines;
  // Line breaks are removed without a space in their place, so "a\r\nb" is drawn as "ab". There is
  // exactly one line from here on, which the vertical placement below relies on.
  if (format & DT_SINGLELINE) {
    std::u16string one;
    for (char16_t ch : text)
      if (ch != u'\r' && ch != u'\n') one.push_back(ch);
    lines.push_back(one);
  } else {
    std::size_t at = 0;
    // The text after the last break is a line too: "a\n" gives "a" and an empty line. Starting at
    // the very end is still valid for substr.
    while (true) {
      const std::size_t nl = text.find(u'\n', at);
      std::u16string line = text.substr(at, nl == std::u16string::npos ? std::u16string::npos : nl - at);
      if (!line.empty() && line.back() == u'\r') line.pop_back();
      lines.push_back(line);
      if (nl == std::u16string::npos) break;
      at = nl + 1;
    }
  }
  // The letters a mnemonic mark underlines, by line.
  std::vector<std::vector<std::size_t>> marks(lines.size());
  if (!(format & DT_NOPREFIX))
    for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = strip_prefixes(lines[i], &marks[i]);
  if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
    std::vector<std::u16string> wrapped;
    std::vector<std::vector<std::size_t>> wrapped_marks;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // The rectangle's width on entry is the limit, also under DT_CALCRECT, so a caller who only
      // wants the size must still set left and right.
      auto parts = wrap(hdc, lines[i], lprc->right - lprc->left);
      if (!parts) return 0;
      // The parts follow each other in the line, one space dropped between
      // two of them.
      std::size_t start = 0;
      for (auto& w : *parts) {
        std::vector<std::size_t> own;
        for (std::size_t m : marks[i])
          if (m >= start && m < start + w.size()) own.push_back(m - start);
        // This must come before the move below, which may empty `w`. If "ab cd" breaks in two, the
        // second part starts at 3, and a mark at 4 becomes 1 in it.
        start += w.size() + 1;
        wrapped.push_back(std::move(w));
        wrapped_marks.push_back(std::move(own));
      }
    }
    lines = std::move(wrapped);
    marks = std::move(wrapped_marks);
  }
  TEXTMETRICW tm{};
  if (!GetTextMetricsW(hdc, &tm)) return 0;
  const LONG line_h = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  const LONG total_h = line_h * static_cast<LONG>(lines.size());
  // Only the right and bottom edges are changed, and nothing is drawn. Three lines of height 16
  // give a bottom of top + 48.
  if (format & DT_CALCRECT) {
    LONG widest = 0;
    for (const auto& l : lines) {
      const std::optional<LONG> w = width_of(hdc, l);
      if (!w) return 0;
      widest = std::max(widest, *w);
    }
    lprc->right = lprc->left + widest;
    lprc->bottom = lprc->top + total_h;
    return total_h;
  }
  LONG y = lprc->top;
  // Vertical placement applies to a single line only. Between 10 and 50 a line of height 16 starts
  // at 22 when centred and at 34 at the bottom.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = lprc->top + (lprc->bottom - lprc->top - line_h) / 2;
    else if (format & DT_BOTTOM) y = lprc->bottom - line_h;
  }
  // The loop computes the top left corner of each line, so the caller's alignment must not shift
  // it again. Replacing the whole value also clears TA_UPDATECP, under which x and y would be
  // ignored.
  const UINT align = dc->state.text_align;
  dc->state.text_align = TA_LEFT | TA_TOP;
  const UINT options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
  const COLORREF background = dc->state.bk_color;
  // From here on an error exit has to go through `fail`, or the caller's DC would keep the
  // borrowed alignment or colour.
  const auto fail = [&] {
    dc->state.text_align = align;
    dc->state.bk_color = background;
    return 0;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::u16string& l = lines[i];
    const std::optional<LONG> measured = width_of(hdc, l);
    if (!measured) return fail();
    const LONG w = *measured;
    LONG x = lprc->left;
    if (format & DT_CENTER) x = lprc->left + (lprc->right - lprc->left - w) / 2;
    else if (format & DT_RIGHT) x = lprc->right - w;
    if (!ExtTextOutW(hdc, x, y, options, lprc, l.data(), static_cast<UINT>(l.size()), nullptr)) return fail();
    // A marked letter is underlined in the text's colour, one pixel below
    // the baseline.
    for (std::size_t m : marks[i]) {
      // The bar spans the difference between the widths of the text up to the letter and through
      // it. For a mark at 0 it starts at x and is as wide as the first letter.
      const std::optional<LONG> before = width_of(hdc, l.substr(0, m));
      const std::optional<LONG> through = width_of(hdc, l.substr(0, m + 1));
      if (!before || !through) return fail();
      RECT bar{x + *before, y + tm.tmAscent + 1, x + *through, y + tm.tmAscent + 2};
      // The bar is its own rectangle in the call below, so lprc cannot clip it there and the cut
      // is made by hand.
      if (!(format & DT_NOCLIP)) {
        bar.left = std::max(bar.left, lprc->left);
        bar.right = std::min(bar.right, lprc->right);
        bar.top = std::max(bar.top, lprc->top);
        bar.bottom = std::min(bar.bottom, lprc->bottom);
      }
      if (bar.left >= bar.right || bar.top >= bar.bottom) continue;
      // ETO_OPAQUE without text fills the rectangle with the background colour, so the text colour
      // takes its place for this one call. It is put back before the result is checked, since the
      // next line may paint its background.
      dc->state.bk_color = dc->state.text_color;
      const BOOL drawn = ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &bar, nullptr, 0, nullptr);
      dc->state.bk_color = background;
      if (!drawn) return fail();
    }
    y += line_h;
  }
  dc->state.text_align = align;
  return total_h;
}

int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam) {
  VPLAT_FAIL_POINT("EnumFontFamiliesW", ERROR_INVALID_PARAMETER, 0);
  auto dc = dc_for(hdc);
  if (!dc || !lpProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto faces = font_faces();
  const std::u16string wanted(vplat::wview(lpLogfont));
  // Each face with the family name it is listed under.
  std::vector<std::pair<std::shared_ptr<const FontFace>, std::u16string>> chosen;
  auto has_family = [&](std::u16string_view family) {
    return std::any_of(faces.begin(), faces.end(), [&](const auto& f) { return vplat::equal_nocase(f->family, family); });
  };
  if (wanted.empty()) {
    // One face per family: the one closest to regular.
    for (const auto& f : faces) {
      auto it = std::find_if(chosen.begin(), chosen.end(),
                             [&](const auto& c) { return vplat::equal_nocase(c.first->family, f->family); });
      // Lower is closer to regular. Weight 700 scores 300, a width of 3 scores 200 and italic adds
      // 1000, so an upright bold face beats a regular italic one. On a tie the earlier face stays.
      auto score = [](const FontFace& x) { return std::abs(x.weight - 400) + 100 * std::abs(x.width - 5) + (x.italic ? 1000 : 0); };
      if (it == chosen.end()) chosen.emplace_back(f, f->family);
      else if (score(*f) < score(*it->first)) it->first = f;
    }
    // Fixed before the aliases are added, so an alias is matched against real families and not
    // against another alias. The index stays valid when the vector grows.
    const std::size_t own = chosen.size();
    for (const FamilyAlias& alias : core_family_aliases()) {
      if (has_family(alias.name)) continue;
      for (std::size_t i = 0; i < own; ++i)
        if (vplat::equal_nocase(chosen[i].second, alias.family)) chosen.emplace_back(chosen[i].first, alias.name);
    }
  } else {
    std::u16string family = wanted;
    // An alias counts only when no installed family bears the name itself. The faces found through
    // it are listed under the name that was asked for.
    for (const FamilyAlias& alias : core_family_aliases())
      if (vplat::equal_nocase(wanted, alias.name) && !has_family(wanted)) family = alias.family;
    for (const auto& f : faces)
      if (vplat::equal_nocase(f->family, family)) chosen.emplace_back(f, family == wanted ? f->family : wanted);
  }
  // With nothing to list the callback is never called and the result is 1. A callback that returns
  // 0 ends the listing at once, including the printer fonts.
  int result = 1;
  for (const auto& [f, listed] : chosen) {
    ENUMLOGFONTW elf{};
    elf.elfLogFont.lfHeight = f->win_ascent + f->win_descent;
    elf.elfLogFont.lfWeight = f->weight;
    elf.elfLogFont.lfItalic = f->italic ? 1 : 0;
    elf.elfLogFont.lfCharSet = f->charset;
    elf.elfLogFont.lfOutPrecision = OUT_TT_PRECIS;
    elf.elfLogFont.lfQuality = DEFAULT_QUALITY;
    elf.elfLogFont.lfPitchAndFamily = f->pitch_family;
    copy_name(elf.elfLogFont.lfFaceName, LF_FACESIZE, listed);
    copy_name(elf.elfFullName, LF_FULLFACESIZE, listed == f->family ? f->full_name : listed);
    copy_name(elf.elfStyle, LF_FACESIZE, f->style);
    NEWTEXTMETRICW ntm{};
    fill_metrics(*f, ntm);
    // Both structures live for one turn of the loop, so the callback must copy what it wants to
    // keep.
    result = lpProc(&elf.elfLogFont, &ntm.tm, TRUETYPE_FONTTYPE, lParam);
    if (result == 0) return 0;
  }
  // A printer's own fonts.
  if (Device* device = dc->target ? dc->target->device() : (dc->job && dc->job->device ? dc->job->device.get() : nullptr)) {
    const auto& names = device->device_fonts();
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i].empty() || (!wanted.empty() && !vplat::equal_nocase(names[i], wanted))) continue;
      // Device fonts are numbered from 1, the names from 0.
      const IFIMETRICS* ifi = device->device_font_metrics(static_cast<ULONG>(i + 1));
      ENUMLOGFONTW elf{};
      NEWTEXTMETRICW ntm{};
      elf.elfLogFont.lfHeight = ifi->fwdWinAscender + ifi->fwdWinDescender;
      elf.elfLogFont.lfWeight = ifi->usWinWeight;
      elf.elfLogFont.lfCharSet = ifi->jWinCharSet;
      elf.elfLogFont.lfOutPrecision = OUT_DEVICE_PRECIS;
      elf.elfLogFont.lfPitchAndFamily = ifi->jWinPitchAndFamily;
      copy_name(elf.elfLogFont.lfFaceName, LF_FACESIZE, names[i]);
      copy_name(elf.elfFullName, LF_FULLFACESIZE, names[i]);
      ntm.tm.tmHeight = elf.elfLogFont.lfHeight;
      ntm.tm.tmAscent = ifi->fwdWinAscender;
      ntm.tm.tmDescent = ifi->fwdWinDescender;
      ntm.tm.tmAveCharWidth = ifi->fwdAveCharWidth;
      ntm.tm.tmMaxCharWidth = ifi->fwdMaxCharInc;
      ntm.tm.tmWeight = ifi->usWinWeight;
      ntm.tm.tmCharSet = ifi->jWinCharSet;
      // The low two bits hold the pitch, and TMPF_FIXED_PITCH is again set for variable pitch.
      // 0x31, fixed and modern, becomes 0x38 with TMPF_DEVICE.
      ntm.tm.tmPitchAndFamily = static_cast<BYTE>((ifi->jWinPitchAndFamily & 0xF0) | TMPF_DEVICE |
                                                  ((ifi->jWinPitchAndFamily & 3) == FIXED_PITCH ? 0 : TMPF_FIXED_PITCH));
      ntm.ntmSizeEM = static_cast<UINT>(ifi->fwdUnitsPerEm);
      result = lpProc(&elf.elfLogFont, &ntm.tm, DEVICE_FONTTYPE, lParam);
      if (result == 0) return 0;
    }
  }
  return result;
}

BOOL WINAPI TranslateCharsetInfo(DWORD* lpSrc, LPCHARSETINFO lpCs, DWORD dwFlags) {
  VPLAT_FAIL_POINT("TranslateCharsetInfo", ERROR_INVALID_PARAMETER, FALSE);
  if (!lpCs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // For a character set or code page the pointer itself carries the number and must not be read.
  const auto value = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(lpSrc));
  for (const CharsetRow& row : kCharsets) {
    bool match = false;
    switch (dwFlags) {
      case TCI_SRCCHARSET: match = row.charset == value; break;
      case TCI_SRCCODEPAGE: match = row.code_page == value; break;
      // Here lpSrc is a real pointer, and it must point at the code page bits (fsCsb), not at the
      // start of a FONTSIGNATURE.
      case TCI_SRCFONTSIG: match = lpSrc && (lpSrc[0] & row.signature); break;
      default: break;
    }
    if (!match) continue;
    *lpCs = CHARSETINFO{row.charset, row.code_page, FONTSIGNATURE{{0, 0, 0, 0}, {row.signature, 0}}};
    return TRUE;
  }
  return FALSE;
}

}  // extern "C"
