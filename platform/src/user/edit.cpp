// The "Edit" class: a text the user types into, with a selection, a limit
// on what may be typed, a one-step undo, read-only, password and
// digits-only forms, and multi-line text kept as lines joined by "\r\n".
// Every change of the text tells the parent EN_UPDATE, then EN_CHANGE (a
// multi-line box tells no EN_CHANGE for WM_SETTEXT).
#include <algorithm>
#include <cstring>

#include "user/controls.h"
#include "user/draw.h"

namespace vplat::user {
namespace {

// What a user may type at most until EM_LIMITTEXT says otherwise; what
// EM_LIMITTEXT 0 allows.
constexpr UINT kDefaultLimit = 32767;
// Larger values given to EM_LIMITTEXT are cut to this, which still fits the int that positions are
// kept in.
constexpr UINT kMaxLimit = 0x7FFFFFFE;
// The password character of the platform's visual styles (a black circle).
constexpr WCHAR kPasswordDot = 0x25CF;
constexpr int kMargin = 2;  // pixels between the frame and the text

// What the box knows besides its text, which lives in the window itself. Positions are indexes of
// UTF-16 units in that text, each between two characters, from 0 to its length.
struct EditState : ControlData {
  // The anchor stays put while the caret moves, so either may be the larger; sel_min and sel_max
  // put them in order. Equal values mean no selection.
  int anchor = 0;  // the selection: from anchor to caret
  int caret = 0;
  UINT limit = kDefaultLimit;
  WCHAR password = 0;
  // The undo step: the text and selection before the last run of changes.
  bool can_undo = false;
  std::u16string undo_text;
  int undo_anchor = 0, undo_caret = 0;
  // The open run: typing goes on at `run_end` with the same kind of change.
  enum class Run { kNone, kInsert, kDelete } run = Run::kNone;
  // Where the next change must start to belong to the same undo step.
  int run_end = 0;
  bool modified = false;
  bool focused = false;
  // Set while the left button is held after a press in the box; WM_MOUSEMOVE then extends the
  // selection.
  bool mouse = false;
  int scroll = 0;  // pixels of a single line scrolled out at the left
};

bool multiline(HWND hwnd) { return (style_of(hwnd) & ES_MULTILINE) != 0; }

// A reference to the window's own text, so writing to it changes the text without WM_SETTEXT. The
// window must exist.
std::u16string& text_of(HWND hwnd) { return find_window(hwnd)->text; }

int sel_min(const EditState& s) { return std::min(s.anchor, s.caret); }
int sel_max(const EditState& s) { return std::max(s.anchor, s.caret); }

// The parent's code runs inside these calls and may change the box again, so callers finish their
// own changes first.
void notify_change(HWND hwnd, bool change = true) {
  notify_parent(hwnd, EN_UPDATE);
  if (change) notify_parent(hwnd, EN_CHANGE);
}

void redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// The text as the box shows it: the password character in place of each one.
std::u16string shown(HWND hwnd, const EditState& s) {
  const std::u16string& t = text_of(hwnd);
  if (!s.password || multiline(hwnd)) return t;
  // As long as the real text, so an index into one is good for the other.
  return std::u16string(t.size(), s.password);
}

// The lines of a multi-line text: [start, end) of each, "\r\n" between them.
std::vector<std::pair<int, int>> lines_of(std::u16string_view t) {
  // There is at least one line, even in an empty text. "ab\r\ncd" gives [0, 2) and [4, 6), and a
  // break at the very end is followed by an empty line. A lone "\r" or "\n" breaks nothing.
  std::vector<std::pair<int, int>> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = t.find(u"\r\n", start);
    if (at == std::u16string_view::npos) {
      lines.emplace_back(static_cast<int>(start), static_cast<int>(t.size()));
      return lines;
    }
    lines.emplace_back(static_cast<int>(start), static_cast<int>(at));
    start = at + 2;
  }
}

int line_index_of(std::u16string_view t, int pos) {
  const auto lines = lines_of(t);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (pos <= lines[i].second) return static_cast<int>(i);
  return static_cast<int>(lines.size()) - 1;
}

void select(HWND hwnd, EditState& s, int anchor, int caret) {
  const int n = static_cast<int>(text_of(hwnd).size());
  s.anchor = std::clamp(anchor, 0, n);
  s.caret = std::clamp(caret, 0, n);
  // Moving the caret or the selection closes the run, so typing afterwards starts a new undo step.
  s.run = EditState::Run::kNone;
  redraw(hwnd);
}

// Keeps the text before a new run of changes for EM_UNDO.
void open_run(HWND hwnd, EditState& s, EditState::Run kind, int at) {
  // A change of the same kind that starts where the last one ended joins its step. Typing "abc"
  // into an empty box saves the empty text at "a" with run_end 1; "b" starts at 1 and saves
  // nothing, so one undo takes away all three.
  if (s.run == kind && s.run_end == at) return;
  s.undo_text = text_of(hwnd);
  s.undo_anchor = s.anchor;
  s.undo_caret = s.caret;
  s.can_undo = true;
  s.run = kind;
}

// The selection within the text, whatever changed the text.
void clamp_to_text(HWND hwnd, EditState& s) {
  const int n = static_cast<int>(text_of(hwnd).size());
  s.anchor = std::clamp(s.anchor, 0, n);
  s.caret = std::clamp(s.caret, 0, n);
}

// Puts `with` in place of the selection, the caret after it.
void replace(HWND hwnd, EditState& s, std::u16string_view with) {
  clamp_to_text(hwnd, s);
  std::u16string& t = text_of(hwnd);
  const int from = sel_min(s), to = sel_max(s);
  t.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), with);
  s.anchor = s.caret = from + static_cast<int>(with.size());
  s.modified = true;
  redraw(hwnd);
}

