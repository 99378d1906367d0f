// Page colour detection: classification of colours and pixels, the colour
// table of a side, and the detection of the job's open side.
#include "pagecolor/page_color.h"

#include <algorithm>
#include <array>


namespace vorlgfx {
namespace {

// Tells whether pixels hold colour and keeps a short list of distinct colours. Rows pass a size
// check, are unpacked to palette entries or direct values, and end either in a gray test that
// stops at the first coloured pixel or in the colour table. The table must be initialised before
// colours go in. Passing its limit drops its on flag, which stops collection and makes the kind
// code go out without a count.
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Bytes of one row of `width` pixels of `bits` each (24: three a pixel).
std::uint64_t RowBytes(std::uint32_t width, int bits) { return (std::uint64_t{width} * bits + 7) / 8; }

// Dividing the buffer size avoids the 64-bit overflow that row_bytes * rows could reach. Rows of
// zero bytes pass, as the pixel loops then read nothing.
bool Holds(std::span<const std::uint8_t> buffer, std::uint64_t row_bytes, std::uint32_t rows) {
  return row_bytes == 0 || rows <= buffer.size() / row_bytes;
}

// The palette index of pixel `x` of a row: 1 bit from the top bit down, 4
// bits high nibble first, 8 bits the byte.
std::uint32_t IndexAt(const std::uint8_t* row, std::uint32_t x, int bits) {
  switch (bits) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
    default: return row[x];
  }
}

// Entry `index` of a palette of `stride` bytes an entry; past its end the
// padded black the printer gets.
std::array<std::uint8_t, 3> Entry(std::span<const std::uint8_t> palette, std::uint32_t index, unsigned stride) {
  if (std::uint64_t{index} * stride + stride > palette.size()) return {0, 0, 0};
  const std::uint8_t* e = palette.data() + std::size_t{index} * stride;
  return stride == 3 ? std::array<std::uint8_t, 3>{e[0], e[1], e[2]} : std::array<std::uint8_t, 3>{e[0], e[0], e[0]};
}

bool IsGray(int mode, std::uint8_t c0, std::uint8_t c1, std::uint8_t c2) {
  return mode == kColorTestExact ? c0 == c1 && c1 == c2 : IsNearGray(c0, c1, c2);
}

int GrayAnswer(int mode) { return mode == kColorTestExact ? kColorClassGray : kColorClassNearGray; }

std::uint32_t Bgr(const std::array<std::uint8_t, 3>& p) {
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

}  // namespace

int InitPageColorTable(PageColorTable* table, bool on, std::uint16_t limit, std::int32_t white_counts) {
  if (!table || limit > kPageColorLimitMax) return -1;
  table->on = on ? 1 : 0;
  table->count = 0;
  table->limit = limit;
  table->white_counts = white_counts;
  std::fill(std::begin(table->colors), std::end(table->colors), kNoPageColor);
  return 0;
}

int TurnOffPageColorTable(PageColorTable* table) {
  if (!table) return -1;
  table->on = 0;
  return 0;
}

int AddPageColor(PageColorTable* table, std::uint32_t color) {
  if (!table) return -1;
  // A table that is off drops the colour and answers 0 before the white flag is checked, so adding
  // to it is no error.
  if (!table->on) return 0;
  if (table->white_counts != 0 && table->white_counts != 1) return -1;
  if (!table->white_counts && color == kWhite) return 0;
  // Colours start at entry 1. The scan must stop at count because empty entries hold 0xFFFFFF, the
  // same value as white.
  const std::uint16_t count = std::min<std::uint16_t>(table->count, kPageColorLimitMax);
  for (std::uint16_t i = 1; i <= count; ++i)
    if (table->colors[i] == color) return 0;
  // The count rises before the test: with a limit of 3 the fourth distinct colour leaves count at
  // 4, the table off and the colour unstored. The test against 15 guards the array should limit
  // itself be larger.
  ++table->count;
  if (table->count > table->limit || table->count > kPageColorLimitMax) {
    table->on = 0;
    return 0;
  }
  table->colors[table->count] = color;
  return 0;
}

int CollectRowColors(PageColorTable* table, std::span<const std::uint8_t> pixels, std::uint32_t width,
                     std::uint32_t rows, int bits, bool color, std::span<const std::uint8_t> palette) {
  if (!table || !table->on) return -1;
  if (bits != 1 && bits != 4 && bits != 8 && !(bits == 24 && color)) return -1;
  const std::uint64_t row_bytes = RowBytes(width, bits);
  if (!Holds(pixels, row_bytes, rows)) return -1;
  const unsigned stride = color ? 3 : 1;
  // An 8-bit gray image without a palette must bypass Entry, which would read its pixels as black.
  const bool direct_gray = bits == 8 && !color && palette.empty();
  for (std::uint32_t y = 0; y < rows && table->on; ++y) {
    const std::uint8_t* row = pixels.data() + y * row_bytes;
    bool seen[2] = {false, false};
    for (std::uint32_t x = 0; x < width && table->on; ++x) {
      std::uint32_t value;
      if (bits == 24) {
        value = Bgr({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
      } else if (direct_gray) {
        value = row[x] * 0x010101u;
      } else {
        const std::uint32_t index = IndexAt(row, x, bits);
        value = Bgr(Entry(palette, index, stride));
        if (bits == 1) {
          seen[index] = true;
          if (AddPageColor(table, value) != 0) return -1;
          if (seen[0] && seen[1]) break;
          continue;
        }
      }
      if (AddPageColor(table, value) != 0) return -1;
    }
  }
  return 0;
}

int MergePageColorTable(PageColorTable* table, const PageColorTable* other) {
  if (!table || !other) return -1;
  if (!other->on) return TurnOffPageColorTable(table);
  const std::uint16_t count = std::min<std::uint16_t>(other->count, kPageColorLimitMax);
  // Colours pass the target's own rules: white is dropped when table does not count it, and a
  // table already off stays off while the answer is 0.
  for (std::uint16_t i = 1; i <= count; ++i)
    if (AddPageColor(table, other->colors[i]) != 0) return -1;
  return 0;
}

// Three colours give 2 + 16 * 3 = 50, and the cap of 15 gives 242, which still fits the byte. With
// the table off, kind 2 stays 2.
int ColorKindCode(const PageColorTable* table, std::uint8_t kind, std::uint8_t* out) {
  if (!table || !out) return -1;
  *out = kind == kPageColorColor && table->on ? static_cast<std::uint8_t>(2 + 16 * std::min<std::uint16_t>(
                                                                                 table->count, kPageColorLimitMax))
                                              : kind;
  return 0;
}

bool IsNearGray(std::uint8_t c0, std::uint8_t c1, std::uint8_t c2) {
  if (c0 == c1 && c1 == c2) return true;
  static constexpr float kTolerance[4] = {5.0f, 5.0f, 5.0f, 2.0f};
  const float m = static_cast<float>(c0 + c1 + c2) / 3.0f;
  // The mean runs from 0 to 255, so the shift gives 0 to 3. For 100, 104, 108 the mean 104 allows
  // 99 to 109: gray. For 200, 203, 206 the mean 203 allows 201 to 205: not gray.
  const float t = kTolerance[static_cast<int>(m) >> 6];
  const std::uint8_t lo = std::min({c0, c1, c2}), hi = std::max({c0, c1, c2});
  return static_cast<float>(lo) >= m - t && static_cast<float>(hi) <= m + t;
}

int BgrToGray(std::span<const std::uint8_t> pixels, std::span<std::uint8_t> gray, std::uint32_t width,
              std::uint32_t rows) {
  const std::uint64_t n = std::uint64_t{width} * rows;
  if (n > gray.size() || n > pixels.size() / 3) return -1;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint8_t* p = pixels.data() + 3 * i;
    // The weights add up to 256, so white stays 255; pure red gives 255 * 77 >> 8 = 76.
    gray[i] = static_cast<std::uint8_t>((p[2] * 77 + p[1] * 151 + p[0] * 28) >> 8);
  }
  return 0;
}

int ClassifyRgbPixels(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t rows, int mode) {
  if (mode != kColorTestExact && mode != kColorTestNear) return kColorClassNotTested;
  const std::uint64_t n = std::uint64_t{width} * rows;
  if (n > pixels.size() / 3) return kColorClassNotTested;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint8_t* p = pixels.data() + 3 * i;
    if (!IsGray(mode, p[0], p[1], p[2])) return kColorClassColor;
  }
  return GrayAnswer(mode);
}

int ClassifyIndexedPixels(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t rows,
                          std::span<const std::uint8_t> palette, std::uint32_t entries, int bits, int mode) {
  if ((bits != 1 && bits != 4 && bits != 8) || (mode != kColorTestExact && mode != kColorTestNear))
    return kColorClassNotTested;
  // Cuts the count to the whole entries present: 16 entries claimed over 9 bytes become 3. An
  // empty palette leaves none, and the answer is gray without a look at the pixels.
  entries = static_cast<std::uint32_t>(std::min<std::uint64_t>(entries, palette.size() / 3));
  bool all_gray = true;
  for (std::uint32_t i = 0; i < entries && all_gray; ++i) {
    const auto e = Entry(palette, i, 3);
    all_gray = IsGray(mode, e[0], e[1], e[2]);
  }
  if (all_gray) return GrayAnswer(mode);
  const std::uint64_t row_bytes = RowBytes(width, bits);
  if (!Holds(pixels, row_bytes, rows)) return kColorClassNotTested;
  // A coloured entry may go unused, so the pixels decide. An index past the entries counts as
  // black and therefore as gray.
  for (std::uint32_t y = 0; y < rows; ++y) {
    const std::uint8_t* row = pixels.data() + y * row_bytes;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t index = IndexAt(row, x, bits);
      const auto e = index < entries ? Entry(palette, index, 3) : std::array<std::uint8_t, 3>{0, 0, 0};
      if (!IsGray(mode, e[0], e[1], e[2])) return kColorClassColor;
    }
  }
  return GrayAnswer(mode);
}

int ClassifyRgbRows(std::int32_t* class_word, std::span<const std::uint8_t> pixels, std::uint32_t width,
                    std::uint32_t rows, int format, int bits, bool trust_known) {
  if (format != kPixelsDirect || bits != 24) return -1;
  // A known gray answers whatever trust_known says; a known colour needs the flag. The word is
  // read and not updated here, and null leads to the full test.
  if (class_word && *class_word == kColorClassGray) return kColorClassGray;
  if (class_word && trust_known && *class_word == kColorClassColor) return kColorClassColor;
  const int r = ClassifyRgbPixels(pixels, width, rows, kColorTestExact);
  return r == kColorClassNotTested ? -1 : r;
}

}  // namespace vorlgfx
