// DefWindowProcW: what the platform does with a message a window procedure
// leaves to it.
#include <algorithm>

#include "user/window.h"
#include "vplat/kernel.h"

namespace vplat::user {
namespace {

// A name of the form {0xFFFF, id} (a dialog template's resource number) is
// no text.
bool is_text(LPCWSTR s) { return s && s[0] != 0xFFFF; }

// Returns 1 only after filling, and 0 when the class has no background, which tells the sender
// that the window still needs erasing.
LRESULT erase_background(HWND hwnd, HDC dc) {
  auto w = find_window(hwnd);
  if (!w || !w->cls || !w->cls->background) return 0;
  HBRUSH brush = w->cls->background;
  const auto value = reinterpret_cast<ULONG_PTR>(brush);
  // A class may give a system colour plus one in place of a brush handle. COLOR_WINDOW is 5, so it
  // arrives as 6 and is turned back here. The one added keeps colour 0 apart from a null brush.
  if (value <= COLOR_MENUBAR + 1) brush = GetSysColorBrush(static_cast<int>(value) - 1);
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, brush);
  return 1;
}

// WM_HELP goes to the window itself first. If its procedure leaves it, DefWindowProcW passes it on
// to the parent or owner. The structure may live on the stack because SendMessageW returns only
// after it has been handled.
LRESULT help_key(HWND hwnd) {
  HELPINFO info{};
  info.cbSize = sizeof(info);
  info.iContextType = HELPINFO_WINDOW;
  info.iCtrlId = static_cast<int>(GetWindowLongPtrW(hwnd, GWLP_ID));
  info.hItemHandle = hwnd;
  info.MousePos = thread_state().cursor;
  SendMessageW(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  return 0;
}

}  // namespace

// capacity counts the closing zero. "Hello" with a capacity of 4 writes "Hel" and a zero, and
// returns 3. With no buffer or no room nothing is written.
std::size_t copy_text(std::u16string_view text, LPWSTR out, std::size_t capacity) {
  if (!out || capacity == 0) return 0;
  const std::size_t n = std::min(text.size(), capacity - 1);
  std::copy_n(text.begin(), n, out);
  out[n] = 0;
  return n;
}

// Shared by DefWindowProcW and by controls that make up their own text, such as the date picker.
// The length leaves out the closing zero, so a caller needs a buffer one larger.
LRESULT answer_text(std::u16string_view text, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
  return static_cast<LRESULT>(copy_text(text, reinterpret_cast<LPWSTR>(lParam), static_cast<std::size_t>(wParam)));
}

}  // namespace vplat::user

using namespace vplat::user;

extern "C" {

LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto w = find_window(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      // A resource number is not stored, so such a window starts with an empty text.
      if (cs && is_text(cs->lpszName)) w->text = vplat::wview(cs->lpszName);
      return TRUE;
    }
    case WM_SETTEXT:
      w->text = is_text(reinterpret_cast<LPCWSTR>(lParam)) ? vplat::wview(reinterpret_cast<LPCWSTR>(lParam)) : u"";
      // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared; a
      // window with just a border has no title to redraw.
      if ((w->style & WS_CAPTION) == WS_CAPTION) w->frame_dirty = true;
      return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      return answer_text(w->text, message, wParam, lParam);
    case WM_PAINT: {
      // The empty paint marks the window as up to date; without it WM_PAINT would keep coming
      // back.
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCPAINT:
      draw_frame(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return erase_background(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_NCACTIVATE:
      if ((w->style & WS_CAPTION) == WS_CAPTION) w->frame_dirty = true;
      // TRUE lets the change of activation go ahead.
      return TRUE;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(hwnd);
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are for the system's own use and are masked off
      // before the compare.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageW(hwnd, WM_CLOSE, 0, 0);
      return 0;
    // WM_MOVE and WM_SIZE are made here, so a window procedure that handles this message without
    // passing it on gets neither from it.
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!pos) return 0;
      if (!(pos->flags & SWP_NOMOVE)) {
        POINT o = client_origin(hwnd);
        if (w->parent) ScreenToClient(w->parent, &o);
        // The position is that of the client area, in the parent's client coordinates for a child
        // and in screen coordinates otherwise. The cast to WORD keeps negative values: -5 travels
        // as 0xFFFB and GET_X_LPARAM reads it as -5 again.
        SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(o.x), static_cast<WORD>(o.y)));
      }
      if (!(pos->flags & SWP_NOSIZE)) {
        RECT c;
        GetClientRect(hwnd, &c);
        SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
      }
      return 0;
    }
    case WM_MOUSEACTIVATE:
      if (w->parent) {
        // The parent is asked first and any answer but 0 stands, so a parent can refuse the
        // activation for its children.
        if (const LRESULT r = SendMessageW(w->parent, WM_MOUSEACTIVATE, wParam, lParam)) return r;
      }
      return MA_ACTIVATE;
    case WM_SETCURSOR:
      // A parent may choose the cursor for its children.
      if (w->parent && SendMessageW(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      // The class cursor applies to the client area only.
      if (LOWORD(lParam) == HTCLIENT && w->cls && w->cls->cursor) {
        SetCursor(w->cls->cursor);
        return TRUE;
      }
      return FALSE;
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // WM_CONTEXTMENU carries screen coordinates, while the mouse message has client ones.
      ClientToScreen(hwnd, &p);
      SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                   MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
      return 0;
    }
    case WM_CONTEXTMENU:
      // Parents that leave the message here hand it further up, and wParam goes on naming the
      // window that was clicked.
      if (w->parent) SendMessageW(w->parent, message, wParam, lParam);
      return 0;
    case WM_HELP:
      // Help a window does not give goes to its parent, or a top-level window's owner.
      if (HWND up = w->parent ? w->parent : w->owner) return SendMessageW(up, message, wParam, lParam);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_F1) return help_key(hwnd);
      return 0;
    case WM_SETREDRAW:
      w->redraw = wParam != 0;
      return 0;
    case WM_NOTIFYFORMAT:
      // Every window of the stand-in is a Unicode one.
      return lParam == NF_QUERY ? NFR_UNICODE : 0;
    case WM_CHANGEUISTATE:
      return change_ui_state(hwnd, wParam, lParam);
    case WM_UPDATEUISTATE:
      return update_ui_state(hwnd, wParam, lParam);
    case WM_QUERYUISTATE:
      return w->ui_state;
  }
  return 0;
}

}  // extern "C"
