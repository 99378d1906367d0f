// The colour of brushes as the printer takes it. The job's colour matching
// and the page's colour detection join here; until they do, colours go out
// as the application gave them, in red, green, blue order.
#include <utility>

#include "brush.h"

namespace vorlgfx {

int ConvertBrushColor(PrinterPdev&, std::span<std::uint8_t> pixels, bool) {
  if (pixels.size() % 3 != 0) return kBrushColorFailed;
  for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) std::swap(pixels[i], pixels[i + 2]);
  return kBrushColorRgb;
}

}  // namespace vorlgfx
