// Windows of the headless window manager: classes, creating and destroying
// windows, the parent, owner and child lists, ids, texts, window longs,
// properties, placement, showing, enabling, activation and the keyboard focus.
//
// Nothing is drawn on a screen: every window has its own pixels (see paint.h)
// and receives the messages the platform sends, in the platform's order.
// Windows belong to the thread that made them; focus and activation are kept
// per thread, as the platform keeps them per input queue.
#pragma once

#include "vplat/types.h"

// A window procedure, and a window class as RegisterClassW takes it.
using WNDPROC = LRESULT(CALLBACK*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;  // a brush, or a COLOR_ index + 1
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};
static_assert(sizeof(WNDCLASSW) == 72);

// What WM_NCCREATE and WM_CREATE carry in lParam.
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};
static_assert(sizeof(CREATESTRUCTW) == 80);

// What WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED carry in lParam; a
// window may change the placement in WM_WINDOWPOSCHANGING.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};
static_assert(sizeof(WINDOWPOS) == 40);

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_GLOBALCLASS = 0x4000;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;  // WS_BORDER | WS_DLGFRAME
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;

// Extended window styles.
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD WS_EX_NOINHERITLAYOUT = 0x00100000;
constexpr DWORD WS_EX_LAYOUTRTL = 0x00400000;  // laid out right to left, and so are its DCs

// A default position or size for overlapped windows.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// Window longs (GetWindowLongPtrW and friends); indexes 0 and up address
// the window's extra bytes.
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;

// GetAncestor.
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;
constexpr UINT GA_ROOTOWNER = 3;

// ShowWindow.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// SetWindowPos flags and places in the z-order.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<LONG_PTR>(1));

// ChildWindowFromPointEx.
constexpr UINT CWP_ALL = 0x0000;
constexpr UINT CWP_SKIPINVISIBLE = 0x0001;
constexpr UINT CWP_SKIPDISABLED = 0x0002;
constexpr UINT CWP_SKIPTRANSPARENT = 0x0004;

// GetWindow's relations.
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
constexpr UINT GW_ENABLEDPOPUP = 6;

// Called for each window EnumChildWindows finds; FALSE stops.
using WNDENUMPROC = BOOL(CALLBACK*)(HWND hwnd, LPARAM lParam);

extern "C" {

// ---------------------------------------------------------------- classes

// A class for the module's windows. Names compare without regard to case; a
// name the module already registered fails with ERROR_CLASS_ALREADY_EXISTS.
VPLAT_API ATOM WINAPI RegisterClassW(const WNDCLASSW* wc);
// Fails with ERROR_CLASS_HAS_WINDOWS while windows of the class live.
VPLAT_API BOOL WINAPI UnregisterClassW(LPCWSTR class_name, HINSTANCE instance);
// The window's class name, cut to `size` - 1 characters; its length.
VPLAT_API int WINAPI GetClassNameW(HWND hwnd, LPWSTR class_name, int size);

// ---------------------------------------------------------------- windows

// Makes a window: WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, then
// WM_PARENTNOTIFY to the parents of a child (unless WS_EX_NOPARENTNOTIFY),
// and WM_SHOWWINDOW with WS_VISIBLE. A window refusing WM_NCCREATE or WM_CREATE
// is destroyed again and the call answers null. A child needs a parent; for
// any other window `parent` names the owner (its top-level window).
VPLAT_API HWND WINAPI CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x,
                                      int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                      LPVOID param);
// Destroys owned windows first; then WM_DESTROY goes to the window and then
// to its children (parents first), WM_NCDESTROY to the children and then the
// window (children first).
VPLAT_API BOOL WINAPI DestroyWindow(HWND hwnd);
VPLAT_API BOOL WINAPI IsWindow(HWND hwnd);
// The desktop: the parent of every top-level window.
VPLAT_API HWND WINAPI GetDesktopWindow();
// The parent of a child window, the owner of a pop-up window, else null.
VPLAT_API HWND WINAPI GetParent(HWND hwnd);
VPLAT_API HWND WINAPI GetAncestor(HWND hwnd, UINT flags);
VPLAT_API BOOL WINAPI IsChild(HWND parent, HWND hwnd);
// Every descendant of `parent` in z-order, each followed by its own
// descendants; stops when the procedure answers FALSE.
VPLAT_API BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
// A window's relative in z-order among its siblings (top-level windows among
// the thread's), its owner, its first child (GW_CHILD), or the enabled
// pop-up it owns; null when there is none.
VPLAT_API HWND WINAPI GetWindow(HWND hwnd, UINT relation);

