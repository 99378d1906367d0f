// New UTF-16 texts in global memory, the form in which the settings model
// hands texts to its callers (who free them with GlobalFree).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "vplat/windows.h"

// A new zero-filled block of max(`min_bytes`, 2 x (characters + 1)) bytes
// holding the text and its terminator; null when memory is short.
[[nodiscard]] inline WCHAR* NewGlobalText(std::u16string_view text, std::size_t min_bytes = 0) {
  const std::size_t bytes = std::max(min_bytes, (text.size() + 1) * sizeof(WCHAR));
  auto* out = static_cast<WCHAR*>(GlobalAlloc(GPTR, bytes));
  if (out && !text.empty()) std::memcpy(out, text.data(), text.size() * sizeof(WCHAR));
  return out;
}

// The length of a terminated text; 0 for null.
[[nodiscard]] inline std::u16string_view TextView(const WCHAR* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

// A text setting as read by id: its address and the size the read reported
// (2 x (characters + 1), counted within the field), so that a field without a
// terminator is never read past its end.
[[nodiscard]] inline std::u16string_view SettingTextView(const WCHAR* text, std::int32_t size) {
  if (!text || size < 2) return std::u16string_view();
  const std::u16string_view field(text, static_cast<std::size_t>(size / 2 - 1));
  return field.substr(0, field.find(u'\0'));
}
