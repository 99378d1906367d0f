// The colour and image objects of a job, kept by the PDEV from the job's
// start to its end: the colour matching context, the image state (its
// temporary file and image mode), the image queue, the work buffer of
// turned images and the colour-class word.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "colour/color_context.h"
#include "image/image_queue.h"
#include "image/image_temp_file.h"
#include "image/locked_block.h"

namespace vorlgfx {

struct PrinterPdev;

// Image modes (ImageDataMode: 0 gives rows as they are, 2 JPEG where it
// pays, any other value compressed rows).
inline constexpr std::uint16_t kImageRowsRaw = 1;
inline constexpr std::uint16_t kImageJpeg = 4;
inline constexpr std::uint16_t kImageRowsCompressed = 7;

// ImageQueueState: the temporary file the JPEG coder writes through and the
// image mode.
struct ImageQueueState {
  ImageTempFile file;
  std::uint16_t mode = kImageRowsCompressed;
};

struct ImageJob {
  ColorContext* color = nullptr;  // from the job output's opening on
  ImageQueueState state;
  ImageQueue queue;
  LockedBlock work;              // ImageWorkBuffer: rotated images; grows, never shrinks
  std::int32_t class_word = 0;   // the colour class of the last colour tested

  ImageJob() = default;
  ~ImageJob() { DeleteColorContext(&color); }
  ImageJob(const ImageJob&) = delete;
  ImageJob& operator=(const ImageJob&) = delete;
};

// The job's settings for the colour context, read as applicable from the
// PDEV's settings block and record; numbers are kept in the PDEV from their
// first read until ForgetColorSettings.
class PdevColorSettings : public ColorSettingsReader {
 public:
  explicit PdevColorSettings(PrinterPdev& pdev) : pdev_(pdev) {}
  std::optional<std::int32_t> Number(vorl::DDMID id) const override;
  std::optional<std::u16string> Text(vorl::DDMID id) const override;

 private:
  PrinterPdev& pdev_;
};

// After a change of the PDEV's settings: the numbers kept are read again.
void ForgetColorSettings(PrinterPdev& pdev);

// The files of the colour context: the engine and its data file named by
// the model database (selectors 4 and 1) in the driver directory; a name
// that is not a plain file name is not used.
[[nodiscard]] ColorFiles ColorFilesOf(PrinterPdev& pdev);

// StartJob: the job's image objects. 0, or -1 without memory.
[[nodiscard]] int StartImageJob(PrinterPdev& pdev);
// When the job output opens, with the settings the job prints with (vorlui
// hands them over after the job started): the colour matching context, made
// anew. 0, or -1 (no job, no memory, or the user cancelled at the profile
// warning).
[[nodiscard]] int StartColorMatching(PrinterPdev& pdev);
// The end of the job: queued images are dropped, the temporary file deleted,
// the context and everything else freed.
void EndImageJob(PrinterPdev& pdev);
// The job's objects, or null outside a job.
[[nodiscard]] ImageJob* ImageJobOf(PrinterPdev& pdev);

}  // namespace vorlgfx
