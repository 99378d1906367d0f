// The job's image queue: images that wait for the outside colour engine,
// which sees every image of a batch before any of them is converted. Each
// entry keeps where the image goes, its clip and its pixels, in movable
// memory that is locked only while it is worked on.
#pragma once

#include <cstdint>
#include <memory>

#include "image/locked_block.h"
#include "vplat/ddi.h"

namespace vorlgfx {

// The batch the queued images belong to: the batch tag, bits per pixel,
// the width and height keys and the size of the batch's first image. All
// zero while no batch is open.
struct ImageBatchState {
  std::uint16_t tag = 0;
  std::uint16_t bpp = 0;
  std::uint32_t width_key = 0;
  std::uint32_t height_key = 0;
  std::uint32_t first_width = 0;
  std::uint32_t first_height = 0;
};

// The clip an image waits to be drawn under, kept by the layer that sets
// clips.
struct QueuedClip {
  virtual ~QueuedClip() = default;
};

struct ImageGeometry {
  RECTL dest{};
  std::unique_ptr<QueuedClip> clip;
};

// The image format byte of an image (ImageInfo).
inline constexpr std::uint8_t kImageFormatGray = 3;          // direct gray, one byte a pixel
inline constexpr std::uint8_t kImageFormatRgb = 4;           // direct 24-bit
inline constexpr std::uint8_t kImageFormatJpeg = 5;          // coded as JPEG
inline constexpr std::uint8_t kImageFormatIndexedGray = 10;  // indexed with a gray palette
inline constexpr std::uint8_t kImageFormatIndexed = 11;      // indexed, 8 bits or fewer

// The JPEG mark of an image: not sent as JPEG, or sent.
inline constexpr std::uint8_t kJpegMarkNone = 1;
inline constexpr std::uint8_t kJpegMarkSent = 4;

// What is known of an image as it is sent.
struct ImageInfo {
  float x = 0, y = 0;   // the destination's top-left corner
  float scale[6] = {};  // source pixels per destination pixel across and down
  std::uint16_t width = 0, height = 0;  // as sent: after cutting and downscaling
  std::uint8_t source_kind = 0;         // 2: from a source surface
  std::uint8_t format = 0;              // kImageFormat*
  std::uint8_t palette_depth = 8;
  std::uint16_t palette_entries = 0;
  std::uint16_t palette_bytes = 0;
  std::uint8_t palette[256 * 3] = {};   // blue, green, red per entry
  std::uint8_t bits = 8;                // per index or per component
  std::uint8_t jpeg_mark = kJpegMarkNone;
  std::uint32_t byte_count = 0;         // ((bits per pixel x width + 7) / 8) x height
  std::uint32_t dest_width = 0, dest_height = 0;
};

struct ImageQueueEntry {
  ImageQueueEntry* next = nullptr;
  ImageGeometry geometry;
  ImageInfo info;
  MovableBlock pixels;
  ImageQueueEntry* prev = nullptr;
};

// The queue owns its entries; they go with it.
struct ImageQueue {
  ImageBatchState batch;
  std::uint32_t count = 0;
  ImageQueueEntry* first = nullptr;
  ImageQueueEntry* last = nullptr;

  ImageQueue() = default;
  ~ImageQueue();
  ImageQueue(const ImageQueue&) = delete;
  ImageQueue& operator=(const ImageQueue&) = delete;
};

// A new zeroed entry at the end; null without memory.
[[nodiscard]] ImageQueueEntry* AppendImageQueueEntry(ImageQueue& queue);
// Removes the first or the last entry (others cannot be removed): 0, or -1.
int RemoveImageQueueEntry(ImageQueue& queue, ImageQueueEntry* entry);
// Every entry and the batch state go.
void ClearImageQueue(ImageQueue& queue);

}  // namespace vorlgfx
