// What the predefined controls share.
#include "user/controls.h"

namespace vplat::user {

bool common_message(HWND control, ControlData& data, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_SETFONT:
      data.font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(control, nullptr, TRUE);
      result = 0;
      return true;
    case WM_GETFONT:
      result = reinterpret_cast<LRESULT>(data.font);
      return true;
    case WM_SETTEXT:
      result = DefWindowProcW(control, message, wParam, lParam);
      InvalidateRect(control, nullptr, TRUE);
      return true;
    case WM_ENABLE:
      InvalidateRect(control, nullptr, TRUE);
      result = 0;
      return true;
    case WM_ERASEBKGND:
      result = 1;
      return true;
  }
  return false;
}

HFONT font_of(const ControlData& data) {
  return data.font ? data.font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

void notify_parent(HWND control, WORD code) {
  auto w = find_window(control);
  if (!w || !w->parent) return;
  SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(control));
}

}  // namespace vplat::user
