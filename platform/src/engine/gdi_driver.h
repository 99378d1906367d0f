// Graphics DLLs as the engine drives them: loading a driver and its function
// table (one load per file, shared by every DC on it), and one device of it
// (PDEV) with its capabilities, surface and fonts. Internal to the platform
// library.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/eng_objects.h"
#include "engine/gdi_fonts.h"
#include "engine/gdi_palette.h"
#include "vplat/ddi.h"

namespace vplat::gdi {

class Driver {
 public:
  // Loads the graphics DLL at a Windows path and enables it; the same path
  // gives the same driver while any device of it lives. Null with the last
  // error set when the file or DrvEnableDriver is missing or it fails.
  static std::shared_ptr<Driver> load(const std::u16string& path);
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  PFN function(ULONG index) const { return index <= INDEX_LAST ? functions_[index] : nullptr; }
  template <typename F>
  F get(ULONG index) const {
    return reinterpret_cast<F>(function(index));
  }
  HMODULE module() const { return module_; }
  const std::u16string& path() const { return path_; }

 private:
  Driver() = default;
  HMODULE module_ = nullptr;
  std::u16string path_;
  PFN functions_[INDEX_LAST + 1] = {};
};

// One PDEV of a driver.
class Device {
 public:
  // DrvEnablePDEV and DrvCompletePDEV with a copy of `devmode`; null when the
  // driver refuses (last error set).
  static std::unique_ptr<Device> enable(std::shared_ptr<Driver> driver, const std::vector<std::uint8_t>& devmode,
                                        const std::u16string& port, const std::u16string& device_name,
                                        HANDLE printer);
  ~Device();  // DrvDisableSurface and DrvDisablePDEV
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // DrvEnableSurface; false when the driver gives no surface the engine made.
  bool enable_surface();
  // DrvResetPDEV from `old` to this device.
  bool take_over(Device& old);

  Driver& driver() const { return *driver_; }
  DHPDEV dhpdev() const { return dhpdev_; }
  HDEV hdev() const { return hdev_; }
  const GDIINFO& info() const { return info_; }
  const DEVINFO& devinfo() const { return devinfo_; }
  SURFOBJ* surface() const;
  const Palette& palette() const { return palette_; }
  // The engine's 8 x 8 hatch pattern, or the driver's own for the style.
  SURFOBJ* hatch_surface(int style) const;
  // Face names of the driver's fonts, index 0 for iFace 1.
  const std::vector<std::u16string>& device_fonts();
  IFIMETRICS* device_font_metrics(ULONG iface);
  eng::DeviceFontCalls font_calls() const;
  // A font newly realized for this device: the engine asks the driver how it
  // wants the font's glyphs (DrvGetGlyphMode).
  void font_realized(FONTOBJ* fo);
  // Drops every realized font of the device, telling the driver of each.
  void drop_fonts();

  // Realized fonts of this device, by key.
  std::map<std::string, std::unique_ptr<eng::Font>> font_cache;
  // Realized brushes of this device, by key.
  std::map<std::string, std::unique_ptr<eng::Brush>> brush_cache;

 private:
  Device() = default;
  std::shared_ptr<Driver> driver_;
  DHPDEV dhpdev_ = nullptr;
  HDEV hdev_ = nullptr;
  bool surface_enabled_ = false;
  HSURF surface_ = nullptr;
  GDIINFO info_{};
  DEVINFO devinfo_{};
  Palette palette_;
  HSURF patterns_[HS_DDI_MAX] = {};
  std::vector<std::unique_ptr<eng::Surface>> engine_hatches_;
  std::vector<std::uint8_t> devmode_;
  std::u16string port_, name_;
  bool fonts_read_ = false;
  std::vector<std::u16string> font_names_;
  std::vector<IFIMETRICS*> font_metrics_;
};

// The engine's 8 x 8 one-bit hatch patterns: 1 on the lines.
const std::uint8_t* hatch_rows(int style);

}  // namespace vplat::gdi
