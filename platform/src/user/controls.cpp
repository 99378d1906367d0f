// What the predefined controls share.
#include "user/controls.h"

#include "vplat/test_calls.h"

namespace vplat::user {

// `result` is set only when the answer is true; on false the caller must go on with the message
// itself.
bool common_message(HWND control, ControlData& data, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_SETFONT:
      data.font = reinterpret_cast<HFONT>(wParam);
      // lParam is the sender's wish for a redraw; without it the new font shows at the next
      // painting.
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
      // Claims the background as erased, so the control's painting must cover its whole client
      // area.
      result = 1;
      return true;
  }
  return false;
}

HFONT font_of(const ControlData& data) {
  return data.font ? data.font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// The message is sent, not posted, so the parent's handler has run when this returns. It may have
// destroyed the control, and callers that go on must check with IsWindow.
void notify_parent(HWND control, WORD code) {
  auto w = find_window(control);
  if (!w || !w->parent) return;
  SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(control));
}

LRESULT notify_parent(HWND control, UINT code, NMHDR& header) {
  auto w = find_window(control);
  if (!w) return 0;
  header.hwndFrom = control;
  header.idFrom = static_cast<UINT_PTR>(w->id);
  header.code = code;
  // Unlike WM_COMMAND above, this falls back to the owner, so a popup without a parent can still
  // report.
  const HWND to = w->parent ? w->parent : w->owner;
  return to ? SendMessageW(to, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&header)) : 0;
}

LRESULT notify_parent_code(HWND control, UINT code) {
  NMHDR header{};
  return notify_parent(control, code, header);
}

bool common_control_message(HWND control, UINT message, LPARAM lParam, LRESULT& result) {
  if (message != WM_CREATE && !(message == WM_NOTIFYFORMAT && lParam == NF_REQUERY)) return false;
  auto w = find_window(control);
  const HWND to = w ? (w->parent ? w->parent : w->owner) : nullptr;
  // At WM_CREATE `result` holds the parent's answer even though false is returned, so the caller
  // must set its own result for the creation.
  result = to ? SendMessageW(to, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(control), NF_QUERY) : 0;
  return message == WM_NOTIFYFORMAT;
}

int id_of(HWND control) {
  auto w = find_window(control);
  return w ? static_cast<int>(w->id) : 0;
}

DWORD style_of(HWND control) {
  auto w = find_window(control);
  return w ? w->style : 0;
}

// A handle that finds no window has style 0 and so counts as enabled.
bool enabled(HWND control) { return !(style_of(control) & WS_DISABLED); }

bool shift_down() { return thread_state().shift; }

bool asks_enter_or_escape(LPARAM lParam) {
  const auto* m = reinterpret_cast<const MSG*>(lParam);
  return m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE);
}

int font_height(HFONT font) {
  // The window manager's own measuring: no call of an application's fails in it.
  ScopedTestCalls own;
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // Only the DC is freed; the font remains its owner's.
  DeleteDC(dc);
  return tm.tmHeight;
}

SIZE text_size(HFONT font, std::u16string_view text) {
  ScopedTestCalls own;
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  SIZE s{};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &s);
  // An empty text has no extent of its own, so it gets the font's height with width 0, and a
  // caller can still lay out a line for it.
  if (text.empty()) {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    s.cy = tm.tmHeight;
  }
  DeleteDC(dc);
  return s;
}

}  // namespace vplat::user
