// Bitmaps and bit-block transfers on the application side.
#include <cmath>
#include <cstring>

#include "gdi/gdi_dc.h"
#include "gdi/gdi_dib.h"
#include "vplat/fault.h"

namespace vplat::gdi {
namespace {

// Turns caller pixel data and DC contents into bitmaps or drawing, and reads bitmaps back as DIB
// rows. A transfer between DCs maps both rectangles to device pixels, copies the source into a
// surface converted for the target's depth, and passes that to the target's blit with the brush
// and clip. Drawing a DIB ends in the same blit but gets its surface from read_dib. Bitmaps made
// here hold 1 or 32 bits per pixel. A COLORREF has red in its low byte and a 32-bit pixel has blue
// there, so the swap between them recurs throughout.
RECT device_box(const Dc& dc, int x, int y, int w, int h) {
  const PointD a = dc.device_point(x, y), b = dc.device_point(x + w, y + h);
  return {static_cast<LONG>(std::lround(a.x)), static_cast<LONG>(std::lround(a.y)), static_cast<LONG>(std::lround(b.x)),
          static_cast<LONG>(std::lround(b.y))};
}

// The answer follows the bitmap that the memory DC holds at the moment; every other kind of DC
// counts as colour.
bool mono_target(const Dc& dc) { return dc.kind == DcKind::kMemory && dc.bitmap && dc.bitmap->bits_pixel() == 1; }

// The pixels of a source DC's device rectangle, ready for the target DC.
std::optional<DibSurface> pixels_of(const Dc& src, RECT r, const Dc& dst) {
  // r is a copy, so the caller's rectangle keeps any swapped edges and can still show that the
  // picture is mirrored.
  r = normalized(r);
  const LONG w = r.right - r.left, h = r.bottom - r.top;
  // An empty or oversized area, or a source without a target, gives nullopt, which stretch_blt
  // reports as an invalid parameter.
  if (!src.target || w <= 0 || h <= 0 || w > 0x10000 || h > 0x10000) return std::nullopt;
  const bool src_mono = mono_target(src);
  DibSurface d;
  d.width = w;
  d.height = h;
  if (src_mono || mono_target(dst)) {
    // Monochrome on either side: a colour source keeps its background colour
    // as 1 (white); a monochrome source paints the target's text and
    // background colours.
    d.surface = eng::make_bitmap({w, h}, BMF_1BPP, true);
    d.palette.mode = PAL_INDEXED;
    // The entries are indexed by the bit: for a monochrome source on a colour target, 0 paints the
    // text colour and 1 the background colour.
    d.palette.entries = src_mono && !mono_target(dst) ? std::vector<ULONG>{dst.state.text_color, dst.state.bk_color}
                                                       : std::vector<ULONG>{0x000000, 0xFFFFFF};
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) {
        // A pixel that the source target cannot supply counts as black.
        const COLORREF c = src.target->pixel(r.left + x, r.top + y).value_or(0);
        // A colour source is matched exactly: with a white background colour, only 0xFFFFFF
        // becomes 1 and even a very light grey becomes 0. SetDIBits goes by brightness instead.
        d.surface->set(x, y, src_mono ? (c != 0) : (c == src.state.bk_color));
      }
  } else {
    d.surface = eng::make_bitmap({w, h}, BMF_32BPP, true);
    d.palette = default_palette(BMF_32BPP);
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) {
        const COLORREF c = src.target->pixel(r.left + x, r.top + y).value_or(0);
        // Swaps red and blue: pure red, 0x0000FF as a COLORREF, is stored as 0xFF0000.
        d.surface->set(x, y, ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
      }
  }
  d.surface->palette = d.palette;
  return d;
}

BOOL transfer(Dc& dst, const RECT& to, const ImageSource& src, BYTE rop3) {
  // The high half of a rop3 code holds its results where the pattern bit is 1, the low half those
  // where it is 0. Equal halves mean that the pattern has no effect: 0xCC needs no brush, while
  // 0xF0 (F against 0) does.
  const bool needs_pattern = ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
  const auto brush = needs_pattern ? fill_of(dst) : std::nullopt;
  return dst.target->blit(to, src, brush ? &*brush : nullptr, rop3, dst.clip()) ? TRUE : FALSE;
}

// Does the work of BitBlt and StretchBlt. The source pixels are all copied before the first one is
// drawn, so both rectangles may overlap on the same bitmap.
BOOL stretch_blt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                 int hSrc, DWORD rop) {
  auto dst = dc_for(hdcDest);
  if (!dst || !dst->can_draw()) return FALSE;
  const BYTE rop3 = static_cast<BYTE>((rop >> 16) & 0xFF);
  // Compares the results for source bit 1 with those for source bit 0. For 0xF0 both sides are
  // 0x30, so the source does not matter and hdcSrc may be null; for 0xCC they are 0x33 and 0, so a
  // source is needed. This test must therefore come before the source DC is looked up.
  if (((rop3 >> 2) & 0x33) == (rop3 & 0x33)) return PatBlt(hdcDest, xDest, yDest, wDest, hDest, rop);
  auto src = dc_for(hdcSrc);
  if (!src) return FALSE;
  RECT sr = device_box(*src, xSrc, ySrc, wSrc, hSrc);
  auto pixels = pixels_of(*src, sr, *dst);
  if (!pixels) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const LONG w = pixels->width, h = pixels->height;
  // The copied pixels start at 0,0 and are not mirrored, so mirroring is put back here by swapping
  // edges. A source running from left 10 to right 2 is 8 wide and becomes left 8, right 0.
  ImageSource is{pixels->surface.get(), pixels->palette,
                 RECT{sr.left > sr.right ? w : 0, sr.top > sr.bottom ? h : 0, sr.left > sr.right ? 0 : w,
                      sr.top > sr.bottom ? 0 : h}};
  return transfer(*dst, device_box(*dst, xDest, yDest, wDest, hDest), is, rop3);
}

}  // namespace
}  // namespace vplat::gdi

