// Text state and the Text operator.
//
// Unlike the graphics-state setters, the text setters record the new value
// before writing: a failed write then leaves the cache claiming a state the
// printer may not have, which does no harm since the job ends on that failure.
#include <cstring>

#include "xl/xl_ops.h"

namespace vorlgfx {
namespace {

using A = XLAttribute;
using Op = XLOperator;

// Sends PCL XL text state and text, skipping a setter whose value the cache already holds. That
// skip depends on text_fresh: while it is nonzero each setter writes regardless of the cache, and
// a successful XLText clears it. Scale and shear also depend on the cached angle, which they send
// again after their own operator once the state is no longer fresh.
constexpr std::uint8_t Byte(auto v) { return static_cast<std::uint8_t>(v); }

bool Fresh(const XLStateCache& c) { return c.text_fresh != 0; }

// strnlen is bounded because the field may have no terminator. A name with a zero byte inside
// measures short and so does not match.
bool SameFontName(const XLStateCache& c, std::span<const std::uint8_t> name) {
  // A name that filled the whole field has no terminator and matches nothing.
  return name.size() < kXLFontNameBytes && ::strnlen(c.font_name, kXLFontNameBytes) == name.size() &&
         (name.empty() || std::memcmp(c.font_name, name.data(), name.size()) == 0);
}

void RecordFontName(XLStateCache& c, std::span<const std::uint8_t> name) {
  // Clearing first ends a shorter name with a zero; otherwise the tail of a longer earlier name
  // would count towards its length.
  std::memset(c.font_name, 0, kXLFontNameBytes);
  // Only the cached copy is cut to the field; XLSetFont still sends the name in full.
  const std::size_t n = name.size() < kXLFontNameBytes ? name.size() : kXLFontNameBytes;
  if (n != 0) std::memcpy(c.font_name, name.data(), n);
}

// Leaves the cache alone, so it serves both a new angle and the repeat in PutCharPair. A negative
// angle goes out as its 16-bit pattern: -90 is sent as 65446.
int PutCharAngle(XLWriter& w, std::int16_t angle) {
  if (XLPutUInt16(w, static_cast<std::uint16_t>(angle)) || XLPutAttribute(w, A::CharAngle) ||
      XLPutOperator(w, Op::SetCharAngle)) {
    return -1;
  }
  return 0;
}

// Scale and shear: a real32 pair, then, outside a fresh text state, the
// cached angle again.
int PutCharPair(XLWriter& w, float x, float y, XLAttribute attr, XLOperator op) {
  if (XLPutReal32XY(w, x, y) || XLPutAttribute(w, attr) || XLPutOperator(w, op)) return -1;
  // The angle follows the scale or shear operator, and its value is the one XLSetCharAngle last
  // recorded.
  if (!Fresh(w.cache) && PutCharAngle(w, w.cache.char_angle) != 0) return -1;
  return 0;
}

}  // namespace

int XLSetFont(XLWriter& w, std::span<const std::uint8_t> font_name, float char_size, std::uint16_t symbol_set) {
  XLStateCache& c = w.cache;
  // The symbol set is stored through a signed type, so 40000 is held as -25536; the cast back is
  // what lets it compare equal.
  if (!Fresh(c) && c.char_size == char_size && static_cast<std::uint16_t>(c.symbol_set) == symbol_set &&
      SameFontName(c, font_name)) {
    return 0;
  }
  RecordFontName(c, font_name);
  c.char_size = char_size;
  c.symbol_set = static_cast<std::int16_t>(symbol_set);
  if (XLPutUByteArray(w, font_name) || XLPutAttribute(w, A::FontName) || XLPutReal32(w, char_size) ||
      XLPutAttribute(w, A::CharSize) || XLPutUInt16(w, symbol_set) || XLPutAttribute(w, A::SymbolSet) ||
      XLPutOperator(w, Op::SetFont)) {
    return -1;
  }
  return 0;
}

int XLSetCharAngle(XLWriter& w, std::int16_t angle) {
  XLStateCache& c = w.cache;
  if (!Fresh(c) && c.char_angle == angle) return 0;
  // Recorded even in a fresh state, as later scale and shear calls read it from here.
  c.char_angle = angle;
  return PutCharAngle(w, angle);
}

int XLSetCharScale(XLWriter& w, float x, float y) {
  XLStateCache& c = w.cache;
  // The comparison is exact, and a NaN equals nothing, so it is sent on each call.
  if (!Fresh(c) && c.char_scale[0] == x && c.char_scale[1] == y) return 0;
  c.char_scale[0] = x;
  c.char_scale[1] = y;
  return PutCharPair(w, x, y, A::CharScale, Op::SetCharScale);
}

int XLSetCharShear(XLWriter& w, float x, float y) {
  XLStateCache& c = w.cache;
  if (!Fresh(c) && c.char_shear[0] == x && c.char_shear[1] == y) return 0;
  c.char_shear[0] = x;
  c.char_shear[1] = y;
  return PutCharPair(w, x, y, A::CharShear, Op::SetCharShear);
}

int XLSetCharBoldValue(XLWriter& w, float value) {
  XLStateCache& c = w.cache;
  if (!Fresh(c) && c.char_bold == value) return 0;
  c.char_bold = value;
  if (XLPutReal32(w, value) || XLPutAttribute(w, A::CharBoldValue) || XLPutOperator(w, Op::SetCharBoldValue)) {
    return -1;
  }
  return 0;
}

int XLSetCharSubMode(XLWriter& w, XLCharSubMode mode) {
  XLStateCache& c = w.cache;
  // The attribute takes an array, so the single mode is wrapped in one of length 1.
  const std::uint8_t m[1] = {Byte(mode)};
  if (!Fresh(c) && c.char_sub_mode == m[0]) return 0;
  c.char_sub_mode = m[0];
  if (XLPutUByteArray(w, m) || XLPutAttribute(w, A::CharSubModeArray) || XLPutOperator(w, Op::SetCharSubMode)) {
    return -1;
  }
  return 0;
}

int XLSetCharAttributes(XLWriter& w, XLWritingMode mode) {
  XLStateCache& c = w.cache;
  if (!Fresh(c) && c.writing_mode == Byte(mode)) return 0;
  c.writing_mode = Byte(mode);
  if (XLPutUByte(w, Byte(mode)) || XLPutAttribute(w, A::WritingMode) || XLPutOperator(w, Op::SetCharAttributes)) {
    return -1;
  }
  return 0;
}

// The spacing pointers carry no length: each must be null, which leaves its attribute out, or
// point to at least codes.size() entries.
int XLText(XLWriter& w, std::span<const std::uint16_t> codes, const std::int16_t* x_spacing,
           const std::int16_t* y_spacing) {
  if (XLPutUInt16Array(w, codes) || XLPutAttribute(w, A::TextData)) return -1;
  if (x_spacing != nullptr &&
      (XLPutSInt16Array(w, {x_spacing, codes.size()}) || XLPutAttribute(w, A::XSpacingData))) {
    return -1;
  }
  if (y_spacing != nullptr &&
      (XLPutSInt16Array(w, {y_spacing, codes.size()}) || XLPutAttribute(w, A::YSpacingData))) {
    return -1;
  }
  if (XLPutOperator(w, Op::Text)) return -1;
  // Cleared only after the operator is written; from here on the setters trust the cache, and
  // scale and shear repeat the angle.
  w.cache.text_fresh = 0;
  return 0;
}

}  // namespace vorlgfx
