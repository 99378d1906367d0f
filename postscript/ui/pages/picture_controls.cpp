// Pictures of the feature state, and pictures a user clicks to step a
// control to its next value.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/dialog_helpers.h"
#include "pages/controls.h"

namespace tamsui {
namespace {

// Paints bitmap resources in place of a dialog control's own drawing, and lets the user click some
// of them. PictureControl::Initialize keeps the object in the control's GWLP_USERDATA and swaps in
// this procedure, which hands messages to the object's virtual WindowProc. There WM_PAINT loads
// the picture that GetBitmapId names and draws it over the window's present pixels, and Refresh
// compares that name with the last one painted to choose how much to redraw. A click on a
// StatePictureControl draws nothing itself: it posts kControlNotifyMessage to the dialog.
LRESULT CALLBACK PictureWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* picture = reinterpret_cast<PictureControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return picture ? picture->WindowProc(window, message, wParam, lParam)
                 : DefWindowProcW(window, message, wParam, lParam);
}

// A picture of the module. One of 256 colours comes with the palette of its
// colour table and is made for the display through it, so that it keeps
// its colours on a display of 256; others are loaded as they are.
struct LoadedPicture {
  HBITMAP bitmap = nullptr;
  HPALETTE palette = nullptr;
};

// The caller owns both handles and must delete them. Either may be null: a palette comes only with
// a 256-colour picture.
LoadedPicture LoadPicture(HMODULE module, UINT id, HDC dc) {
  LoadedPicture out;
  const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP);
  const HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const auto* bytes = loaded ? static_cast<const std::uint8_t*>(LockResource(loaded)) : nullptr;
  const std::span<const std::uint8_t> dib(bytes, bytes ? SizeofResource(module, found) : 0);
  const std::optional<PalettedPicture> paletted = ReadPalettedPicture(dib);
  if (!paletted) {
    out.bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(id));
    return out;
  }
  // LOGPALETTE already ends in one PALETTEENTRY, so the block adds room for only kPaletteColours -
  // 1 more.
  std::vector<BYTE> block(sizeof(LOGPALETTE) + (kPaletteColours - 1) * sizeof(PALETTEENTRY));
  auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = static_cast<WORD>(kPaletteColours);
  std::copy(paletted->colours.begin(), paletted->colours.end(), logical->palPalEntry);
  out.palette = CreatePalette(logical);
  // The palette has to be selected and realized before SetDIBits, which matches the picture's
  // colours to those the device context then has.
  const HPALETTE old = out.palette ? SelectPalette(dc, out.palette, FALSE) : nullptr;
  if (out.palette) RealizePalette(dc);
  const PackedDib& parts = paletted->parts;
  const int width = parts.header.biWidth;
  // A DIB stored from the top down has a negative height, but a bitmap is made with a positive
  // one: -48 gives 48 rows.
  const int height = std::abs(parts.header.biHeight);
  out.bitmap = CreateCompatibleBitmap(dc, width, height);
  if (out.bitmap && SetDIBits(dc, out.bitmap, 0, static_cast<UINT>(height), dib.data() + parts.bits_offset,
                              reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS) == 0) {
    DeleteObject(out.bitmap);
    out.bitmap = nullptr;
  }
  // The palette must be out of the device context before the caller deletes it.
  if (old) SelectPalette(dc, old, FALSE);
  return out;
}

}  // namespace

// Takes only uncompressed 8-bit pictures of one plane with a full colour table. For others, such
// as a 16-colour one, the empty result makes LoadPicture fall back to LoadBitmapW.
std::optional<PalettedPicture> ReadPalettedPicture(std::span<const std::uint8_t> dib) {
  PalettedPicture picture;
  if (!ReadPackedDib(dib, picture.parts)) return std::nullopt;
  const BITMAPINFOHEADER& header = picture.parts.header;
  if (header.biBitCount != 8 || header.biCompression != BI_RGB || picture.parts.colours != kPaletteColours ||
      header.biPlanes != 1)
    return std::nullopt;
  for (DWORD i = 0; i < kPaletteColours; ++i)
    if (!ReadPackedDibColour(dib, picture.parts, i, picture.colours[i])) return std::nullopt;
  return picture;
}

