// Loading graphics DLLs and driving their PDEVs; the engine's table of
// devices (EngAssociateSurface and the blt read-back find them here).
#include "engine/gdi_driver.h"

#include <cstring>

#include "engine/eng_device.h"
#include "engine/gdi_object.h"
#include "vplat/errors.h"
#include "vplat/machine.h"
#include "vplat/modules.h"

namespace vplat::gdi {
namespace {

struct Drivers {
  std::mutex m;
  // Weak references, so the table does not keep a DLL loaded; the driver goes when its last user
  // lets go. The expired entry remains until the path is loaded again.
  std::map<std::u16string, std::weak_ptr<Driver>> loaded;
};

Drivers& drivers() {
  static auto* d = new Drivers;
  return *d;
}

struct Devices {
  std::mutex m;
  // The pointers do not own: Device::enable enters them and ~Device takes them out.
  std::map<HDEV, Device*> by_hdev;
  std::uintptr_t next = 0x60000000;
};

Devices& devices() {
  static auto* d = new Devices;
  return *d;
}

// The lock ends with the lookup, so the caller must make sure that the Device outlives its use of
// the pointer.
Device* device_of(HDEV hdev) {
  Devices& d = devices();
  std::lock_guard g(d.m);
  auto it = d.by_hdev.find(hdev);
  return it == d.by_hdev.end() ? nullptr : it->second;
}

constexpr std::uint8_t kHatches[HS_DDI_MAX][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10, 0x10},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

}  // namespace

const std::uint8_t* hatch_rows(int style) { return style >= 0 && style < static_cast<int>(HS_DDI_MAX) ? kHatches[style] : nullptr; }

std::shared_ptr<Driver> Driver::load(const std::u16string& path) {
  Drivers& d = drivers();
  // Held through the whole load, so two threads asking for the same path cannot both enable the
  // DLL. The driver's own enable function therefore runs under this lock.
  std::lock_guard g(d.m);
  const std::u16string key = fold_case(path);
  // The key is case-folded, so spellings that differ in case share one Driver. An expired entry
  // falls through to a fresh load.
  if (auto it = d.loaded.find(key); it != d.loaded.end())
    if (auto live = it->second.lock()) return live;
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) return nullptr;
  auto enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(module, "DrvEnableDriver"));
  if (!enable) {
    FreeLibrary(module);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // A user-mode driver says so; the engine asks, as the platform does.
  if (auto query = reinterpret_cast<PFN_DrvQueryDriverInfo>(GetProcAddress(module, "DrvQueryDriverInfo"))) {
    DWORD mode = 0, needed = 0;
    query(DRVQUERY_USERMODE, &mode, sizeof mode, &needed);
  }
  DRVENABLEDATA ded{};
  if (!enable(DDI_DRIVER_VERSION_NT5_01, sizeof ded, &ded) || !ded.pdrvfn) {
    // The driver's own error is kept; the general one is filled in only when it set none.
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_BAD_DRIVER_LEVEL);
    if (auto disable = reinterpret_cast<PFN_DrvDisableDriver>(GetProcAddress(module, "DrvDisableDriver"))) disable();
    // Comes after DrvDisableDriver, whose code lives in the module being released.
    FreeLibrary(module);
    return nullptr;
  }
  std::shared_ptr<Driver> drv(new Driver);
  drv->module_ = module;
  drv->path_ = path;
  // Indexes beyond INDEX_LAST are skipped to stay within functions_. If an index appears twice,
  // the later entry wins.
  for (ULONG i = 0; i < ded.c; ++i)
    if (ded.pdrvfn[i].iFunc <= INDEX_LAST) drv->functions_[ded.pdrvfn[i].iFunc] = ded.pdrvfn[i].pfn;
  d.loaded[key] = drv;
  return drv;
}

Driver::~Driver() {
  // The driver must be disabled while its module is still mapped, so FreeLibrary comes last.
  if (auto disable = reinterpret_cast<PFN_DrvDisableDriver>(GetProcAddress(module_, "DrvDisableDriver"))) disable();
  FreeLibrary(module_);
}

