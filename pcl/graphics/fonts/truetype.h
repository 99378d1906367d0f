// Reading a TrueType font file as GDI exposes it (FONTOBJ_pvTrueTypeFontFile).
// The file is outside data: users install and embed fonts. Every table
// record, 'loca' offset, 'glyf' length and composite component is read
// through the bounds-checked reader, and the sizes that 'maxp' and 'hhea'
// give are checked against the tables that hold them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vorlgfx {

[[nodiscard]] constexpr std::uint32_t TrueTypeTag(const char (&t)[5]) {
  return (std::uint32_t{static_cast<std::uint8_t>(t[0])} << 24) |
         (std::uint32_t{static_cast<std::uint8_t>(t[1])} << 16) |
         (std::uint32_t{static_cast<std::uint8_t>(t[2])} << 8) | std::uint32_t{static_cast<std::uint8_t>(t[3])};
}

// The tables a download may use, in this order.
inline constexpr std::uint32_t kKnownTrueTypeTags[] = {
    TrueTypeTag("cmap"), TrueTypeTag("cvt "), TrueTypeTag("fpgm"), TrueTypeTag("glyf"), TrueTypeTag("GSUB"),
    TrueTypeTag("head"), TrueTypeTag("hhea"), TrueTypeTag("hmtx"), TrueTypeTag("loca"), TrueTypeTag("maxp"),
    TrueTypeTag("mort"), TrueTypeTag("name"), TrueTypeTag("OS/2"), TrueTypeTag("PCLT"), TrueTypeTag("post"),
    TrueTypeTag("prep"), TrueTypeTag("vhea"), TrueTypeTag("vmtx")};
static_assert(std::size(kKnownTrueTypeTags) == 18);

inline constexpr std::uint32_t kCollectionTag = 0x74746366;  // "ttcf"

struct TrueTypeTable {
  std::uint32_t tag = 0;
  std::span<const std::uint8_t> data;
};

// The table list of one font (of a collection's chosen member).
struct TrueTypeFont {
  std::uint32_t sfnt_version = 0;  // the font's own, or "ttcf" for a collection member
  std::vector<TrueTypeTable> tables;  // the known tables, in directory order
  std::uint16_t num_glyphs = 0;
  std::uint16_t num_hmetrics = 0;
  std::uint16_t index_to_loc_format = 0;

  const TrueTypeTable* Find(std::uint32_t tag) const;
};

// Reads the table directory (choosing a collection's member by its full
// name, name id 4 of platform 3, against `face`, a leading '@' ignored);
// 0, or -1 when the file cannot be read: no member matches, a table record
// lies outside the file, or 'maxp', 'hhea' or 'head' is missing or does not
// agree with the tables it sizes.
[[nodiscard]] int ReadTrueTypeTables(std::span<const std::uint8_t> file, std::u16string_view face, TrueTypeFont& out);

// The bytes of glyph `glyph` in 'glyf' (empty for a glyph without outline);
// false when 'loca' or 'glyf' is missing or the glyph lies outside them.
[[nodiscard]] bool FindGlyph(const TrueTypeFont& font, std::uint16_t glyph, std::span<const std::uint8_t>& out);

// Advance width and left side bearing of a glyph from 'hmtx'.
[[nodiscard]] bool HorizontalMetrics(const TrueTypeFont& font, std::uint16_t glyph, std::uint16_t& advance,
                                     std::int16_t& lsb);

// The component glyph indexes of a composite glyph (one whose number of
// contours is negative) in record order; false when a component record is
// cut short. A simple glyph has none.
[[nodiscard]] bool CompositeComponents(std::span<const std::uint8_t> glyph, std::vector<std::uint16_t>& out);

// The glyphs a download of `glyph` sends besides it: every component of a
// composite, depth first, each at most once. A component nesting deeper
// than kMaxComponentDepth, or one that refers back to a glyph being
// resolved, makes the glyph unreadable (false).
inline constexpr int kMaxComponentDepth = 8;
[[nodiscard]] bool ComponentClosure(const TrueTypeFont& font, std::uint16_t glyph, std::vector<std::uint16_t>& out);

// The sum of the big-endian 32-bit words over the data padded with zeros to
// a multiple of 4.
[[nodiscard]] std::uint32_t TrueTypeChecksum(std::span<const std::uint8_t> data);

}  // namespace vorlgfx