HFONT font(const EditState& s) { return font_of(s); }

// Whether a single line without ES_AUTOHSCROLL still fits the box.
bool fits(HWND hwnd, const EditState& s, std::u16string_view t) {
  if (multiline(hwnd) || (style_of(hwnd) & ES_AUTOHSCROLL)) return true;
  RECT c;
  GetClientRect(hwnd, &c);
  // A password is measured by its shown characters, as those are what must fit.
  const std::u16string dots(t.size(), s.password ? s.password : u'x');
  // The margin counts on both sides: a box 100 pixels wide has room for 96.
  return text_size(font(s), s.password ? std::u16string_view(dots) : t).cx <= width(c) - 2 * kMargin;
}

// A user's change in place of the selection; refused (false) when read-only
// or beyond the limit.
bool user_replace(HWND hwnd, EditState& s, std::u16string_view with, EditState::Run kind) {
  if (style_of(hwnd) & ES_READONLY) return false;
  clamp_to_text(hwnd, s);
  const std::u16string& t = text_of(hwnd);
  // The length the text would have: 10 characters with 3 selected and 1 typed make 8.
  const std::size_t after = t.size() - static_cast<std::size_t>(sel_max(s) - sel_min(s)) + with.size();
  std::u16string next = t;
  next.replace(static_cast<std::size_t>(sel_min(s)), static_cast<std::size_t>(sel_max(s) - sel_min(s)), with);
  // The limit does not hold up a deletion, so a text that the program made longer than the limit
  // can still be shortened. Both tests come before open_run, so a refused change leaves the undo
  // step as it was.
  if ((!with.empty() && after > s.limit) || !fits(hwnd, s, next)) {
    notify_parent(hwnd, EN_MAXTEXT);
    return false;
  }
  // Must come before replace, since it saves the text as it still is.
  open_run(hwnd, s, kind, sel_min(s));
  replace(hwnd, s, with);
  s.run = kind;
  // After typing, the next character starts here; after a deletion, this is where the gap closed.
  s.run_end = s.caret;
  notify_change(hwnd);
  return true;
}

