// The date and time picker ("SysDateTimePick32"): a date and time shown
// through a format of fields, each field chosen with the mouse or the Left
// and Right keys and changed with Up and Down, digits, or the arrows of
// DTS_UPDOWN. Every change of a field tells DTN_DATETIMECHANGE. The drop-down
// month calendar of the date styles is not there: a date is changed field
// by field.
#include <algorithm>
#include <array>

#include "user/controls.h"
#include "user/draw.h"
#include "vplat/kernel.h"

namespace vplat::user {
namespace {

// Width in pixels of the DTS_UPDOWN strip at the right edge. Only arrows() turns it into a
// rectangle, so painting and hit testing agree on it.
constexpr int kArrowsWidth = 16;
constexpr int kMargin = 2;

constexpr std::array<const char16_t*, 12> kMonths = {u"January", u"February", u"March",     u"April",
                                                     u"May",     u"June",     u"July",      u"August",
                                                     u"September", u"October", u"November", u"December"};
// Sunday comes first because wDayOfWeek and weekday() count from Sunday as 0, and show() indexes
// the table with that number.
constexpr std::array<const char16_t*, 7> kDays = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                  u"Thursday", u"Friday", u"Saturday"};

// kHour12, kHour24 and kAmPm are three views of the one wHour, so changing through one of them can
// change what the others show.
enum class Field { kText, kDay, kWeekday, kMonth, kYear, kHour12, kHour24, kMinute, kSecond, kAmPm };

struct Piece {
  Field field = Field::kText;
  int width = 0;  // the count of the format letter (d: 1, dd: 2 ...)
  std::u16string text;  // a literal
};

// Neither the parsed format nor its rectangles are stored. pieces() and places() work them out
// again at each use, so a new format, font, style or time leaves no cache to refresh.
struct PickerState : ControlData {
  SYSTEMTIME time{};
  bool none = false;  // DTS_SHOWNONE: no date
  std::u16string format;  // empty: the style's own
  // An index into the list pieces() returns, literals included, so it means something only for the
  // current format. It is -1 until the focus or a change picks a field.
  int field = -1;         // the chosen piece
  // The value of the first digit, or -1 when the next digit starts a new number. Moving to another
  // field or stepping one sets it back to -1.
  int typed = -1;         // the digits typed into the chosen piece so far
  bool focused = false;
};

PickerState& state(HWND picker) { return control_data<PickerState>(picker); }

// 2024 and 2000 are leap years, 1900 is not: it divides by 100 but not by 400.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in(int year, int month) {
  static constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The clamp keeps the table index in range for a bad month: 0 reads January and 13 reads
  // December.
  return month == 2 && leap(year) ? 29 : kDaysIn[std::clamp(month, 1, 12) - 1];
}

