// Block and text copies that the parts of vorlgfx share: a GlobalAlloc
// block moved to a new size, and a UTF-16 text copied into a fixed field.
#pragma once

#include <cstddef>

#include "vplat/windows.h"

namespace vorlgfx {

// A new zeroed GlobalAlloc (fixed) block of `new_size` bytes holding the
// first min(old_size, new_size) bytes of `old_block`, which is freed. When the
// new block cannot be had, null, and the old block stays as it was.
[[nodiscard]] void* ResizeGlobalBlock(void* old_block, std::size_t old_size, std::size_t new_size);

// Copies at most n - 1 characters of `source` (null: an empty text) into the
// n-character field `destination`, terminates it and zeroes the rest of the
// field; n = 0 leaves it alone. The source is never read past n - 1
// characters.
void CopyWideTextBounded(WCHAR* destination, const WCHAR* source, std::size_t n);

}  // namespace vorlgfx