// ---------------------------------------------------------------- window data

// Window longs (GWL_, GWLP_ and the extra bytes). A bad index fails with
// ERROR_INVALID_INDEX. Setting GWL_STYLE or GWL_EXSTYLE sends
// WM_STYLECHANGING and WM_STYLECHANGED; setting GWLP_WNDPROC subclasses.
VPLAT_API LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index);
VPLAT_API LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
// The 32-bit forms: styles, ids and extra bytes.
VPLAT_API LONG WINAPI GetWindowLongW(HWND hwnd, int index);
VPLAT_API LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value);
// Calls a window procedure saved from GWLP_WNDPROC (0 for none).
VPLAT_API LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The platform's handling of any message a window procedure leaves.
VPLAT_API LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The window's text through WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH.
VPLAT_API BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text);
VPLAT_API int WINAPI GetWindowTextW(HWND hwnd, LPWSTR text, int max_count);
VPLAT_API int WINAPI GetWindowTextLengthW(HWND hwnd);

// Properties: a handle kept under a name (or an atom, MAKEINTRESOURCE),
// names compared without regard to case.
VPLAT_API BOOL WINAPI SetPropW(HWND hwnd, LPCWSTR name, HANDLE data);
VPLAT_API HANDLE WINAPI GetPropW(HWND hwnd, LPCWSTR name);
VPLAT_API HANDLE WINAPI RemovePropW(HWND hwnd, LPCWSTR name);

// ---------------------------------------------------------------- placement

// The window's rectangle on the screen, and its client area (0, 0, width, height).
VPLAT_API BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect);
VPLAT_API BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect);
// Points from one window's client area to another's (null: the screen);
// answers the offset, x in the low word and y in the high word.
VPLAT_API int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
VPLAT_API BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point);
VPLAT_API BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point);
// The child under a point of the parent's client area (the parent itself
// when no child is there, null outside it), the first in z-order.
VPLAT_API HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point);
VPLAT_API HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);
// Moves, sizes, orders, shows or hides: WM_WINDOWPOSCHANGING (whose
// WINDOWPOS the window may change), then WM_WINDOWPOSCHANGED, which
// DefWindowProcW turns into WM_MOVE and WM_SIZE.
VPLAT_API BOOL WINAPI SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
VPLAT_API BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);

// ---------------------------------------------------------------- state

// Shows or hides (WM_SHOWWINDOW, then the placement messages); showing a
// top-level window activates it unless the command says not to. Answers
// whether the window was visible before.
VPLAT_API BOOL WINAPI ShowWindow(HWND hwnd, int command);
// Visible when the window and all its parents are.
VPLAT_API BOOL WINAPI IsWindowVisible(HWND hwnd);
// Disabling a window that holds the focus takes the focus away; WM_ENABLE
// follows a change. Answers whether the window was disabled before.
VPLAT_API BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable);
VPLAT_API BOOL WINAPI IsWindowEnabled(HWND hwnd);

// ---------------------------------------------------------------- focus and activation

// Moves the keyboard focus: the window losing it gets WM_KILLFOCUS with the
// new focus in wParam, the new focus being already in place while it runs;
// then the window gaining it gets WM_SETFOCUS. A window in an inactive
// top-level window activates that window first. Fails for a disabled
// window. Answers the window that had the focus.
VPLAT_API HWND WINAPI SetFocus(HWND hwnd);
VPLAT_API HWND WINAPI GetFocus();
// The active top-level window of the thread: WM_NCACTIVATE and WM_ACTIVATE
// to the window losing activation, then to the one gaining it.
VPLAT_API HWND WINAPI SetActiveWindow(HWND hwnd);
VPLAT_API HWND WINAPI GetActiveWindow();

// ---------------------------------------------------------------- mouse capture

// The window gets the thread's mouse messages wherever the mouse is (in its
// own client coordinates) until the capture is released or moves; the
// window losing it gets WM_CAPTURECHANGED with the new one (or null) in
// lParam. SetCapture answers the window that had it.
VPLAT_API HWND WINAPI SetCapture(HWND hwnd);
VPLAT_API BOOL WINAPI ReleaseCapture();
VPLAT_API HWND WINAPI GetCapture();

}  // extern "C"
