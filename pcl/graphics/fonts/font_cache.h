// The downloaded-font cache of a PDEV: the fonts sent in the current page,
// most recently used first, each with the character codes it has given to
// glyphs. Downloaded fonts live for one page: every DrvSendPage and DrvEndDoc
// removes them from the printer.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fonts/text_attributes.h"
#include "xl/xl_writer.h"

namespace vorlgfx {

// Fonts whose runs fit it use a table of this many codes.
inline constexpr std::uint16_t kFixedCodeTable = 1024;

struct DownloadedFontEntry {
  std::string name;  // PCL XL font name, at most kDownloadNameBytes bytes
  FontKind kind = FontKind::TrueType;
  std::uint16_t count = 0;  // characters assigned so far: the next code
  bool large = false;       // the table was sized for the font, not fixed
  std::uint16_t capacity = kFixedCodeTable;
  std::vector<std::uint16_t> glyphs;                 // code -> glyph handle (low 16 bits)
  std::unordered_map<std::uint16_t, std::uint16_t> codes;  // glyph handle -> code
};

struct DownloadedFontCache {
  std::list<DownloadedFontEntry> fonts;  // most recently used first
  // The header segment of each TrueType font sent so far, by its name and
  // table set; kept when the fonts leave the printer, as it depends on the
  // font file alone.
  std::map<std::string, std::vector<std::uint8_t>> truetype_segments;
};

// Finds the named font and moves it to the front (`present` true), or adds
// it there with no characters.
DownloadedFontEntry& AddDownloadedFont(DownloadedFontCache& cache, FontKind kind, bool large,
                                       std::uint16_t capacity, std::string_view name, bool& present);
// The font of that name, or null.
[[nodiscard]] DownloadedFontEntry* FindDownloadedFont(DownloadedFontCache& cache, std::string_view name);
// The code of a glyph in the font; a glyph not yet in it gets the next code
// (`present` false). -1 when the font is unknown or its table is full.
[[nodiscard]] int AssignCharCode(DownloadedFontEntry& font, std::uint32_t glyph, bool& present);
// True when the named font uses the fixed table, or is a bitmap font with a
// table sized by its first run, and `n` more characters may not fit it.
[[nodiscard]] bool NeedsFreshFont(DownloadedFontCache& cache, std::string_view name, std::size_t n);

// RemoveFont for the named font and its entry dropped; -1 when it is not in
// the cache or the write fails.
[[nodiscard]] int RemoveDownloadedFont(DownloadedFontCache& cache, XLWriter& w, std::string_view name);
// The same for the least recently used font; the text state is reset when
// the cache becomes empty.
[[nodiscard]] int RemoveLeastRecentFont(DownloadedFontCache& cache, XLWriter& w);
// Every font, oldest first.
[[nodiscard]] int RemoveAllDownloadedFonts(DownloadedFontCache& cache, XLWriter& w);
// Forgets every font without writing (the printer has none of them).
void ResetFontCache(DownloadedFontCache& cache);

}  // namespace vorlgfx
