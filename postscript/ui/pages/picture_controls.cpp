// Pictures of the feature state, and pictures a user clicks to step a
// control to its next value.
#include "core/dialog_helpers.h"
#include "pages/controls.h"

namespace tamsui {
namespace {

LRESULT CALLBACK PictureWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* picture = reinterpret_cast<PictureControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return picture ? picture->WindowProc(window, message, wParam, lParam)
                 : DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

PictureControl::PictureControl(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic, UINT bitmap_id)
    : Control(descriptor, dialog, help_topic), bitmap_id_(bitmap_id) {}

PictureControl::~PictureControl() {
  if (background_dc_) DeleteDC(background_dc_);
  if (background_) DeleteObject(background_);
  if (previous_proc_ && control_) {
    SetWindowLongPtrW(control_, GWLP_WNDPROC, previous_proc_);
    SetWindowLongPtrW(control_, GWLP_USERDATA, 0);
  }
}

INT_PTR PictureControl::Initialize() {
  if (!previous_proc_ && control_) {
    SetWindowLongPtrW(control_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    previous_proc_ = SetWindowLongPtrW(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PictureWindowProc));
  }
  return Refresh();
}

UINT PictureControl::GetBitmapId(int, UINT, WPARAM, LPARAM) { return bitmap_id_; }

INT_PTR PictureControl::Refresh() {
  const UINT id = GetBitmapId(control_id_, WM_PAINT, 0, 0);
  if (id == last_painted_) {
    RedrawWindow(control_, nullptr, nullptr, RDW_INVALIDATE);
    invalidated_ = true;
  } else {
    // A new picture: what lies beneath it is drawn again first.
    RECT area{};
    GetWindowRect(control_, &area);
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&area), 2);
    RedrawWindow(dialog_, &area, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
  }
  RefreshState();
  return 1;
}

void PictureControl::Paint(HWND window, WPARAM wParam, LPARAM lParam) {
  const UINT id = GetBitmapId(GetDlgCtrlID(window), WM_PAINT, wParam, lParam);
  if (id == 0) return;
  last_painted_ = id;
  const auto* context = param_ ? static_cast<const SheetContext*>(param_->pOEMUserData) : nullptr;
  const HMODULE module = context ? context->resource_module : nullptr;
  HBITMAP picture = LoadBitmapW(module, MAKEINTRESOURCEW(id));
  HBITMAP mask_source = LoadBitmapW(module, MAKEINTRESOURCEW(id));
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  RECT client{};
  GetClientRect(window, &client);
  if (picture && mask_source && dc) {
    // The window's pixels as they are become the background kept for the
    // next painting, and the picture is drawn over a copy of them.
    if (background_dc_) DeleteDC(background_dc_);
    if (background_) DeleteObject(background_);
    background_dc_ = CreateCompatibleDC(dc);
    background_ = CreateCompatibleBitmap(dc, client.right, client.bottom);
    SelectObject(background_dc_, background_);
    BitBlt(background_dc_, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);

    HDC work_dc = CreateCompatibleDC(dc);
    HBITMAP work = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ old_work = SelectObject(work_dc, work);
    BitBlt(work_dc, 0, 0, client.right, client.bottom, background_dc_, 0, 0, SRCCOPY);
    DrawTransparentBitmap(work_dc, POINT{0, 0}, picture, mask_source);
    BitBlt(dc, 0, 0, client.right, client.bottom, work_dc, 0, 0, SRCCOPY);
    SelectObject(work_dc, old_work);
    DeleteDC(work_dc);
    DeleteObject(work);
  }
  EndPaint(window, &paint);
  if (picture) DeleteObject(picture);
  if (mask_source) DeleteObject(mask_source);
}

LRESULT PictureControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    Paint(window, wParam, lParam);
    return 0;
  }
  if (message == WM_ERASEBKGND) {
    // The face beneath the picture, which its magenta lets through.
    RECT client{};
    GetClientRect(window, &client);
    FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
    return 1;
  }
  return CallWindowProcW(reinterpret_cast<WNDPROC>(previous_proc_), window, message, wParam, lParam);
}

// ---------------------------------------------------------------- clickable pictures

StatePictureControl::StatePictureControl(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic,
                                         UINT bitmap_id, int command_id)
    : PictureControl(descriptor, dialog, help_topic, bitmap_id), command_id_(command_id) {}

LRESULT StatePictureControl::OnSetCursor() {
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  return 1;
}

void StatePictureControl::OnClick() { PostMessageW(dialog_, kControlNotifyMessage, command_id_, 0); }

LRESULT StatePictureControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETCURSOR: return OnSetCursor();
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      OnClick();
      break;
    default:
      break;
  }
  return PictureControl::WindowProc(window, message, wParam, lParam);
}

}  // namespace tamsui
