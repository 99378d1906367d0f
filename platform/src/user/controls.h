// The predefined control classes' window procedures and what they share.
// Internal to the platform library.
#pragma once

#include <string>
#include <string_view>

#include "user/window.h"

namespace vplat::user {

LRESULT CALLBACK button_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK static_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The control's data of type T, made on first use.
template <typename T>
T& control_data(HWND hwnd) {
  auto w = find_window(hwnd);
  auto data = std::dynamic_pointer_cast<T>(w->control);
  if (!data) {
    data = std::make_shared<T>();
    w->control = data;
  }
  return *data;
}

// What every control does alike: WM_SETFONT and WM_GETFONT, a new text or
// a change of WM_ENABLE drawn again, the background left to WM_PAINT. True
// when the message was one of them, with its result.
bool common_message(HWND control, ControlData& data, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
// The font a control draws with: the one set, else the system font.
HFONT font_of(const ControlData& data);

// A control's painting, from BeginPaint to EndPaint, with its client area.
class PaintScope {
 public:
  explicit PaintScope(HWND control) : control_(control) {
    dc_ = BeginPaint(control, &ps_);
    GetClientRect(control, &client_);
  }
  ~PaintScope() { EndPaint(control_, &ps_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;

  HDC dc() const { return dc_; }
  const RECT& client() const { return client_; }

 private:
  HWND control_;
  PAINTSTRUCT ps_{};
  HDC dc_ = nullptr;
  RECT client_{};
};

// Tells the control's parent: WM_COMMAND with the control's id and `code`.
void notify_parent(HWND control, WORD code);

}  // namespace vplat::user
