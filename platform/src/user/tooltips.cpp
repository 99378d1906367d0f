// Tooltips ("tooltips_class32"): a pop-up that shows a tool's text when
// the mouse has rested on the tool for the initial delay, and goes after
// the auto-pop delay, when the mouse leaves the tool or a button goes
// down. A tool is a window (TTF_IDISHWND) or a rectangle of one; with
// TTF_SUBCLASS the tooltip watches that window's mouse messages itself,
// otherwise the program relays them (TTM_RELAYEVENT).
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "user/controls.h"
#include "user/draw.h"
#include "vplat/modules.h"

namespace vplat::user {
namespace {

// Decides when a tool's tip appears and goes, and draws it. Mouse messages reach relay() either
// from watch_proc, put in front of the watched window's own procedure, or from TTM_RELAYEVENT.
// relay() finds the tool under the mouse and starts the show timer; WM_TIMER then calls show() or
// hide(). The tools sit in a vector and are referred to by index, so removing one shifts hover and
// shown. Text requests and show and pop notices are sent to the tool's window, whose handlers can
// call back in. The map of watched windows is shared between tooltips and has its own lock.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr int kInitialDelay = 500;  // the double-click time
constexpr int kPadding = 3;
constexpr int kCursorHeight = 20;   // the tip shows below the mouse pointer

struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  // Together with hwnd it identifies the tool; with TTF_IDISHWND it is itself a window handle.
  UINT_PTR id = 0;
  // In client coordinates of hwnd, and not looked at for a TTF_IDISHWND tool.
  RECT rect{};
  HINSTANCE hinst = nullptr;
  std::u16string text;
  // Kept as a number and loaded whenever the text is needed, not when the tool is added.
  std::optional<UINT> string_id;  // a string of hinst
  bool callback = false;          // asked with TTN_GETDISPINFOW
  LPARAM lParam = 0;

  // The window whose mouse messages tell whether the mouse is on the tool.
  HWND window() const { return (flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(id) : hwnd; }
};

struct TipState : ControlData {
  std::vector<Tool> tools;
  // Above 0 the text wraps at this width; otherwise it stays on one line.
  int max_width = -1;
  bool active = true;
  // In milliseconds: 500 before the first tip, 5000 until it goes, and 100 when moving on from a
  // tool whose tip shows.
  UINT initial = kInitialDelay, autopop = kInitialDelay * 10, reshow = kInitialDelay / 5;
  int hover = -1;  // the tool under the mouse
  int shown = -1;  // the tool whose tip shows
  // The text fetched when the tip was shown. Painting uses this copy and so does not ask the
  // program again.
  std::u16string shown_text;
};

TipState& state(HWND tip) { return control_data<TipState>(tip); }

// Windows watched for their tooltips: the procedure each had before, and
// the tooltips that watch it.
struct Watched {
  WNDPROC previous = nullptr;
  std::vector<HWND> tips;
};
// Guards the map below. Like the map it is not destroyed, so a window that gets messages during
// shutdown can still use both.
std::mutex& watch_lock() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<HWND, Watched>& watched() {
  static auto* m = new std::map<HWND, Watched>;
  return *m;
}

void relay(HWND tip, const MSG& m);

// Stands in for the window's own procedure. It lets the tooltips see the mouse messages first and
// then passes the message on.
LRESULT CALLBACK watch_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC previous = nullptr;
  std::vector<HWND> tips;
  {
    std::lock_guard g(watch_lock());
    auto it = watched().find(hwnd);
    if (it == watched().end()) return DefWindowProcW(hwnd, message, wParam, lParam);
    previous = it->second.previous;
    // The list is copied so that the lock can be dropped before relaying. Relaying sends
    // notifications, and a handler that adds or removes a tool would take the same lock again.
    tips = it->second.tips;
    // WM_NCDESTROY is the last message a window gets, so its record goes now; a later window with
    // the same handle starts afresh.
    if (message == WM_NCDESTROY) watched().erase(it);
  }
  // The range covers moves and the left and right buttons, and leaves out the wheel and the middle
  // button.
  if ((message >= WM_MOUSEMOVE && message <= WM_RBUTTONUP)) {
    const MSG m{hwnd, message, wParam, lParam, 0, {}, 0};
    for (HWND tip : tips)
      if (IsWindow(tip)) relay(tip, m);
  }
  if (message == WM_NCDESTROY && previous) SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  return CallWindowProcW(previous, hwnd, message, wParam, lParam);
}

void watch(HWND tip, HWND hwnd) {
  if (!IsWindow(hwnd)) return;
  std::lock_guard g(watch_lock());
  auto it = watched().find(hwnd);
  // A window is subclassed once however many tooltips watch it. Doing it twice would record
  // watch_proc as its own predecessor, and it would call itself without end.
  if (it == watched().end()) {
    Watched wd;
    wd.previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&watch_proc)));
    wd.tips.push_back(tip);
    watched().emplace(hwnd, std::move(wd));
  } else if (std::find(it->second.tips.begin(), it->second.tips.end(), tip) == it->second.tips.end()) {
    // A tooltip is listed once per window even when several of its tools lie there; otherwise it
    // would handle each message more than once.
    it->second.tips.push_back(tip);
  }
}