std::unique_ptr<Device> Device::enable(std::shared_ptr<Driver> driver, const std::vector<std::uint8_t>& devmode,
                                       const std::u16string& port, const std::u16string& device_name,
                                       HANDLE printer) {
  auto enable_pdev = driver->get<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
  auto complete = driver->get<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV);
  // These three functions are required, which lets enable_surface call its function without a
  // check. The other driver functions are tested for null where the device calls them.
  if (!enable_pdev || !complete || !driver->function(INDEX_DrvEnableSurface)) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return nullptr;
  }
  // From here on an early return runs ~Device, which copes with a device that has no PDEV yet.
  std::unique_ptr<Device> dev(new Device);
  dev->driver_ = std::move(driver);
  dev->devmode_ = devmode;
  dev->port_ = port;
  dev->name_ = device_name;
  {
    Devices& d = devices();
    std::lock_guard g(d.m);
    // The handle is drawn now because DrvEnablePDEV receives it, but it enters the table only
    // after that call succeeds.
    dev->hdev_ = reinterpret_cast<HDEV>(d.next);
    d.next += 16;
  }
  // The driver may change the DEVMODE it is given (its size fields): it gets
  // the device's own copy.
  auto* pdm = dev->devmode_.size() >= sizeof(DEVMODEW) ? reinterpret_cast<DEVMODEW*>(dev->devmode_.data()) : nullptr;
  // A DEVMODE buffer shorter than DEVMODEW is passed as null and not read past its end.
  dev->dhpdev_ = enable_pdev(pdm, dev->port_.data(), HS_DDI_MAX, dev->patterns_, sizeof(GDIINFO),
                             reinterpret_cast<ULONG*>(&dev->info_), sizeof(DEVINFO), &dev->devinfo_, dev->hdev_,
                             dev->name_.data(), printer);
  if (!dev->dhpdev_) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (auto p = palette_of(dev->devinfo_.hpalDefault)) dev->palette_ = *p;
  {
    Devices& d = devices();
    std::lock_guard g(d.m);
    // Entered before DrvCompletePDEV, so that services the driver calls from there with this
    // handle find the device and its palette.
    d.by_hdev[dev->hdev_] = dev.get();
  }
  complete(dev->dhpdev_, dev->hdev_);
  return dev;
}

