// The colour of brushes as the printer takes it. The page's colour
// detection sees every colour first, as the application gave it; then the
// job's colour matching makes it a graphics or text colour.
#include <utility>
#include <vector>

#include "blt/image_job.h"
#include "brush/brush.h"
#include "job/job.h"
#include "job/job_sides.h"
#include "pagecolor/page_color.h"
#include "pdev/pdev.h"

namespace vorlgfx {
namespace {

// Width and rows of `count` pixels within the conversion's 16-bit limits.
bool Shape(std::size_t count, std::uint32_t& width, std::uint32_t& rows) {
  for (std::size_t h = 1; h <= 0xFFFF; ++h) {
    if (count % h == 0 && count / h <= 0xFFFF) {
      width = static_cast<std::uint32_t>(count / h);
      rows = static_cast<std::uint32_t>(h);
      return true;
    }
  }
  return false;
}

void ToRedGreenBlue(std::span<std::uint8_t> pixels) {
  for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) std::swap(pixels[i], pixels[i + 2]);
}

}  // namespace

int ConvertBrushColor(PrinterPdev& pdev, std::span<std::uint8_t> pixels, bool text) {
  if (pixels.size() % 3 != 0) return kBrushColorFailed;
  const std::size_t count = pixels.size() / 3;
  if (DetectImageColor(pdev, pixels, static_cast<std::uint32_t>(count), 1, {}, 0, kPixelsDirect, 24) != 0)
    return kBrushColorFailed;
  ImageJob* job = ImageJobOf(pdev);
  if (!job || !job->color) {
    // Before the job output opens there is no colour matching: the colours
    // as given.
    ToRedGreenBlue(pixels);
    return kBrushColorRgb;
  }
  std::uint32_t width = 0, rows = 0;
  if (count == 0 || !Shape(count, width, rows)) return kBrushColorFailed;
  std::vector<std::uint8_t> out(pixels.size());
  PdevColorSettings settings(pdev);
  const int converted =
      ConvertObjectColor(job->color, &job->class_word, settings, IsSecondPassMode(&pdev) != 0, pixels.data(),
                         out.data(), width, rows, text ? kObjectText : kObjectGraphics, true);
  if (converted == kConvertedRgb) {
    std::copy(out.begin(), out.end(), pixels.begin());
    ToRedGreenBlue(pixels);
    return kBrushColorRgb;
  }
  if (converted == kConvertedGray) {
    std::copy(out.begin(), out.begin() + static_cast<long>(count), pixels.begin());
    return kBrushColorGray;
  }
  return kBrushColorFailed;
}

}  // namespace vorlgfx
