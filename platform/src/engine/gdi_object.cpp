// The graphics objects' handle table, bitmap pixels, and the calls that work
// on any object (DeleteObject, GetObjectW).
#include "engine/gdi_object.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <variant>

#include "engine/gdi_fonts.h"
#include "vplat/fault.h"

namespace vplat::gdi {
namespace {

using Object = std::variant<std::shared_ptr<Bitmap>, std::shared_ptr<Icon>, std::shared_ptr<Pen>,
                            std::shared_ptr<Brush>, std::shared_ptr<Font>, std::shared_ptr<Region>,
                            std::shared_ptr<Palette>, std::shared_ptr<Dc>>;

// The mutex guards both the map and the counter. The variant stored under each number records the
// object's kind, so a handle's C type is never relied on.
struct Table {
  std::mutex m;
  std::map<std::uintptr_t, Object> objects;
  // Handles count up from here in steps of 4 and are never reused, so a
  // stale handle names nothing.
  std::uintptr_t next = 0x00100000;
};

// The function-local static makes the first call build the table exactly once, even when several
// threads arrive together.
Table& table() {
  // Left alive at exit: objects still held then need no tearing down.
  static Table* t = new Table;
  return *t;
}

// Taking the number and storing the object happen under one lock, so two threads can't get the
// same handle. The variant alternative is picked by the type of the shared_ptr passed in.
std::uintptr_t add(Object o) {
  Table& t = table();
  std::lock_guard g(t.m);
  const std::uintptr_t h = t.next;
  t.next += 4;
  t.objects.emplace(h, std::move(o));
  return h;
}

// Returns a second owner of the object, not a bare pointer. A caller can therefore go on using the
// result after the lock is released, even if another thread deletes the handle meanwhile. An
// unknown handle and a handle of another kind both give null.
template <typename T>
std::shared_ptr<T> find(const void* handle) {
  Table& t = table();
  std::lock_guard g(t.m);
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == t.objects.end()) return nullptr;
  if (auto* p = std::get_if<std::shared_ptr<T>>(&it->second)) return *p;
  return nullptr;
}

// Locals are destroyed in reverse order, so `gone` must stay declared before the guard. Otherwise
// the object's destructor could run with the mutex held, and a destructor that reached back into
// the table would deadlock, since std::mutex is not recursive. Other holders of the shared_ptr
// keep the object alive past this point.
bool erase(const void* handle) {
  Object gone;  // destroyed after the lock is released
  Table& t = table();
  std::lock_guard g(t.m);
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == t.objects.end()) return false;
  gone = std::move(it->second);
  t.objects.erase(it);
  return true;
}

// The Bitmap copy duplicates the pixel buffer, so the two share no pixels. `selected` is cleared
// because the copy sits in no DC, whatever the source's state.
std::shared_ptr<Bitmap> copy_of(const Bitmap& b) {
  auto c = std::make_shared<Bitmap>(b);
  c->selected = false;
  return c;
}

// A null buffer is a size query and ignores `size`. A buffer that is too small fails with 0 and is
// left untouched, never filled in part.
template <typename Rec>
int copy_record(const Rec& rec, int size, LPVOID buffer) {
  if (!buffer) return static_cast<int>(sizeof(Rec));
  if (size < static_cast<int>(sizeof(Rec))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(buffer, &rec, sizeof(Rec));
  return static_cast<int>(sizeof(Rec));
}

}  // namespace

// The increment comes first, so the first serial is 1. Being atomic, it lets brushes be made on
// several threads without sharing a number.
std::uint64_t next_object_serial() {
  static std::atomic<std::uint64_t> n{0};
  return ++n;
}

// Negative sizes become 0 and every depth but 1 becomes 32. The initialisers feed each other, so
// the members must stay declared in this order. The stride rounds the row's bits up to whole
// 16-bit words: 17 monochrome pixels give (17 + 15) / 16 = 2 words, 4 bytes, and 3 pixels of 32
// bits give 12 bytes.
Bitmap::Bitmap(int width, int height, int bits_pixel)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      bits_pixel_(bits_pixel == 1 ? 1 : 32),
      stride_(((static_cast<std::size_t>(width_) * static_cast<std::size_t>(bits_pixel_) + 15) / 16) * 2),
      bits_(stride_ * static_cast<std::size_t>(height_)) {}

