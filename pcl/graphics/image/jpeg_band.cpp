// JPEG bands through libjpeg, written through the image state's temporary file.
#include "image/jpeg_band.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace vorlgfx {
namespace {

// libjpeg's fatal-error routine must not return into the library: it jumps
// back to the coder, which destroys the compressor and answers that the
// band cannot be coded, so it goes out as rows.
struct ErrorTrap {
  // Must stay the first member: libjpeg keeps only a pointer to it, which JumpBack casts back to
  // the whole trap.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void JumpBack(j_common_ptr cinfo) {
  auto* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
  std::longjmp(trap->jump, 1);
}

// A driver has no console: libjpeg's messages are dropped.
void Silent(j_common_ptr) {}

struct JpegStreamDestination {
  // First for the same reason as in ErrorTrap: DestinationOf casts cinfo->dest back to this
  // record.
  jpeg_destination_mgr pub;
  std::uint32_t count;  // JPEG bytes produced
  ImageTempFile* file;
  std::uint32_t position;
  JOCTET* buffer;
};

JpegStreamDestination* DestinationOf(j_compress_ptr cinfo) {
  return reinterpret_cast<JpegStreamDestination*>(cinfo->dest);
}

// libjpeg calls this from jpeg_start_compress. The buffer comes from the image pool, which libjpeg
// frees when the image ends, so nothing here releases it.
void StartDestination(j_compress_ptr cinfo) {
  JpegStreamDestination* d = DestinationOf(cinfo);
  d->buffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kJpegBufferBytes));
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = kJpegBufferBytes;
  d->count = 0;
}

// Called when the buffer is full, so all 4096 bytes go out whatever the pointers in `pub` say.
// ERREXIT does not return; it ends in JumpBack.
boolean EmptyBuffer(j_compress_ptr cinfo) {
  JpegStreamDestination* d = DestinationOf(cinfo);
  if (!d->file->WriteAt(d->position, d->buffer, kJpegBufferBytes)) ERREXIT(cinfo, JERR_FILE_WRITE);
  d->position += kJpegBufferBytes;
  d->count += kJpegBufferBytes;
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = kJpegBufferBytes;
  return TRUE;
}

void EndDestination(j_compress_ptr cinfo) {
  JpegStreamDestination* d = DestinationOf(cinfo);
  // Writes the part-filled last buffer. A code of 10000 bytes has gone out as two full buffers at
  // 0 and 4096; free_in_buffer is then 2288, so 1808 bytes follow at 8192.
  const auto used = static_cast<std::uint32_t>(kJpegBufferBytes - d->pub.free_in_buffer);
  if (used && !d->file->WriteAt(d->position, d->buffer, used)) ERREXIT(cinfo, JERR_FILE_WRITE);
  d->position += used;
  d->count += used;
}

// Codes the rows into the file: the JPEG length, or -1 when libjpeg gave up.
// Only plain records live in this frame, so the jump back skips no destructor.
std::int64_t CodeRows(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t rows, int components,
                      ImageTempFile* file) {
  jpeg_compress_struct cinfo;
  ErrorTrap trap;
  cinfo.err = jpeg_std_error(&trap.pub);
  // The overrides come after jpeg_std_error, which fills in the whole record with libjpeg's own
  // routines.
  trap.pub.error_exit = JumpBack;
  trap.pub.output_message = Silent;
  // Armed before the compressor is created, because creating it can already fail.
  if (setjmp(trap.jump)) {
    jpeg_destroy_compress(&cinfo);
    return -1;
  }
  jpeg_create_compress(&cinfo);
  SetJpegStreamDestination(&cinfo, file);
  cinfo.image_width = width;
  cinfo.image_height = rows;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  // The defaults are chosen from in_color_space, so that is set before this call; the DCT method
  // and the quality come after it, or the defaults would replace them.
  jpeg_set_defaults(&cinfo);
  cinfo.dct_method = JDCT_IFAST;
  jpeg_set_quality(&cinfo, kJpegQuality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const std::size_t stride = std::size_t{width} * static_cast<std::size_t>(components);
  for (std::uint32_t y = 0; y < rows; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels + stride * y);
    // The count of rows taken needs no check: EmptyBuffer either answers TRUE or jumps back, so
    // the library never suspends in the middle of a row.
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  // Read after the finish, which adds the last buffer, and before the destroy, which frees the
  // destination with its pool.
  const std::int64_t count = DestinationOf(&cinfo)->count;
  jpeg_destroy_compress(&cinfo);
  return count;
}

}  // namespace

