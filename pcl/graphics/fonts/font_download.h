// Font download: the names of downloaded fonts, the PCL XL font headers and
// character data (all multi-byte values big-endian, as the PCL XL font format
// requires), bitmap emboldening, and the steps that make sure a run's font
// and glyphs are in the printer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/font_cache.h"
#include "fonts/text_attributes.h"
#include "fonts/truetype.h"
#include "vplat/ddi.h"
#include "xl/xl_writer.h"

namespace vorlgfx {

using ByteVector = std::vector<std::uint8_t>;

// Header chunks of ReadFontHeader.
inline constexpr std::size_t kFontHeaderChunk = 0xFFFF;
// The character code under which composite components travel.
inline constexpr std::uint16_t kComponentCharCode = 0xFFFF;

// A font name for the run: TrueType "face:OL[:B][:I]:uniq", bitmap
// "face:size:angle:scale:BM[:B][:I]:uniq" (hexadecimal, upper case). The
// face, in the ANSI code page, is cut at a character boundary so that the
// whole name fits kDownloadNameBytes with its suffixes intact. For a bitmap
// font the run's angle becomes 0 and its scale x 1.0, since the bitmaps
// carry them. False when the face cannot be converted: another face's name
// would stand for it.
bool BuildTrueTypeFontName(std::u16string_view face, bool bold, bool italic, ULONG_PTR uniq, TextAttributes& text);
bool BuildBitmapFontName(std::u16string_view face, bool bold, bool italic, ULONG_PTR uniq, TextAttributes& text);

// The 24-byte header of a bitmap font.
[[nodiscard]] ByteVector BuildBitmapFontHeader(std::uint16_t characters, std::uint16_t x_res, std::uint16_t y_res);
// The header of a TrueType font: the six-table set {cvt, fpgm, gdir, head,
// maxp, prep} when `compact`, else the eight-table set with hhea and hmtx.
[[nodiscard]] ByteVector BuildTrueTypeFontHeader(const TrueTypeFont& font, bool compact, std::uint16_t characters);
// The same in two steps: the "GT" segment of the font's table set (the table
// directory with each table's checksum, then the tables), which depends on
// the font alone, and the header around it.
ByteVector BuildTrueTypeSegment(const TrueTypeFont& font, bool compact);
[[nodiscard]] ByteVector BuildTrueTypeFontHeader(std::span<const std::uint8_t> segment, std::uint16_t characters);

// Character data of a TrueType glyph (class 1 with its metrics when
// `compact`, else class 0); false when the glyph cannot be read.
[[nodiscard]] bool BuildTrueTypeGlyph(const TrueTypeFont& font, std::uint16_t glyph, bool compact, ByteVector& out);
// Character data of a bitmap glyph.
[[nodiscard]] ByteVector BuildBitmapGlyph(const GLYPHBITS& bits);

// Growth of a bold-simulated bitmap glyph by its size (points in
// hundredths): left, top, right and bottom pixels.
struct GlyphGrowth {
  int left = 0, top = 0, right = 0, bottom = 0;
};
[[nodiscard]] GlyphGrowth EmboldenGrowth(int hundredths);
// The emboldened copy of a glyph bitmap: the OR of the glyph placed at every
// point of the border of the growth rectangle and at (0, 0). The result is a
// GLYPHBITS record in `storage`.
[[nodiscard]] const GLYPHBITS* EmboldenGlyph(const GLYPHBITS& bits, const GlyphGrowth& g,
                                             std::vector<std::uint64_t>& storage);

// What the download steps need of the job.
struct DownloadContext {
  XLWriter& writer;
  DownloadedFontCache& cache;
  bool compact = false;           // the model's feature ModelFeature::kCompactTrueType
  std::uint16_t x_res = 600;      // job resolution
  std::uint16_t y_res = 600;
  bool embolden_bitmaps = false;  // the system does not embolden bold bitmaps itself
};

// Makes sure the run's font is in the printer: a font whose fixed code table
// may not take `glyphs` more characters is removed and sent anew. 0 or -1.
[[nodiscard]] int EnsureFontDownloaded(DownloadContext& ctx, FontKind kind, const TextAttributes& text,
                                       std::size_t glyphs, const TrueTypeFont* truetype);
// Sends the run's glyphs that the font lacks and gives each position its
// character code in `codes`. 0 or -1.
[[nodiscard]] int EnsureGlyphsDownloaded(DownloadContext& ctx, FONTOBJ* pfo, FontKind kind, const TextAttributes& text,
                                         const TrueTypeFont* truetype, std::span<GLYPHPOS> glyphs,
                                         std::span<std::uint16_t> codes);
// Writes a font header as ReadFontHeader chunks of at most 0xFFFF bytes in
// its BeginFontHeader / EndFontHeader bracket.
[[nodiscard]] int DownloadFontHeader(XLWriter& w, std::string_view name, std::span<const std::uint8_t> header);

}  // namespace vorlgfx
