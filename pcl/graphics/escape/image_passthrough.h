// Escape 4210: a JPEG image an application sends in parts, passed into the
// stream as it comes, without decoding: the first part places the image and
// opens it with BeginImage and a ReadImage that announces all of its bytes,
// each part's bytes follow as they arrive, and the last part ends the image.
//
// The stream must never lose step with what ReadImage announced, so a part
// is refused whole (nothing written, nothing counted) when it is longer than
// a part may be or would pass the announced total, and an image the
// application leaves unfinished is ended by the driver before anything else
// reaches the stream: the rest of its announced bytes are filled and the
// image closed (EndPassthroughImage).
//
// Payload (little-endian; record offsets count from the payload's start):
//   0  u32 payload size (0: offsets are not bounded by it)
//   8  u32 offset of the image record
//   12 u32 total bytes of the image data (all parts)
//   16 u32 offset of this part's data within the image
//   20 u32 length of this part's data
//   24 u16 transfer id (0 in the first part)
//   26 i16 rotation: 0, 90, 180 or 270
//   36 u32 offset of the clip record, 0 for none
// Image record: 4 i16 x, 6 i16 y, 8 u16 destination width, 10 u16
// destination height, 12 and 14 u16 zero, 16 u16 source width, 18 u16
// source height, 20 u32 offset of this part's JPEG data, 24 u32 offset of
// the image information record, 28 u32 ROP (SRCCOPY).
// Image information record: 4 u32 width, 8 u32 height, 16 u32 format (4:
// JPEG). Clip record: four i16, left, top, right, bottom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "vplat/windows.h"

namespace vorlgfx {

struct PrinterPdev;

namespace passthrough {
inline constexpr std::size_t kPayloadSize = 0;
inline constexpr std::size_t kImageRecord = 8;
inline constexpr std::size_t kTotalBytes = 12;
inline constexpr std::size_t kPartOffset = 16;
inline constexpr std::size_t kPartLength = 20;
inline constexpr std::size_t kTransferIdField = 24;
inline constexpr std::size_t kRotation = 26;
inline constexpr std::size_t kClipRecord = 36;
inline constexpr std::size_t kPayloadHeadBytes = 40;

inline constexpr std::size_t kImageX = 4;
inline constexpr std::size_t kImageY = 6;
inline constexpr std::size_t kDestWidth = 8;
inline constexpr std::size_t kDestHeight = 10;
inline constexpr std::size_t kZeroWord1 = 12;
inline constexpr std::size_t kZeroWord2 = 14;
inline constexpr std::size_t kSourceWidth = 16;
inline constexpr std::size_t kSourceHeight = 18;
inline constexpr std::size_t kDataOffset = 20;
inline constexpr std::size_t kInfoRecord = 24;
inline constexpr std::size_t kRop = 28;
inline constexpr std::size_t kImageRecordBytes = 32;

inline constexpr std::size_t kInfoWidth = 4;
inline constexpr std::size_t kInfoHeight = 8;
inline constexpr std::size_t kInfoFormat = 16;
inline constexpr std::size_t kInfoRecordBytes = 20;

inline constexpr std::size_t kClipRecordBytes = 8;

inline constexpr std::uint32_t kFormatJpeg = 4;
inline constexpr std::uint32_t kSourceCopy = 0x00CC0020;
// The most one part may carry.
inline constexpr std::uint32_t kMaxPartBytes = 0xFF00;
// The most one image may announce: an image left unfinished is filled up to
// what it announced, so the announcement is bounded.
inline constexpr std::uint32_t kMaxImageBytes = 64u << 20;
// Transfer ids run from 1 to this, then start again at 1.
inline constexpr std::uint16_t kLastTransferNumber = 0x3FFF;
}  // namespace passthrough

// One part: the transfer id while the image goes on and when it is complete;
// 0 when the escape is off or not offered or the ROP is not SRCCOPY; -4 for a
// part out of sequence or too long; -5 for an image that cannot be placed;
// -1 for other failures.
[[nodiscard]] LONG EscapeImagePassthrough(PrinterPdev& pdev, std::span<const std::uint8_t> payload);

// The component count of a JPEG from its frame header, walking its markers
// within `data`: 0, or -1 when no frame header lies in it or a marker runs
// past its end.
[[nodiscard]] int CountJpegComponents(std::span<const std::uint8_t> data, int& components);

// Ends an image an application left unfinished: the announced bytes not yet
// sent are filled (ending in an end-of-image marker), EndImage written and
// the page rotation turned back; the transfer is dropped. 0 when no image
// was open or it was ended, -1 when a write failed.
[[nodiscard]] int EndPassthroughImage(PrinterPdev* pdev);

}  // namespace vorlgfx
