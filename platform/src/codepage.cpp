// Provisional ANSI conversion (Latin-1) until the code-page tables land.
#include "vplat/machine.h"

namespace vplat {

std::u16string ansi_to_utf16(std::string_view s) {
  std::u16string out;
  for (unsigned char c : s) out += static_cast<char16_t>(c);
  return out;
}

std::string utf16_to_ansi(std::u16string_view s, bool* lossy) {
  std::string out;
  bool lost = false;
  for (char16_t c : s) {
    if (c > 0xFF) {
      lost = true;
      out += '?';
    } else {
      out += static_cast<char>(c);
    }
  }
  if (lossy) *lossy = lost;
  return out;
}

}  // namespace vplat
