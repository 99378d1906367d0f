// Where a DC's drawing goes, in device space: a pixel bitmap (memory and
// window DCs) or a graphics DLL's device (printer DCs, through DDI calls).
// The DC front end turns application calls into these requests.
// Internal to the platform library.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/eng_objects.h"
#include "engine/gdi_geometry.h"
#include "engine/gdi_object.h"
#include "engine/gdi_palette.h"
#include "engine/gdi_region.h"

namespace vplat::gdi {

class Device;

// The pen of a stroke.
struct StrokeSpec {
  COLORREF color = 0;
  bool geometric = false;      // a wide or PS_GEOMETRIC pen
  double width = 1;            // geometric: world units; cosmetic: 1
  double device_width = 1;     // the width on the device, for drawing pixels
  ULONG join = JOIN_ROUND;
  ULONG cap = ENDCAP_ROUND;
  double miter_limit = 10;
  bool alternate = false;      // every other pixel
  std::vector<double> style;   // dashes: cosmetic in style units, geometric in world units
  Matrix world;                // world to device (geometric pens)
};

// The brush of a fill.
struct FillSpec {
  std::shared_ptr<const Brush> brush;
  COLORREF color = 0;       // the solid or hatch colour (DC brush colour resolved)
  COLORREF text_color = 0;  // 0-bits of one-bit patterns
  COLORREF bk_color = 0xFFFFFF;
  bool transparent = false;  // hatch and one-bit background left alone
  POINT origin{0, 0};        // brush origin on the device
};

// A run of glyphs positioned on the device.
struct TextRun {
  eng::Font* font = nullptr;
  std::vector<HGLYPH> glyphs;
  std::vector<POINTL> positions;
  std::u16string text;
  FLONG accel = 0;
  ULONG char_inc = 0;
  RECTL background{};
  std::optional<RECTL> opaque;
  COLORREF bk_color = 0xFFFFFF;
  std::vector<RECTL> extra;  // underline and strike-out bars
  COLORREF color = 0;
  POINT brush_origin{0, 0};
};

// Pixels to copy: a bitmap of the engine with the RGB of its indexes.
struct ImageSource {
  eng::Surface* surface = nullptr;
  Palette palette;
  RECT rect{};  // the source area (may be mirrored)
};

class Target {
 public:
  virtual ~Target() = default;
  // The drawable area on the device.
  virtual RECT bounds() const = 0;
  // The part of it that can show (a window's visible part); all of it
  // unless the target says otherwise.
  virtual RECT shown() const { return bounds(); }
  virtual SIZE resolution() const = 0;
  // Strokes and/or fills a path. A null spec is not drawn.
  virtual bool draw_path(const DevicePath& path, const StrokeSpec* pen, const FillSpec* brush, int fill_mode,
                         int rop2, const Region* clip) = 0;
  // Fills a rectangle by a ROP3 of brush and page.
  virtual bool pat_blt(const RECT& r, const FillSpec* brush, BYTE rop3, const Region* clip) = 0;
  virtual bool text(const TextRun& run, const Region* clip) = 0;
  // Copies (stretching) pixels by a ROP3 of brush, source and page.
  virtual bool blit(const RECT& dst, const ImageSource& src, const FillSpec* brush, BYTE rop3,
                    const Region* clip) = 0;
  virtual std::optional<COLORREF> pixel(int, int) const { return std::nullopt; }
  // The printer's device; null for pixel targets.
  virtual Device* device() { return nullptr; }
  // Realized fonts of this target, by key.
  virtual std::map<std::string, std::unique_ptr<eng::Font>>& fonts() = 0;
};

// A target drawing into a bitmap: `area`, in the bitmap's coordinates, is
// the DC's device space (its top-left is device 0,0); drawing stays inside
// it and reaches only what of it the bitmap holds (a window's bitmap holds
// its visible part, which may begin left of or above the area).
std::unique_ptr<Target> make_pixel_target(std::shared_ptr<Bitmap> bitmap, RECT area, SIZE resolution);
// A target drawing through a printer device.
std::unique_ptr<Target> make_device_target(Device& device);

// The ROP3 of a ROP2 mix (R2_ code 1-16).
BYTE rop3_of_mix(int rop2);
// The pixels the pixel targets' drawing has visited so far (tested against
// a clip or written), in this process.
std::uint64_t pixels_visited();

}  // namespace vplat::gdi
