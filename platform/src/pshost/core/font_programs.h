// Font programs the host's PostScript carries, in the bytes their formats
// give: Type 1 charstrings, and the tables and glyph data of a TrueType
// font for a Type 42 font.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vplat::pshost {

// Bytes as a PostScript hexadecimal string, "<...>", a line break every 64
// bytes.
std::string hex_string(std::span<const std::uint8_t> bytes);

// A Type 1 charstring (Adobe Type 1 Font Format, chapter 6) built from a
// glyph's advance and outline in font units: points are rounded to whole
// units and written relative to the one before. end() gives it encrypted,
// after the four bytes of lenIV 4.
class Type1Charstring {
 public:
  explicit Type1Charstring(long advance);
  void move_to(double x, double y);
  void line_to(double x, double y);
  void curve_to(double x1, double y1, double x2, double y2, double x, double y);
  // The point the outline stands at, whole units.
  long x() const { return x_; }
  long y() const { return y_; }
  std::vector<std::uint8_t> end();

 private:
  void number(long v);
  void to(double x, double y);

  std::vector<std::uint8_t> plain_;
  long x_ = 0, y_ = 0;
  bool open_ = false;
};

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
  // the first its table directory, each other starting at a table.
  std::vector<std::vector<std::uint8_t>> sfnts() const;
  // A glyph's data (empty for a glyph without outline); nullopt for a glyph
  // the font does not have or whose data lies outside the file.
  std::optional<std::span<const std::uint8_t>> glyph(unsigned id) const;
  // The glyphs a glyph is made of (for a composite glyph, its components
  // and theirs, each once), the glyph first; false when the data of one
  // cannot be read or composites nest deeper than fonts do.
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

}  // namespace vplat::pshost
