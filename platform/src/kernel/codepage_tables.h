// The machine's code pages as conversion tables, and the conversion cores
// shared by MultiByteToWideChar, WideCharToMultiByte and the stand-in's own
// ANSI helpers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vplat/types.h"

namespace vplat::internal {

// One single- or double-byte code page.
struct CodePage {
  static constexpr char16_t kNone = 0xFFFF;
  static constexpr std::uint16_t kNoBytes = 0xFFFF;

  UINT id = 0;
  bool dbcs = false;
  BYTE default_char = '?';          // written for unmappable characters
  char16_t unicode_default = u'?';  // read for undefined bytes
  std::array<char16_t, 256> single{};
  std::array<bool, 256> lead{};
  // UTF-16 unit -> bytes (below 0x100 one byte, else lead << 8 | trail).
  std::vector<std::uint16_t> to_bytes;
  // Best-fit replacements used when a character has no direct mapping.
  std::vector<std::uint16_t> best_fit;

  // The character of a double-byte pair; kNone when the pair has none.
  char16_t pair(BYTE lead_byte, BYTE trail) const;
};

// The tables of 437, 932 or 1252; null for any other code page.
const CodePage* table_code_page(UINT cp);

// Bytes to UTF-16. With `strict`, false at the first byte that is not a
// character (nothing else is reported); otherwise such bytes become the code
// page's default character (U+FFFD for UTF-8).
bool decode(UINT cp, std::string_view in, bool strict, std::u16string& out);

struct EncodeOptions {
  bool best_fit = true;
  bool strict = false;  // UTF-8: fail on an unpaired surrogate
  std::string_view default_bytes;  // empty: the code page's own
};
// UTF-16 to bytes. *used_default tells whether a default character was
// written. False only for a strict UTF-8 failure.
bool encode(UINT cp, std::u16string_view in, const EncodeOptions& options, std::string& out, bool* used_default);

}  // namespace vplat::internal
