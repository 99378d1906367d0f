// The blt core: the ROP4 dispatch, rectangle fills, and source images up to
// the point where they are sent or queued.
#include <algorithm>
#include <array>
#include <cmath>

#include "blt/blt.h"
#include "blt/blt_internal.h"
#include "brush/brush.h"
#include "job/job.h"
#include "job/job_options.h"
#include "job/job_sides.h"
#include "pagecolor/page_color.h"
#include "pdev/pdev.h"
#include "util/pixel_rows.h"
#include "xl/xl_ops.h"

namespace vorlgfx {
namespace {

using vorl::DDMID;

// ROP4s that use only the pattern and the destination: fills with the brush.
constexpr std::array<ROP4, 13> kPatternFills = {0x0505, 0x0A0A, 0x0F0F, 0x5050, 0x5555, 0x5A5A, 0x5F5F,
                                                0xA0A0, 0xA5A5, 0xAFAF, 0xF0F0, 0xF5F5, 0xFAFA};
// ROP3s that use the source but not the pattern.
constexpr std::array<std::uint8_t, 12> kSourceOnlyRops = {0x11, 0x22, 0x33, 0x44, 0x66, 0x77,
                                                          0x88, 0x99, 0xBB, 0xCC, 0xDD, 0xEE};
// The blts of the image core, as they decide their batches and JPEG bands.
constexpr int kImageBltKind = 2;
constexpr std::uint16_t kImageBatchTag = 3;

// Putting the edges in order loses the direction of the blt. Callers that need to know about
// mirroring must compare the edges of the rectangle they were given.
RECTL Normalized(const RECTL& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
}

// Shared edges count as inside, so a rectangle exactly as large as the clip is not cut.
bool Inside(const RECTL& r, const RECTL& bounds) {
  return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right && r.bottom <= bounds.bottom;
}

enum class Fill { Black, White, Brush };

// A 1:1 fill that a rectangular clip cuts: the rectangle is cut instead of
// setting the clip.
bool IsClipCuttingBlt(LONG src_w, LONG src_h, const RECTL& r, const CLIPOBJ* clip) {
  // The bottom and right edges are exclusive, so their differences are the sizes. A destination
  // from 0 to 100 under a clip from 0 to 60 qualifies if the source is also 100 wide; a stretched
  // fill does not and sets the clip instead.
  return clip && clip->iDComplexity == DC_RECT && src_w == r.right - r.left && src_h == r.bottom - r.top &&
         !Inside(r, clip->rclBounds);
}

// Sets the clip, then the paint, then draws one rectangle with them. The XL calls return nonzero
// on failure, and the first failure ends the fill with FALSE. Callers flush the image queue
// beforehand, so that waiting images come out below the fill.
BOOL FillRectangle(PrinterPdev& pdev, ImageJob& job, CLIPOBJ* clip, RECTL r, LONG src_w, LONG src_h, Fill fill,
                   BRUSHOBJ* brush, const POINTL* brush_origin, ROP4 rop4) {
  XLWriter& w = pdev.job.writer;
  r = Normalized(r);
  if (IsClipCuttingBlt(src_w, src_h, r, clip)) {
    r = {std::max(r.left, clip->rclBounds.left), std::max(r.top, clip->rclBounds.top),
         std::min(r.right, clip->rclBounds.right), std::min(r.bottom, clip->rclBounds.bottom)};
    // A fill that lies wholly outside the clip has nothing to draw, which counts as success.
    if (r.left >= r.right || r.top >= r.bottom) return TRUE;
    // Whatever clip an earlier drawing left must not cut the rectangle again.
    if (SetBltClip(pdev, nullptr, r) != 0) return FALSE;
  } else if (SetBltClip(pdev, clip, r) != 0) {
    return FALSE;
  }
  if (fill == Fill::Brush) {
    const POINTL origin = brush_origin ? *brush_origin : POINTL{0, 0};
    // The ROP4 is handed over by pointer along with the brush, so this branch sets no ROP itself,
    // unlike the black and white branch below.
    if (!SelectFillSource(pdev, kSourceBrush, &origin, brush, &rop4)) return FALSE;
    if (XLSetPenNull(w) || XLSetFillMode(w, XLFillMode::EvenOdd)) return FALSE;
  } else {
    const std::uint8_t level = fill == Fill::Black ? 0 : 255;
    const std::uint8_t px[3] = {level, level, level};
    std::uint8_t out[3];
    PdevColorSettings settings(pdev);
    // Only the result of the conversion is used, to choose between a gray and an RGB colour space.
    // The colour sent is the level itself, 0 or 255, which stands for black or white in both.
    const int converted = ConvertObjectColor(job.color, &job.class_word, settings, false, px, out, 1, 1,
                                             kObjectGraphics, false);
    if (converted < 0) return FALSE;
    const bool gray = converted == kConvertedGray;
    // The chain stops at the first call that fails. ROP 0xF0 copies the pattern, so the blt's own
    // black or white ROP is replaced by painting with a brush of that colour.
    if (XLSetColorSpace(w, gray ? XLColorSpace::Gray : XLColorSpace::RGB) ||
        (gray ? XLSetBrushGray(w, level) : XLSetBrushRGB(w, level, level, level)) || XLSetPenNull(w) ||
        XLSetFillMode(w, XLFillMode::EvenOdd) || XLSetROP(w, 0xF0) || XLSetPaintTxMode(w, XLTxMode::Opaque) ||
        XLSetSourceTxMode(w, XLTxMode::Opaque))
      return FALSE;
  }
  return XLRectangle(w, r.left, r.top, r.right, r.bottom) == 0 ? TRUE : FALSE;
}

DownscaleSettings ReadDownscaleSettings(PrinterPdev& pdev) {
  auto value = [&](DDMID id) {
    const std::uint32_t v = GetPdevSetting32(pdev, id);
    // The all-ones value has to become zero before the masks below are applied: masked with 0xFFFF
    // it would pass for a resolution of 65535.
    return v == 0xFFFFFFFFu ? 0u : v;
  };
  return {value(DDMID::ReductionOn) & 0xFF, value(DDMID::TargetResolution) & 0xFFFF,
          value(DDMID::PrintQuality) & 0xFFFF, value(DDMID::YResolution) & 0xFFFF};
}

// The mask case: the printer combines a one-bit image with the brush under
// the blt's ROP3.
BOOL SendMaskImage(PrinterPdev& pdev, ImageJob& job, const BltSource& src, const RECTL& d, bool mirrored,
                   bool flipped) {
  XLWriter& w = pdev.job.writer;
  // Index 0 starts as black and index 1 as white. Only a one-bit source puts its own colours
  // through WhiteOnlyRowFilter; deeper sources keep this pair.
  std::uint8_t palette[6] = {0, 0, 0, 255, 255, 255};
  if (src.bpp == 1) {
    std::uint8_t colours[6];
    std::uint16_t entries = 0;
    PaletteOf(src, colours, entries);
    WhiteOnlyRowFilter(colours, palette, 2, 1);
  }
  MovableBlock rows;
  if (!ExtractMaskRows(src, flipped, mirrored, rows)) return FALSE;
  std::uint8_t* px = rows.Lock();
  if (!px) return FALSE;
  const auto sw = static_cast<std::uint32_t>(src.rect.right - src.rect.left);
  const auto sh = static_cast<std::uint32_t>(src.rect.bottom - src.rect.top);
  // The source sides fit 16 bits because RenderImageBlt refuses larger ones. The destination has
  // no such check, so its sides are capped here: 70000 becomes 65535 instead of wrapping to 4464.
  const auto dw = static_cast<std::uint16_t>(std::min<LONG>(d.right - d.left, 0xFFFF));
  const auto dh = static_cast<std::uint16_t>(std::min<LONG>(d.bottom - d.top, 0xFFFF));
  const XLCompressMode compress =
      job.state.mode == kImageRowsCompressed ? XLCompressMode::RLE : XLCompressMode::None;
  // The order is that of the stream: position, palette, image header, rows, end. A failing step
  // skips the rest, but the rows are unlocked below either way.
  const bool ok = XLSetCursor(w, {d.left, d.top}) == 0 &&
                  XLSetColorSpacePalette(w, XLColorSpace::RGB, XLColorDepth::Bits8, palette, XLColorDepth::Bits1) == 0 &&
                  XLBeginImage(w, XLColorMapping::Indexed, XLColorDepth::Bits1, static_cast<std::uint16_t>(sw),
                               static_cast<std::uint16_t>(sh), dw, dh) == 0 &&
                  SendImageRows(pdev, px, RowBytes(sw, 1), sh, compress) == 0 && XLEndImage(w) == 0;
  rows.Unlock();
  return ok ? TRUE : FALSE;
}

// Waits in the image queue for the engine: 0, -2 without memory, -1 for
// other failures.
int QueueImage(ImageJob& job, const RECTL& d, CLIPOBJ* clip, const ImageInfo& info, MovableBlock& pixels) {
  // The entry is appended first and filled afterwards, so a clip that cannot be kept must take the
  // entry out again; otherwise a later flush would meet an image without geometry or pixels.
  ImageQueueEntry* e = AppendImageQueueEntry(job.queue);
  if (!e) return -2;
  e->geometry.clip = KeepClip(clip);
  if (!e->geometry.clip) {
    RemoveImageQueueEntry(job.queue, e);
    return -1;
  }
  e->geometry.dest = d;
  e->info = info;
  // The pixels are moved only after everything that can fail. On a nonzero return the caller
  // therefore still owns them, and PrepareSourceImage relies on this when it sends the image
  // directly.
  e->pixels = std::move(pixels);
  return 0;
}

// Extracts the source rows, reports their colours to the page side, then either queues the image
// or converts and sends it. Sources of 16 bits and more are extracted as 24-bit RGB; the others
// keep their indices and bring a palette.
BOOL PrepareSourceImage(PrinterPdev& pdev, ImageJob& job, const BltSource& src, const RECTL& d, bool mirrored,
                        bool flipped, DownscalerState* down, CLIPOBJ* clip, bool srccopy, std::uint8_t rop3) {
  const bool direct = src.bpp >= 16;
  ImageInfo info;
  info.x = static_cast<float>(d.left);
  info.y = static_cast<float>(d.top);
  // The scale is source over destination: 300 source pixels on 600 device pixels give 0.5. The
  // divisors cannot be zero, since RenderImageBlt returns early for an empty destination.
  info.scale[0] = static_cast<float>(src.rect.right - src.rect.left) / static_cast<float>(d.right - d.left);
  info.scale[3] = static_cast<float>(src.rect.bottom - src.rect.top) / static_cast<float>(d.bottom - d.top);
  info.source_kind = 2;
  info.format = direct ? kImageFormatRgb : kImageFormatIndexed;
  info.bits = direct ? 8 : static_cast<std::uint8_t>(src.bpp);
  info.dest_width = static_cast<std::uint32_t>(d.right - d.left);
  info.dest_height = static_cast<std::uint32_t>(d.bottom - d.top);
  MovableBlock pixels;
  std::uint32_t width = 0, height = 0;
  if (!ExtractSourceRows(src, flipped, mirrored, down, pixels, width, height)) {
    // Memory may be held by images waiting for the engine: they go without
    // it, and the image is tried once more, to go at once.
    // The queued images leave their own ROP and clip behind.
    if (job.queue.count == 0 || FlushQueuedImages(&pdev, false) != 0 || (down && !down->Restart()) ||
        XLSetROP(pdev.job.writer, rop3) || SetBltClip(pdev, clip, d) != 0)
      return FALSE;
    // With the engine stage off, the image takes the direct path below, for which the ROP and the
    // clip have just been set again.
    job.color->image_stages &= ~kStageEngine;
    // The second attempt reads the source from its first row, which is why the downscaler is
    // restarted above. Another failure is final.
    if (!ExtractSourceRows(src, flipped, mirrored, down, pixels, width, height)) return FALSE;
  }
  // Width and height come from the extraction and can be smaller than the source rectangle when a
  // downscaler ran, so the byte count must be worked out from them.
  info.width = static_cast<std::uint16_t>(width);
  info.height = static_cast<std::uint16_t>(height);
  info.byte_count = RowBytes(width, direct ? 24 : src.bpp) * height;
  bool gray_palette = false;
  if (!direct) {
    PaletteOf(src, info.palette, info.palette_entries);
    info.palette_bytes = static_cast<std::uint16_t>(info.palette_entries * 3);
    // Stays true only if the ROP is not a plain source copy and each palette entry is pure black
    // or pure white. Black and white pass; black and red end the loop at the second entry with
    // false.
    gray_palette = !srccopy;
    for (std::uint16_t i = 0; i < info.palette_entries && gray_palette; ++i) {
      const std::uint8_t* e = info.palette + 3 * i;
      gray_palette = (e[0] == 0 && e[1] == 0 && e[2] == 0) || (e[0] == 255 && e[1] == 255 && e[2] == 255);
    }
  }
  {
    // The side's colour detection sees the picture as the application gave
    // it, before colour matching or the queue can change it.
    const std::uint8_t* seen = pixels.Lock();
    if (!seen) return FALSE;
    const int detected =
        DetectImageColor(pdev, std::span(seen, info.byte_count), width, height,
                         std::span<const std::uint8_t>(info.palette, info.palette_bytes), info.palette_entries,
                         direct ? kPixelsDirect : kPixelsIndexed, direct ? 24 : static_cast<int>(src.bpp));
    // The block is unlocked before it may be moved into the queue, and the direct path locks it
    // again for the conversion.
    pixels.Unlock();
    // A picture it cannot classify must not print in black and white.
    if (detected != 0) (void)MarkSideColor(&pdev);
  }
  if (QueryImageColorMode(job.color) == kImageModeQueue) {
    const int q = QueueImage(job, d, clip, info, pixels);
    if (q == 0) return TRUE;
    // Only a lack of memory (-2) is worth another way: sending the waiting images frees their
    // blocks, and this one then goes directly. Other failures end the blt.
    if (q != -2 || FlushQueuedImages(&pdev, false) != 0) return FALSE;
    job.color->image_stages &= ~kStageEngine;
    // RenderImageBlt sets no clip in queue mode, and the flushed images may have left theirs, so
    // the clip must be set before this image is sent.
    if (SetBltClip(pdev, clip, d) != 0) return FALSE;
  }
  std::uint8_t* px = pixels.Lock();
  if (!px) return FALSE;
  // Pixels and palette are converted in place, with the same buffers as input and output.
  const int converted = ConvertImageColors(job.color, px, px, width, height, info.palette, info.palette,
                                           info.palette_entries, info.format, direct ? 24 : src.bpp, gray_palette);
  if (converted < 0) return FALSE;
  // A gray result shrinks different things. Direct pixels go from three bytes to one, so 30000
  // bytes become 10000. Indexed pixels keep their size, and the palette drops to one byte per
  // entry, from 768 to 256 for 256 colours.
  if (converted == kConvertedGray) {
    if (direct) {
      info.format = kImageFormatGray;
      info.byte_count /= 3;
    } else {
      info.format = kImageFormatIndexedGray;
      info.palette_bytes = info.palette_entries;
    }
  }
  const int sent = SendPreparedImage(pdev, job, info, px, srccopy, rop3);
  pixels.Unlock();
  return sent == 0 ? TRUE : FALSE;
}

BOOL RenderImageBlt(PrinterPdev& pdev, ImageJob& job, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                    const RECTL& dest, const RECTL& source_rect, BRUSHOBJ* brush, const POINTL* brush_origin,
                    std::uint8_t rop3) {
  BltSource src;
  src.surface = source;
  src.xlate = xlate;
  src.bpp = source ? BitsOfFormat(source->iBitmapFormat) : 0;
  if (!source || src.bpp == 0 || !source->pvScan0) return FALSE;
  // Without a translation object only 24-bit sources are accepted.
  if (!xlate && src.bpp != 24) return FALSE;
  // The source cut to its surface.
  RECTL s = Normalized(source_rect);
  s.left = std::max<LONG>(s.left, 0);
  s.top = std::max<LONG>(s.top, 0);
  s.right = std::min<LONG>(s.right, source->sizlBitmap.cx);
  s.bottom = std::min<LONG>(s.bottom, source->sizlBitmap.cy);
  const RECTL d = Normalized(dest);
  // An empty source or destination draws nothing and succeeds. This also keeps zero out of the
  // scale divisions later on.
  if (s.left >= s.right || s.top >= s.bottom || d.left == d.right || d.top == d.bottom) return TRUE;
  if (s.right - s.left > 0xFFFF || s.bottom - s.top > 0xFFFF) return FALSE;
  src.rect = s;
  // The brush must be solid, since GDI marks a brush that is not with iSolidColor 0xFFFFFFFF. If
  // any of these conditions fails, the blt goes on as an ordinary image under the same ROP.
  const bool mask = (rop3 == 0xB8 || rop3 == 0xE2) && brush && brush->iSolidColor != 0xFFFFFFFFu &&
                    SourceIsBlackAndWhite(src);
  XLWriter& w = pdev.job.writer;
  if (XLSetROP(w, rop3)) return FALSE;
  // A ROP without a pattern, such as 0xCC, passes a null brush here even if the caller supplied
  // one.
  if (!SelectFillSource(pdev, kSourceBrush, brush_origin, RopUsesPattern(rop3) ? brush : nullptr, nullptr))
    return FALSE;
  // In queue mode the clip is kept with the queue entry, because other drawing can change the
  // current clip before the image goes out.
  if (QueryImageColorMode(job.color) != kImageModeQueue && SetBltClip(pdev, clip, d) != 0) return FALSE;
  // The direction is read from the caller's rectangle, since d has already been put in order.
  const bool mirrored = dest.right < dest.left, flipped = dest.bottom < dest.top;
  if (mask) return SendMaskImage(pdev, job, src, d, mirrored, flipped);
  DownscaleChoice choice;
  // The pointer borrows the downscaler that choice owns, so choice must live until
  // PrepareSourceImage returns. It stays null if no downscale is chosen or Prepare refuses, and
  // the image then goes at its extracted size.
  DownscalerState* down = nullptr;
  const auto sw = static_cast<std::uint32_t>(s.right - s.left), sh = static_cast<std::uint32_t>(s.bottom - s.top);
  if (DecideImageDownscale(ReadDownscaleSettings(pdev), choice, src.bpp, sw, sh,
                           static_cast<std::uint32_t>(d.right - d.left), static_cast<std::uint32_t>(d.bottom - d.top),
                           kImageBltKind, rop3) &&
      choice.state->Prepare(sw, sh, choice.new_width, choice.new_height))
    down = choice.state.get();
  return PrepareSourceImage(pdev, job, src, d, mirrored, flipped, down, clip, rop3 == 0xCC, rop3);
}

bool IsPatternFill(ROP4 rop4) { return std::find(kPatternFills.begin(), kPatternFills.end(), rop4) != kPatternFills.end(); }

}  // namespace

int RopUsesPattern(std::uint8_t rop3) {
  // Codes that use neither source nor pattern, such as 0x55, are not in the list and also give 1.
  return std::find(kSourceOnlyRops.begin(), kSourceOnlyRops.end(), rop3) == kSourceOnlyRops.end() ? 1 : 0;
}

// Sorts the blt by its ROP4: solid fills, no-ops and brush fills first, then what the engine must
// do, and source images last. The order matters, because 0xAAF0 without a mask is a brush fill but
// would go to the engine if the test for two different ROP3s came earlier.
BOOL RenderBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, const RECTL* dest,
               const RECTL* source_rect, const POINTL* mask_origin, BRUSHOBJ* brush, const POINTL* brush_origin,
               ROP4 rop4) {
  PrinterPdev* pdev = PdevOfSurface(target);
  if (!pdev || !dest || !source_rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pdev->ddi_flags & kDdiJobFailed) return FALSE;
  if (EnsurePageStarted(pdev) != 0) return FALSE;
  // The page is open, so the job output is, and with it the colour context.
  ImageJob* job = ImageJobOf(*pdev);
  if (!job || !job->color) return FALSE;
  const LONG src_w = std::abs(source_rect->right - source_rect->left);
  const LONG src_h = std::abs(source_rect->bottom - source_rect->top);
  rop4 &= 0xFFFF;
  // The low byte is the foreground ROP3 and the high byte the background one: 0xAAF0 splits into
  // 0xF0, which copies the pattern, and 0xAA, which leaves the destination alone.
  const auto fg = static_cast<std::uint8_t>(rop4), bg = static_cast<std::uint8_t>(rop4 >> 8);
  auto engine_blt = [&]() -> BOOL {
    // Waiting images must go out before the engine draws, or they would land on top of this blt.
    if (FlushQueuedImages(pdev, true) != 0) return FALSE;
    POINTL src_origin{source_rect->left, source_rect->top};
    // A negative mask origin is raised to zero, and a missing one counts as zero. The points and
    // the rectangle are local copies, so the caller's const arguments are not handed to the
    // engine.
    POINTL mask_at = mask_origin ? POINTL{std::max<LONG>(mask_origin->x, 0), std::max<LONG>(mask_origin->y, 0)}
                                 : POINTL{0, 0};
    POINTL brush_at = brush_origin ? *brush_origin : POINTL{0, 0};
    RECTL d = *dest;
    return EngBitBlt(target, source, mask, clip, xlate, &d, source ? &src_origin : nullptr, mask ? &mask_at : nullptr,
                     brush, &brush_at, rop4);
  };
  if (rop4 == 0x0000 || rop4 == 0xFFFF) {
    if (FlushQueuedImages(pdev, true) != 0) return FALSE;
    return FillRectangle(*pdev, *job, clip, *dest, src_w, src_h, rop4 ? Fill::White : Fill::Black, nullptr, nullptr,
                         rop4);
  }
  // The destination stays as it is, so nothing is drawn, but the queue is still flushed as for
  // other drawing.
  if (rop4 == 0xAAAA) return FlushQueuedImages(pdev, true) == 0 ? TRUE : FALSE;
  if ((rop4 == 0xAAA0 || rop4 == 0xAAF0) && mask) return engine_blt();
  if (rop4 == 0xAAA0 || rop4 == 0xAAF0 || IsPatternFill(rop4)) {
    if (FlushQueuedImages(pdev, true) != 0) return FALSE;
    return FillRectangle(*pdev, *job, clip, *dest, src_w, src_h, Fill::Brush, brush, brush_origin, rop4);
  }
  if (fg != bg) return engine_blt();
  PdevColorSettings settings(*pdev);
  // Lets the colour code flush this PDEV's queue through an interface. The qualified call inside
  // is needed: the bare name would find the member itself.
  struct Flusher : QueuedImageFlusher {
    PrinterPdev* pdev;
    int FlushQueuedImages(bool use_engine) override { return vorlgfx::FlushQueuedImages(pdev, use_engine); }
  } flusher;
  flusher.pdev = pdev;
  const std::uint32_t bpp = source ? BitsOfFormat(source->iBitmapFormat) : 0;
  // This has to come before the image is rendered, because RenderImageBlt asks for the colour mode
  // to decide whether it sets the clip now or leaves it to the queue.
  if (PrepareImageColorStages(job->color, &job->queue.batch, settings, flusher, bpp, static_cast<std::uint32_t>(src_w),
                              static_cast<std::uint32_t>(src_h), kImageBltKind, fg, kImageBatchTag) != 0)
    return FALSE;
  return RenderImageBlt(*pdev, *job, source, clip, xlate, *dest, *source_rect, brush, brush_origin, fg);
}

}  // namespace vorlgfx
