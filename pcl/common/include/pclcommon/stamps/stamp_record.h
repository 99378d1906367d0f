// A stamp: a named watermark text with its colour, frame, position and font,
// and the stamps that come with the driver.
//
// StampRecord is stored byte for byte as a 308-byte REG_BINARY value named by
// the stamp's name:
//   0    66  name, UTF-16, at most 32 characters and NUL
//   66   130 text, UTF-16, at most 64 characters and NUL
//   196  i32 colour (COLORREF)
//   200  u16 colour code; 202-203 unused
//   204  i32 attribute (WatermarkLightColor)
//   208  u16 frame kind (0 none, 1 rectangle, 2 circle)
//   210  u16 alignment: horizontal in bits 8-11 (1 left, 2 centre, 3 right),
//        vertical in bits 0-3 (1 top, 2 centre, 3 bottom); 0 tiles the page
//   212  i32 attribute (WatermarkRepeat)
//   216  92  LOGFONTW of the text (lfEscapement, in tenths of a degree, is
//        the stamp's angle)
// The texts and numbers of the built-in stamps are resource strings of the
// resource file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "vorldata/setting_ids.h"
#include "vplat/windows.h"

struct StampRecord {
  WCHAR name[33];
  WCHAR text[65];
  std::int32_t colour;
  std::uint16_t colour_code;
  std::uint16_t reserved;
  std::int32_t attribute204;
  std::uint16_t frame;
  std::uint16_t alignment;
  std::int32_t attribute212;
  LOGFONTW font;
};
static_assert(offsetof(StampRecord, text) == 66 && offsetof(StampRecord, colour) == 196);
static_assert(offsetof(StampRecord, colour_code) == 200 && offsetof(StampRecord, attribute204) == 204);
static_assert(offsetof(StampRecord, frame) == 208 && offsetof(StampRecord, alignment) == 210);
static_assert(offsetof(StampRecord, attribute212) == 212 && offsetof(StampRecord, font) == 216);

inline constexpr std::size_t kStampRecordBytes = 308;
static_assert(sizeof(StampRecord) == kStampRecordBytes);
inline constexpr std::size_t kStampNameChars = 32;
inline constexpr std::size_t kStampTextChars = 64;

// The stored bytes of a record.
void EncodeStampRecord(const StampRecord& record, std::uint8_t (&out)[kStampRecordBytes]);
// A record from stored bytes; missing bytes read as 0 and the texts are cut
// to their fields with their terminators.
[[nodiscard]] StampRecord DecodeStampRecord(std::span<const std::uint8_t> bytes);

// ---------------------------------------------------------------- built-in stamps

// A font as the resource file describes it: numbers given by string id are
// the decimal text of that string.
struct StampFontRow {
  std::uint16_t height_id;
  std::uint16_t width;
  std::uint16_t escapement_id;
  std::uint16_t orientation_id;
  std::uint16_t weight;
  std::uint8_t italic;
  std::uint8_t underline;
  std::uint8_t strike_out;
  std::uint16_t charset_id;
  std::uint8_t out_precision;
  std::uint8_t clip_precision;
  std::uint8_t quality;
  std::uint8_t pitch_and_family;
  std::uint16_t face_id;
};

struct BuiltinStampRow {
  std::uint16_t name_id;
  std::uint16_t text_id;
  std::int32_t colour;
  std::int32_t value200;  // only its low 16 bits are used
  std::int32_t value204;
  std::uint16_t frame;
  std::uint16_t alignment;
  std::int32_t value212;
  StampFontRow font;
};

// Row 0: the stamp given when one is asked for without a name; rows 1-6: the
// six built-in stamps.
extern const std::array<BuiltinStampRow, 7> kBuiltinStampRows;
inline constexpr int kDefaultStampRow = 0;
inline constexpr int kBuiltinStampCount = 6;
// The font of stamp fonts that are not part of a stamp.
extern const StampFontRow kDefaultStampFontRow;

// Fills a record from a row (0-6): name and text from their strings (at most
// 32 and 64 characters; an empty string becomes "Undefined"), the numbers,
// and the font. 0 for a null record or another row, or when a string cannot
// be read (the resource file cannot be loaded, a read fails).
[[nodiscard]] int LoadBuiltinStamp(StampRecord* record, int row);
// Fills a LOGFONTW from a font row; an empty face name becomes "Undefined".
// 0 when a string of the row cannot be read.
[[nodiscard]] int LoadStampFont(LOGFONTW* font, const StampFontRow& row);
int LoadDefaultStampFont(LOGFONTW* font);

// 1 when `name` equals the name of one of the six built-in stamps as loaded
// from the resource file (case-sensitive), else 0.
[[nodiscard]] int IsBuiltinStampName(const WCHAR* name);
// The row (1-6) of the built-in stamp of that name; 0 when none.
[[nodiscard]] int FindBuiltinStampRow(const WCHAR* name);
// LoadBuiltinStamp for the store of the built-in stamps, which is made once
// and kept: 0 also when a string of the stamp reads empty or missing (as a
// failed read of the resource file reads too; ERROR_RESOURCE_NAME_NOT_FOUND),
// as the stamp would be stored as another for good.
[[nodiscard]] int LoadBuiltinStampToStore(StampRecord* record, int row);

// ---------------------------------------------------------------- variant texts

// The five tray detail settings (paper, feed direction, media type, width,
// length) of the row whose paper source (the value of TrayDetailSource) is
// `value`: 1, or 0 when there is none or `out` is null.
[[nodiscard]] int GetVariantStrings(std::uint16_t value, vorl::DDMID* out);
// The same, under the name the property sheets use for the tray details of
// a paper source.
inline int GetTrayDetailSettings(std::uint16_t source, vorl::DDMID* out) { return GetVariantStrings(source, out); }
// The fourth and fifth settings (width and length) of the row whose first
// setting is `first_id`: 1, or 0.
[[nodiscard]] int GetVariantStringPair(vorl::DDMID first_id, vorl::DDMID* out1, vorl::DDMID* out2);
