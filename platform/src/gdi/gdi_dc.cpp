// Making, saving and deleting DCs, their capabilities and their targets.
#include "gdi/gdi_dc.h"

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "vplat/fault.h"
#include "vplat/machine.h"

namespace vplat::gdi {
namespace {

// Creates display, window and memory DCs, and hands requests for printers to create_printer_dc.
// Each DC made here gets default state, a pixel target and then a handle, through which later
// calls find it again by dc_for. Drawing code asks the DC whether it may draw and how logical
// units map to device pixels; the latter rests on the map mode and the resolution. The display
// bitmap, the stock bitmap and the table of memory DC resolutions are shared by the process, and
// DeleteDC must clear a DC's entry from that table.
constexpr SIZE kScreenSize{1024, 768};
constexpr SIZE kScreenResolution{96, 96};

// The display: one bitmap for the process.
std::shared_ptr<Bitmap> screen() {
  // The pointer is never freed, so the bitmap outlives static destructors that run at exit.
  static auto* s = new std::shared_ptr<Bitmap>(std::make_shared<Bitmap>(kScreenSize.cx, kScreenSize.cy, 32));
  return *s;
}

// A memory DC's first bitmap: one monochrome pixel.
std::shared_ptr<Bitmap> stock_bitmap() {
  static auto* b = new std::shared_ptr<Bitmap>(std::make_shared<Bitmap>(1, 1, 1));
  return *b;
}

// Registered once, on first use; every memory DC starts with this same handle.
HBITMAP stock_bitmap_handle() {
  static HBITMAP h = add_bitmap(stock_bitmap());
  return h;
}

// Memory DCs remember the resolution of the DC they were made like.
struct MemoryResolution {
  std::mutex m;
  // Keyed by address and not owning the DC, so entries must be erased on deletion or they would
  // pile up. Guarded by m.
  std::map<const Dc*, SIZE> of;
};
MemoryResolution& memory_resolution() {
  static auto* r = new MemoryResolution;
  return *r;
}

// The handle exists only after add_dc, so it is written back into the DC afterwards.
HDC register_dc(std::shared_ptr<Dc> dc) {
  const HDC h = add_dc(dc);
  dc->handle = h;
  return h;
}

}  // namespace

// Sets the last error for an unknown handle, so callers can simply return. The shared pointer
// keeps the DC alive for the rest of the call, even if its handle is removed meanwhile.
std::shared_ptr<Dc> dc_for(HDC hdc) {
  auto dc = dc_of(hdc);
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

Matrix Dc::page_matrix() const {
  const DcState& s = state;
  double sx = 1, sy = 1;
  switch (s.map_mode) {
    case MM_TEXT:
      break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
      // A window extent of 0 would divide by zero, so the scale is then 1.
      sx = s.window_ext.cx ? static_cast<double>(s.viewport_ext.cx) / s.window_ext.cx : 1;
      sy = s.window_ext.cy ? static_cast<double>(s.viewport_ext.cy) / s.window_ext.cy : 1;
      break;
    default: {
      // Fixed map modes: logical units of a length, y up.
      const SIZE res = resolution();
      double per_inch = 1;
      switch (s.map_mode) {
        case MM_LOMETRIC: per_inch = 254; break;
        case MM_HIMETRIC: per_inch = 2540; break;
        case MM_LOENGLISH: per_inch = 100; break;
        case MM_HIENGLISH: per_inch = 1000; break;
        case MM_TWIPS: per_inch = 1440; break;
        default: break;
      }
      // At 96 dots per inch, MM_TWIPS gives 96 / 1440, so 1440 units make 96 pixels. The minus
      // sign below turns y upwards: y = 1440 maps to -96.
      sx = res.cx / per_inch;
      sy = -res.cy / per_inch;
      break;
    }
  }
  Matrix m;
  m.m11 = sx;
  m.m22 = sy;
  // Makes the window origin land on the viewport origin: with origins 100 and 10 and a scale of 2,
  // dx is -190, and x = 100 maps to 200 - 190 = 10.
  m.dx = s.viewport_org.x - s.window_org.x * sx;
  m.dy = s.viewport_org.y - s.window_org.y * sy;
  return m;
}

// Without a target, a DC with a print device still reports the device's full size; with neither,
// the rectangle is empty.
RECT Dc::device_rect() const {
  if (target) return target->bounds();
  if (job && job->device) return {0, 0, static_cast<LONG>(job->device->info().ulHorzRes),
                                  static_cast<LONG>(job->device->info().ulVertRes)};
  return {0, 0, 0, 0};
}

RECT Dc::shown_rect() const { return target ? target->shown() : device_rect(); }

SIZE Dc::resolution() const {
  if (job && job->device) {
    const GDIINFO& gi = job->device->info();
    // A device that reports 0 is given 1, because a memory DC made like it inherits this value and
    // GetDeviceCaps divides by it.
    return {static_cast<LONG>(gi.ulLogPixelsX ? gi.ulLogPixelsX : 1), static_cast<LONG>(gi.ulLogPixelsY ? gi.ulLogPixelsY : 1)};
  }
  if (kind == DcKind::kMemory) {
    MemoryResolution& r = memory_resolution();
    std::lock_guard g(r.m);
    if (auto it = r.of.find(this); it != r.of.end()) return it->second;
  }
  return kScreenResolution;
}

// Sets the last error itself when it refuses, so callers only have to return their failure value.
bool Dc::can_draw() const {
  if (kind == DcKind::kInfo || !target) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (kind == DcKind::kPrinter && !(job && job->in_page)) {
    // A printer DC draws only inside a page.
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

DWORD dc_object_type(const Dc& dc) { return dc.kind == DcKind::kMemory ? OBJ_MEMDC : OBJ_DC; }

// The caller supplies the pixels and the area of them that the DC covers; the resolution is always
// the screen's.
HDC make_window_dc(std::shared_ptr<Bitmap> pixels, RECT area, DWORD layout) {
  auto dc = std::make_shared<Dc>();
  dc->kind = DcKind::kWindow;
  dc->layout = layout;
  select_defaults(dc->state);
  dc->target = make_pixel_target(std::move(pixels), area, kScreenResolution);
  return register_dc(std::move(dc));
}

}  // namespace vplat::gdi

using namespace vplat::gdi;

extern "C" {

// A device named DISPLAY selects the display whatever the driver is; the driver name DISPLAY does
// so only without a device. All display DCs draw on the one screen bitmap. Anything else is a
// printer, for which the driver name is not passed on.
HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR, const DEVMODEW* pdm) {
  VPLAT_FAIL_POINT("CreateDCW", ERROR_INVALID_PRINTER_NAME, nullptr);
  const std::u16string driver(vplat::wview(pwszDriver));
  if ((vplat::equal_nocase(driver, u"DISPLAY") && !pwszDevice) ||
      (pwszDevice && vplat::equal_nocase(vplat::wview(pwszDevice), u"DISPLAY"))) {
    auto dc = std::make_shared<Dc>();
    dc->kind = DcKind::kDisplay;
    select_defaults(dc->state);
    dc->target = make_pixel_target(screen(), {0, 0, kScreenSize.cx, kScreenSize.cy}, kScreenResolution);
    return register_dc(std::move(dc));
  }
  return create_printer_dc(pwszDevice, pdm, false);
}

// Only a named device other than DISPLAY is opened as an information context. For the display the
// result is an ordinary display DC, on which drawing is allowed.
HDC WINAPI CreateICW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm) {
  VPLAT_FAIL_POINT("CreateICW", ERROR_INVALID_PRINTER_NAME, nullptr);
  if (pwszDevice && !vplat::equal_nocase(vplat::wview(pwszDevice), u"DISPLAY")) {
    return create_printer_dc(pwszDevice, pdm, true);
  }
  return CreateDCW(pwszDriver, pwszDevice, pszPort, pdm);
}

// With a null hdc the DC is made like the screen, at 96 dots per inch. It starts with an area of
// one pixel, that of the stock bitmap.
HDC WINAPI CreateCompatibleDC(HDC hdc) {
  VPLAT_FAIL_POINT("CreateCompatibleDC", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  SIZE res{96, 96};
  DWORD layout = 0;
  if (hdc) {
    auto like = dc_for(hdc);
    if (!like) return nullptr;
    res = like->resolution();
    // A picture drawn off-screen for a mirrored window is laid out as it.
    layout = like->layout;
  }
  auto dc = std::make_shared<Dc>();
  dc->kind = DcKind::kMemory;
  dc->layout = layout;
  select_defaults(dc->state);
  dc->bitmap = stock_bitmap();
  dc->hbitmap = stock_bitmap_handle();
  dc->target = make_pixel_target(dc->bitmap, {0, 0, 1, 1}, res);
  {
    auto& r = memory_resolution();
    std::lock_guard g(r.m);
    // The resolution was read before the lock was taken, since resolution() locks the same mutex
    // for a memory DC and would deadlock. Storing it before registration means the handle never
    // exists without it.
    r.of[dc.get()] = res;
  }
  return register_dc(std::move(dc));
}

BOOL WINAPI DeleteDC(HDC hdc) {
  VPLAT_FAIL_POINT("DeleteDC", ERROR_INVALID_HANDLE, FALSE);
  auto dc = dc_for(hdc);
  if (!dc) return FALSE;
  if (dc->kind == DcKind::kPrinter || dc->kind == DcKind::kInfo) delete_printer_dc(*dc);
  // The stock bitmap is shared by many DCs, so its flag is left alone; any other bitmap is
  // released from this DC.
  if (dc->bitmap && dc->bitmap != stock_bitmap()) dc->bitmap->selected = false;
  {
    auto& r = memory_resolution();
    std::lock_guard g(r.m);
    // The local pointer still holds the DC, so no new DC can have this address before the entry is
    // gone.
    r.of.erase(dc.get());
  }
  remove_object(hdc);
  return TRUE;
}

// Saves only the state, not the target or the bitmap. The result is the depth of the stack, which
// RestoreDC accepts as a level counted from 1.
int WINAPI SaveDC(HDC hdc) {
  VPLAT_FAIL_POINT("SaveDC", ERROR_INVALID_HANDLE, 0);
  auto dc = dc_for(hdc);
  if (!dc) return 0;
  dc->saved.push_back(dc->state);
  return static_cast<int>(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
  VPLAT_FAIL_POINT("RestoreDC", ERROR_INVALID_HANDLE, FALSE);
  auto dc = dc_for(hdc);
  if (!dc) return FALSE;
  const int n = static_cast<int>(dc->saved.size());
  // Negative numbers count back from the latest save: with 3 saved, -1 is level 3 and -3 is level
  // 1. Zero is refused by the check below.
  const int level = nSavedDC < 0 ? n + 1 + nSavedDC : nSavedDC;
  if (level < 1 || level > n) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The state must be copied before the stack shrinks, since the restored level is dropped along
  // with all those above it.
  dc->state = dc->saved[static_cast<std::size_t>(level - 1)];
  dc->saved.resize(static_cast<std::size_t>(level - 1));
  return TRUE;
}

// A DC with a print device answers from the driver's figures; all others are computed from their
// rectangle and resolution. Unknown indexes give 0.
int WINAPI GetDeviceCaps(HDC hdc, int index) {
  VPLAT_FAIL_POINT("GetDeviceCaps", ERROR_INVALID_HANDLE, 0);
  auto dc = dc_for(hdc);
  if (!dc) return 0;
  if (dc->job && dc->job->device) {
    const GDIINFO& gi = dc->job->device->info();
    auto mm = [](ULONG v) {
      // A negative size is in micrometres.
      const LONG s = static_cast<LONG>(v);
      // For example, -210000 gives 210 millimetres, while a positive 210 is returned as it is.
      return s < 0 ? static_cast<int>(-s / 1000) : static_cast<int>(s);
    };
    switch (index) {
      case DRIVERVERSION: return static_cast<int>(gi.ulVersion);
      case TECHNOLOGY: return static_cast<int>(gi.ulTechnology);
      case HORZSIZE: return mm(gi.ulHorzSize);
      case VERTSIZE: return mm(gi.ulVertSize);
      case HORZRES: return static_cast<int>(gi.ulHorzRes);
      case VERTRES: return static_cast<int>(gi.ulVertRes);
      case BITSPIXEL: return static_cast<int>(gi.cBitsPixel);
      case PLANES: return static_cast<int>(gi.cPlanes);
      case NUMBRUSHES:
      case NUMPENS: return -1;
      case NUMFONTS: return static_cast<int>(dc->job->device->devinfo().cFonts);
      case NUMCOLORS: return static_cast<int>(gi.ulNumColors);
      case TEXTCAPS: return static_cast<int>(gi.flTextCaps);
      case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT |
                              RC_STRETCHDIB;
      case ASPECTX: return static_cast<int>(gi.ulAspectX);
      case ASPECTY: return static_cast<int>(gi.ulAspectY);
      case ASPECTXY: return static_cast<int>(gi.ulAspectXY);
      case LOGPIXELSX: return static_cast<int>(gi.ulLogPixelsX);
      case LOGPIXELSY: return static_cast<int>(gi.ulLogPixelsY);
      case PHYSICALWIDTH: return gi.szlPhysSize.cx;
      case PHYSICALHEIGHT: return gi.szlPhysSize.cy;
      case PHYSICALOFFSETX: return gi.ptlPhysOffset.x;
      case PHYSICALOFFSETY: return gi.ptlPhysOffset.y;
      case SIZEPALETTE:
      case NUMRESERVED:
      case SCALINGFACTORX:
      case SCALINGFACTORY: return 0;
      case COLORRES: return 24;
      default: return 0;
    }
  }
  const RECT r = dc->device_rect();
  const SIZE res = dc->resolution();
  const int bits = dc->kind == DcKind::kMemory && dc->bitmap ? dc->bitmap->bits_pixel() : 32;
  switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: return r.right - r.left;
    case VERTRES: return r.bottom - r.top;
    // Pixels to millimetres at 25.4 per inch, in whole numbers: 1024 * 254 / 960 gives 270, with
    // the fraction dropped.
    case HORZSIZE: return (r.right - r.left) * 254 / (res.cx * 10);
    case VERTSIZE: return (r.bottom - r.top) * 254 / (res.cy * 10);
    case BITSPIXEL: return bits;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX: return res.cx;
    case LOGPIXELSY: return res.cy;
    case ASPECTX:
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT |
                            RC_STRETCHDIB;
    case TEXTCAPS: return TC_CR_ANY | TC_SA_CONTIN | TC_IA_ABLE | TC_UA_ABLE | TC_SO_ABLE;
    case COLORRES: return 24;
    default: return 0;
  }
}

}  // extern "C"