bool Device::enable_surface() {
  auto enable = driver_->get<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface);
  const HSURF h = enable(dhpdev_);
  // Only a surface the driver made is one it disables again.
  surface_enabled_ = h != nullptr;
  // A non-null handle that is no surface fails below, yet surface_enabled_ is already set, so
  // ~Device still calls DrvDisableSurface.
  eng::Surface* s = eng::Surface::of_handle(h);
  if (!s) {
    // A driver that failed said why; a handle that is no surface is wrong.
    if (h || GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Only the device fields are filled in; associated, the hooks and the palette are left alone.
  if (!s->associated) {
    // A surface the driver did not associate still draws through this device.
    s->so.hdev = hdev_;
    s->so.dhpdev = dhpdev_;
  }
  surface_ = h;
  return true;
}

bool Device::take_over(Device& old) {
  auto reset = driver_->get<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
  // A driver without DrvResetPDEV has nothing to carry over, which counts as success. The old PDEV
  // is passed first, this one second.
  return !reset || reset(old.dhpdev_, dhpdev_);
}

SURFOBJ* Device::surface() const {
  // Looked up on each call and not cached, so a surface that has since been deleted gives null and
  // not a stale pointer.
  eng::Surface* s = eng::Surface::of_handle(surface_);
  return s ? &s->so : nullptr;
}

SURFOBJ* Device::hatch_surface(int style) const {
  if (style < 0 || style >= static_cast<int>(HS_DDI_MAX)) return nullptr;
  // A pattern surface the driver supplied in DrvEnablePDEV takes precedence over the engine's own.
  if (eng::Surface* s = eng::Surface::of_handle(patterns_[style])) return &s->so;
  auto& hatches = const_cast<std::vector<std::unique_ptr<eng::Surface>>&>(engine_hatches_);
  if (hatches.empty())
    for (int i = 0; i < static_cast<int>(HS_DDI_MAX); ++i) {
      auto s = eng::make_bitmap({8, 8}, BMF_1BPP, true);
      // Eight pixels at 1 bpp fill one byte of a 4-byte row, so row 3 goes to offset 12 and the
      // padding stays zero.
      for (int y = 0; y < 8; ++y) static_cast<std::uint8_t*>(s->so.pvScan0)[s->so.lDelta * y] = kHatches[i][y];
      hatches.push_back(std::move(s));
    }
  // The vector holds unique_ptrs, so the SURFOBJ address is that of a separately allocated surface
  // and lasts as long as the device.
  return &hatches[static_cast<std::size_t>(style)]->so;
}

const std::vector<std::u16string>& Device::device_fonts() {
  if (fonts_read_) return font_names_;
  // Set before the query, so a driver without DrvQueryFont is looked up once and the list stays
  // empty.
  fonts_read_ = true;
  auto query = driver_->get<PFN_DrvQueryFont>(INDEX_DrvQueryFont);
  if (!query) return font_names_;
  // Driver faces are numbered from 1. A face without metrics still gets a null and an empty name,
  // which keeps both lists aligned: face n is at n - 1.
  for (ULONG i = 1; i <= devinfo_.cFonts; ++i) {
    ULONG_PTR id = 0;
    IFIMETRICS* ifi = query(dhpdev_, 0, i, &id);
    font_metrics_.push_back(ifi);
    font_names_.push_back(ifi ? eng::ifi_face_name(ifi) : std::u16string());
  }
  return font_names_;
}

IFIMETRICS* Device::device_font_metrics(ULONG iface) {
  // Makes sure the lists have been read before they are indexed.
  device_fonts();
  return iface >= 1 && iface <= font_metrics_.size() ? font_metrics_[iface - 1] : nullptr;
}

eng::DeviceFontCalls Device::font_calls() const {
  // A function the driver does not offer is null here, so users of the result must check.
  return {dhpdev_, driver_->get<PFN_DrvQueryFontTree>(INDEX_DrvQueryFontTree),
          driver_->get<PFN_DrvQueryFontData>(INDEX_DrvQueryFontData),
          driver_->get<PFN_DrvQueryAdvanceWidths>(INDEX_DrvQueryAdvanceWidths)};
}

void Device::font_realized(FONTOBJ* fo) {
  // This engine keeps glyphs as bitmaps only, which is what printer drivers
  // answer; the question is asked as the platform asks it.
  if (auto mode = driver_->get<PFN_DrvGetGlyphMode>(INDEX_DrvGetGlyphMode)) mode(dhpdev_, fo);
}

void Device::drop_fonts() {
  // DrvDestroyFont needs the FONTOBJ alive, so the cache is cleared only after the loop.
  if (auto destroy = driver_->get<PFN_DrvDestroyFont>(INDEX_DrvDestroyFont))
    for (auto& [key, font] : font_cache) destroy(&font->fo);
  font_cache.clear();
}

Device::~Device() {
  // Teardown runs in reverse: fonts and brushes, then the surface, then the PDEV they depend on.
  // driver_ is a member and keeps the DLL loaded throughout.
  drop_fonts();
  brush_cache.clear();
  // A device whose DrvEnablePDEV failed has no PDEV to disable.
  if (dhpdev_) {
    if (surface_enabled_)
      if (auto disable = driver_->get<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)) disable(dhpdev_);
    if (auto disable = driver_->get<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)) disable(dhpdev_);
  }
  Devices& d = devices();
  std::lock_guard g(d.m);
  // Removed last, so services the driver calls while it is being disabled still find the device.
  // For a device that was not entered this does nothing.
  d.by_hdev.erase(hdev_);
}

}  // namespace vplat::gdi

namespace vplat::eng {

DHPDEV dhpdev_of(HDEV hdev) {
  gdi::Device* d = gdi::device_of(hdev);
  // EngAssociateSurface takes this null as an invalid device.
  return d ? d->dhpdev() : nullptr;
}

gdi::Palette device_palette(HDEV hdev) {
  gdi::Device* d = gdi::device_of(hdev);
  // An unknown device gets the default 24 bpp palette, so callers need no failure path.
  return d ? d->palette() : gdi::default_palette(BMF_24BPP);
}

PFN driver_function(HDEV hdev, ULONG index) {
  gdi::Device* d = gdi::device_of(hdev);
  return d ? d->driver().function(index) : nullptr;
}

}  // namespace vplat::eng
