// Texts of the outside resource file that vorlgfx shows in its prompts (their
// ids are named in pclcommon/base/resource_ids.h).
#pragma once

#include <string>

#include "vplat/windows.h"

namespace vorlgfx {

// The warning word of the prompts' title bars when the resource file has
// no caption.
inline constexpr const WCHAR* kWarningCaption = u"\u8B66\u544A";

// String `id` of `module`; empty when the module or the string is missing.
[[nodiscard]] inline std::u16string LoadResourceText(HMODULE module, UINT id) {
  WCHAR text[512] = {};
  const int n = module && id ? LoadStringW(module, id, text, 512) : 0;
  return n > 0 ? std::u16string(text, static_cast<std::size_t>(n)) : std::u16string();
}

}  // namespace vorlgfx