// Sunday 0 (Zeller's rule).
WORD weekday(int y, int m, int d) {
  // The rule counts January and February as months 13 and 14 of the year before, so the leap day
  // falls at the end of its year.
  if (m < 3) m += 12, --y;
  const int k = y % 100, j = y / 100;
  // For 1 January 2000, m is 13, k is 99 and j is 19: 1 + 36 + 99 + 24 + 4 + 95 = 259, which
  // divides by 7, so h is 0, a Saturday. The next line turns that into 6, with Sunday as 0.
  const int h = (d + 13 * (m + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;  // Saturday 0
  return static_cast<WORD>((h + 6) % 7);
}

// wDayOfWeek is not checked, because DTM_SETSYSTEMTIME works it out itself. The month is tested
// before days_in(), which would otherwise clamp a bad month and accept it.
bool valid(const SYSTEMTIME& t) {
  return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
         t.wDay <= days_in(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 && t.wMilliseconds < 1000;
}

// The style values share bits: DTS_TIMEFORMAT is 9, DTS_SHORTDATECENTURYFORMAT is 12 and
// DTS_LONGDATEFORMAT is 4. The first two therefore need a compare of the whole mask, and the
// century test must come before the long date test, which 12 would also pass.
std::u16string own_format(DWORD style) {
  if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) return u"h:mm:ss tt";
  if ((style & DTS_SHORTDATECENTURYFORMAT) == DTS_SHORTDATECENTURYFORMAT) return u"M/d/yyyy";
  if (style & DTS_LONGDATEFORMAT) return u"dddd, MMMM d, yyyy";
  return u"M/d/yyyy";
}

// The format's letters and the fields they stand for.
struct Letter {
  char16_t letter;
  Field field;
};
constexpr Letter kLetters[] = {{u'd', Field::kDay},      {u'M', Field::kMonth},  {u'y', Field::kYear},
                               {u'h', Field::kHour12},   {u'H', Field::kHour24}, {u'm', Field::kMinute},
                               {u's', Field::kSecond},   {u't', Field::kAmPm}};

// Splits a format into runs of one letter and literal text. "h:mm:ss tt" gives seven pieces: h, a
// colon, mm, a colon, ss, a space and tt. Each turn of the loop moves i on by at least one, and a
// quote left open simply runs to the end.
std::vector<Piece> parse(std::u16string_view f) {
  std::vector<Piece> out;
  // Neighbouring literal characters join into one piece, whether quoted or not, so " 'de' "
  // becomes a single piece with the text " de ".
  auto literal = [&](char16_t c) {
    if (out.empty() || out.back().field != Field::kText) out.push_back(Piece{});
    out.back().text.push_back(c);
  };
  for (std::size_t i = 0; i < f.size();) {
    const char16_t c = f[i];
    if (c == u'\'') {
      // A quoted literal; two quotes are one quote.
      ++i;
      while (i < f.size()) {
        if (f[i] == u'\'') {
          // The doubled quote must be tested before the closing one: in 'o''clock' the second
          // quote would otherwise end the literal after the o.
          if (i + 1 < f.size() && f[i + 1] == u'\'') {
            literal(u'\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        literal(f[i++]);
      }
      continue;
    }
    // n is the length of the run of equal characters. It becomes the piece's width, which decides
    // between 5 and 05, or Mar and March.
    std::size_t n = 1;
    while (i + n < f.size() && f[i + n] == c) ++n;
    const auto letter = std::find_if(std::begin(kLetters), std::end(kLetters), [c](const Letter& l) { return l.letter == c; });
    if (letter == std::end(kLetters)) {
      // Characters that are no format letter, such as commas, slashes and spaces, need no quotes
      // and are kept as often as they occur.
      for (std::size_t k = 0; k < n; ++k) literal(c);
      i += n;
      continue;
    }
    Piece p;
    p.width = static_cast<int>(n);
    // Three or four d's name the day of the week.
    p.field = c == u'd' && n >= 3 ? Field::kWeekday : letter->field;
    out.push_back(p);
    i += n;
  }
  return out;
}

std::vector<Piece> pieces(HWND picker, const PickerState& s) {
  return parse(s.format.empty() ? own_format(style_of(picker)) : s.format);
}

// Pads with zeros on the left but does not cut: 5 with two digits gives 05, and 12 with one digit
// stays 12.
std::u16string number(int v, int digits) {
  std::u16string t = vplat::from_utf8(std::to_string(v));
  while (static_cast<int>(t.size()) < digits) t.insert(t.begin(), u'0');
  return t;
}

// The one place where a piece becomes text. Painting, measuring and WM_GETTEXT all go through it,
// so the rectangles used for clicks fit what is drawn.
std::u16string show(const Piece& p, const SYSTEMTIME& t) {
  switch (p.field) {
    case Field::kText:
      return p.text;
    case Field::kDay:
      return number(t.wDay, p.width);
    case Field::kWeekday: {
      const std::u16string name = kDays[t.wDayOfWeek % 7];
      return p.width == 3 ? name.substr(0, 3) : name;
    }
    case Field::kMonth: {
      if (p.width <= 2) return number(t.wMonth, p.width);
      const std::u16string name = kMonths[static_cast<std::size_t>(std::clamp<int>(t.wMonth, 1, 12) - 1)];
      return p.width == 3 ? name.substr(0, 3) : name;
    }
    case Field::kYear:
      // For 2005, y shows 5, yy shows 05, and yyy or longer shows 2005. Four or more letters also
      // pad an earlier value to four digits.
      return p.width <= 2 ? number(t.wYear % 100, p.width) : number(t.wYear, p.width == 3 ? 1 : 4);
    case Field::kHour12:
      // Hour 0 and hour 12 both show as 12, and hour 13 shows as 1.
      return number(t.wHour % 12 == 0 ? 12 : t.wHour % 12, p.width);
    case Field::kHour24:
      return number(t.wHour, p.width);
    case Field::kMinute:
      return number(t.wMinute, p.width);
    case Field::kSecond:
      return number(t.wSecond, p.width);
    case Field::kAmPm: {
      const std::u16string am = t.wHour < 12 ? u"AM" : u"PM";
      return p.width == 1 ? am.substr(0, 1) : am;
    }
  }
  return {};
}

bool editable(const Piece& p) { return p.field != Field::kText && p.field != Field::kWeekday; }

// Changes a field by `by` steps, round within its range.
void step(SYSTEMTIME& t, Field f, int by) {
  // The second addition is needed because % keeps the sign in C++. One step down from day 1 of 31
  // gives (0 - 1) % 31 = -1, then 30, and so day 31. One step up from 31 gives 32 - 1 = 31,
  // remainder 0, and so day 1.
  auto round = [](int v, int lo, int hi) { return lo + ((v - lo) % (hi - lo + 1) + (hi - lo + 1)) % (hi - lo + 1); };
  switch (f) {
    case Field::kDay:
      t.wDay = static_cast<WORD>(round(t.wDay + by, 1, days_in(t.wYear, t.wMonth)));
      break;
    case Field::kMonth:
      t.wMonth = static_cast<WORD>(round(t.wMonth + by, 1, 12));
      break;
    case Field::kYear:
      // The year stops at its ends instead of going round.
      t.wYear = static_cast<WORD>(std::clamp(t.wYear + by, 1601, 9999));
      break;
    // Even the 12-hour field steps through all 24 hours, so going up from 11 AM reaches 12 PM and
    // the AM/PM piece follows.
    case Field::kHour12:
    case Field::kHour24:
      t.wHour = static_cast<WORD>(round(t.wHour + by, 0, 23));
      break;
    case Field::kMinute:
      t.wMinute = static_cast<WORD>(round(t.wMinute + by, 0, 59));
      break;
    case Field::kSecond:
      t.wSecond = static_cast<WORD>(round(t.wSecond + by, 0, 59));
      break;
    case Field::kAmPm:
      // Up and down do the same here, since half a day either way lands on the same hour.
      t.wHour = static_cast<WORD>((t.wHour + 12) % 24);
      break;
    case Field::kText:
    case Field::kWeekday:
      break;
  }
  // A new month or year can be too short for the day: 31 January stepped to February becomes the
  // 28th or 29th. The weekday is worked out after this, from the corrected day.
  t.wDay = static_cast<WORD>(std::min<int>(t.wDay, days_in(t.wYear, t.wMonth)));
  t.wDayOfWeek = weekday(t.wYear, t.wMonth, t.wDay);
}

// A typed value for a field, when it can be one.
bool set_field(SYSTEMTIME& t, Field f, int v) {
  switch (f) {
    case Field::kDay:
      if (v < 1 || v > days_in(t.wYear, t.wMonth)) return false;
      t.wDay = static_cast<WORD>(v);
      break;
    case Field::kMonth:
      if (v < 1 || v > 12) return false;
      t.wMonth = static_cast<WORD>(v);
      break;
    case Field::kHour12:
      if (v < 1 || v > 12) return false;
      // The half of the day is kept and 12 counts as 0 within it: 12 typed in the morning gives
      // hour 0, in the afternoon hour 12.
      t.wHour = static_cast<WORD>(v % 12 + (t.wHour >= 12 ? 12 : 0));
      break;
    case Field::kHour24:
      if (v > 23) return false;
      t.wHour = static_cast<WORD>(v);
      break;
    case Field::kMinute:
    case Field::kSecond:
      if (v > 59) return false;
      (f == Field::kMinute ? t.wMinute : t.wSecond) = static_cast<WORD>(v);
      break;
    default:
      return false;
  }
  t.wDay = static_cast<WORD>(std::min<int>(t.wDay, days_in(t.wYear, t.wMonth)));
  t.wDayOfWeek = weekday(t.wYear, t.wMonth, t.wDay);
  return true;
}

// Callers change time, field and typed first and call this last, so a parent that reads the picker
// back while handling the notification gets the new value.
void changed(HWND picker, PickerState& s) {
  InvalidateRect(picker, nullptr, TRUE);
  NMDATETIMECHANGE nm{};
  nm.dwFlags = s.none ? GDT_NONE : GDT_VALID;
  nm.st = s.time;
  notify_parent(picker, DTN_DATETIMECHANGE, nm.nmhdr);
}

// The editable pieces in order, and the next one from `at` by `by`.
int next_field(const std::vector<Piece>& ps, int at, int by) {
  for (int i = at + by; i >= 0 && i < static_cast<int>(ps.size()); i += by)
    if (editable(ps[static_cast<std::size_t>(i)])) return i;
  return at;
}

int first_field(const std::vector<Piece>& ps) { return next_field(ps, -1, 1); }

void step_field(HWND picker, PickerState& s, int by) {
  const auto ps = pieces(picker, s);
  // The index can be -1 after DTM_SETFORMATW, so it is checked against the current pieces. If the
  // second check still fails, the format has no editable field and nothing is changed or notified.
  if (s.field < 0 || s.field >= static_cast<int>(ps.size())) s.field = first_field(ps);
  if (s.field < 0 || s.field >= static_cast<int>(ps.size())) return;
  step(s.time, ps[static_cast<std::size_t>(s.field)].field, by);
  s.typed = -1;
  changed(picker, s);
}

// Each accepted digit takes effect at once, without waiting for a second one.
void type_digit(HWND picker, PickerState& s, int digit) {
  const auto ps = pieces(picker, s);
  if (s.field < 0 || s.field >= static_cast<int>(ps.size())) s.field = first_field(ps);
  if (s.field < 0 || s.field >= static_cast<int>(ps.size())) return;
  const Field f = ps[static_cast<std::size_t>(s.field)].field;
  // In the month field, 1 and then 2 gives 12 and moves on. 1 and then 3 gives 13, which
  // set_field() refuses, so the month becomes 3 and that 3 waits for another digit.
  const int two = s.typed >= 0 ? s.typed * 10 + digit : -1;
  if (two >= 0 && set_field(s.time, f, two)) {
    // Two digits fill the field: typing goes on in the next one.
    s.typed = -1;
    s.field = next_field(ps, s.field, 1);
  } else if (set_field(s.time, f, digit)) {
    s.typed = digit;
  } else {
    return;
  }
  changed(picker, s);
}

// The pieces' places on one line.
std::vector<RECT> places(HWND picker, const PickerState& s, const std::vector<Piece>& ps) {
  RECT c;
  GetClientRect(picker, &c);
  std::vector<RECT> out;
  int x = kMargin;
  for (const Piece& p : ps) {
    const int w = text_size(font_of(s), show(p, s.time)).cx;
    out.push_back({x, 0, x + w, c.bottom});
    x += w;
  }
  return out;
}

RECT arrows(HWND picker) {
  RECT c;
  GetClientRect(picker, &c);
  return {c.right - kArrowsWidth, 0, c.right, c.bottom};
}

void paint(HWND picker, const PickerState& s) {
  PaintScope paint(picker);
  HDC dc = paint.dc();
  const bool on = enabled(picker);
  draw::fill(dc, paint.client(), draw::sys(on ? COLOR_WINDOW : COLOR_BTNFACE));
  const auto ps = pieces(picker, s);
  const auto at = places(picker, s, ps);
  for (std::size_t i = 0; i < ps.size(); ++i) {
    RECT r = at[i];
    // The chosen field is highlighted only while the picker has the focus, though s.field is
    // remembered without it.
    const bool chosen = s.focused && static_cast<int>(i) == s.field;
    if (chosen) draw::fill(dc, r, draw::sys(COLOR_HIGHLIGHT));
    draw::text(dc, font_of(s), show(ps[i], s.time), r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
               draw::sys(!on ? COLOR_GRAYTEXT : chosen ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  }
  if (style_of(picker) & DTS_UPDOWN) {
    const RECT a = arrows(picker);
    for (bool up : {true, false}) {
      RECT half = up ? RECT{a.left, a.top, a.right, (a.top + a.bottom) / 2} : RECT{a.left, (a.top + a.bottom) / 2, a.right, a.bottom};
      draw::button_face(dc, half, false);
      draw::arrow(dc, half, up ? draw::Arrow::kUp : draw::Arrow::kDown, draw::sys(on ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    }
  }
}

void click(HWND picker, PickerState& s, POINT p) {
  const auto ps = pieces(picker, s);
  // The arrows are tested before the pieces, because a long text can run underneath them and
  // paint() draws the arrows on top.
  if ((style_of(picker) & DTS_UPDOWN) && contains(arrows(picker), p)) {
    const RECT a = arrows(picker);
    step_field(picker, s, p.y < (a.top + a.bottom) / 2 ? 1 : -1);
    return;
  }
  const auto at = places(picker, s, ps);
  for (std::size_t i = 0; i < ps.size(); ++i)
    if (editable(ps[i]) && contains(at[i], p)) {
      s.field = static_cast<int>(i);
      s.typed = -1;
      InvalidateRect(picker, nullptr, TRUE);
    }
}

std::u16string shown_text(HWND picker, const PickerState& s) {
  std::u16string t;
  for (const Piece& p : pieces(picker, s)) t += show(p, s.time);
  return t;
}

}  // namespace

LRESULT CALLBACK datetime_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = find_window(hwnd);
  if (!w) return 0;
  PickerState& s = state(hwnd);
  // Messages common to the controls are offered out first. What they leave goes through the first
  // switch, then common_message(), then the second switch, so a case in the first switch wins over
  // common_message().
  if (LRESULT r; common_control_message(hwnd, message, lParam, r)) return r;
  switch (message) {
    case WM_NCCREATE:
      // The sunken edge takes the place of a plain border. DefWindowProcW then finishes the
      // creation and its answer is passed on.
      w->ex_style |= WS_EX_CLIENTEDGE;
      w->style &= ~WS_BORDER;
      GetLocalTime(&s.time);
      s.time.wMilliseconds = 0;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SETTEXT:
      // The text is always made from the time and the format, so it cannot be set from outside.
      return FALSE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      // Without this, DefWindowProcW would answer with the window's stored text, which the picker
      // does not show.
      return answer_text(shown_text(hwnd, s), message, wParam, lParam);
  }
  if (LRESULT r; common_message(hwnd, s, message, wParam, lParam, r)) return r;
  switch (message) {
    case WM_GETDLGCODE:
      // Asks the dialog manager to leave the arrow keys and characters to the picker; otherwise
      // Left and Right would move between the dialog's controls.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PAINT:
      paint(hwnd, s);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s.focused = message == WM_SETFOCUS;
      if (s.focused && s.field < 0) s.field = first_field(pieces(hwnd, s));
      // A half-typed number does not survive a change of focus.
      s.typed = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      notify_parent_code(hwnd, s.focused ? NM_SETFOCUS : NM_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // SetFocus runs the handlers of other windows and the parent, which may destroy the picker,
      // so it is checked again before the click is used.
      if (IsWindow(hwnd)) click(hwnd, s, point_of(lParam));
      return 0;
    case WM_KEYDOWN: {
      const auto ps = pieces(hwnd, s);
      switch (wParam) {
        case VK_LEFT:
        case VK_RIGHT:
          s.field = next_field(ps, s.field, wParam == VK_LEFT ? -1 : 1);
          s.typed = -1;
          InvalidateRect(hwnd, nullptr, TRUE);
          return 0;
        case VK_UP:
        case VK_DOWN:
          step_field(hwnd, s, wParam == VK_UP ? 1 : -1);
          return 0;
      }
      // Other keys must get here: F1, for one, becomes WM_HELP in DefWindowProcW.
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_CHAR:
      if (wParam >= u'0' && wParam <= u'9') type_digit(hwnd, s, static_cast<int>(wParam - u'0'));
      return 0;
    case DTM_GETSYSTEMTIME:
      if (!lParam) return GDT_ERROR;
      // The caller's structure is left unwritten when there is no date.
      if (s.none) return GDT_NONE;
      *reinterpret_cast<SYSTEMTIME*>(lParam) = s.time;
      return GDT_VALID;
    case DTM_SETSYSTEMTIME: {
      if (wParam == GDT_NONE) {
        if (!(w->style & DTS_SHOWNONE)) return FALSE;
        s.none = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
      }
      const auto* t = reinterpret_cast<const SYSTEMTIME*>(lParam);
      // A refused time leaves the picker as it was. An accepted one repaints without
      // DTN_DATETIMECHANGE, so a parent may set the time from its own handler without being called
      // again.
      if (wParam != GDT_VALID || !t || !valid(*t)) return FALSE;
      s.time = *t;
      // The caller's wDayOfWeek is not relied on; the weekday comes from the date.
      s.time.wDayOfWeek = weekday(t->wYear, t->wMonth, t->wDay);
      s.none = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case DTM_SETFORMATW:
      // A null or empty string goes back to the format of the style. The chosen field is dropped
      // because its index belonged to the old pieces.
      s.format = lParam ? std::u16string(vplat::wview(reinterpret_cast<LPCWSTR>(lParam))) : std::u16string();
      s.field = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace vplat::user