std::uint32_t Bitmap::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const std::uint8_t* r = row(y);
  // For x = 10 this reads byte 1 and shifts right by 5, because the leftmost pixel is in the high
  // bit.
  if (bits_pixel_ == 1) return (r[x / 8] >> (7 - x % 8)) & 1;
  std::uint32_t v;
  // memcpy reads the four bytes as an integer without breaking the aliasing rules on the byte
  // buffer.
  std::memcpy(&v, r + 4 * static_cast<std::size_t>(x), 4);
  return v;
}

void Bitmap::set_pixel(int x, int y, std::uint32_t value) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t* r = row(y);
  // On a monochrome bitmap any non-zero value sets the bit, not just 1. For x = 10 the bit is 0x20
  // in byte 1, and the other seven pixels in that byte are kept.
  if (bits_pixel_ == 1) {
    const std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
    r[x / 8] = static_cast<std::uint8_t>(value ? (r[x / 8] | bit) : (r[x / 8] & ~bit));
    return;
  }
  std::memcpy(r + 4 * static_cast<std::size_t>(x), &value, 4);
}

HBITMAP add_bitmap(std::shared_ptr<Bitmap> bitmap) { return reinterpret_cast<HBITMAP>(add(std::move(bitmap))); }
HICON add_icon(std::shared_ptr<Icon> icon) { return reinterpret_cast<HICON>(add(std::move(icon))); }
HPEN add_pen(std::shared_ptr<Pen> pen) { return reinterpret_cast<HPEN>(add(std::move(pen))); }
HBRUSH add_brush(std::shared_ptr<Brush> brush) { return reinterpret_cast<HBRUSH>(add(std::move(brush))); }
HFONT add_font(std::shared_ptr<Font> font) { return reinterpret_cast<HFONT>(add(std::move(font))); }
HRGN add_region(std::shared_ptr<Region> region) { return reinterpret_cast<HRGN>(add(std::move(region))); }
HPALETTE add_palette(std::shared_ptr<Palette> palette) {
  return reinterpret_cast<HPALETTE>(add(std::move(palette)));
}
HDC add_dc(std::shared_ptr<Dc> dc) {
  // Runs before add takes the table lock, so the font code is not entered with the mutex held.
  font_directories_may_have_changed();
  return reinterpret_cast<HDC>(add(std::move(dc)));
}

std::shared_ptr<Bitmap> bitmap_of(HGDIOBJ handle) { return find<Bitmap>(handle); }
std::shared_ptr<Icon> icon_of(HICON handle) { return find<Icon>(handle); }
std::shared_ptr<Pen> pen_of(HGDIOBJ handle) { return find<Pen>(handle); }
std::shared_ptr<Brush> brush_of(HGDIOBJ handle) { return find<Brush>(handle); }
std::shared_ptr<Font> font_of(HGDIOBJ handle) { return find<Font>(handle); }
std::shared_ptr<Region> region_of(HGDIOBJ handle) { return find<Region>(handle); }
std::shared_ptr<Palette> palette_of(HGDIOBJ handle) { return find<Palette>(handle); }
std::shared_ptr<Dc> dc_of(HDC handle) { return find<Dc>(handle); }

// Icons report 0, just as unknown handles do. DeleteObject and GetObjectW therefore refuse them,
// and they go through DestroyIcon instead.
DWORD object_type_of(HGDIOBJ handle) {
  Table& t = table();
  std::lock_guard g(t.m);
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == t.objects.end()) return 0;
  // std::visit needs an overload for every alternative, so a new kind added to the variant won't
  // compile until it is given a type here.
  struct Kind {
    DWORD operator()(const std::shared_ptr<Bitmap>&) const { return OBJ_BITMAP; }
    DWORD operator()(const std::shared_ptr<Icon>&) const { return 0; }
    DWORD operator()(const std::shared_ptr<Pen>& p) const { return p->extended ? OBJ_EXTPEN : OBJ_PEN; }
    DWORD operator()(const std::shared_ptr<Brush>&) const { return OBJ_BRUSH; }
    DWORD operator()(const std::shared_ptr<Font>&) const { return OBJ_FONT; }
    DWORD operator()(const std::shared_ptr<Region>&) const { return OBJ_REGION; }
    DWORD operator()(const std::shared_ptr<Palette>&) const { return OBJ_PAL; }
    DWORD operator()(const std::shared_ptr<Dc>&) const { return OBJ_DC; }
  };
  return std::visit(Kind{}, it->second);
}

