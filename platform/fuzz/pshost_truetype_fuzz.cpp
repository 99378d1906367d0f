// Fuzz entry point of the host PostScript driver's reader of TrueType
// fonts for Type 42 fonts (stored inputs in corpus/pshost_truetype). A
// font that opens gives every glyph's data inside the file, each glyph's
// components (a composite's, however they nest or name one another) as
// glyphs of the font, and tables for the job in strings PostScript takes.
#include <cstdint>
#include <span>
#include <vector>

#include "pshost/core/font_programs.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  for (unsigned index : {0u, 1u}) {
    vplat::pshost::TrueTypeFile f;
    if (!f.open(file, index)) continue;
    // Glyphs a file of this size can place, and a few it cannot.
    const unsigned count = f.glyph_count();
    for (unsigned id = 0; id < count + 2 && id < 4096; ++id) {
      const auto glyph = f.glyph(id);
      require(id < count || !glyph);
      if (glyph && !glyph->empty()) require(glyph->data() >= data && glyph->data() + glyph->size() <= data + size);
      std::vector<unsigned> parts;
      if (f.glyph_with_components(id, parts)) {
        require(!parts.empty() && parts.front() == id);
        for (unsigned part : parts) require(part < count);
      }
    }
    for (const auto& string : f.sfnts()) require(string.size() <= 65534 && string.size() % 2 == 0);
  }
  return 0;
}