// The tooltip stops watching the window when none of its tools needs it.
void unwatch(HWND tip, const TipState& s, HWND hwnd) {
  // Looks at the tools that remain, so remove_tool must erase its tool before calling this.
  for (const Tool& t : s.tools)
    if ((t.flags & TTF_SUBCLASS) && t.window() == hwnd) return;
  std::lock_guard g(watch_lock());
  auto it = watched().find(hwnd);
  if (it == watched().end()) return;
  auto& tips = it->second.tips;
  tips.erase(std::remove(tips.begin(), tips.end(), tip), tips.end());
  // Other tooltips still need the messages, so the subclassing stays.
  if (!tips.empty()) return;
  if (IsWindow(hwnd) && GetWindowLongPtrW(hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&watch_proc))
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.previous));
  watched().erase(it);
}

int find_tool(const TipState& s, HWND hwnd, UINT_PTR id) {
  for (std::size_t i = 0; i < s.tools.size(); ++i)
    if (s.tools[i].hwnd == hwnd && s.tools[i].id == id) return static_cast<int>(i);
  return -1;
}

// Accepts the shortest known form of the structure and anything longer. Fields beyond that form
// may be read only after a further look at cbSize.
const TOOLINFOW* info_of(LPARAM lParam) {
  const auto* ti = reinterpret_cast<const TOOLINFOW*>(lParam);
  return ti && ti->cbSize >= TTTOOLINFOW_V1_SIZE ? ti : nullptr;
}

// Leaves the tool with one source of text: the callback, a string number or a copy of the
// characters. The old source is cleared first, so that it cannot win in text_of.
void set_text(Tool& t, const TOOLINFOW& ti) {
  // The callback mark is a special pointer value and not an address of text, so it is tested
  // before anything reads through it.
  t.callback = ti.lpszText == LPSTR_TEXTCALLBACKW;
  t.string_id.reset();
  t.text.clear();
  t.hinst = ti.hinst;
  if (t.callback) return;
  // A null pointer also passes IS_INTRESOURCE, hence the separate test; it leaves the text empty,
  // and such a tool shows no tip.
  if (ti.lpszText && IS_INTRESOURCE(ti.lpszText)) {
    t.string_id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(ti.lpszText));
  } else if (ti.lpszText) {
    t.text = vplat::wview(ti.lpszText);
  }
}