// Skips the `selected` and `stock` checks that DeleteObject makes, so the caller must have decided
// that the object may go.
bool remove_object(HGDIOBJ handle) { return erase(handle); }
void remove_icon(HICON handle) { erase(handle); }

// Defined beside the palettes.
int palette_entry_count(const Palette& p);

}  // namespace vplat::gdi

using namespace vplat::gdi;

extern "C" {

// Erasing drops only the table's reference; code that already holds the object keeps it. DCs,
// icons and unknown handles all end in the default case as invalid.
BOOL WINAPI DeleteObject(HGDIOBJ object) {
  VPLAT_FAIL_POINT("DeleteObject", ERROR_INVALID_HANDLE, FALSE);
  switch (object_type_of(object)) {
    case OBJ_BITMAP:
      // A bitmap selected into a DC stays until the DC lets it go.
      if (bitmap_of(object)->selected) return FALSE;
      return erase(object) ? TRUE : FALSE;
    case OBJ_PEN:
    case OBJ_EXTPEN:
      // Deleting a stock object reports success but leaves it in the table, so its handle stays
      // valid for everyone else. Brushes and fonts follow the same rule.
      if (pen_of(object)->stock) return TRUE;
      return erase(object) ? TRUE : FALSE;
    case OBJ_BRUSH:
      if (brush_of(object)->stock) return TRUE;
      return erase(object) ? TRUE : FALSE;
    case OBJ_FONT:
      if (font_of(object)->stock) return TRUE;
      return erase(object) ? TRUE : FALSE;
    case OBJ_REGION:
    case OBJ_PAL:
      return erase(object) ? TRUE : FALSE;
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
  }
}

// Returns the bytes written, or the bytes needed when the buffer is null. Regions, DCs and icons
// have no record here and fail as invalid handles.
int WINAPI GetObjectW(HANDLE object, int size, LPVOID buffer) {
  VPLAT_FAIL_POINT("GetObjectW", ERROR_INVALID_HANDLE, 0);
  switch (object_type_of(object)) {
    case OBJ_BITMAP: {
      auto bm = bitmap_of(object);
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
      // The pixel storage is not exposed through this call, so the pointer is null.
      out.bmBits = nullptr;
      std::memcpy(buffer, &out, sizeof out);
      return static_cast<int>(sizeof(BITMAP));
    }
    case OBJ_PEN: {
      auto p = pen_of(object);
      // LOGPEN holds its width in a POINT, of which only x is used.
      LOGPEN lp{p->style, POINT{p->width, 0}, p->color};
      return copy_record(lp, size, buffer);
    }
    case OBJ_EXTPEN: {
      auto p = pen_of(object);
      EXTLOGPEN ep{};
      ep.elpPenStyle = p->style;
      ep.elpWidth = static_cast<DWORD>(p->width);
      ep.elpBrushStyle = p->brush_style;
      ep.elpColor = p->color;
      ep.elpHatch = p->hatch;
      ep.elpNumEntries = static_cast<DWORD>(p->user_style.size());
      // The dash array makes this record variable in length: each dash adds 4 bytes after the
      // fixed part. EXTLOGPEN already declares one entry, so with no dashes the next line raises
      // the size to the whole structure.
      const std::size_t need = offsetof(EXTLOGPEN, elpStyleEntry) + 4 * p->user_style.size();
      const std::size_t full = need < sizeof(EXTLOGPEN) ? sizeof(EXTLOGPEN) : need;
      if (!buffer) return static_cast<int>(full);
      if (size < static_cast<int>(full)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      // `ep` has room for one dash only, so just its fixed part is copied from it and the dashes
      // come straight from the pen's vector.
      std::memcpy(buffer, &ep, offsetof(EXTLOGPEN, elpStyleEntry));
      if (!p->user_style.empty())
        std::memcpy(static_cast<BYTE*>(buffer) + offsetof(EXTLOGPEN, elpStyleEntry), p->user_style.data(),
                    4 * p->user_style.size());
      return static_cast<int>(full);
    }
    case OBJ_BRUSH: {
      auto b = brush_of(object);
      // The hatch is reported only for hatched brushes; for other styles the field is 0.
      LOGBRUSH lb{b->style, b->color, static_cast<ULONG_PTR>(b->style == BS_HATCHED ? b->hatch : 0)};
      return copy_record(lb, size, buffer);
    }
    case OBJ_FONT:
      return copy_record(font_of(object)->lf, size, buffer);
    case OBJ_PAL: {
      // A palette reports its entry count as a WORD, not its colours; GetPaletteEntries gives
      // those.
      const WORD n = static_cast<WORD>(palette_entry_count(*palette_of(object)));
      return copy_record(n, size, buffer);
    }
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
  }
}

BOOL WINAPI DestroyIcon(HICON icon) {
  VPLAT_FAIL_POINT("DestroyIcon", ERROR_INVALID_HANDLE, FALSE);
  auto i = icon_of(icon);
  if (!i) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A shared icon stays in the table, yet the call still succeeds. Its removal is left to
  // remove_icon.
  if (!i->shared) erase(icon);
  return TRUE;
}

BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info) {
  VPLAT_FAIL_POINT("GetIconInfo", ERROR_INVALID_HANDLE, FALSE);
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
  // Icons store no hot spot, so the centre is reported: 16, 16 for a 32 x 32 icon.
  info->xHotspot = static_cast<DWORD>(i->width / 2);
  info->yHotspot = static_cast<DWORD>(i->height / 2);
  // Each call makes two new bitmaps under new handles, which the caller must delete. Being copies,
  // they can be drawn on without changing the icon.
  info->hbmMask = add_bitmap(copy_of(*i->mask));
  info->hbmColor = add_bitmap(copy_of(*i->color));
  return TRUE;
}

HICON WINAPI CreateIconIndirect(PICONINFO info) {
  VPLAT_FAIL_POINT("CreateIconIndirect", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  if (!info || !info->hbmMask) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto mask = bitmap_of(info->hbmMask);
  auto color = info->hbmColor ? bitmap_of(info->hbmColor) : nullptr;
  // A colour handle that names no bitmap is an error, while a null one selects the monochrome form
  // below.
  if (!mask || (info->hbmColor && !color) || mask->bits_pixel() != 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto icon = std::make_shared<Icon>();
  if (color) {
    // A colour icon: mask and picture of the same size.
    if (color->width() != mask->width() || color->height() != mask->height()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    icon->width = color->width();
    icon->height = color->height();
    icon->mask = copy_of(*mask);
    icon->color = copy_of(*color);
  } else {
    // A monochrome icon: the mask bitmap holds the AND mask above the XOR
    // picture, so it is twice as tall as the icon.
    if (mask->height() < 2 || mask->height() % 2 != 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    const int h = mask->height() / 2;
    auto and_part = std::make_shared<Bitmap>(mask->width(), h, 1);
    auto xor_part = std::make_shared<Bitmap>(mask->width(), h, 1);
    // With a 32 x 64 mask, h is 32: row 0 of the AND part comes from row 0 and row 0 of the XOR
    // part from row 32.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < mask->width(); ++x) {
        and_part->set_pixel(x, y, mask->pixel(x, y));
        xor_part->set_pixel(x, y, mask->pixel(x, y + h));
      }
    icon->width = mask->width();
    icon->height = h;
    icon->mask = and_part;
    icon->color = xor_part;
  }
  // The caller keeps its bitmaps; the icon holds copies.
  return add_icon(icon);
}

}  // extern "C"
