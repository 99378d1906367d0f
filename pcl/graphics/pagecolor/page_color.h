// Page colour detection: in the automatic colour mode a side is printed as a
// monochrome side unless something on it has colour. Every colour vorlgfx
// sends (pen and brush colours, patterns, image pixels and palettes) is
// classified here first; a colour that is not gray raises the side's colour
// state. Beside the state a table can count up to 15 distinct colours of
// the side, so that its colour kind carries the number of colours.
//
// Colours are recorded as 0x00BBGGRR: from pixels in blue, green, red byte
// order as (first << 16) | (second << 8) | third, a gray value v as
// v * 0x010101.
#pragma once

#include <cstdint>
#include <span>

namespace vorlgfx {

// PageColorState.
inline constexpr std::int32_t kPageColorUnknown = 0;
inline constexpr std::int32_t kPageColorMono = 1;
inline constexpr std::int32_t kPageColorColor = 2;

// The class of the last colour or image tested (the colour-class word).
inline constexpr std::int32_t kColorClassColor = 1;
inline constexpr std::int32_t kColorClassGray = 2;
inline constexpr std::int32_t kColorClassNearGray = 3;
inline constexpr std::int32_t kColorClassNotTested = 4;

// The tests: exact (three equal channels) or near gray.
inline constexpr int kColorTestExact = 1;
inline constexpr int kColorTestNear = 2;

// Pixel formats of the detection: direct 24-bit pixels, or indexed pixels
// of 1, 4 or 8 bits with a palette of three bytes (blue, green, red) an entry.
inline constexpr int kPixelsDirect = 4;
inline constexpr int kPixelsIndexed = 11;

inline constexpr std::uint16_t kPageColorLimitMax = 15;
inline constexpr std::uint32_t kNoPageColor = 0xFFFFFF;

struct PageColorTable {
  std::int32_t on;
  std::uint16_t count;  // colours recorded
  std::uint16_t limit;  // at most 15
  std::int32_t white_counts;  // 1: white is recorded like any colour
  std::uint32_t colors[kPageColorLimitMax + 1];  // recorded from the second entry on; 0xFFFFFF when empty
};
static_assert(sizeof(PageColorTable) == 76);

// -1 for a null table or a limit above 15.
[[nodiscard]] int InitPageColorTable(PageColorTable* table, bool on, std::uint16_t limit, std::int32_t white_counts);
int TurnOffPageColorTable(PageColorTable* table);
// Records one colour: white is skipped unless it counts, a known colour is
// skipped, a colour beyond the limit switches the table off. -1 for a white
// flag that is neither 0 nor 1.
[[nodiscard]] int AddPageColor(PageColorTable* table, std::uint32_t color);
// Records the colours of rows of pixels: 1, 4 and 8 bits through the
// palette (three bytes an entry for colour, one for gray; 8-bit gray without
// a palette is the gray value itself), 24 bits direct. A one-bit row stops
// once both palette colours are in; collection stops when the table
// switches off. -1 for another depth, a buffer shorter than the rows, or a
// table switched off on entry. An index beyond the palette reads as black,
// as the palette is padded with zeros when it goes out.
[[nodiscard]] int CollectRowColors(PageColorTable* table, std::span<const std::uint8_t> pixels, std::uint32_t width,
                                   std::uint32_t rows, int bits, bool color, std::span<const std::uint8_t> palette);
// Adds the colours of `other` to `table`. A side whose table was switched off
// (too many colours, or colours it could not see) switches the merged table
// off too: the two sides go out as one and the count would be wrong.
[[nodiscard]] int MergePageColorTable(PageColorTable* table, const PageColorTable* other);
// Kind 2 (colour) becomes 2 + 16 * count while the table is on; other kinds
// pass unchanged.
[[nodiscard]] int ColorKindCode(const PageColorTable* table, std::uint8_t kind, std::uint8_t* out);

// Three equal values, or all within the tolerance of their mean (5, 5, 5, 2
// by the quarter of brightness the mean lies in).
[[nodiscard]] bool IsNearGray(std::uint8_t c0, std::uint8_t c1, std::uint8_t c2);
// One gray byte (R * 77 + G * 151 + B * 28) >> 8 a pixel of bytes B, G, R:
// 0, or -1 when either buffer is short.
[[nodiscard]] int BgrToGray(std::span<const std::uint8_t> pixels, std::span<std::uint8_t> gray, std::uint32_t width,
                            std::uint32_t rows);

// Direct 24-bit pixels: exact gives 2 (gray) or 1 (colour), near gives 3 or
// 1; 4 for another mode or a short buffer.
[[nodiscard]] int ClassifyRgbPixels(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t rows,
                                    int mode);
// Indexed pixels of 1, 4 or 8 bits: a gray palette answers at once without
// the pixels; else each pixel's entry is tested. 4 for another depth or mode
// or a short buffer.
[[nodiscard]] int ClassifyIndexedPixels(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t rows,
                                        std::span<const std::uint8_t> palette, std::uint32_t entries, int bits,
                                        int mode);
// The colour context's question: 1 colour or 2 gray for direct 24-bit rows
// (exact test), -1 for another format. A class word of 2 answers 2 at once,
// one of 1 answers 1 at once when `trust_known`.
[[nodiscard]] int ClassifyRgbRows(std::int32_t* class_word, std::span<const std::uint8_t> pixels, std::uint32_t width,
                                  std::uint32_t rows, int format, int bits, bool trust_known);

}  // namespace vorlgfx
