// The colour of brushes as the printer takes it. The page's colour
// detection sees every colour first; the job's colour matching joins here
// too, and until it does, colours go out as the application gave them, in
// red, green, blue order.
#include <utility>

#include "brush.h"
#include "page_color.h"

namespace vorlgfx {

int ConvertBrushColor(PrinterPdev& pdev, std::span<std::uint8_t> pixels, bool) {
  if (pixels.size() % 3 != 0) return kBrushColorFailed;
  const auto count = static_cast<std::uint32_t>(pixels.size() / 3);
  if (DetectImageColor(pdev, pixels, count, 1, {}, 0, kPixelsDirect, 24) != 0) return kBrushColorFailed;
  for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) std::swap(pixels[i], pixels[i + 2]);
  return kBrushColorRgb;
}

}  // namespace vorlgfx
