// Fixed-width texts: copies that are cut to the field and always terminated.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace dsq {

// Copies `src` into a field of `width` bytes: at most width - 1 bytes, then
// the terminator. A null source empties the field.
inline void copy_text(char* field, std::size_t width, const char* src, std::size_t len) {
  if (!field || width == 0) return;
  if (!src) len = 0;
  if (len > width - 1) len = width - 1;
  if (len) std::memcpy(field, src, len);
  field[len] = '\0';
}

inline void copy_text(char* field, std::size_t width, const char* src) {
  copy_text(field, width, src, src ? ::strnlen(src, width) : 0);
}

template <std::size_t N>
void copy_text(char (&field)[N], const char* src) {
  copy_text(field, N, src);
}

// True when the text (null counts as too long) fits a field of `width`
// bytes with its terminator.
inline bool fits(const char* text, std::size_t width) { return text && ::strnlen(text, width) < width; }

}  // namespace dsq
