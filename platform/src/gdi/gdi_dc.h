// Device contexts: their state (selected objects, colours, modes,
// coordinate spaces, clip region, path), the target they draw on, and for
// printer DCs the print job. Internal to the platform library; the window
// manager makes window DCs with make_window_dc.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/gdi_driver.h"
#include "engine/gdi_geometry.h"
#include "engine/gdi_object.h"
#include "engine/gdi_region.h"
#include "gdi/gdi_target.h"
#include "vplat/gdi.h"
#include "vplat/gdi/print.h"

namespace vplat::gdi {

enum class DcKind { kMemory, kDisplay, kWindow, kPrinter, kInfo };

// What SaveDC keeps.
struct DcState {
  std::shared_ptr<Pen> pen;
  std::shared_ptr<Brush> brush;
  std::shared_ptr<Font> font;
  std::shared_ptr<Palette> palette;
  HGDIOBJ hpen = nullptr, hbrush = nullptr, hfont = nullptr, hpalette = nullptr;
  COLORREF text_color = 0;
  COLORREF bk_color = 0xFFFFFF;
  COLORREF dc_brush_color = 0xFFFFFF;
  COLORREF dc_pen_color = 0;
  int bk_mode = OPAQUE;
  UINT text_align = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  int rop2 = R2_COPYPEN;
  int fill_mode = ALTERNATE;
  int stretch_mode = BLACKONWHITE;
  int char_extra = 0;
  int map_mode = MM_TEXT;
  POINT window_org{0, 0}, viewport_org{0, 0};
  SIZE window_ext{1, 1}, viewport_ext{1, 1};
  int graphics_mode = GM_COMPATIBLE;
  Matrix world;
  std::optional<Region> clip;  // device coordinates
  POINT brush_org{0, 0};
  PointD current{0, 0};  // logical
};

// A printer DC's printer, drivers and job.
struct PrinterJob {
  HANDLE printer = nullptr;
  std::u16string name, port, driver_path, ui_path;
  HMODULE ui_module = nullptr;
  PFN_DrvDocumentEvent document_event = nullptr;
  std::shared_ptr<Driver> driver;
  std::unique_ptr<Device> device;
  std::vector<std::uint8_t> devmode;
  bool in_doc = false;
  bool in_page = false;
  DWORD job = 0;
  std::u16string doc_name;
  ABORTPROC abort_proc = nullptr;
};

class Dc {
 public:
  DcKind kind = DcKind::kMemory;
  HDC handle = nullptr;
  DcState state;
  std::vector<DcState> saved;
  std::unique_ptr<Target> target;
  // Memory DCs: the selected bitmap.
  std::shared_ptr<Bitmap> bitmap;
  HBITMAP hbitmap = nullptr;
  // Printer DCs and information contexts.
  std::unique_ptr<PrinterJob> job;
  // The path being recorded (device space) between BeginPath and EndPath.
  bool recording = false;
  DWORD layout = 0;  // LAYOUT_RTL or 0; a flag only, drawing is not mirrored
  bool path_done = false;
  DevicePath path;

  // Logical to device: world transform, then the page transform.
  Matrix page_matrix() const;
  Matrix to_device() const { return state.world.then(page_matrix()); }
  PointD device_point(double x, double y) const { return to_device().apply({x, y}); }
  // The clip region that bounds drawing (none: the whole target).
  const Region* clip() const { return state.clip ? &*state.clip : nullptr; }
  // The device area of the DC.
  RECT device_rect() const;
  // The part of it that can show: a window DC's visible part.
  RECT shown_rect() const;
  // Logical pixels per inch.
  SIZE resolution() const;
  // Fails (with the last error set) when the DC cannot draw now.
  bool can_draw() const;
};

// The DC behind a handle; null (with ERROR_INVALID_HANDLE) when none.
std::shared_ptr<Dc> dc_for(HDC hdc);
// A DC drawing into `area` of a window's bitmap (for the window manager).
HDC make_window_dc(std::shared_ptr<Bitmap> pixels, RECT area, DWORD layout);
// The stock objects a new DC starts with.
void select_defaults(DcState& s);
DWORD dc_object_type(const Dc& dc);

// Specs of the DC's pen and brush for the target; null when the object draws nothing.
std::optional<StrokeSpec> stroke_of(const Dc& dc);
std::optional<FillSpec> fill_of(const Dc& dc, std::shared_ptr<const Brush> brush = nullptr);

// Printing side (gdi_print.cpp): a printer DC or information context, registered.
HDC create_printer_dc(LPCWSTR device, const DEVMODEW* pdm, bool info);
void delete_printer_dc(Dc& dc);

}  // namespace vplat::gdi