void SetJpegStreamDestination(jpeg_compress_struct* cinfo, ImageTempFile* file) {
  // The record lives in the permanent pool and is reused when one is already installed, so an
  // existing destination must be of this type.
  if (!cinfo->dest) {
    cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegStreamDestination)));
  }
  JpegStreamDestination* d = DestinationOf(cinfo);
  d->pub.init_destination = StartDestination;
  d->pub.empty_output_buffer = EmptyBuffer;
  d->pub.term_destination = EndDestination;
  d->count = 0;
  d->file = file;
  d->position = 0;
  d->buffer = nullptr;
}

// The band points into `info` and does not copy it, so `info` must outlive the band.
JpegBand ImageBand(ImageInfo& info, std::uint32_t width, std::uint32_t rows, ImageTempFile* file,
                   std::uint16_t image_mode, std::uint8_t rop3) {
  JpegBand band;
  band.from_source = info.source_kind == 2;
  band.bits = info.format == kImageFormatRgb ? 24 : 8;
  band.width = width;
  band.rows = rows;
  band.jpeg_mark = &info.jpeg_mark;
  band.image_mode = image_mode;
  band.format = &info.format;
  band.byte_count = &info.byte_count;
  band.file = file;
  band.constant = 2;
  band.rop3 = rop3;
  return band;
}

int SelectBandCompression(const JpegBand& band) {
  if (!band.from_source || !band.format || band.constant != 2 || band.rop3 != 0xCC) return 0;
  const std::uint8_t format = *band.format;
  const bool rgb = format == kImageFormatRgb && band.bits == 24;
  const bool gray = (format == kImageFormatGray || format == kImageFormatIndexedGray) && band.bits == 8;
  if (!rgb && !gray) return 0;
  // Widened to 64 bits before multiplying, so a large band cannot wrap to a small size. A 24-bit
  // band of 20 x 17 has 1020 bytes and stays raw; 19 x 18 has 1026 and is coded.
  const std::uint64_t raw = std::uint64_t{band.width} * band.rows * (band.bits / 8);
  return raw >= kJpegMinimumBandBytes ? kBandMethodJpeg : 0;
}

// The pixels are only read until the code is known to be smaller, so after kJpegNotSmaller or
// kJpegUnavailable they can still go out as rows.
int CompressBandJpeg(JpegBand& band, std::uint8_t* pixels) {
  if (!pixels || !band.file || !band.format || !band.byte_count || !band.jpeg_mark || band.width == 0 ||
      band.rows == 0)
    return kJpegMissingArguments;
  if (!band.file->EnsureOpen()) return kJpegUnavailable;
  const int components = band.bits == 24 ? 3 : 1;
  const std::uint64_t raw = std::uint64_t{band.width} * band.rows * static_cast<std::uint64_t>(components);
  const std::int64_t count = CodeRows(pixels, band.width, band.rows, components, band.file);
  if (count < 0) return kJpegUnavailable;
  // This also ensures that the code fits over the pixels it replaces: with 1080 raw bytes, a code
  // of 1079 is read back and one of 1080 is not.
  if (static_cast<std::uint64_t>(count) >= raw) return kJpegNotSmaller;
  const auto length = static_cast<std::uint32_t>(count);
  // Each band is written from position 0, so bytes of a longer earlier band may follow this code;
  // only `length` bytes are read. A failure here may leave the pixels partly overwritten, and
  // format, mark and byte count change only after success.
  if (band.file->ReadAt(0, pixels, length) != count) return kJpegReadBackFailed;
  *band.byte_count = length;
  *band.format = kImageFormatJpeg;
  *band.jpeg_mark = kJpegMarkSent;
  return kJpegCoded;
}

}  // namespace vorlgfx