void fill_info(const Tool& t, TOOLINFOW& ti) {
  ti.uFlags = t.flags;
  ti.hwnd = t.hwnd;
  ti.uId = t.id;
  ti.rect = t.rect;
  ti.hinst = t.hinst;
  // The shorter form of the structure ends before lParam, so writing it there would go past the
  // caller's memory.
  if (ti.cbSize >= TTTOOLINFOW_V2_SIZE) ti.lParam = t.lParam;
  if (t.callback) {
    ti.lpszText = LPSTR_TEXTCALLBACKW;
  } else if (t.string_id) {
    ti.lpszText = const_cast<LPWSTR>(MAKEINTRESOURCEW(*t.string_id));
  } else if (ti.lpszText && !IS_INTRESOURCE(ti.lpszText)) {
    // The caller's buffer holds the text (80 characters, as the platform's).
    copy_text(t.text, ti.lpszText, 80);
  }
}

// The header is the first member of whatever structure the message carries, so its address serves
// for the whole. SendMessageW returns after the handler is done, which lets callers keep the
// structure on their stack. If the tool's window is gone, the answer is 0.
LRESULT tell(HWND tip, const Tool& t, UINT code, NMHDR& header) {
  header.hwndFrom = tip;
  header.idFrom = t.id;
  header.code = code;
  return IsWindow(t.hwnd) ? SendMessageW(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&header)) : 0;
}

std::u16string string_of(HINSTANCE module, UINT id) {
  WCHAR buf[1024] = {};
  const int n = LoadStringW(module, id, buf, 1024);
  // A string that is not found has length 0 and gives empty text, so no tip appears for it.
  return std::u16string(buf, static_cast<std::size_t>(std::max(0, n)));
}

std::u16string text_of(HWND tip, Tool& t) {
  if (t.string_id) return string_of(t.hinst, *t.string_id);
  if (!t.callback) return t.text;
  NMTTDISPINFOW di{};
  // Points at the structure's own buffer to begin with. The program may fill that buffer, set
  // lpszText to text of its own, or give a module and a string number; the lines after the call
  // tell these apart.
  di.lpszText = di.szText;
  di.uFlags = t.flags;
  di.lParam = t.lParam;
  tell(tip, t, TTN_GETDISPINFOW, di.hdr);
  if (di.hinst && di.lpszText && IS_INTRESOURCE(di.lpszText))
    return string_of(di.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(di.lpszText)));
  // What is left here and is no real pointer counts as no text, and is not read through.
  if (!di.lpszText || di.lpszText == LPSTR_TEXTCALLBACKW || IS_INTRESOURCE(di.lpszText)) return {};
  return std::u16string(vplat::wview(di.lpszText));
}

// Used both for measuring in show() and for drawing in paint(). The two must agree, or the text
// would not fit its window.
UINT text_format(HWND tip, const TipState& s) {
  UINT f = DT_LEFT | DT_TOP | DT_EXPANDTABS;
  if (s.max_width > 0) f |= DT_WORDBREAK;
  else f |= DT_SINGLELINE;
  if (style_of(tip) & TTS_NOPREFIX) f |= DT_NOPREFIX;
  return f;
}