using namespace vplat::gdi;
namespace eng = vplat::eng;

extern "C" {

// Accepts one plane of 1, 24 or 32 bits; both colour depths are stored as 32 bits. Without lpBits
// no pixel is set here.
HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
  VPLAT_FAIL_POINT("CreateBitmap", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  if (nWidth < 0 || nHeight < 0 || nWidth > 0x10000 || nHeight > 0x10000 || nPlanes != 1 ||
      (nBitCount != 1 && nBitCount != 24 && nBitCount != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bm = std::make_shared<Bitmap>(nWidth, nHeight, nBitCount == 1 ? 1 : 32);
  if (lpBits) {
    // Rows of a device-dependent bitmap are padded to an even byte count.
    const std::size_t stride = ((static_cast<std::size_t>(nWidth) * nBitCount + 15) / 16) * 2;
    // Example of the padding: 10 pixels of 1 bit take 2 bytes, and 3 pixels of 24 bits take 10
    // bytes, not 9.
    const auto* src = static_cast<const std::uint8_t*>(lpBits);
    for (int y = 0; y < nHeight; ++y) {
      const std::uint8_t* row = src + stride * static_cast<std::size_t>(y);
      for (int x = 0; x < nWidth; ++x) {
        // The leftmost pixel is the highest bit of its byte: x = 10 is read from byte 1, shifted
        // right by 5.
        if (nBitCount == 1) bm->set_pixel(x, y, (row[x / 8] >> (7 - x % 8)) & 1);
        else if (nBitCount == 24) bm->set_pixel(x, y, 0xFF000000u | row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16));
        else {
          // Copied bytewise because the caller's rows need not be aligned for a 32-bit read. The
          // top byte is kept as given, unlike the 24-bit case, which sets it to 0xFF.
          std::uint32_t v;
          std::memcpy(&v, row + 4 * x, 4);
          bm->set_pixel(x, y, v);
        }
      }
    }
  }
  return add_bitmap(std::move(bm));
}

// A new memory DC holds a monochrome stock bitmap, so a bitmap made like it is monochrome too. To
// get a colour one, pass the DC that the memory DC was made from.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  VPLAT_FAIL_POINT("CreateCompatibleBitmap", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  auto dc = dc_for(hdc);
  if (!dc || cx < 0 || cy < 0 || cx > 0x10000 || cy > 0x10000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bm = std::make_shared<Bitmap>(cx, cy, mono_target(*dc) ? 1 : 32);
  return add_bitmap(std::move(bm));
}

// The DC serves only to supply a palette for the colour lookup, so hdc may be null. Returns the
// number of scans handled.
int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi,
                     UINT ColorUse) {
  VPLAT_FAIL_POINT("SetDIBits", ERROR_INVALID_HANDLE, 0);
  auto bm = bitmap_of(hbm);
  auto dc = hdc ? dc_of(hdc) : nullptr;
  const Palette* pal = dc && dc->state.palette ? dc->state.palette.get() : nullptr;
  auto d = read_dib(lpbmi, lpBits, ColorUse, pal, start, cLines);
  if (!bm || !d) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const long first = static_cast<long>(start);
  const long count = std::min<long>(static_cast<long>(cLines), d->height - first);
  for (long i = 0; i < count; ++i) {
    const long scan = first + i;
    // Scan 0 of a bottom-up DIB is its lowest row: with a height of 100, scans 10 to 14 go to rows
    // 89 down to 85.
    const long y = d->bottom_up ? d->height - 1 - scan : scan;
    for (LONG x = 0; x < std::min<LONG>(d->width, bm->width()); ++x) {
      const COLORREF c = d->palette.rgb_of(d->surface->get(x, y));
      // A monochrome bitmap gets 1 for luminance 128 and above, whatever the DC's background
      // colour is.
      if (bm->bits_pixel() == 1) bm->set_pixel(x, static_cast<int>(y), luminance(c) >= 128 ? 1 : 0);
      else bm->set_pixel(x, static_cast<int>(y), 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
    }
  }
  return static_cast<int>(count);
}

// The size comes from pbmih, while the pixels are described by pbmi. Negative heights are taken by
// their absolute value.
HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                              const BITMAPINFO* pbmi, UINT iUsage) {
  VPLAT_FAIL_POINT("CreateDIBitmap", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  if (!pbmih || pbmih->biWidth < 0 || pbmih->biWidth > 0x10000 || std::abs(pbmih->biHeight) > 0x10000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto dc = hdc ? dc_of(hdc) : nullptr;
  const bool mono = dc && mono_target(*dc);
  auto bm = std::make_shared<Bitmap>(pbmih->biWidth, std::abs(pbmih->biHeight), mono ? 1 : 32);
  const HBITMAP h = add_bitmap(bm);
  // SetDIBits works on a handle, so the bitmap is registered before it is filled. A result of 0
  // scans counts as failure, and the handle is then deleted so that it does not leak.
  if ((flInit & CBM_INIT) && !SetDIBits(hdc, h, 0, static_cast<UINT>(std::abs(pbmih->biHeight)), pjBits, pbmi, iUsage)) {
    DeleteObject(h);
    return nullptr;
  }
  return h;
}

// Has three uses: a null buffer with a bit count of 0 only describes the bitmap; a null buffer
// with a bit count also fills the colour table; a buffer receives the rows as well. The DC and the
// colour usage are ignored, so the table is written as RGB values.
int WINAPI GetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT) {
  VPLAT_FAIL_POINT("GetDIBits", ERROR_INVALID_HANDLE, 0);
  auto bm = bitmap_of(hbm);
  if (!bm || !lpbmi || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  if (!lpvBits && h.biBitCount == 0) {
    h.biWidth = bm->width();
    h.biHeight = bm->height();
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bm->bits_pixel());
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(eng::Surface::row_bytes(bm->width(), bm->bits_pixel() == 1 ? BMF_1BPP : BMF_32BPP) *
                                       bm->height());
    return bm->height();
  }
  // Format 0 marks an unsupported depth, so 16 bits, for example, is refused below.
  const ULONG format = h.biBitCount == 1 ? BMF_1BPP : h.biBitCount == 4 ? BMF_4BPP : h.biBitCount == 8 ? BMF_8BPP
                       : h.biBitCount == 24 ? BMF_24BPP : h.biBitCount == 32 ? BMF_32BPP : 0;
  if (!format || h.biCompression != BI_RGB) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  h.biWidth = bm->width();
  // The caller's height is kept because its sign chooses the row order; a height of 0 becomes the
  // bitmap's own, which means bottom-up.
  if (h.biHeight == 0) h.biHeight = bm->height();
  const bool bottom_up = h.biHeight > 0;
  const Palette pal = default_palette(format);
  // The caller must have room after the header for all the palette's entries, even when asking for
  // no rows.
  if (h.biBitCount <= 8)
    for (std::size_t i = 0; i < pal.entries.size(); ++i) {
      const ULONG e = pal.entries[i];
      lpbmi->bmiColors[i] = {static_cast<BYTE>((e >> 16) & 0xFF), static_cast<BYTE>((e >> 8) & 0xFF),
                             static_cast<BYTE>(e & 0xFF), 0};
    }
  if (!lpvBits) return bm->height();
  // One scratch row is reused for every scan; it packs the pixels into the requested format before
  // they are copied out.
  auto rows = eng::make_bitmap({bm->width(), 1}, format, true);
  const LONG stride = eng::Surface::row_bytes(bm->width(), format);
  const long height = bm->height();
  long done = 0;
  // Rows are packed from the start of the buffer, whatever the first scan is: with start 10, scan
  // 10 lands at offset 0. A start at or past the height copies nothing and returns 0.
  for (long scan = start; scan < height && done < static_cast<long>(cLines); ++scan, ++done) {
    const long y = bottom_up ? height - 1 - scan : scan;
    for (int x = 0; x < bm->width(); ++x) {
      const std::uint32_t v = bm->pixel(x, static_cast<int>(y));
      const COLORREF c = bm->bits_pixel() == 1 ? (v ? 0xFFFFFF : 0) : (((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16));
      rows->set(x, 0, pal.index_of(c));
    }
    std::memcpy(static_cast<std::uint8_t*>(lpvBits) + static_cast<std::size_t>(stride) * static_cast<std::size_t>(done),
                rows->so.pvScan0, static_cast<std::size_t>(stride));
  }
  return static_cast<int>(done);
}

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  VPLAT_FAIL_POINT("BitBlt", ERROR_INVALID_HANDLE, FALSE);
  // Both sides have the same logical size, but each DC applies its own mapping, so the pixels may
  // still be scaled.
  return stretch_blt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop) {
  VPLAT_FAIL_POINT("StretchBlt", ERROR_INVALID_HANDLE, FALSE);
  return stretch_blt(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop);
}

int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                         int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage,
                         DWORD rop) {
  VPLAT_FAIL_POINT("StretchDIBits", ERROR_INVALID_HANDLE, 0);
  auto dc = dc_for(hdc);
  if (!dc) return 0;
  const Palette* pal = dc->state.palette ? dc->state.palette.get() : nullptr;
  auto d = read_dib(lpbmi, lpBits, iUsage, pal);
  if (!d) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!dc->can_draw()) return 0;
  // The source rectangle of a bottom-up picture counts from its bottom row.
  LONG top = ySrc, bottom = ySrc + SrcHeight;
  // With a height of 100, ySrc 10 and SrcHeight 20, the rectangle spans rows 70 to 90. A negative
  // SrcHeight leaves top below bottom, which marks the picture as mirrored.
  if (d->bottom_up) {
    top = d->height - (ySrc + SrcHeight);
    bottom = d->height - ySrc;
  }
  ImageSource is{d->surface.get(), d->palette, RECT{xSrc, top, xSrc + SrcWidth, bottom}};
  const BYTE rop3 = static_cast<BYTE>((rop >> 16) & 0xFF);
  if (!transfer(*dc, device_box(*dc, xDest, yDest, DestWidth, DestHeight), is, rop3)) return 0;
  // Counts source scans, not the rows painted on the target.
  return std::abs(SrcHeight);
}