void type_char(HWND hwnd, EditState& s, WCHAR ch) {
  const DWORD style = style_of(hwnd);
  if (ch == 0x08) {  // backspace
    if (sel_min(s) == sel_max(s)) {
      if (s.caret == 0) return;
      const std::u16string& t = text_of(hwnd);
      // A line break is two characters but one step for the user. With the caret at 4 in
      // "ab\r\ncd", backspace selects from 2 to 4, so no half of a break is left behind.
      const bool pair = multiline(hwnd) && s.caret >= 2 && t.compare(static_cast<std::size_t>(s.caret - 2), 2, u"\r\n") == 0;
      const int to = s.caret;
      s.anchor = s.caret - (pair ? 2 : 1);
      s.caret = to;
      // A deletion run goes on backwards: it continues where it ended.
      if (s.run == EditState::Run::kDelete && s.run_end == to) s.run_end = s.anchor;
    }
    // With no selection before, the character to delete is now the selection. Backspace at 5
    // leaves run_end at 4; the next one moves run_end to 3, which is also the new sel_min, so
    // open_run sees the same run going on.
    user_replace(hwnd, s, u"", EditState::Run::kDelete);
    return;
  }
  if (ch == u'\r') {
    // The break goes in as the full pair, the one form that lines_of splits at.
    if (multiline(hwnd) && (style & ES_WANTRETURN)) user_replace(hwnd, s, u"\r\n", EditState::Run::kInsert);
    return;
  }
  // Other control characters, such as those that Ctrl with a letter makes, do not enter the text.
  if (ch < 0x20 || ch == 0x7F) return;
  // A filter on typed characters; EM_REPLACESEL and WM_SETTEXT do not pass through here.
  if ((style & ES_NUMBER) && (ch < u'0' || ch > u'9')) return;
  WCHAR one[1] = {ch};
  if (style & ES_UPPERCASE) CharUpperBuffW(one, 1);
  if (style & ES_LOWERCASE) CharLowerBuffW(one, 1);
  user_replace(hwnd, s, std::u16string_view(one, 1), EditState::Run::kInsert);
}

// Swaps the present text and selection with the saved ones. can_undo stays set, as there is then a
// step to go back to again.
void undo(HWND hwnd, EditState& s) {
  if (!s.can_undo) return;
  std::u16string before = text_of(hwnd);
  const int anchor = s.anchor, caret = s.caret;
  text_of(hwnd) = s.undo_text;
  s.anchor = s.undo_anchor;
  s.caret = s.undo_caret;
  // Undoing again brings the change back.
  s.undo_text = std::move(before);
  s.undo_anchor = anchor;
  s.undo_caret = caret;
  // Closed so that the next typing saves the restored text instead of joining the run from before
  // the undo.
  s.run = EditState::Run::kNone;
  s.modified = true;
  redraw(hwnd);
  notify_change(hwnd);
}

// Where a line of `line_width` pixels starts: scrolled, centred or to
// the right for a single line.
int line_left(HWND hwnd, const EditState& s, int line_width) {
  if (multiline(hwnd)) return kMargin;
  RECT c;
  GetClientRect(hwnd, &c);
  // The two lowest style bits hold the alignment, with left as zero.
  const DWORD align = style_of(hwnd) & 3;
  // In a box 100 pixels wide a line of 40 starts at 30 when centred and at 58 on the right. A line
  // too wide for the box starts at the margin, so its beginning shows.
  if (align == ES_CENTER) return std::max(kMargin, (width(c) - line_width) / 2);
  if (align == ES_RIGHT) return std::max(kMargin, width(c) - kMargin - line_width);
  return kMargin - s.scroll;
}

