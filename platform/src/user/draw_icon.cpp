// Drawing icons into any DC: the mask ANDed, the picture XORed, each
// stretched to the size asked.
#include <vector>

#include "engine/gdi_object.h"
#include "user/window.h"
#include "vplat/fault.h"

namespace vplat::user {
namespace {

// An icon's two halves as 32-bit bitmaps of its own size: the mask white
// where the screen shows through and black elsewhere, the picture black
// where the screen shows through.
struct IconHalves {
  HBITMAP mask = nullptr;
  HBITMAP image = nullptr;
  ~IconHalves() {
    if (mask) DeleteObject(mask);
    if (image) DeleteObject(image);
  }
};

bool split(const gdi::Icon& icon, IconHalves& out) {
  const int w = icon.width, h = icon.height;
  if (w <= 0 || h <= 0 || !icon.mask) return false;
  // A picture with alpha values decides by them (the platform's 32-bit
  // icons ignore their mask); without, the mask decides.
  bool alpha = false;
  for (int y = 0; icon.color && y < h && !alpha; ++y)
    for (int x = 0; x < w && !alpha; ++x) alpha = (icon.color->pixel(x, y) >> 24) != 0;
  std::vector<DWORD> mask(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  std::vector<DWORD> image(mask.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = icon.color ? icon.color->pixel(x, y) : 0;
      const bool clear = alpha ? (c >> 24) < 0x80 : icon.mask->pixel(x, y) != 0;
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
      mask[i] = clear ? 0xFFFFFFFFu : 0xFF000000u;
      image[i] = clear ? 0xFF000000u : (0xFF000000u | (c & 0xFFFFFF));
    }
  out.mask = CreateBitmap(w, h, 1, 32, mask.data());
  out.image = CreateBitmap(w, h, 1, 32, image.data());
  return out.mask && out.image;
}

void blit(HDC dc, int x, int y, int cx, int cy, HBITMAP from, int w, int h, DWORD rop) {
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, from);
  StretchBlt(dc, x, y, cx, cy, mem, 0, 0, w, h, rop);
  SelectObject(mem, old);
  DeleteDC(mem);
}

void draw_halves(HDC dc, int x, int y, int cx, int cy, const IconHalves& halves, int w, int h, UINT flags) {
  const bool both = (flags & DI_NORMAL) == DI_NORMAL;
  if (flags & DI_MASK) blit(dc, x, y, cx, cy, halves.mask, w, h, both ? SRCAND : SRCCOPY);
  if (flags & DI_IMAGE) blit(dc, x, y, cx, cy, halves.image, w, h, both ? SRCINVERT : SRCCOPY);
}

}  // namespace
}  // namespace vplat::user

using namespace vplat::user;

extern "C" {

BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker_free,
                       UINT flags) {
  VPLAT_FAIL_POINT("DrawIconEx", ERROR_INVALID_CURSOR_HANDLE, FALSE);
  (void)step;  // icons have one frame
  const auto ic = vplat::gdi::icon_of(icon);
  if (!ic) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  if (!dc || !(flags & DI_NORMAL)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (cx == 0) cx = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : ic->width;
  if (cy == 0) cy = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : ic->height;
  IconHalves halves;
  if (!split(*ic, halves)) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  if (!flicker_free) {
    draw_halves(dc, x, y, cx, cy, halves, ic->width, ic->height, flags);
    return TRUE;
  }
  // Off screen over the brush first, then the whole square at once.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP square = CreateCompatibleBitmap(dc, cx, cy);
  HGDIOBJ old = SelectObject(mem, square);
  const RECT all{0, 0, cx, cy};
  FillRect(mem, &all, flicker_free);
  draw_halves(mem, 0, 0, cx, cy, halves, ic->width, ic->height, flags);
  BitBlt(dc, x, y, cx, cy, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteObject(square);
  DeleteDC(mem);
  return TRUE;
}

BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon) {
  VPLAT_FAIL_POINT("DrawIcon", ERROR_INVALID_CURSOR_HANDLE, FALSE);
  return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_COMPAT | DI_DEFAULTSIZE);
}

}  // extern "C"