void hide(HWND tip, TipState& s) {
  // Stopped even when no tip shows, so hide() can be called at any time.
  KillTimer(tip, kPopTimer);
  if (s.shown < 0) return;
  // A copy, because the program may change the list of tools while it handles TTN_POP.
  const Tool t = s.tools[static_cast<std::size_t>(s.shown)];
  // Cleared before the notification, so a nested hide() returns at once and the program is told a
  // single time.
  s.shown = -1;
  set_window_pos(tip, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  NMHDR header{};
  tell(tip, t, TTN_POP, header);
}

void show(HWND tip, TipState& s, int index) {
  Tool& t = s.tools[static_cast<std::size_t>(index)];
  const std::u16string text = text_of(tip, t);
  // Asking for the text may have run program code that destroyed the tooltip. Empty text means
  // there is nothing to show.
  if (text.empty() || !IsWindow(tip)) return;
  // Set before TTN_SHOW is sent, so that TTM_GETCURRENTTOOLW already answers with this tool.
  s.shown = index;
  s.shown_text = text;
  NMHDR header{};
  tell(tip, t, TTN_SHOW, header);
  // The width given here is where DT_WORDBREAK wraps; DT_CALCRECT then sets the rectangle to the
  // size the text takes.
  RECT size{0, 0, s.max_width > 0 ? s.max_width : 0, 0};
  HDC dc = GetDC(tip);
  SelectObject(dc, font_of(s));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &size, text_format(tip, s) | DT_CALCRECT);
  ReleaseDC(tip, dc);
  const POINT mouse = thread_state().cursor;
  // Padding and a one pixel frame go on both sides: text of 100 by 15 makes a window of 108 by 23.
  // paint() takes the same 4 pixels off each edge.
  set_window_pos(tip, HWND_TOP, mouse.x, mouse.y + kCursorHeight, width(size) + 2 * kPadding + 2,
                 height(size) + 2 * kPadding + 2, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  InvalidateRect(tip, nullptr, TRUE);
  SetTimer(tip, kPopTimer, s.autopop, nullptr);
}

// Whether tips may show now: an active tooltip, and the tool's window in
// the active window unless TTS_ALWAYSTIP.
bool may_show(HWND tip, const TipState& s, const Tool& t) {
  if (!s.active) return false;
  if (style_of(tip) & TTS_ALWAYSTIP) return true;
  // The tool's top-level window must be the active one, so tools in a background window stay
  // silent.
  return root_of(t.window()) == GetActiveWindow();
}

void relay(HWND tip, const MSG& m) {
  TipState& s = state(tip);
  if (m.message != WM_MOUSEMOVE) {
    // A button pressed on a tool takes its tip away.
    KillTimer(tip, kShowTimer);
    hide(tip, s);
    return;
  }
  const POINT p = point_of(m.lParam);
  int hit = -1;
  // The first match in the order the tools were added wins where rectangles overlap.
  for (std::size_t i = 0; i < s.tools.size() && hit < 0; ++i) {
    const Tool& t = s.tools[i];
    // The point is relative to the window that got the message, so it means something only for
    // tools of that window.
    if (t.window() != m.hwnd) continue;
    if ((t.flags & TTF_IDISHWND) || contains(t.rect, p)) hit = static_cast<int>(i);
  }
  if (hit < 0 || !may_show(tip, s, s.tools[static_cast<std::size_t>(hit)])) {
    s.hover = -1;
    KillTimer(tip, kShowTimer);
    hide(tip, s);
    return;
  }
  // Moves within the tool whose tip shows change nothing, so they do not put off the end of its
  // time.
  if (hit == s.shown) return;
  // Noted before hide() clears it, as it chooses the shorter wait below: 100 instead of 500
  // milliseconds by default.
  const bool was_showing = s.shown >= 0;
  if (was_showing) hide(tip, s);
  // WM_TIMER reads this index to know which tool to show.
  s.hover = hit;
  // The mouse must rest on the tool: each move starts the wait again.
  SetTimer(tip, kShowTimer, was_showing ? s.reshow : s.initial, nullptr);
}

void remove_tool(HWND tip, TipState& s, int i) {
  // Comes before the erase, because hide() looks the tool up by its index.
  if (s.shown == i) hide(tip, s);
  if (s.hover == i) {
    s.hover = -1;
    KillTimer(tip, kShowTimer);
  }
  // Kept past the erase, since unwatch needs its window and must no longer find it in the list.
  const Tool gone = s.tools[static_cast<std::size_t>(i)];
  s.tools.erase(s.tools.begin() + i);
  // Tools behind the removed one move down by one: with tool 1 removed, a shown index of 3 becomes
  // 2 and still means the same tool.
  if (s.shown > i) --s.shown;
  if (s.hover > i) --s.hover;
  if (gone.flags & TTF_SUBCLASS) unwatch(tip, s, gone.window());
}

void paint(HWND tip, const TipState& s) {
  PaintScope paint(tip);
  HDC dc = paint.dc();
  RECT r = paint.client();
  draw::fill(dc, r, draw::sys(COLOR_INFOBK));
  draw::frame(dc, r, draw::sys(COLOR_INFOTEXT));
  RECT t{r.left + 1 + kPadding, r.top + 1 + kPadding, r.right - 1 - kPadding, r.bottom - 1 - kPadding};
  draw::text(dc, font_of(s), s.shown_text, t, text_format(tip, s), draw::sys(COLOR_INFOTEXT));
}

void set_delay(TipState& s, WPARAM which, int ms) {
  const UINT v = static_cast<UINT>(ms);
  switch (which) {
    case TTDT_AUTOMATIC: {
      // A negative time brings back the default. The other two follow at fixed ratios: 400 gives
      // 4000 for the auto-pop and 80 for the reshow delay.
      const UINT initial = ms < 0 ? kInitialDelay : v;
      s.initial = initial;
      s.autopop = initial * 10;
      s.reshow = initial / 5;
      break;
    }
    case TTDT_INITIAL:
      // Changes this delay alone; the other two keep their values until they are set themselves.
      s.initial = ms < 0 ? kInitialDelay : v;
      break;
    case TTDT_AUTOPOP:
      // A negative time here is worked out from the initial delay in force, not from the built-in
      // one.
      s.autopop = ms < 0 ? s.initial * 10 : v;
      break;
    case TTDT_RESHOW:
      s.reshow = ms < 0 ? s.initial / 5 : v;
      break;
  }
}

}  // namespace

