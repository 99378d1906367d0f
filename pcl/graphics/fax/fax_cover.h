// The cover sheet of a direct-fax job: the text lines laid out from four
// built-in item tables (labels of the resource file, the fax settings, the
// recipient's entry of the destination list and the sender texts), and the
// vendor cover block that carries them to the printer: two-letter records
// with big-endian values naming a device font, a font matrix and each line
// with its position and the advance of every character. The block goes raw
// into the stream between the cover page's BeginPage and EndPage; it is not
// PCL XL.
//
// Every text here is outside data of some kind; a cover line holds at most
// 128 characters and a cover at most 40 lines, whatever the texts are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pclcommon/fax/fax_send_list.h"

namespace vorlgfx {

struct GlyphWidthTable;

// One item of a cover table. Lengths are tenths of a millimetre, font sizes
// tenths of a point.
struct CoverItem {
  std::int16_t kind;
  std::uint16_t label;  // resource string of the label (kinds 1 and 7)
  std::int16_t font_kind;  // 1 or 2: which of the two cover fonts
  std::int16_t align_right;  // 1: the line ends at x
  std::int16_t baseline;  // 2: y moves up by 0.86 of the font size
  std::uint16_t font_size;
  std::int16_t x, y;
  std::int16_t line_bytes;  // bytes a line when the text is split
  std::uint16_t max_lines;  // 1: not split
  std::int16_t line_step;
};

// The item kind that ends every table.
inline constexpr std::int16_t kCoverTableEnd = 11;
inline constexpr std::size_t kCoverTables = 4;
// The items of table `table` (0-3) in `variant` (0, or 1 when the layout
// setting is not 0), its end row included.
[[nodiscard]] std::span<const CoverItem> CoverTable(std::size_t table, int variant);

// One line of the cover.
struct CoverLine {
  std::uint16_t x, y;
  std::int16_t font_size;
  std::int16_t font_kind;
  std::u16string text;  // at most kCoverLineChars
};
inline constexpr std::size_t kCoverLineChars = 128;
inline constexpr std::size_t kMaxCoverLines = 40;
// Label texts are read into this many characters, the terminator included.
inline constexpr std::size_t kCoverLabelChars = 50;

// The fax settings the cover shows.
struct FaxCoverSettings {
  std::int16_t layout = 0;
  std::u16string pages;  // at most 5 characters
  std::int16_t broadcast = 0;  // 1: one cover for all destinations
  std::u16string broadcast_name;  // at most 29 characters
  std::int16_t recipient_title = 0;
  std::int16_t company_title = 0;
  std::int16_t number_prefix = 0;
  std::u16string sender_name;     // at most 41 characters
  std::u16string sender_address;  // at most 209
  std::u16string sender_phone;    // at most 31
  std::u16string sender_fax;      // at most 31
};

// The dial prefixes a fax number may be shown with (at most 6 characters).
struct FaxNumberPrefixes {
  std::u16string first;   // for entries whose prefix choice is 2
  std::u16string second;  // for entries whose prefix choice is 1
};

// One destination as its cover shows it.
struct FaxRecipient {
  FaxDestination entry;
  std::u16string company;  // the text at byte 344 of the entry
  std::u16string sender1;  // the list header's two texts
  std::u16string sender2;
};

// Resource strings of the cover's labels.
inline constexpr std::uint16_t kRecipientTitleLabels[2] = {1770, 1771};
inline constexpr std::uint16_t kCompanyTitleLabels[2] = {1772, 1773};

// The cover's lines: the tables walked in order, each item with a text
// placed by PlaceItemLines. `label` gives a resource string (empty: none).
[[nodiscard]] std::vector<CoverLine> BuildCoverLines(const FaxRecipient& recipient, const FaxCoverSettings& settings,
                                                     const FaxNumberPrefixes& prefixes,
                                                     const std::function<std::u16string(std::uint16_t)>& label);
// Adds the lines of one item's text (nothing past kMaxCoverLines).
void PlaceItemLines(std::u16string_view text, const CoverItem& item, std::vector<CoverLine>& lines);
// The text in the ANSI code page cut into at most `max_lines` lines of at
// most `line_bytes` bytes (CR LF ends a line, a double-byte character is
// never cut), each back in UTF-16 and cut to kCoverLineChars.
[[nodiscard]] std::vector<std::u16string> SplitCoverText(std::u16string_view text, int line_bytes, int max_lines);

// A text in the ANSI code page (empty when it does not convert).
[[nodiscard]] std::string CoverAnsi(std::u16string_view text);

// The fonts of the cover: the device font ids of the two font kinds, and
// the width table of each (null when the model has no such font).
struct CoverFonts {
  std::uint16_t font_id[2] = {0, 0};  // font kind 1, font kind 2
  GlyphWidthTable* widths[2] = {nullptr, nullptr};
  std::uint16_t resolution_x = 600;
  std::uint16_t resolution_y = 600;
};

// The cover block of `lines`: its bytes, or empty when the font of a line
// cannot be resolved (no font id, no width table, a character without a
// width).
[[nodiscard]] std::vector<std::uint8_t> BuildCoverBlock(std::span<const CoverLine> lines, const CoverFonts& fonts);
// The size the block is estimated at before it is built (exact for texts of
// one byte a character).
[[nodiscard]] std::size_t EstimateCoverBlockSize(std::span<const CoverLine> lines);

// The document-name record of a cover that names the document: "Eg", the
// name's length, the file name of `path` (without directory and extension,
// in the ANSI code page, at most 256 characters), an identity matrix and a
// zero byte. Empty when the path has no name.
[[nodiscard]] std::vector<std::uint8_t> BuildDocumentNameBlock(std::u16string_view path);

}  // namespace vorlgfx
