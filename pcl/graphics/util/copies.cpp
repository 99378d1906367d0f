// Block and text copies.
#include "util/copies.h"

#include <algorithm>
#include <cstring>

namespace vorlgfx {

// Resizing allocates and copies before it frees, and the bounded text copy always leaves its field
// terminated.
void* ResizeGlobalBlock(void* old_block, std::size_t old_size, std::size_t new_size) {
  void* block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, new_size);
  if (!block) return nullptr;
  if (old_block) {
    std::memcpy(block, old_block, std::min(old_size, new_size));
    GlobalFree(old_block);
  }
  return block;
}

void CopyWideTextBounded(WCHAR* destination, const WCHAR* source, std::size_t n) {
  if (!destination || n == 0) return;
  std::size_t i = 0;
  if (source)
    for (; i + 1 < n && source[i]; ++i) destination[i] = source[i];
  // With n = 4 and the text abcde, the loop copies abc and this fill writes the single closing
  // null.
  std::fill(destination + i, destination + n, WCHAR{0});
}

}  // namespace vorlgfx
