// Engine surfaces: bitmaps of every format and device-managed surfaces, the
// handle table of surfaces, and the surface services of the engine.
#include <algorithm>
#include <cstring>
#include <map>

#include "engine/eng_device.h"
#include "engine/eng_objects.h"
#include "engine/gdi_object.h"
#include "vplat/fault.h"

namespace vplat::eng {
namespace {

Registry<SURFOBJ, Surface>& registry() {
  static auto* r = new Registry<SURFOBJ, Surface>;
  return *r;
}

struct HandleTable {
  // Guards both the map and the next handle value.
  std::mutex m;
  std::map<std::uintptr_t, std::unique_ptr<Surface>> surfaces;
  // Apart from the handles of GDI objects; never reused.
  std::uintptr_t next = 0x40000000;
};

HandleTable& handles() {
  static auto* t = new HandleTable;
  return *t;
}

// pvScan0 is the top row in either orientation and lDelta is negative for bottom-up bitmaps. With
// a stride of 8 and 3 rows bottom-up, pvScan0 is pvBits + 16 and row 2 lands on pvBits. The cast
// widens lDelta before the multiplication.
std::uint8_t* row_ptr(const SURFOBJ& so, LONG y) {
  return static_cast<std::uint8_t*>(so.pvScan0) + static_cast<std::ptrdiff_t>(so.lDelta) * y;
}

}  // namespace

Surface::Surface() { registry().add(&so, this); }
Surface::~Surface() { registry().remove(&so); }

Surface* Surface::of(const SURFOBJ* so) { return registry().find(so); }

// The lock covers the lookup alone. The pointer stays valid until take_surface removes the handle
// and the surface is destroyed.
Surface* Surface::of_handle(HSURF h) {
  HandleTable& t = handles();
  std::lock_guard g(t.m);
  auto it = t.surfaces.find(reinterpret_cast<std::uintptr_t>(h));
  return it == t.surfaces.end() ? nullptr : it->second.get();
}

// Zero marks a format without a fixed pixel size here; the creating services reject such a format.
int Surface::bits_of(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

LONG Surface::row_bytes(LONG width, ULONG format) {
  // Rows are padded to 32 bits: 10 pixels at 24 bpp are 240 bits, (240 + 31) / 32 = 8 words, 32
  // bytes. The product is 64-bit so that a wide row does not overflow it.
  const long long bits = static_cast<long long>(width) * bits_of(format);
  return static_cast<LONG>(((bits + 31) / 32) * 4);
}

ULONG Surface::get(LONG x, LONG y) const {
  // A device-managed surface has no pvScan0, so it reads as 0 just like a point outside the
  // bitmap.
  if (!so.pvScan0 || x < 0 || y < 0 || x >= so.sizlBitmap.cx || y >= so.sizlBitmap.cy) return 0;
  const std::uint8_t* r = row_ptr(so, y);
  switch (so.iBitmapFormat) {
    // The leftmost pixel is the highest bit: x = 10 is byte 1, shifted right by 5.
    case BMF_1BPP: return (r[x / 8] >> (7 - x % 8)) & 1;
    case BMF_4BPP: return (x % 2 == 0) ? (r[x / 2] >> 4) : (r[x / 2] & 0xF);
    case BMF_8BPP: return r[x];
    case BMF_16BPP: return static_cast<ULONG>(r[2 * x] | (r[2 * x + 1] << 8));
    case BMF_24BPP: return static_cast<ULONG>(r[3 * x] | (r[3 * x + 1] << 8) | (r[3 * x + 2] << 16));
    case BMF_32BPP: {
      ULONG v;
      // Copying the bytes avoids an aligned 32-bit access, since a caller's buffer may start
      // anywhere.
      std::memcpy(&v, r + 4 * x, 4);
      return v;
    }
    default: return 0;
  }
}

void Surface::set(LONG x, LONG y, ULONG v) {
  if (!so.pvScan0 || x < 0 || y < 0 || x >= so.sizlBitmap.cx || y >= so.sizlBitmap.cy) return;
  std::uint8_t* r = row_ptr(so, y);
  switch (so.iBitmapFormat) {
    case BMF_1BPP: {
      const std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
      // Only the low bit of v counts, and the other seven pixels in the byte are kept.
      r[x / 8] = static_cast<std::uint8_t>((v & 1) ? (r[x / 8] | bit) : (r[x / 8] & ~bit));
      break;
    }
    case BMF_4BPP:
      if (x % 2 == 0) r[x / 2] = static_cast<std::uint8_t>((r[x / 2] & 0x0F) | ((v & 0xF) << 4));
      else r[x / 2] = static_cast<std::uint8_t>((r[x / 2] & 0xF0) | (v & 0xF));
      break;
    case BMF_8BPP: r[x] = static_cast<std::uint8_t>(v); break;
    case BMF_16BPP:
      r[2 * x] = static_cast<std::uint8_t>(v);
      r[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
      break;
    case BMF_24BPP:
      r[3 * x] = static_cast<std::uint8_t>(v);
      r[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
      r[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
      break;
    case BMF_32BPP: std::memcpy(r + 4 * x, &v, 4); break;
    default: break;
  }
}

// The result has no handle until keep_surface stores it; the engine's hatch surfaces stay without
// one.
std::unique_ptr<Surface> make_bitmap(SIZEL size, ULONG format, bool top_down) {
  auto s = std::make_unique<Surface>();
  const LONG stride = Surface::row_bytes(size.cx, format);
  s->pixels.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.cy), 0);
  s->so.sizlBitmap = size;
  s->so.iBitmapFormat = format;
  s->so.iType = STYPE_BITMAP;
  s->so.cjBits = static_cast<ULONG>(s->pixels.size());
  s->so.pvBits = s->pixels.empty() ? nullptr : s->pixels.data();
  s->so.iUniq = 1;
  // A height of zero also takes this branch, so the offset of the last row, cy - 1, is not
  // computed for it.
  if (top_down || size.cy <= 0) {
    s->so.pvScan0 = s->so.pvBits;
    s->so.lDelta = stride;
    s->so.fjBitmap = BMF_TOPDOWN;
  } else {
    // Bottom-up rows store the top of the picture last: with a stride of 4 and 3 rows, pvScan0 is
    // at byte 8 and lDelta is -4.
    s->so.pvScan0 = s->pixels.data() + static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.cy - 1);
    s->so.lDelta = -stride;
  }
  s->palette = gdi::default_palette(format);
  return s;
}

HSURF keep_surface(std::unique_ptr<Surface> s) {
  HandleTable& t = handles();
  std::lock_guard g(t.m);
  const std::uintptr_t h = t.next;
  t.next += 4;
  // The handle has to be written before the move, which leaves s empty.
  s->so.hsurf = reinterpret_cast<HSURF>(h);
  t.surfaces.emplace(h, std::move(s));
  return reinterpret_cast<HSURF>(h);
}

// The caller receives ownership, so the surface is destroyed outside the table's lock. A second
// call with the same handle returns null.
std::unique_ptr<Surface> take_surface(HSURF h) {
  HandleTable& t = handles();
  std::lock_guard g(t.m);
  auto it = t.surfaces.find(reinterpret_cast<std::uintptr_t>(h));
  if (it == t.surfaces.end()) return nullptr;
  auto s = std::move(it->second);
  t.surfaces.erase(it);
  return s;
}

}  // namespace vplat::eng

using namespace vplat::eng;

extern "C" {

HSURF WINAPI EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  VPLAT_FAIL_POINT("EngCreateDeviceSurface", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  if (sizl.cx <= 0 || sizl.cy <= 0 || Surface::bits_of(iFormatCompat) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // No pixel memory is attached: pvScan0 stays unset, so get returns 0 and set does nothing on
  // this surface.
  auto s = std::make_unique<Surface>();
  s->so.dhsurf = dhsurf;
  s->so.sizlBitmap = sizl;
  s->so.iBitmapFormat = iFormatCompat;
  s->so.iType = STYPE_DEVICE;
  s->so.iUniq = 1;
  // Stands in until EngAssociateSurface replaces it with the palette of the device.
  s->palette = vplat::gdi::default_palette(iFormatCompat);
  return keep_surface(std::move(s));
}

HBITMAP WINAPI EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  VPLAT_FAIL_POINT("EngCreateBitmap", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  // The widest row accepted, 0x100000 pixels at 32 bpp, takes 4194304 bytes, which fits the LONG
  // stride in both signs.
  if (sizl.cx <= 0 || sizl.cy <= 0 || Surface::bits_of(iFormat) == 0 || sizl.cx > 0x100000 || sizl.cy > 0x100000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool top_down = (fl & BMF_TOPDOWN) != 0;
  std::unique_ptr<Surface> s;
  if (pvBits) {
    // lWidth is the caller's row length in bytes and must cover the padded row: 10 pixels at 24
    // bpp need 32, not 30. It is ignored when the engine allocates the pixels itself.
    if (lWidth < Surface::row_bytes(sizl.cx, iFormat)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    s = std::make_unique<Surface>();
    s->so.sizlBitmap = sizl;
    s->so.iBitmapFormat = iFormat;
    s->so.iType = STYPE_BITMAP;
    s->so.cjBits = static_cast<ULONG>(lWidth) * static_cast<ULONG>(sizl.cy);
    // The memory remains the caller's. It must outlive the surface, and deleting the surface does
    // not free it.
    s->so.pvBits = pvBits;
    s->so.iUniq = 1;
    s->so.fjBitmap = static_cast<USHORT>((top_down ? BMF_TOPDOWN : 0) | BMF_USERMEM);
    s->so.pvScan0 = top_down ? pvBits
                             : static_cast<std::uint8_t*>(pvBits) +
                                   static_cast<std::size_t>(lWidth) * static_cast<std::size_t>(sizl.cy - 1);
    s->so.lDelta = top_down ? lWidth : -lWidth;
    s->palette = vplat::gdi::default_palette(iFormat);
  } else {
    s = make_bitmap(sizl, iFormat, top_down);
  }
  return reinterpret_cast<HBITMAP>(keep_surface(std::move(s)));
}

BOOL WINAPI EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  VPLAT_FAIL_POINT("EngAssociateSurface", ERROR_INVALID_HANDLE, FALSE);
  Surface* s = Surface::of_handle(hsurf);
  const DHPDEV dhpdev = dhpdev_of(hdev);
  // The device is found only after DrvEnablePDEV has succeeded, so a call made from inside that
  // function fails here.
  if (!s || !dhpdev) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  s->so.hdev = hdev;
  s->so.dhpdev = dhpdev;
  s->hooks = flHooks;
  s->associated = true;
  // A bitmap keeps the palette of its format; a device-managed surface takes over that of its
  // device.
  if (!s->is_bitmap()) s->palette = device_palette(hdev);
  return TRUE;
}

BOOL WINAPI EngDeleteSurface(HSURF hsurf) {
  VPLAT_FAIL_POINT("EngDeleteSurface", ERROR_INVALID_HANDLE, FALSE);
  // The surface returned is a temporary, destroyed right here. SURFOBJ pointers obtained from
  // EngLockSurface for this handle end with it.
  if (!take_surface(hsurf)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

SURFOBJ* WINAPI EngLockSurface(HSURF hsurf) {
  VPLAT_FAIL_POINT("EngLockSurface", ERROR_INVALID_HANDLE, nullptr);
  Surface* s = Surface::of_handle(hsurf);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // No lock count is kept: this is a plain lookup, and EngUnlockSurface has nothing to undo.
  return &s->so;
}

void WINAPI EngUnlockSurface(SURFOBJ*) {}

BOOL WINAPI EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  VPLAT_FAIL_POINT("EngEraseSurface", ERROR_INVALID_PARAMETER, FALSE);
  Surface* s = Surface::of(pso);
  // Device-managed surfaces are refused because the fill writes pixels straight to memory.
  if (!s || !prcl || !s->is_bitmap()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The right and bottom edges are exclusive. iColor is stored as a raw pixel value without
  // translation, and set keeps as many low bits as the format holds.
  const RECTL r = vplat::gdi::intersect(vplat::gdi::normalized(*prcl), s->bounds());
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) s->set(x, y, iColor);
  return TRUE;
}

}  // extern "C"
