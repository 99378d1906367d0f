// The stand-in's graphics objects behind HBITMAP and HICON handles: a small
// bitmap with its pixels, and icons made of a colour and a mask bitmap. The
// handle table checks every handle; a deleted handle names nothing again.
// Internal to the platform library (its tests look at the pixels).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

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
  std::uint8_t* row(int y) { return bits_.data() + stride_ * static_cast<std::size_t>(y); }
  const std::uint8_t* row(int y) const { return bits_.data() + stride_ * static_cast<std::size_t>(y); }

  // 0xAARRGGBB for a 32-bit bitmap; 0 or 1 for a monochrome one. Outside
  // the bitmap: 0, and writes are dropped.
  std::uint32_t pixel(int x, int y) const;
  void set_pixel(int x, int y, std::uint32_t value);

 private:
  int width_;
  int height_;
  int bits_pixel_;
  std::size_t stride_;
  std::vector<std::uint8_t> bits_;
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

// Puts an object in the handle table; the handle is never reused.
HBITMAP add_bitmap(std::shared_ptr<Bitmap> bitmap);
HICON add_icon(std::shared_ptr<Icon> icon);
// The object behind a handle; null when the handle names none of that kind.
VPLAT_API std::shared_ptr<Bitmap> bitmap_of(HGDIOBJ handle);
VPLAT_API std::shared_ptr<Icon> icon_of(HICON handle);
// Drops an icon from the table whether shared or not (its module unloads).
void remove_icon(HICON handle);

}  // namespace vplat::gdi