int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                             UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse) {
  VPLAT_FAIL_POINT("SetDIBitsToDevice", ERROR_INVALID_HANDLE, 0);
  auto dc = dc_for(hdc);
  if (!dc) return 0;
  const Palette* pal = dc->state.palette ? dc->state.palette.get() : nullptr;
  auto d = read_dib(lpbmi, lpvBits, ColorUse, pal, StartScan, cLines);
  if (!d) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!dc->can_draw()) return 0;
  const LONG top = d->bottom_up ? d->height - (ySrc + static_cast<LONG>(h)) : ySrc;
  ImageSource is{d->surface.get(), d->palette,
                 RECT{xSrc, top, xSrc + static_cast<LONG>(w), top + static_cast<LONG>(h)}};
  // Only the corner goes through the DC's mapping. Width and height are device pixels already, so
  // one DIB pixel covers one device pixel in any map mode.
  const PointD a = dc->device_point(xDest, yDest);
  const RECT to{static_cast<LONG>(std::lround(a.x)), static_cast<LONG>(std::lround(a.y)),
                static_cast<LONG>(std::lround(a.x)) + static_cast<LONG>(w), static_cast<LONG>(std::lround(a.y)) + static_cast<LONG>(h)};
  if (!transfer(*dc, to, is, 0xCC)) return 0;
  return static_cast<int>(cLines);
}

// The pixels are converted into a bitmap that the brush owns, so the caller may free the packed
// DIB afterwards. No DC takes part, hence no DC palette is used.
HBRUSH WINAPI CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage) {
  VPLAT_FAIL_POINT("CreateDIBPatternBrushPt", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  auto d = read_packed_dib(lpPackedDIB, iUsage);
  if (!d || d->width == 0 || d->height == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bm = std::make_shared<Bitmap>(d->width, d->height, 32);
  for (LONG y = 0; y < d->height; ++y)
    for (LONG x = 0; x < d->width; ++x) {
      const COLORREF c = d->palette.rgb_of(d->surface->get(x, y));
      bm->set_pixel(x, y, 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
    }
  auto b = std::make_shared<Brush>();
  b->style = BS_DIBPATTERNPT;
  b->pattern = std::move(bm);
  return add_brush(std::move(b));
}

}  // extern "C"
