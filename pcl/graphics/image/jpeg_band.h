// Baseline JPEG coding of an image band through libjpeg (the 6b interface):
// the decision which bands are coded, the coder with quality 83, baseline
// tables and the fast integer DCT, and its destination, which writes
// 4096-byte buffers into the image state's temporary file. The coded band
// is read back over the band's own pixels.
#pragma once

#include <cstdint>

#include "image/image_queue.h"
#include "image/image_temp_file.h"

struct jpeg_compress_struct;

namespace vorlgfx {

// The answer of SelectBandCompression for a band to code as JPEG.
inline constexpr int kBandMethodJpeg = 4;
// The smallest raw band that is worth coding.
inline constexpr std::uint32_t kJpegMinimumBandBytes = 1024;
inline constexpr int kJpegQuality = 83;
inline constexpr std::uint32_t kJpegBufferBytes = 4096;

// Answers of CompressBandJpeg. Bit 0x1000 marks a failure of the image.
inline constexpr int kJpegCoded = 0;
inline constexpr int kJpegNotSmaller = 3;
// The temporary file cannot be used, or libjpeg refused the band.
inline constexpr int kJpegUnavailable = 5;
inline constexpr int kJpegImageFailed = 0x1000;
inline constexpr int kJpegReadBackFailed = 0x1005;
inline constexpr int kJpegMissingArguments = 16;

// The input of the decision and the coder.
struct JpegBand {
  bool from_source = false;    // the image has a source surface
  std::uint8_t bits = 0;       // bits per pixel of the band: 24 or 8
  std::uint32_t width = 0;
  std::uint32_t rows = 0;
  std::uint8_t* jpeg_mark = nullptr;
  std::uint16_t image_mode = 0;
  std::uint8_t* format = nullptr;
  std::uint32_t* byte_count = nullptr;  // the band's bytes: raw in, JPEG out
  ImageTempFile* file = nullptr;
  int constant = 0;            // 2 for the blts of the image core
  std::uint8_t rop3 = 0;
};

// The band of a whole image as it is sent (`width` x `rows`, which are the
// image's own unless it was turned): format, mark and byte count are those
// of `info`, updated by the coder.
[[nodiscard]] JpegBand ImageBand(ImageInfo& info, std::uint32_t width, std::uint32_t rows, ImageTempFile* file,
                                 std::uint16_t image_mode, std::uint8_t rop3);

// kBandMethodJpeg for a band of a source surface, in a SRCCOPY blt, of at
// least 1024 raw bytes, that is 24-bit RGB (format 4) or 8-bit gray
// (formats 3 and 10); 0 for every other band.
[[nodiscard]] int SelectBandCompression(const JpegBand& band);

// Codes the band's pixels (rows of width x components bytes, red, green,
// blue for colour) and, when the code is smaller than the raw band, reads
// it back into `pixels`: the band's byte count becomes the JPEG length, its
// format 5 and its mark 4. One of the answers above.
[[nodiscard]] int CompressBandJpeg(JpegBand& band, std::uint8_t* pixels);

// Installs the destination on the file at position 0.
void SetJpegStreamDestination(jpeg_compress_struct* compressor, ImageTempFile* file);

}  // namespace vorlgfx
