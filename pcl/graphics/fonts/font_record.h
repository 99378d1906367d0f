// A printer-resident font as the model database describes it: the data of a
// kind-11 record (DeviceFontRecord), read little-endian through the
// bounds-checked reader, and the glyph width tables inside it.
//
// Offset fields of the record are 32-bit positions counted from byte 6 of the
// data. Every read is bounded by the record: a field, name or table that lies
// outside it reads as absent, never past the end.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vorlgfx {

// Byte offsets of the fixed fields.
namespace font_record {
inline constexpr std::size_t kOffsetBase = 6;  // offsets count from here
inline constexpr std::size_t kAspectY = 0x0A;
inline constexpr std::size_t kAspectX = 0x0C;
inline constexpr std::size_t kAscender = 0x0E;
inline constexpr std::size_t kValueH = 0x10;
inline constexpr std::size_t kValueL = 0x12;
inline constexpr std::size_t kItalic = 0x14;
inline constexpr std::size_t kUnderscore = 0x15;
inline constexpr std::size_t kStrikeOut = 0x16;
inline constexpr std::size_t kWeight = 0x17;
inline constexpr std::size_t kCharSet = 0x19;
inline constexpr std::size_t kPitchFamily = 0x1E;
inline constexpr std::size_t kAverageWidth = 0x1F;
inline constexpr std::size_t kMaxWidth = 0x21;
inline constexpr std::size_t kFirstChar = 0x23;
inline constexpr std::size_t kLastChar = 0x24;
inline constexpr std::size_t kDefaultChar = 0x25;
inline constexpr std::size_t kBreakChar = 0x26;
inline constexpr std::size_t kNames = 0x2D;
inline constexpr std::size_t kMetrics = 0x3B;
inline constexpr std::size_t kWidthTable = 0x3F;
inline constexpr std::size_t kKerning = 0x47;
inline constexpr std::size_t kFontIdText = 0x4F;
inline constexpr std::size_t kDoubleByteWidths = 0x53;
inline constexpr std::size_t kFixedSize = 0x57;  // the record holds at least the fixed fields
}  // namespace font_record

// The EXTTEXTMETRIC block of a record: 26 signed 16-bit metrics.
enum EtmIndex : std::size_t {
  etmSize, etmPointSize, etmOrientation, etmMasterHeight, etmMinScale, etmMaxScale, etmMasterUnits,
  etmCapHeight, etmXHeight, etmLowerCaseAscent, etmLowerCaseDescent, etmSlant, etmSuperScript, etmSubScript,
  etmSuperScriptSize, etmSubScriptSize, etmUnderlineOffset, etmUnderlineWidth, etmDoubleUpperUnderlineOffset,
  etmDoubleLowerUnderlineOffset, etmDoubleUpperUnderlineWidth, etmDoubleLowerUnderlineWidth,
  etmStrikeOutOffset, etmStrikeOutWidth, etmKernPairs, etmKernTracks, kEtmCount
};
inline constexpr std::size_t kEtmBytes = 52;
static_assert(kEtmCount * 2 == kEtmBytes);

struct KerningRecordPair {
  std::uint8_t first;
  std::uint8_t second;
  std::int16_t kern;
};

// The decoded fixed fields and named parts of a DeviceFontRecord.
struct DeviceFontRecord {
  std::uint16_t aspect_y = 0;
  std::uint16_t aspect_x = 0;
  std::uint16_t ascender = 0;  // A
  std::uint16_t value_h = 0;   // H: the descender is H - A + 1000
  std::uint16_t value_l = 0;   // L: the line gap is L - H
  bool italic = false;
  bool underscore = false;
  bool strikeout = false;
  std::uint16_t weight = 0;
  std::uint8_t charset = 0;
  std::uint8_t pitch_family = 0;  // family in the high nibble; low nibble 0: fixed pitch
  std::uint16_t average_width = 0;
  std::uint16_t max_width = 0;
  std::uint8_t first_char = 0;
  std::uint8_t last_char = 0;
  std::uint8_t default_offset = 0;
  std::uint8_t break_offset = 0;
  std::string face_name;    // system ANSI code page
  std::string family_name;
  std::array<std::int16_t, kEtmCount> etm{};
  std::uint32_t kerning_count = 0;  // pairs readable inside the record
  std::string font_id_text;

  bool fixed_pitch() const { return (pitch_family & 0x0F) == 0; }
};

// Decodes the fixed fields, the names, the metrics block and the font id of
// a record; false when the record is shorter than its fixed fields.
[[nodiscard]] bool ParseDeviceFontRecord(std::span<const std::uint8_t> data, DeviceFontRecord& out);

// The record's kerning pairs (only those that lie inside the record).
[[nodiscard]] std::size_t ReadKerningPairs(std::span<const std::uint8_t> data, std::span<KerningRecordPair> out);

// The font id of its hexadecimal text; -1 when the text holds another
// character or is empty.
[[nodiscard]] std::int64_t ParseFontId(const std::string& text);

// Double-byte width lists of a record: positions of their first entries and
// their counts.
struct DoubleByteList {
  std::size_t entries = 0;  // offset in the record of the first entry
  std::uint16_t count = 0;
};

// The walk state over a record's width tables.
struct GlyphWidthTable {
  std::span<const std::uint8_t> record;
  std::uint8_t first_char = 0;
  std::uint8_t last_char = 0;
  std::size_t single_widths = 0;  // 0: no single-byte table
  DoubleByteList ranges;
  DoubleByteList blocks;
  DoubleByteList pairs;
  bool has_double_byte = false;
  bool fixed_pitch = false;
  std::uint16_t average_width = 0;
  std::int64_t font_id = -1;
  bool failed = false;  // a read fell outside the record
};

// Reads the offsets of the width tables of `record`: 0, or -1 for an empty
// record.
[[nodiscard]] int OpenGlyphWidthTable(std::span<const std::uint8_t> record, GlyphWidthTable& out);

// The width of a code, -1 when the code has none. A stored width with bit 15
// set means no width and reads as 0. A read outside the record gives 0 and
// marks the table as failed.
[[nodiscard]] int GetGlyphWidth(GlyphWidthTable& table, std::uint16_t code);

}  // namespace vorlgfx
