// How a run of text reaches the printer (FontKind) and the PCL XL character
// attributes of one run (TextAttributes).
#pragma once

#include <cstdint>

#include "xl/xl_state_cache.h"

namespace vorlgfx {

enum class FontKind : std::uint8_t {
  Device = 0,    // a printer-resident font
  TrueType = 1,  // a TrueType font downloaded as outlines
  Bitmap = 2,    // a font downloaded as bitmaps
};

// The longest download font name, without its terminator.
inline constexpr std::size_t kDownloadNameBytes = 104;
static_assert(kDownloadNameBytes + 2 == kXLFontNameBytes);

// Symbol sets of downloaded fonts.
inline constexpr std::uint16_t kTrueTypeSymbolSet = 590;
inline constexpr std::uint16_t kBitmapSymbolSet = 309;

struct TextAttributes {
  std::uint16_t angle = 0;  // degrees, 0..359
  float scale_x = 1.0f;
  float scale_y = 1.0f;
  float shear_x = 0.0f;
  float shear_y = 0.0f;
  float bold = 0.0f;
  std::uint8_t sub_mode = 0;
  std::uint8_t writing_mode = 0;
  char font_name[kXLFontNameBytes] = {};  // zero-terminated
  float char_size = 0.0f;
  std::uint16_t symbol_set = 0;
};

}  // namespace vorlgfx
