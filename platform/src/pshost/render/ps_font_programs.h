// The programs a TrueType font of the document becomes in the job, by the
// download format the job asks: a Type 1 font's charstrings, a Type 42
// font's tables and glyph data (read from the TrueType file), and a Type 3
// font's glyphs as bitmaps of the device's pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_Outline_;

namespace vplat::pshost {

// A Type 1 charstring (encrypted, with the four leading bytes of lenIV 4)
// of a glyph's outline in font units: its advance, then its contours,
// closed, with their points rounded to whole units. Empty for an outline
// that cannot be read.
std::vector<std::uint8_t> type1_charstring(const ::FT_Outline_& outline, long advance);

// Bytes as a PostScript hexadecimal string, "<...>", a line break every 64
// bytes.
std::string hex_string(std::span<const std::uint8_t> bytes);

// A TrueType font file (or one font of a collection) read for a Type 42
// font: its tables, and each glyph's data as the font's "loca" and "glyf"
// tables place it. Every offset and length is checked against the file.
class TrueTypeFile {
 public:
  // False for bytes that are no TrueType font with glyph outlines ("glyf"),
  // or a font index the collection does not have.
  bool open(std::span<const std::uint8_t> file, unsigned index);

  unsigned glyph_count() const { return glyph_count_; }
  // The tables a Type 42 font takes along its glyph directory (no "loca"
  // nor "glyf"): a font file of its own, as strings of at most 65534 bytes,
  // each starting at a table.
  std::vector<std::vector<std::uint8_t>> sfnts() const;
  // A glyph's data (empty for a glyph without outline); nullopt for a glyph
  // the font does not have or whose data lies outside the file.
  std::optional<std::span<const std::uint8_t>> glyph(unsigned id) const;
  // The glyphs a glyph is made of (for a composite glyph, its components
  // and theirs), the glyph first; false when its data cannot be read.
  bool glyph_with_components(unsigned id, std::vector<unsigned>& out) const;

 private:
  struct Table {
    std::uint32_t tag = 0, offset = 0, length = 0;
  };
  const Table* table(std::string_view tag) const;
  bool components(unsigned id, int depth, std::vector<unsigned>& out) const;

  std::span<const std::uint8_t> file_;
  std::vector<Table> tables_;
  unsigned glyph_count_ = 0;
  bool long_offsets_ = false;
};

// A map from font units (y up) to device pixels (y down): x' = a x + c y,
// y' = b x + d y.
struct GlyphTransform {
  double a = 1, b = 0, c = 0, d = 1;
};

// The procedure of a Type 3 glyph that paints the glyph as a bitmap of
// device pixels, its origin at the character space's origin (device pixels,
// y down): its outline through `to_device`, emboldened first by
// `embolden` font units when that is not 0. False when the outline cannot
// be read or rendered.
bool bitmap_glyph_proc(::FT_LibraryRec_* library, ::FT_FaceRec_* face, unsigned glyph, const GlyphTransform& to_device,
                       long embolden, std::string& proc);

}  // namespace vplat::pshost