LRESULT CALLBACK tooltips_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = find_window(hwnd);
  if (!w) return 0;
  TipState& s = state(hwnd);
  // Handled ahead of common_message, so that the corrected style is in place before the default
  // handling sees the message.
  if (message == WM_NCCREATE) {
    // A tooltip is always a pop-up without a frame of the platform's,
    // whatever it was made with (an overlapped window got a caption).
    w->style = (w->style & ~(WS_CHILD | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU)) | WS_POPUP;
    w->ex_style |= WS_EX_TOOLWINDOW;
    if (!s.font) s.font = ui_font();
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  if (LRESULT r; common_message(hwnd, s, message, wParam, lParam, r)) return r;
  switch (message) {
    // Tools are removed one by one from the end, which takes down a showing tip and stops the
    // watching of their windows. Otherwise those windows would go on listing a tooltip that no
    // longer exists.
    case WM_DESTROY:
      while (!s.tools.empty()) remove_tool(hwnd, s, static_cast<int>(s.tools.size()) - 1);
      return 0;
    case WM_MOUSEACTIVATE:
      // A click on the tip must not take the activation from the program's window.
      return MA_NOACTIVATE;
    case WM_TIMER:
      // Window timers repeat until killed, and both of these are to fire once.
      KillTimer(hwnd, wParam);
      if (wParam == kShowTimer && s.hover >= 0 && s.hover < static_cast<int>(s.tools.size())) show(hwnd, s, s.hover);
      if (wParam == kPopTimer) hide(hwnd, s);
      return 0;
    case WM_PAINT:
      paint(hwnd, s);
      return 0;
    case TTM_ADDTOOLW: {
      const TOOLINFOW* ti = info_of(lParam);
      if (!ti) return FALSE;
      Tool t;
      t.flags = ti->uFlags;
      t.hwnd = ti->hwnd;
      t.id = ti->uId;
      t.rect = ti->rect;
      // The shorter structure has no lParam, so 0 stands in for it.
      t.lParam = ti->cbSize >= TTTOOLINFOW_V2_SIZE ? ti->lParam : 0;
      set_text(t, *ti);
      s.tools.push_back(t);
      if (t.flags & TTF_SUBCLASS) watch(hwnd, t.window());
      return TRUE;
    }
    case TTM_DELTOOLW: {
      const TOOLINFOW* ti = info_of(lParam);
      const int i = ti ? find_tool(s, ti->hwnd, ti->uId) : -1;
      if (i >= 0) remove_tool(hwnd, s, i);
      return 0;
    }
    case TTM_UPDATETIPTEXTW: {
      const TOOLINFOW* ti = info_of(lParam);
      const int i = ti ? find_tool(s, ti->hwnd, ti->uId) : -1;
      if (i < 0) return 0;
      set_text(s.tools[static_cast<std::size_t>(i)], *ti);
      if (s.shown == i) {
        // shown_text is a copy, so the new text has to be fetched into it before the repaint.
        s.shown_text = text_of(hwnd, s.tools[static_cast<std::size_t>(i)]);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case TTM_NEWTOOLRECTW: {
      const TOOLINFOW* ti = info_of(lParam);
      const int i = ti ? find_tool(s, ti->hwnd, ti->uId) : -1;
      if (i >= 0) s.tools[static_cast<std::size_t>(i)].rect = ti->rect;
      return 0;
    }
    case TTM_GETTOOLINFOW: {
      auto* ti = reinterpret_cast<TOOLINFOW*>(lParam);
      // Checked here and not by info_of, because the structure is written to and must not be
      // const.
      const int i = ti && ti->cbSize >= TTTOOLINFOW_V1_SIZE ? find_tool(s, ti->hwnd, ti->uId) : -1;
      if (i < 0) return FALSE;
      fill_info(s.tools[static_cast<std::size_t>(i)], *ti);
      return TRUE;
    }
    case TTM_ENUMTOOLSW: {
      auto* ti = reinterpret_cast<TOOLINFOW*>(lParam);
      if (!ti || ti->cbSize < TTTOOLINFOW_V1_SIZE || wParam >= s.tools.size()) return FALSE;
      fill_info(s.tools[wParam], *ti);
      return TRUE;
    }
    case TTM_GETCURRENTTOOLW: {
      if (s.shown < 0) return FALSE;
      auto* ti = reinterpret_cast<TOOLINFOW*>(lParam);
      // The structure is optional: without one the message just tells whether a tip shows.
      if (ti && ti->cbSize >= TTTOOLINFOW_V1_SIZE) fill_info(s.tools[static_cast<std::size_t>(s.shown)], *ti);
      return TRUE;
    }
    case TTM_GETTEXTW: {
      auto* ti = reinterpret_cast<TOOLINFOW*>(lParam);
      const int i = ti && ti->cbSize >= TTTOOLINFOW_V1_SIZE ? find_tool(s, ti->hwnd, ti->uId) : -1;
      if (i < 0) return 0;
      // wParam is the room in the caller's buffer. A callback tool is asked for its text at this
      // moment.
      return static_cast<LRESULT>(copy_text(text_of(hwnd, s.tools[static_cast<std::size_t>(i)]), ti->lpszText, wParam));
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(s.tools.size());
    case TTM_SETMAXTIPWIDTH: {
      const int old = s.max_width;
      s.max_width = static_cast<int>(lParam);
      return old;
    }
    case TTM_GETMAXTIPWIDTH:
      return s.max_width;
    case TTM_ACTIVATE:
      s.active = wParam != 0;
      if (!s.active) {
        // Switching off stops a pending tip as well as a showing one. Switching on shows nothing
        // by itself; the next mouse move starts the wait.
        KillTimer(hwnd, kShowTimer);
        hide(hwnd, s);
      }
      return 0;
    case TTM_SETDELAYTIME:
      // The time is the low word taken as signed, so 0xFFFF arrives as -1 and selects the default.
      set_delay(s, wParam, static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))));
      return 0;
    case TTM_GETDELAYTIME:
      // Any kind other than the auto-pop and reshow delays is answered with the initial one.
      return wParam == TTDT_AUTOPOP ? s.autopop : wParam == TTDT_RESHOW ? s.reshow : s.initial;
    case TTM_POP:
      hide(hwnd, s);
      return 0;
    case TTM_RELAYEVENT:
      // The same range as in watch_proc, so a program may relay its whole message stream and the
      // rest is dropped here.
      if (const auto* m = reinterpret_cast<const MSG*>(lParam); m && m->message >= WM_MOUSEMOVE && m->message <= WM_RBUTTONUP)
        relay(hwnd, *m);
      return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace vplat::user
