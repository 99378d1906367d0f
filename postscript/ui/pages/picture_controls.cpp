// Pictures of the feature state, and pictures a user clicks to step a
// control to its next value.
#include <cstring>
#include <vector>

#include "core/dialog_helpers.h"
#include "pages/controls.h"

namespace tamsui {
namespace {

LRESULT CALLBACK PictureWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* picture = reinterpret_cast<PictureControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return picture ? picture->WindowProc(window, message, wParam, lParam)
                 : DefWindowProcW(window, message, wParam, lParam);
}

constexpr DWORD kPaletteColours = 256;

// A picture of the module. One of 256 colours comes with the palette of its
// colour table and is made for the display through it, so that it keeps
// its colours on a display of 256; others are loaded as they are.
struct LoadedPicture {
  HBITMAP bitmap = nullptr;
  HPALETTE palette = nullptr;
};

LoadedPicture LoadPicture(HMODULE module, UINT id, HDC dc) {
  LoadedPicture out;
  const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP);
  const HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const auto* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  const std::size_t size = found ? SizeofResource(module, found) : 0;
  BITMAPINFOHEADER header{};
  if (bytes && size >= sizeof header) std::memcpy(&header, bytes, sizeof header);
  const bool paletted = header.biSize >= sizeof header && header.biBitCount == 8 && header.biCompression == BI_RGB &&
                        (header.biClrUsed == kPaletteColours || header.biClrUsed == 0) && header.biWidth > 0 &&
                        header.biHeight != 0 && header.biPlanes == 1;
  if (!paletted) {
    out.bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(id));
    return out;
  }
  const std::size_t width = static_cast<std::size_t>(header.biWidth);
  const std::size_t height = static_cast<std::size_t>(header.biHeight < 0 ? -static_cast<LONGLONG>(header.biHeight)
                                                                          : header.biHeight);
  const std::size_t table = header.biSize;
  const std::size_t bits = table + kPaletteColours * sizeof(RGBQUAD);
  const std::size_t stride = (width + 3) / 4 * 4;
  if (width > 0x8000 || height > 0x8000 || bits > size || (size - bits) / stride < height) return out;

  std::vector<BYTE> block(sizeof(LOGPALETTE) + (kPaletteColours - 1) * sizeof(PALETTEENTRY));
  auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = static_cast<WORD>(kPaletteColours);
  for (DWORD i = 0; i < kPaletteColours; ++i) {
    RGBQUAD quad{};
    std::memcpy(&quad, bytes + table + i * sizeof quad, sizeof quad);
    logical->palPalEntry[i] = PALETTEENTRY{quad.rgbRed, quad.rgbGreen, quad.rgbBlue, 0};
  }
  out.palette = CreatePalette(logical);
  const HPALETTE old = out.palette ? SelectPalette(dc, out.palette, FALSE) : nullptr;
  if (out.palette) RealizePalette(dc);
  out.bitmap = CreateCompatibleBitmap(dc, static_cast<int>(width), static_cast<int>(height));
  if (out.bitmap && SetDIBits(dc, out.bitmap, 0, static_cast<UINT>(height), bytes + bits,
                              reinterpret_cast<const BITMAPINFO*>(bytes), DIB_RGB_COLORS) == 0) {
    DeleteObject(out.bitmap);
    out.bitmap = nullptr;
  }
  if (old) SelectPalette(dc, old, FALSE);
  return out;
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
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  const LoadedPicture loaded = dc ? LoadPicture(module, id, dc) : LoadedPicture{};
  HBITMAP picture = loaded.bitmap;
  const LoadedPicture mask = dc ? LoadPicture(module, id, dc) : LoadedPicture{};
  HBITMAP mask_source = mask.bitmap;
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
    const HPALETTE old_palette = loaded.palette ? SelectPalette(dc, loaded.palette, FALSE) : nullptr;
    if (loaded.palette) RealizePalette(dc);
    BitBlt(dc, 0, 0, client.right, client.bottom, work_dc, 0, 0, SRCCOPY);
    if (old_palette) SelectPalette(dc, old_palette, FALSE);
    SelectObject(work_dc, old_work);
    DeleteDC(work_dc);
    DeleteObject(work);
  }
  EndPaint(window, &paint);
  if (picture) DeleteObject(picture);
  if (mask_source) DeleteObject(mask_source);
  if (loaded.palette) DeleteObject(loaded.palette);
  if (mask.palette) DeleteObject(mask.palette);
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
