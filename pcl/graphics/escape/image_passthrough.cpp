// The JPEG pass-through of escape 4210.
#include "escape/image_passthrough.h"

#include <algorithm>
#include <array>
#include <vector>

#include "blt/blt.h"
#include "escape/vendor_escapes.h"
#include "job/job.h"
#include "paths/clip.h"
#include "pdev/pdev.h"
#include "vplat/bytes.h"
#include "xl/xl_ops.h"

namespace vorlgfx {
namespace {

namespace P = passthrough;

// The fields of one part, read within the bytes given.
struct Part {
  std::uint32_t total = 0;
  std::uint32_t offset = 0;  // of this part within the image
  std::uint32_t length = 0;
  std::uint16_t id = 0;
  std::int16_t rotation = 0;
  std::int16_t x = 0, y = 0;
  std::uint16_t dest_width = 0, dest_height = 0;
  std::uint16_t zero1 = 0, zero2 = 0;
  std::uint16_t source_width = 0, source_height = 0;
  std::uint32_t rop = 0;
  std::uint32_t info_width = 0, info_height = 0, format = 0;
  bool has_clip = false;
  std::int16_t clip[4] = {};
  std::span<const std::uint8_t> data;
};

// A record at `offset` of `bytes` bytes: not at 0, not beyond the payload's
// own size when it gives one, and inside the bytes given.
bool Record(std::span<const std::uint8_t> payload, std::uint32_t declared, std::uint32_t offset, std::size_t bytes,
            vbytes::ByteReader& out) {
  if (offset == 0 || (declared != 0 && offset > declared)) return false;
  if (!vbytes::in_bounds(payload.size(), offset, bytes)) return false;
  out = vbytes::ByteReader(payload.subspan(offset, bytes));
  return true;
}

template <typename T>
T At(vbytes::ByteReader& r, std::size_t offset) {
  T v{};
  // Outside the part a field reads as 0, which the callers refuse.
  (void)r.peek_at(offset, v);
  return v;
}

bool ReadPart(std::span<const std::uint8_t> payload, Part& p) {
  vbytes::ByteReader head(payload);
  if (head.size() < P::kPayloadHeadBytes) return false;
  const auto declared = At<std::uint32_t>(head, P::kPayloadSize);
  p.total = At<std::uint32_t>(head, P::kTotalBytes);
  p.offset = At<std::uint32_t>(head, P::kPartOffset);
  p.length = At<std::uint32_t>(head, P::kPartLength);
  p.id = At<std::uint16_t>(head, P::kTransferIdField);
  p.rotation = At<std::int16_t>(head, P::kRotation);
  vbytes::ByteReader image, info, clip;
  if (!Record(payload, declared, At<std::uint32_t>(head, P::kImageRecord), P::kImageRecordBytes, image)) return false;
  p.x = At<std::int16_t>(image, P::kImageX);
  p.y = At<std::int16_t>(image, P::kImageY);
  p.dest_width = At<std::uint16_t>(image, P::kDestWidth);
  p.dest_height = At<std::uint16_t>(image, P::kDestHeight);
  p.zero1 = At<std::uint16_t>(image, P::kZeroWord1);
  p.zero2 = At<std::uint16_t>(image, P::kZeroWord2);
  p.source_width = At<std::uint16_t>(image, P::kSourceWidth);
  p.source_height = At<std::uint16_t>(image, P::kSourceHeight);
  p.rop = At<std::uint32_t>(image, P::kRop);
  if (!Record(payload, declared, At<std::uint32_t>(image, P::kInfoRecord), P::kInfoRecordBytes, info)) return false;
  p.info_width = At<std::uint32_t>(info, P::kInfoWidth);
  p.info_height = At<std::uint32_t>(info, P::kInfoHeight);
  p.format = At<std::uint32_t>(info, P::kInfoFormat);
  const auto data_offset = At<std::uint32_t>(image, P::kDataOffset);
  if (data_offset == 0 || (declared != 0 && data_offset > declared) ||
      !vbytes::in_bounds(payload.size(), data_offset, p.length))
    return false;
  p.data = payload.subspan(data_offset, p.length);
  if (const auto clip_offset = At<std::uint32_t>(head, P::kClipRecord); clip_offset != 0) {
    if (!Record(payload, declared, clip_offset, P::kClipRecordBytes, clip)) return false;
    p.has_clip = true;
    for (std::size_t k = 0; k < 4; ++k) p.clip[k] = At<std::int16_t>(clip, 2 * k);
  }
  return true;
}

// Where the cursor goes for the image turned by `rotation`.
bool Placement(const Part& p, POINTL& at) {
  const std::int32_t x = p.x, y = p.y, w = p.dest_width, h = p.dest_height;
  switch (p.rotation) {
    case 0: at = {x, y}; return true;
    case 90: at = {y, -(x + h)}; return true;
    case 180: at = {-(x + w), -(y + h)}; return true;
    case 270: at = {-(y + w), x}; return true;
    default: return false;
  }
}

// The clip of the image: the application's rectangle, else the whole
// logical page.
int ClipImage(PrinterPdev& pdev, const Part& p) {
  CLIPOBJ clip{};
  clip.iDComplexity = DC_RECT;
  if (p.has_clip) {
    clip.rclBounds = {p.clip[0], p.clip[1], p.clip[2], p.clip[3]};
  } else {
    const std::int32_t dpi = static_cast<std::int16_t>(GetPdevSetting16(pdev, vorl::DDMID::PrintQuality));
    const PaperDescription& page = pdev.logical_paper;
    clip.rclBounds = {0, 0, UnitsToPixels(page.right - page.left, dpi) + 1,
                      UnitsToPixels(page.bottom - page.top, dpi) + 1};
  }
  return SetClipFromClipObj(pdev, &clip, nullptr, nullptr) ? 0 : -1;
}

// The state, colour space, placement and the image's opening operators.
LONG OpenImage(PrinterPdev& pdev, const Part& p, int components) {
  XLWriter& w = pdev.job.writer;
  POINTL at{};
  if (!Placement(p, at)) return kVendorCannotTake;
  if (ClipImage(pdev, p) != 0) return kVendorFailed;
  const auto rop3 = static_cast<std::uint8_t>(p.rop >> 16);
  int r = XLSetFillMode(w, XLFillMode::EvenOdd);
  r |= XLSetPaintTxMode(w, XLTxMode::Opaque) | XLSetSourceTxMode(w, XLTxMode::Opaque) | XLSetROP(w, rop3);
  r |= XLSetColorSpace(w, components == 1 ? XLColorSpace::Gray : XLColorSpace::SRGB);
  if (r == 0 && p.rotation != 0) r = XLSetPageRotation(w, 360 - p.rotation);
  if (r == 0) r = XLSetCursor(w, at);
  if (r == 0)
    r = XLBeginImage(w, XLColorMapping::Direct, XLColorDepth::Bits8, p.source_width, p.source_height, p.dest_width,
                     p.dest_height);
  constexpr std::uint8_t kPadMultiple = 3;
  if (r == 0) r = XLReadImage(w, 0, p.source_height, XLCompressMode::JPEG, kPadMultiple, p.total);
  return r == 0 ? kVendorDone : kVendorFailed;
}

void DropTransfer(EscapeOverrides& e) {
  e.transfer_id = 0;
  e.transfer_total = e.transfer_received = 0;
  e.transfer_rotation = 0;
  e.image_open = false;
}

// The end of a complete image: EndImage and the rotation turned back.
int CloseImage(PrinterPdev& pdev) {
  EscapeOverrides& e = pdev.overrides;
  XLWriter& w = pdev.job.writer;
  int r = XLEndImage(w);
  if (r == 0 && e.transfer_rotation != 0) r = XLSetPageRotation(w, e.transfer_rotation);
  DropTransfer(e);
  return r ? -1 : 0;
}

// A new transfer's first part: the checks of its image, then the image
// opened in the stream. The transfer is counted only once all of it went out.
LONG FirstPart(PrinterPdev& pdev, const Part& p) {
  if (p.zero1 != 0 || p.zero2 != 0 || p.info_width != p.source_width || p.info_height != p.source_height)
    return kVendorCannotTake;
  if (p.format != P::kFormatJpeg) return kVendorFailed;
  if (p.source_width == 0 || p.source_height == 0 || p.dest_width == 0 || p.dest_height == 0)
    return kVendorCannotTake;
  POINTL unused{};
  if (!Placement(p, unused)) return kVendorCannotTake;
  // The colour space comes from the image's own frame header, which must lie
  // in the first part.
  int components = 0;
  if (CountJpegComponents(p.data, components) != 0) return kVendorFailed;
  if (components != 1 && components != 3) return kVendorCannotTake;
  // The side's colour mark only chooses the colour space; the image goes
  // out either way.
  if (!IsColorStateDecided(&pdev) && components > 1) (void)MarkSideColor(&pdev);
  if (FlushQueuedImages(&pdev, true) != 0) return kVendorFailed;
  return OpenImage(pdev, p, components);
}

}  // namespace

int CountJpegComponents(std::span<const std::uint8_t> data, int& components) {
  vbytes::ByteReader r(data);
  std::uint8_t a = 0, b = 0;
  if (!r.u8(a) || !r.u8(b) || a != 0xFF || b != 0xD8) return -1;
  for (;;) {
    // Bytes outside a marker (entropy-coded data, fill) up to the next 0xFF
    // that a marker code follows.
    if (!r.u8(a)) return -1;
    if (a != 0xFF) continue;
    std::uint8_t m = 0;
    if (!r.peek_at(r.pos(), m)) return -1;
    if (m == 0x00 || m == 0xFF) continue;
    // The marker code was peeked just above.
    (void)r.skip(1);
    if (m >= 0xD0 && m <= 0xD7) continue;
    if (m == 0xD9) return -1;  // the image ends without a frame header
    const bool frame = (m >= 0xC0 && m <= 0xCF) && m != 0xC4 && m != 0xC8 && m != 0xCC;
    std::uint16_t length = 0;
    if (!r.u16be(length) || length < 2) return -1;
    if (frame) {
      // length, precision, height, width, then the component count.
      std::uint8_t n = 0;
      if (!r.peek_at(r.pos() + 5, n)) return -1;
      components = n;
      return 0;
    }
    if (!r.skip(length - 2u)) return -1;
  }
}

LONG EscapeImagePassthrough(PrinterPdev& pdev, std::span<const std::uint8_t> payload) {
  EscapeOverrides& e = pdev.overrides;
  if (!e.vendor_escapes_enabled || CheckVendorFunction(&pdev, VendorFunction::ImagePassthrough, nullptr) != 0)
    return kVendorOff;
  Part p;
  if (!ReadPart(payload, p)) return kVendorFailed;
  if (p.rop != P::kSourceCopy) return kVendorOff;
  // An open image keeps its page open; anything else that made the page
  // would have ended the image first.
  if (!e.image_open && EnsurePageStarted(&pdev) != 0) return kVendorFailed;
  const bool first = e.transfer_id == 0;
  if (first) {
    if (p.offset != 0 || p.id != 0) return kVendorBadSize;
  } else {
    if (p.id != e.transfer_id) {
      // The transfer is refused whatever the open image's end answers.
      (void)EndPassthroughImage(&pdev);
      return kVendorBadSize;
    }
    if (p.offset != e.transfer_received) return kVendorBadSize;
  }
  if (first && p.total > P::kMaxImageBytes) return kVendorCannotTake;
  const std::uint32_t total = first ? p.total : e.transfer_total;
  const std::uint32_t received = first ? 0 : e.transfer_received;
  // A part the announced bytes cannot take is refused whole.
  if (p.length > P::kMaxPartBytes || p.length > total - received || total == 0) return kVendorBadSize;
  if (first) {
    const LONG opened = FirstPart(pdev, p);
    if (opened != kVendorDone) return opened;
    e.transfer_counter = e.transfer_counter >= P::kLastTransferNumber ? 1 : static_cast<std::uint16_t>(e.transfer_counter + 1);
    e.transfer_id = e.transfer_counter;
    e.transfer_total = p.total;
    e.transfer_received = 0;
    e.transfer_rotation = p.rotation;
    e.image_open = true;
  }
  const std::uint16_t id = e.transfer_id;
  if (XLWriteData(pdev.job.writer, p.data) != 0) {
    DropTransfer(e);
    return kVendorFailed;
  }
  e.transfer_received += p.length;
  if (e.transfer_received == e.transfer_total && CloseImage(pdev) != 0) return kVendorFailed;
  // The colours of the application's image are not counted: the side's
  // colour count cannot be known.
  if (!IsColorStateDecided(&pdev)) (void)MarkSideColor(&pdev);
  (void)TurnOffPageColorTable(&pdev.job.color_table);
  return id;
}

int EndPassthroughImage(PrinterPdev* pdev) {
  if (!pdev) return 0;
  EscapeOverrides& e = pdev->overrides;
  if (!e.image_open) {
    DropTransfer(e);
    return 0;
  }
  // The announced bytes must all come: 0xFF fill bytes, which a JPEG reader
  // passes over in front of a marker, and the end-of-image marker as the
  // last two (a reader refuses bytes after it).
  XLWriter& w = pdev->job.writer;
  std::uint32_t left = e.transfer_total - e.transfer_received;
  static constexpr std::array<std::uint8_t, 2> kEndOfImage = {0xFF, 0xD9};
  const std::uint32_t marker = std::min<std::uint32_t>(left, kEndOfImage.size());
  left -= marker;
  const std::vector<std::uint8_t> fill(std::min<std::uint32_t>(left, 4096), 0xFF);
  int r = 0;
  while (r == 0 && left > 0) {
    const std::uint32_t n = std::min<std::uint32_t>(left, static_cast<std::uint32_t>(fill.size()));
    r |= XLWriteData(w, std::span<const std::uint8_t>(fill.data(), n));
    left -= n;
  }
  if (r == 0) r = XLWriteData(w, std::span<const std::uint8_t>(kEndOfImage).last(marker));
  if (r == 0) r = CloseImage(*pdev);
  DropTransfer(e);
  return r ? -1 : 0;
}

}  // namespace vorlgfx