// The character index under a point of the client area.
int index_at(HWND hwnd, const EditState& s, POINT p) {
  const std::u16string t = shown(hwnd, s);
  int line_start = 0, line_end = static_cast<int>(t.size());
  if (multiline(hwnd)) {
    const auto lines = lines_of(t);
    // At least 1, as the point's height is divided by it. Points above or below the text then
    // clamp to the first or last line.
    const int h = std::max(1, font_height(font(s)));
    const int i = std::clamp(p.y / h, 0, static_cast<int>(lines.size()) - 1);
    line_start = lines[static_cast<std::size_t>(i)].first;
    line_end = lines[static_cast<std::size_t>(i)].second;
  }
  const std::u16string_view line = std::u16string_view(t).substr(static_cast<std::size_t>(line_start),
                                                                  static_cast<std::size_t>(line_end - line_start));
  const int x0 = line_left(hwnd, s, text_size(font(s), line).cx);
  for (int i = line_start; i < line_end; ++i) {
    // Both edges are measured as whole prefixes of the line, not by adding up single characters.
    // The middle of the character decides: with the line at 2 and characters 8 wide, x = 5 gives
    // index 0 and x = 6 gives index 1.
    const int left = text_size(font(s), std::u16string_view(t).substr(line_start, i - line_start)).cx;
    const int right = text_size(font(s), std::u16string_view(t).substr(line_start, i + 1 - line_start)).cx;
    if (p.x < x0 + (left + right) / 2) return i;
  }
  return line_end;
}

// Scrolls a single line so that the caret shows.
void scroll_to_caret(HWND hwnd, EditState& s) {
  if (multiline(hwnd)) return;
  RECT c;
  GetClientRect(hwnd, &c);
  const int room = std::max(1, width(c) - 2 * kMargin);
  const std::u16string t = shown(hwnd, s);
  const int x = text_size(font(s), std::u16string_view(t).substr(0, static_cast<std::size_t>(s.caret))).cx;
  // With room for 96 pixels and the caret at 120, scroll becomes 24, which puts the caret at the
  // right end. If the caret then goes back to 10, the next line lowers scroll to 10.
  if (x - s.scroll > room) s.scroll = x - room;
  if (x < s.scroll) s.scroll = x;
  s.scroll = std::max(0, s.scroll);
}

