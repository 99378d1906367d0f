// Resets of the graphics-state cache.
#include <cstring>
#include <initializer_list>

#include "xl/xl_state_cache.h"

namespace vorlgfx {

// Forgets what the printer was last sent: graphics fields take marker values outside their normal
// range, while text fields take ordinary values and rely on one flag, so the full reset ends with
// the text reset.
void ResetXLStateCache(XLStateCache& c) {
  c.color_space = kXLInvalidByte;
  c.palette_length = 0;
  for (XLPaintSource* s : {&c.brush, &c.pen}) {
    s->kind = XLSourceKind::Invalid;
    s->pattern_color_space = kXLInvalidByte;
    s->pattern_palette_length = 0;
    s->rgb[0] = s->rgb[1] = s->rgb[2] = 0;
  }
  c.clip_state = XLClipState::Invalid;
  c.clip_mode = kXLInvalidByte;
  c.clip_region = kXLInvalidByte;
  c.fill_mode = kXLInvalidByte;
  c.miter_integer = -1;
  c.line_cap = kXLInvalidByte;
  c.line_join = kXLInvalidByte;
  // Zero already means a solid line, so it cannot mark an unknown dash.
  c.dash_count = -1;
  c.pen_width = -1;
  c.paint_tx_mode = kXLInvalidByte;
  c.source_tx_mode = kXLInvalidByte;
  c.rop = -1;
  ResetTextState(c);
}

void ResetTextState(XLStateCache& c) {
  // Angle 0 or scale 1.0 below could equal a real request; this flag forces the write anyway.
  c.text_fresh = 1;
  c.char_angle = 0;
  c.char_scale[0] = c.char_scale[1] = 1.0f;
  c.char_shear[0] = c.char_shear[1] = 0.0f;
  c.char_bold = 0.0f;
  c.char_sub_mode = 0;
  c.writing_mode = 0;
  // The copy below takes seven letters without a terminator; this fill supplies it.
  std::memset(c.font_name, 0, sizeof c.font_name);
  std::memcpy(c.font_name, "No Font", 7);
  c.char_size = 0.0f;
  c.symbol_set = 0;
}

}  // namespace vorlgfx
