// Bitmap and icon objects and their handle table.
#include "gdi_object.h"

#include <cstring>
#include <map>
#include <mutex>
#include <variant>

#include "vplat/fault.h"

namespace vplat::gdi {
namespace {

using Object = std::variant<std::shared_ptr<Bitmap>, std::shared_ptr<Icon>>;

// One map holds both kinds of object, and `m` guards the map and the counter. Lookups copy the
// shared_ptr out under the lock, so an object in use outlives the removal of its handle by another
// thread.
struct Table {
  std::mutex m;
  std::map<std::uintptr_t, Object> objects;
  // Handles count up from here in steps of 4 and are never reused, so a
  // stale handle names nothing.
  std::uintptr_t next = 0x00100000;
};

Table& table() {
  // Left alive at exit: objects still held then need no tearing down.
  static Table* t = new Table;
  return *t;
}

std::uintptr_t add(Object o) {
  Table& t = table();
  std::lock_guard g(t.m);
  const std::uintptr_t h = t.next;
  t.next += 4;
  t.objects.emplace(h, std::move(o));
  return h;
}

// The handle is only compared as a number and never dereferenced, so null or a stale value simply
// finds nothing. A handle of the other kind gives null as well.
template <typename T>
std::shared_ptr<T> find(const void* handle) {
  Table& t = table();
  std::lock_guard g(t.m);
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == t.objects.end()) return nullptr;
  if (auto* p = std::get_if<std::shared_ptr<T>>(&it->second)) return *p;
  return nullptr;
}

// Removes an entry of either kind; a caller to whom the kind matters looks the handle up first.
bool erase(const void* handle) {
  Table& t = table();
  std::lock_guard g(t.m);
  return t.objects.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0;
}

std::shared_ptr<Bitmap> copy_of(const Bitmap& b) { return std::make_shared<Bitmap>(b); }

}  // namespace

// A depth other than 1 becomes 32, and a negative size becomes 0. The stride needs the three
// members before it, so their declaration order matters. It rounds up to 16 bits: 17 monochrome
// pixels take 4 bytes, 3 colour pixels take 12.
Bitmap::Bitmap(int width, int height, int bits_pixel)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      bits_pixel_(bits_pixel == 1 ? 1 : 32),
      stride_(((static_cast<std::size_t>(width_) * static_cast<std::size_t>(bits_pixel_) + 15) / 16) * 2),
      bits_(stride_ * static_cast<std::size_t>(height_), 0) {}

std::uint32_t Bitmap::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const std::uint8_t* r = row(y);
  // Pixel 10 is in byte 1 and is shifted down by 5, which is bit 0x20.
  if (bits_pixel_ == 1) return (r[x / 8] >> (7 - x % 8)) & 1;
  std::uint32_t v;
  std::memcpy(&v, r + 4 * static_cast<std::size_t>(x), 4);
  return v;
}

void Bitmap::set_pixel(int x, int y, std::uint32_t value) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t* r = row(y);
  if (bits_pixel_ == 1) {
    const std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
    // A non-zero value sets the bit, whatever colour it stands for in a 32-bit bitmap.
    r[x / 8] = static_cast<std::uint8_t>(value ? (r[x / 8] | bit) : (r[x / 8] & ~bit));
    return;
  }
  std::memcpy(r + 4 * static_cast<std::size_t>(x), &value, 4);
}

HBITMAP add_bitmap(std::shared_ptr<Bitmap> bitmap) { return reinterpret_cast<HBITMAP>(add(std::move(bitmap))); }
HICON add_icon(std::shared_ptr<Icon> icon) { return reinterpret_cast<HICON>(add(std::move(icon))); }
std::shared_ptr<Bitmap> bitmap_of(HGDIOBJ handle) { return find<Bitmap>(handle); }
std::shared_ptr<Icon> icon_of(HICON handle) { return find<Icon>(handle); }
void remove_icon(HICON handle) { erase(handle); }

}  // namespace vplat::gdi

using namespace vplat::gdi;

extern "C" {

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  VPLAT_FAIL_POINT("DeleteObject", FALSE);
  // An icon's handle is refused here, since the lookup asks for a bitmap.
  if (!bitmap_of(object)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The lookup and the removal lock separately, so another thread may have deleted the bitmap in
  // between; this call then reports FALSE.
  return erase(object) ? TRUE : FALSE;
}

int WINAPI GetObjectW(HANDLE object, int size, LPVOID buffer) {
  VPLAT_FAIL_POINT("GetObjectW", 0);
  auto bm = bitmap_of(object);
  if (!bm) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // A null buffer asks for the size needed, and `size` is then ignored.
  if (!buffer) return static_cast<int>(sizeof(BITMAP));
  if (size < static_cast<int>(sizeof(BITMAP))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAP out{};
  out.bmType = 0;
  out.bmWidth = bm->width();
  out.bmHeight = bm->height();
  out.bmWidthBytes = static_cast<LONG>(bm->stride());
  out.bmPlanes = 1;
  out.bmBitsPixel = static_cast<WORD>(bm->bits_pixel());
  out.bmBits = nullptr;
  std::memcpy(buffer, &out, sizeof out);
  return static_cast<int>(sizeof(BITMAP));
}

BOOL WINAPI DestroyIcon(HICON icon) {
  VPLAT_FAIL_POINT("DestroyIcon", FALSE);
  auto i = icon_of(icon);
  if (!i) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A shared icon stays in the table, yet the call succeeds.
  if (!i->shared) erase(icon);
  return TRUE;
}

BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info) {
  VPLAT_FAIL_POINT("GetIconInfo", FALSE);
  auto i = icon_of(icon);
  if (!i) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->fIcon = TRUE;
  info->xHotspot = static_cast<DWORD>(i->width / 2);
  info->yHotspot = static_cast<DWORD>(i->height / 2);
  // The caller gets copies under new handles and has to delete both. Drawing into them leaves the
  // icon as it was.
  info->hbmMask = add_bitmap(copy_of(*i->mask));
  info->hbmColor = add_bitmap(copy_of(*i->color));
  return TRUE;
}

}  // extern "C"