void paint(HWND hwnd, EditState& s) {
  // Comes before any drawing, because line_left places a left-aligned line by s.scroll.
  scroll_to_caret(hwnd, s);
  PaintScope paint(hwnd);
  HDC dc = paint.dc();
  const RECT& c = paint.client();
  const DWORD style = style_of(hwnd);
  const bool on = enabled(hwnd);
  draw::fill(dc, c, draw::sys(on && !(style & ES_READONLY) ? COLOR_WINDOW : COLOR_BTNFACE));
  const std::u16string t = shown(hwnd, s);
  const int h = font_height(font(s));
  const bool show_selection = (s.focused || (style & ES_NOHIDESEL)) && sel_min(s) != sel_max(s);
  const COLORREF ink = draw::sys(on ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  // A single-line box is drawn as one line even if its text holds a line break.
  const auto lines = multiline(hwnd) ? lines_of(t) : std::vector<std::pair<int, int>>{{0, static_cast<int>(t.size())}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Plain copies: clang 14 cannot capture structured bindings.
    const int from = lines[i].first, to = lines[i].second;
    const std::u16string_view line = std::u16string_view(t).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    const int x = line_left(hwnd, s, text_size(font(s), line).cx);
    const int y = multiline(hwnd) ? static_cast<int>(i) * h : std::max(0, (height(c) - h) / 2);
    // The x of a position in the text; positions outside this line clamp to its ends.
    auto x_of = [&](int index) {
      return x + text_size(font(s), line.substr(0, static_cast<std::size_t>(std::clamp(index - from, 0, to - from)))).cx;
    };
    RECT r{x, y, c.right, y + h};
    draw::text(dc, font(s), line, r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP, ink);
    // The selection must reach this line, or `a` could pass `b` below and the length of the part
    // would be negative.
    if (show_selection && sel_max(s) >= from && sel_min(s) <= to) {
      // The selected part again, in the highlight colours.
      const int a = std::max(sel_min(s), from), b = std::min(sel_max(s), to);
      RECT sel{x_of(a), y, x_of(b), y + h};
      draw::fill(dc, sel, draw::sys(COLOR_HIGHLIGHT));
      const std::u16string_view part = line.substr(static_cast<std::size_t>(a - from), static_cast<std::size_t>(b - a));
      draw::text(dc, font(s), part, sel, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP,
                 draw::sys(COLOR_HIGHLIGHTTEXT));
    }
    if (s.focused && s.caret >= from && s.caret <= to && !show_selection)
      draw::line(dc, x_of(s.caret), y, x_of(s.caret), y + h - 1, draw::sys(COLOR_WINDOWTEXT));
  }
}

void move_caret(HWND hwnd, EditState& s, int to) {
  const int n = static_cast<int>(text_of(hwnd).size());
  to = std::clamp(to, 0, n);
  // With shift down the anchor stays and the selection grows or shrinks; otherwise both ends go to
  // the new place.
  select(hwnd, s, shift_down() ? s.anchor : to, to);
}

// A caret step over one character, or over a line break of a multi-line text.
int step(HWND hwnd, int at, int by) {
  // In "ab\r\ncd" a step left from 4 gives 2 and a step right from 2 gives 4. The result may lie
  // one outside the text at either end; move_caret clamps it.
  const std::u16string& t = text_of(hwnd);
  if (multiline(hwnd)) {
    if (by < 0 && at >= 2 && t.compare(static_cast<std::size_t>(at - 2), 2, u"\r\n") == 0) return at - 2;
    if (by > 0 && t.compare(static_cast<std::size_t>(at), 2, u"\r\n") == 0) return at + 2;
  }
  return at + by;
}

void key(HWND hwnd, EditState& s, UINT vk) {
  const std::u16string& t = text_of(hwnd);
  const auto lines = lines_of(t);
  const auto& line = lines[static_cast<std::size_t>(line_index_of(t, s.caret))];
  switch (vk) {
    case VK_LEFT:
      // Without shift an arrow key first drops the selection and puts the caret at its near end,
      // without a further step.
      if (!shift_down() && sel_min(s) != sel_max(s)) return select(hwnd, s, sel_min(s), sel_min(s));
      return move_caret(hwnd, s, step(hwnd, s.caret, -1));
    case VK_RIGHT:
      if (!shift_down() && sel_min(s) != sel_max(s)) return select(hwnd, s, sel_max(s), sel_max(s));
      return move_caret(hwnd, s, step(hwnd, s.caret, 1));
    case VK_HOME:
      return move_caret(hwnd, s, line.first);
    case VK_END:
      return move_caret(hwnd, s, line.second);
    case VK_DELETE:
      if (sel_min(s) == sel_max(s)) {
        if (s.caret >= static_cast<int>(t.size())) return;
        // The next character, or a whole line break, becomes the selection. The caret stays at its
        // start, so repeated Delete keeps the same sel_min and makes one undo step.
        s.anchor = step(hwnd, s.caret, 1);
      }
      user_replace(hwnd, s, u"", EditState::Run::kDelete);
      return;
  }
}

// A word around a character (a run without blanks), or the run of blanks.
std::pair<int, int> word_at(std::u16string_view t, int at) {
  auto is_word = [](char16_t c) { return c != u' ' && c != u'\t' && c != u'\r' && c != u'\n'; };
  if (at >= static_cast<int>(t.size())) at = static_cast<int>(t.size()) - 1;
  if (at < 0) return {0, 0};
  const bool word = is_word(t[static_cast<std::size_t>(at)]);
  int from = at, to = at;
  while (from > 0 && is_word(t[static_cast<std::size_t>(from - 1)]) == word) --from;
  while (to < static_cast<int>(t.size()) && is_word(t[static_cast<std::size_t>(to)]) == word) ++to;
  return {from, to};
}

LRESULT get_line(HWND hwnd, WPARAM line, LPARAM buffer) {
  auto* out = reinterpret_cast<LPWSTR>(buffer);
  if (!out) return 0;
  WORD size = 0;
  // The caller puts the buffer's size in characters into its first WORD. It must be read before
  // the copy below overwrites it.
  std::memcpy(&size, out, sizeof size);
  const std::u16string& t = text_of(hwnd);
  const auto lines = lines_of(t);
  const std::size_t i = multiline(hwnd) ? static_cast<std::size_t>(line) : 0;
  if (i >= lines.size()) return 0;
  const auto [from, to] = lines[i];
  const int n = std::min<int>(size, to - from);
  std::copy_n(t.begin() + from, n, out);
  // The number of characters copied; no terminating zero is added, so the caller needs this count.
  return n;
}

}  // namespace

