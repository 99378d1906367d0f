// The stand-in's graphics objects behind GDI handles: bitmaps with their
// pixels, icons, pens, brushes, fonts, regions, palettes and device contexts.
// One handle table checks every handle; a deleted handle names nothing again.
// Internal to the platform library (its tests look at the pixels).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "vplat/devmode.h"
#include "vplat/gdi_types.h"
#include "vplat/types.h"

namespace vplat::gdi {

// A device-dependent bitmap: rows top-down, either 1 bit per pixel
// (monochrome: 1 = white, 0 = black, the leftmost pixel in the high bit) or
// 32 bits per pixel (0xAARRGGBB). Rows are padded to an even byte count, as
// BITMAP.bmWidthBytes reports.
class VPLAT_API Bitmap {
 public:
  Bitmap(int width, int height, int bits_pixel);

  int width() const { return width_; }
  int height() const { return height_; }
  int bits_pixel() const { return bits_pixel_; }
  std::size_t stride() const { return stride_; }
  std::uint8_t* row(int y) { return bits_.data.get() + stride_ * static_cast<std::size_t>(y); }
  const std::uint8_t* row(int y) const { return bits_.data.get() + stride_ * static_cast<std::size_t>(y); }

  // 0xAARRGGBB for a 32-bit bitmap; 0 or 1 for a monochrome one. Outside
  // the bitmap: 0, and writes are dropped.
  std::uint32_t pixel(int x, int y) const;
  void set_pixel(int x, int y, std::uint32_t value);

  // Set while the bitmap is selected into a memory DC (it can be in one only).
  bool selected = false;

 private:
  int width_;
  int height_;
  int bits_pixel_;
  std::size_t stride_;
  // calloc's zeroed pages: a large bitmap costs only the rows drawn on.
  struct Bits {
    explicit Bits(std::size_t n) : size(n), data(static_cast<std::uint8_t*>(std::calloc(n ? n : 1, 1))) {
      if (!data) throw std::bad_alloc();
    }
    Bits(const Bits& o) : Bits(o.size) { std::memcpy(data.get(), o.data.get(), size); }
    Bits& operator=(const Bits&) = delete;
    struct Free {
      void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::size_t size;
    std::unique_ptr<std::uint8_t[], Free> data;
  };
  Bits bits_;
};

// An icon: its colour picture and its mask (monochrome, 1 where the screen
// shows through), both width x height.
struct Icon {
  int width = 0;
  int height = 0;
  std::shared_ptr<const Bitmap> color;
  std::shared_ptr<const Bitmap> mask;
  // Loaded as shared: it belongs to its module and DestroyIcon leaves it.
  bool shared = false;
};

// A pen: PS_ style bits, width in logical units (0: one device pixel), colour;
// an extended pen also has a brush style and a user dash pattern.
struct Pen {
  DWORD style = PS_SOLID;
  LONG width = 0;
  COLORREF color = 0;
  bool extended = false;
  UINT brush_style = BS_SOLID;
  ULONG_PTR hatch = 0;
  std::vector<DWORD> user_style;
  bool stock = false;
  bool dc_pen = false;  // DC_PEN: the DC's pen colour
};

// A brush: solid, null, hatched or a pattern (a monochrome or 32-bit copy of
// the bitmap it was made from).
std::uint64_t next_object_serial();

struct Brush {
  std::uint64_t serial = next_object_serial();  // tells brushes apart in caches
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  std::shared_ptr<const Bitmap> pattern;
  bool stock = false;
  bool dc_brush = false;  // DC_BRUSH: the DC's brush colour
};

// A logical font as the application described it.
struct Font {
  LOGFONTW lf{};
  bool stock = false;
};

class Region;
struct Palette;
class Dc;

// Puts an object in the handle table; the handle is never reused.
HBITMAP add_bitmap(std::shared_ptr<Bitmap> bitmap);
HICON add_icon(std::shared_ptr<Icon> icon);
HPEN add_pen(std::shared_ptr<Pen> pen);
HBRUSH add_brush(std::shared_ptr<Brush> brush);
HFONT add_font(std::shared_ptr<Font> font);
HRGN add_region(std::shared_ptr<Region> region);
HPALETTE add_palette(std::shared_ptr<Palette> palette);
HDC add_dc(std::shared_ptr<Dc> dc);

// The object behind a handle; null when the handle names none of that kind.
VPLAT_API std::shared_ptr<Bitmap> bitmap_of(HGDIOBJ handle);
VPLAT_API std::shared_ptr<Icon> icon_of(HICON handle);
std::shared_ptr<Pen> pen_of(HGDIOBJ handle);
std::shared_ptr<Brush> brush_of(HGDIOBJ handle);
std::shared_ptr<Font> font_of(HGDIOBJ handle);
std::shared_ptr<Region> region_of(HGDIOBJ handle);
std::shared_ptr<Palette> palette_of(HGDIOBJ handle);
VPLAT_API std::shared_ptr<Dc> dc_of(HDC handle);

// OBJ_ kind of a handle, 0 when it names nothing.
DWORD object_type_of(HGDIOBJ handle);
// Drops an object from the table; false when the handle named nothing.
bool remove_object(HGDIOBJ handle);
// Drops an icon from the table whether shared or not (its module unloads).
void remove_icon(HICON handle);

}  // namespace vplat::gdi
