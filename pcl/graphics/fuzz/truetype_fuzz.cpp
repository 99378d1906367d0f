// Fuzz entry point of the TrueType reader: any bytes as a font file (and as a
// collection asked for a member by name) are read or refused without a
// fault, and what reads is taken through every use a download makes of it:
// glyph locations, metrics, component closures, glyph data and the headers.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fonts/font_download.h"
#include "fonts/truetype.h"

namespace {

// Enough glyphs to reach every table a download reads, few enough to keep
// each input quick.
constexpr std::uint16_t kGlyphsPerInput = 256;

void Use(const vorlgfx::TrueTypeFont& font) {
  vorlgfx::ByteVector data;
  std::vector<std::uint16_t> parts;
  const std::uint16_t n = font.num_glyphs < kGlyphsPerInput ? font.num_glyphs : kGlyphsPerInput;
  for (std::uint16_t g = 0; g < n; ++g) {
    std::span<const std::uint8_t> glyph;
    std::uint16_t advance = 0;
    std::int16_t lsb = 0;
    (void)vorlgfx::FindGlyph(font, g, glyph);
    (void)vorlgfx::HorizontalMetrics(font, g, advance, lsb);
    (void)vorlgfx::ComponentClosure(font, g, parts);
    (void)vorlgfx::BuildTrueTypeGlyph(font, g, false, data);
    (void)vorlgfx::BuildTrueTypeGlyph(font, g, true, data);
  }
  (void)vorlgfx::BuildTrueTypeFontHeader(font, true, 1024);
  (void)vorlgfx::BuildTrueTypeFontHeader(font, false, font.num_glyphs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  vorlgfx::TrueTypeFont font;
  if (vorlgfx::ReadTrueTypeTables(file, u"", font) == 0) Use(font);
  if (vorlgfx::ReadTrueTypeTables(file, u"@DejaVu Sans", font) == 0) Use(font);
  return 0;
}