LRESULT CALLBACK edit_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = find_window(hwnd);
  if (!w) return 0;
  EditState& s = control_data<EditState>(hwnd);
  // These two messages are handled before common_message gets its turn; the others come after it.
  switch (message) {
    case WM_NCCREATE:
      // A plain border is drawn as the platform's sunken edge.
      if (w->style & WS_BORDER) {
        // Changed before DefWindowProcW sees the message, so it already works with the new styles.
        w->style &= ~WS_BORDER;
        w->ex_style |= WS_EX_CLIENTEDGE;
      }
      if (w->style & ES_PASSWORD) s.password = kPasswordDot;
      if (w->style & ES_MULTILINE) w->style &= ~ES_PASSWORD;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SETTEXT: {
      // The new text is stored first; the old selection, scroll and undo step mean nothing for it
      // and are reset after.
      const LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
      s.anchor = s.caret = 0;
      s.scroll = 0;
      s.can_undo = false;
      s.run = EditState::Run::kNone;
      s.modified = false;
      redraw(hwnd);
      notify_change(hwnd, !multiline(hwnd));
      return r;
    }
  }
  if (LRESULT r; common_message(hwnd, s, message, wParam, lParam, r)) return r;
  switch (message) {
    case WM_GETDLGCODE: {
      // DLGC_HASSETSEL lets a dialog select the whole text when the focus comes by keyboard, and
      // DLGC_WANTARROWS keeps it from using the arrow keys to change controls.
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      const auto* m = reinterpret_cast<const MSG*>(lParam);
      // Claims Enter from the dialog, which would otherwise press its default button.
      if (multiline(hwnd) && m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN && (w->style & ES_WANTRETURN))
        code |= DLGC_WANTALLKEYS;
      // The open list of its combo box takes Enter and Escape.
      if (asks_enter_or_escape(lParam) && combo_dropped(w->parent)) code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_PAINT:
      paint(hwnd, s);
      return 0;
    case WM_SETFOCUS:
      s.focused = true;
      redraw(hwnd);
      notify_parent(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      // The button may come up over another window, so losing the focus also ends the dragging.
      s.mouse = false;
      redraw(hwnd);
      notify_parent(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // Handlers may have kept the focus from coming here; the click then leaves the selection as
      // it is.
      if (GetFocus() != hwnd) return 0;
      const int at = index_at(hwnd, s, point_of(lParam));
      select(hwnd, s, (wParam & MK_SHIFT) ? s.anchor : at, at);
      s.mouse = true;
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      // Uses the shown text, so a password is one single run and a double click selects it all
      // without telling where its words end.
      const auto [from, to] = word_at(shown(hwnd, s), index_at(hwnd, s, point_of(lParam)));
      select(hwnd, s, from, to);
      s.mouse = true;
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s.mouse && (wParam & MK_LBUTTON)) select(hwnd, s, s.anchor, index_at(hwnd, s, point_of(lParam)));
      return 0;
    case WM_LBUTTONUP:
      s.mouse = false;
      return 0;
    case WM_CHAR:
      type_char(hwnd, s, static_cast<WCHAR>(wParam));
      return 0;
    case WM_KEYDOWN:
      // The combo box that this box may be part of gets the key first.
      if (combo_edit_key(hwnd, static_cast<UINT>(wParam))) return 0;
      key(hwnd, s, static_cast<UINT>(wParam));
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case EM_GETSEL: {
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(sel_min(s));
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(sel_max(s));
      // The answer has 16 bits for each end, so positions above 65535 are held there instead of
      // wrapping round; the full values go through the two pointers, either of which may be null.
      return MAKELONG(static_cast<WORD>(std::min(sel_min(s), 0xFFFF)), static_cast<WORD>(std::min(sel_max(s), 0xFFFF)));
    }
    case EM_SETSEL: {
      // -1 as the start leaves no selection; -1 as the end is the end of the text.
      const int n = static_cast<int>(w->text.size());
      const int from = static_cast<int>(wParam), to = static_cast<int>(lParam);
      if (from == -1) {
        select(hwnd, s, s.caret, s.caret);
      } else {
        // (0, -1) selects the whole text with the caret at the end. A start beyond the end is
        // allowed: the anchor is then the larger one.
        select(hwnd, s, from < 0 ? 0 : from, to < 0 ? n : to);
      }
      return 0;
    }
    case EM_REPLACESEL: {
      const auto* with = reinterpret_cast<LPCWSTR>(lParam);
      // run_end is never negative, so -1 matches no open run and the text is saved as a step of
      // its own.
      if (wParam) open_run(hwnd, s, EditState::Run::kNone, -1);
      // The program's own change: neither the limit nor the read-only style stops it. A null text
      // deletes the selection.
      replace(hwnd, s, with ? vplat::wview(with) : std::u16string_view());
      s.run = EditState::Run::kNone;
      notify_change(hwnd);
      return 0;
    }
    case EM_LIMITTEXT:
      // Holds for later input by the user; a text that is already longer is not cut.
      s.limit = wParam ? static_cast<UINT>(std::min<WPARAM>(wParam, kMaxLimit)) : kMaxLimit;
      return 0;
    case EM_GETLIMITTEXT:
      return s.limit;
    case EM_CANUNDO:
      return s.can_undo ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO:
      undo(hwnd, s);
      return TRUE;
    case EM_EMPTYUNDOBUFFER:
      s.can_undo = false;
      s.undo_text.clear();
      s.run = EditState::Run::kNone;
      return 0;
    case EM_SETREADONLY:
      w->style = wParam ? w->style | ES_READONLY : w->style & ~ES_READONLY;
      redraw(hwnd);
      return TRUE;
    case EM_SETPASSWORDCHAR:
      if (multiline(hwnd)) return 0;
      s.password = static_cast<WCHAR>(wParam);
      // The style follows the character, so code that looks at either one sees the same.
      w->style = s.password ? w->style | ES_PASSWORD : w->style & ~ES_PASSWORD;
      redraw(hwnd);
      return 0;
    case EM_GETPASSWORDCHAR:
      return s.password;
    case EM_GETMODIFY:
      return s.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      s.modified = wParam != 0;
      return 0;
    case EM_GETLINE:
      return get_line(hwnd, wParam, lParam);
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(lines_of(w->text).size());
    case EM_LINEINDEX: {
      const auto lines = lines_of(w->text);
      // -1 asks for the line with the caret; a line that does not exist gives -1 as the answer.
      const int line = static_cast<int>(wParam) == -1 ? line_index_of(w->text, s.caret) : static_cast<int>(wParam);
      return line >= 0 && line < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(line)].first : -1;
    }
    case EM_LINEFROMCHAR:
      return line_index_of(w->text, static_cast<int>(wParam) == -1 ? s.caret : static_cast<int>(wParam));
    case EM_LINELENGTH: {
      const auto lines = lines_of(w->text);
      // The message names a character, not a line: in "ab\r\ncd" position 5 gives 2, the length of
      // the second line without its break.
      const int at = static_cast<int>(wParam) == -1 ? s.caret : static_cast<int>(wParam);
      if (at < 0 || at > static_cast<int>(w->text.size())) return 0;
      const auto& line = lines[static_cast<std::size_t>(line_index_of(w->text, at))];
      return line.second - line.first;
    }
    case WM_CLEAR:
      // Goes the user's way, so a read-only box refuses it and it can be undone.
      if (sel_min(s) != sel_max(s)) user_replace(hwnd, s, u"", EditState::Run::kDelete);
      return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace vplat::user