PictureControl::PictureControl(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic, UINT bitmap_id)
    : Control(descriptor, dialog, help_topic), bitmap_id_(bitmap_id) {}

PictureControl::~PictureControl() {
  // The context goes first, because background_ is still selected into it and a selected bitmap
  // cannot be deleted.
  if (background_dc_) DeleteDC(background_dc_);
  if (background_) DeleteObject(background_);
  // The old procedure is put back before the pointer is cleared, so that no later message is sent
  // to a deleted object.
  if (previous_proc_ && control_) {
    SetWindowLongPtrW(control_, GWLP_WNDPROC, previous_proc_);
    SetWindowLongPtrW(control_, GWLP_USERDATA, 0);
  }
}

INT_PTR PictureControl::Initialize() {
  // Done once only: a second swap would save PictureWindowProc as the previous procedure, and
  // WindowProc would then call itself without end.
  if (!previous_proc_ && control_) {
    // The pointer is stored before the procedure is swapped, so the first message to arrive
    // already finds its object.
    SetWindowLongPtrW(control_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    previous_proc_ = SetWindowLongPtrW(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PictureWindowProc));
  }
  return Refresh();
}

// One picture whatever the state. An override may choose by state, and an id of 0 makes Paint draw
// nothing.
UINT PictureControl::GetBitmapId(int, UINT, WPARAM, LPARAM) { return bitmap_id_; }

INT_PTR PictureControl::Refresh() {
  const UINT id = GetBitmapId(control_id_, WM_PAINT, 0, 0);
  // The same picture is only invalidated, without erasing, since what lies beneath it has not
  // changed.
  if (id == last_painted_) {
    RedrawWindow(control_, nullptr, nullptr, RDW_INVALIDATE);
    invalidated_ = true;
  } else {
    // A new picture: what lies beneath it is drawn again first.
    RECT area{};
    GetWindowRect(control_, &area);
    // Turns the rectangle from screen to dialog coordinates; the 2 counts its corners, passed as
    // two points.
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

    // The picture is put together off screen and reaches the window in one copy, so the bare
    // background does not flicker.
    HDC work_dc = CreateCompatibleDC(dc);
    HBITMAP work = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ old_work = SelectObject(work_dc, work);
    BitBlt(work_dc, 0, 0, client.right, client.bottom, background_dc_, 0, 0, SRCCOPY);
    DrawTransparentBitmap(work_dc, POINT{0, 0}, picture, mask_source);
    const HPALETTE old_palette = loaded.palette ? SelectPalette(dc, loaded.palette, FALSE) : nullptr;
    if (loaded.palette) RealizePalette(dc);
    BitBlt(dc, 0, 0, client.right, client.bottom, work_dc, 0, 0, SRCCOPY);
    if (old_palette) SelectPalette(dc, old_palette, FALSE);
    // The work bitmap is taken out of its context first, as it could not be deleted while
    // selected.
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
    // BeginPaint sends this message before Paint copies the window's pixels, so the kept
    // background is this plain face and not the previous picture.
    FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
    return 1;
  }
  return CallWindowProcW(reinterpret_cast<WNDPROC>(previous_proc_), window, message, wParam, lParam);
}

// ---------------------------------------------------------------- clickable pictures

StatePictureControl::StatePictureControl(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic,
                                         UINT bitmap_id, int command_id)
    : PictureControl(descriptor, dialog, help_topic, bitmap_id), command_id_(command_id) {}

// Returning 1 without calling the base keeps the default handling from setting the class's cursor
// again.
LRESULT StatePictureControl::OnSetCursor() {
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  return 1;
}

// Posted, not sent, so the page steps the control after this mouse message is done. The id travels
// in wParam's low word, where GetMessageCommand reads it.
void StatePictureControl::OnClick() { PostMessageW(dialog_, kControlNotifyMessage, command_id_, 0); }

LRESULT StatePictureControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETCURSOR: return OnSetCursor();
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click, not as a button press; with both
    // handled, two fast clicks give two steps.
    case WM_LBUTTONDBLCLK:
      OnClick();
      break;
    default:
      break;
  }
  return PictureControl::WindowProc(window, message, wParam, lParam);
}

}  // namespace tamsui
