// The graphics and text state last sent to the printer.
//
// The state setters of the operator layer compare against this record and
// write nothing when the requested state is already in effect. It lives in
// the job's writer (and so in the PDEV) and is copied whole when a job moves
// to a new PDEV. It is never stored or transmitted, so it is a plain record.
#pragma once

#include <cstdint>

namespace vorlgfx {

// What the current brush or pen is.
enum class XLSourceKind : std::int32_t {
  Null = 0,
  Gray = 1,
  RGB = 2,
  Pattern = 3,
  Invalid = 4,
};

// What the current clip is, as far as the stream has set it.
enum class XLClipState : std::int32_t {
  Page = 0,
  Rectangle = 1,
  Path = 2,
  Invalid = 4,
};

inline constexpr std::uint8_t kXLInvalidByte = 255;
inline constexpr std::size_t kXLMaxPaletteBytes = 768;
inline constexpr std::size_t kXLMaxCachedPatternBytes = 192;
inline constexpr std::size_t kXLMaxCachedDashEntries = 20;
inline constexpr std::size_t kXLFontNameBytes = 106;

// The brush or the pen.
struct XLPaintSource {
  XLSourceKind kind;
  std::uint8_t pattern_color_space;     // 255 invalid
  std::uint8_t pattern_palette_depth;
  std::int16_t pattern_palette_length;  // 0: no palette
  std::uint8_t pattern_palette[kXLMaxPaletteBytes];
  std::uint8_t gray_level;
  std::uint8_t rgb[3];                  // red, green, blue
  std::int16_t pattern_data_length;     // 0 also when the raster was too long to keep
  std::uint8_t pattern_data[kXLMaxCachedPatternBytes];
};

struct XLStateCache {
  std::uint8_t color_space;       // 255 invalid
  std::uint8_t palette_depth;
  std::int16_t palette_length;    // 0: no palette
  std::uint8_t palette_index_depth;  // of the pixels the palette was sent for
  std::uint8_t palette[kXLMaxPaletteBytes];
  XLPaintSource brush;
  XLPaintSource pen;
  XLClipState clip_state;
  std::uint8_t clip_mode;         // 255 invalid
  std::uint8_t clip_region;       // 255 invalid
  std::int32_t clip_rect[4];      // x1, y1, x2, y2 in device units, before range reduction
  std::uint8_t fill_mode;         // 255 invalid
  std::int32_t miter_integer;     // -1 invalid
  std::uint8_t line_cap;          // 255 invalid
  std::uint8_t line_join;         // 255 invalid
  std::int32_t dash_count;        // 0 solid; -1 invalid
  std::uint16_t dash[kXLMaxCachedDashEntries];
  std::int16_t dash_offset;
  std::int32_t pen_width;         // -1 invalid
  std::uint8_t paint_tx_mode;     // 255 invalid
  std::uint8_t source_tx_mode;    // 255 invalid
  std::int16_t rop;               // -1 invalid
  std::int32_t text_fresh;        // 1: every text setter writes until the next Text
  std::int16_t char_angle;
  float char_scale[2];
  float char_shear[2];
  float char_bold;
  std::uint8_t char_sub_mode;
  std::uint8_t writing_mode;
  char font_name[kXLFontNameBytes];  // zero-terminated; a full field with no zero never matches
  float char_size;
  std::int16_t symbol_set;
};

// Marks every graphics-state field invalid, so that the next setter of each
// writes, then resets the text state. Gray levels, pattern data lengths and
// the clip rectangle are kept: the kind and clip-state fields keep them from
// being compared until a setter writes again.
void ResetXLStateCache(XLStateCache& cache);

// Makes every text setter write until the next Text operator and sets the
// text fields to their starting values (font "No Font", unit scale).
void ResetTextState(XLStateCache& cache);

}  // namespace vorlgfx
