// The operator layer of the PCL XL stream writer: one operation per operator
// (or per use of one), each writing its attributes in a fixed order, value
// before identifier, then the operator byte.
//
// State setters compare with the writer's XLStateCache and write nothing when
// the state is already in effect. A graphics-state value is recorded only
// after all its bytes were accepted; the text setters record theirs before
// writing. All operations return 0, or -1 at the first failed write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include <vplat/types.h>

#include "xl/vocab/xl_enums.h"
#include "xl/xl_points.h"
#include "xl/xl_writer.h"

namespace vorlgfx {

// ------------------------------------------------------------ session, page, comments

[[nodiscard]] int XLBeginSession(XLWriter& w, std::uint16_t units_x, std::uint16_t units_y, XLMeasure measure,
                                 std::uint8_t error_report);
[[nodiscard]] int XLEndSession(XLWriter& w);

// A value with this bit set is left out of BeginPage.
inline constexpr std::uint16_t kXLOmit = 0x8000;

// The values of one BeginPage. A media-size value with kXLOmit set selects the
// custom size (width and height in custom_units) in place of MediaSize.
struct XLPageSetup {
  std::uint8_t orientation = 0;
  std::uint16_t media_source = kXLOmit;
  std::uint16_t media_size = 0;
  float custom_width = 0.0f;
  float custom_height = 0.0f;
  std::uint8_t custom_units = 0;
  std::string_view media_type;  // without terminator; empty: left out
  std::uint16_t media_destination = kXLOmit;
  std::uint16_t simplex_mode = kXLOmit;
  std::uint16_t duplex_mode = kXLOmit;
  std::uint16_t duplex_side = kXLOmit;  // written only together with duplex_mode
};

[[nodiscard]] int XLBeginPage(XLWriter& w, const XLPageSetup& page);
// PageCopies is left out when `copies` is 0.
[[nodiscard]] int XLEndPage(XLWriter& w, std::uint16_t copies);
[[nodiscard]] int XLOpenDataSource(XLWriter& w, XLSourceType source_type, XLDataOrg data_org);
[[nodiscard]] int XLCloseDataSource(XLWriter& w);
// CommentData is the text's bytes, without terminator.
[[nodiscard]] int XLComment(XLWriter& w, std::string_view text);
// "KVPC=nn" with the low 8 bits of `value`.
[[nodiscard]] int XLVendorCommentPC(XLWriter& w, unsigned value);
// "KVSR=nn" with (first | second << 2) taken as 8 bits.
[[nodiscard]] int XLVendorCommentSR(XLWriter& w, unsigned first, unsigned second);
// "KVCC=00".
[[nodiscard]] int XLVendorCommentCC(XLWriter& w);
[[nodiscard]] int XLPushGS(XLWriter& w);
[[nodiscard]] int XLPopGS(XLWriter& w);

// ------------------------------------------------------------ page coordinate system
// Each of these makes a set clip (clip state 1 or 2) invalid.

[[nodiscard]] int XLSetPageDefaultCTM(XLWriter& w);
[[nodiscard]] int XLSetPageOrigin(XLWriter& w, std::int16_t x, std::int16_t y);
// Angles beyond +-360 are folded into 1..360 or -360..-1.
[[nodiscard]] int XLSetPageRotation(XLWriter& w, std::int32_t angle);
[[nodiscard]] int XLSetPageScale(XLWriter& w, float x, float y);
// Moves the origin by (x, y) in SetPageOrigin steps that each fit 16 bits;
// at least one step, also for (0, 0).
[[nodiscard]] int XLSetPageOriginSteps(XLWriter& w, std::int64_t x, std::int64_t y);

// max(|x|, |y|) * sqrt(1 + (min/max)^2) in three rounds of an iteration that
// gives full single precision.
[[nodiscard]] float FastHypot(float x, float y);

// Writes the transform {a, b, c, d, e, f} (stored order of the page
// transform) as SetPageDefaultCTM, origin steps, rotation and scale. Only
// right-angle rotations with positive scales are carried whole; a mirrored
// transform is noted with the comment "MIRROR!!!" and a sheared one with
// "CTM!!!". The comment's own result does not count.
[[nodiscard]] int XLSetPageTransform(XLWriter& w, float a, float b, float c, float d, float e, float f);

// The bracket around a range-reduced operator: origin, rotation and scale
// before it, their inverses after it; nothing for parts that are identity.
[[nodiscard]] int PushXLPointScale(XLWriter& w, const XLPointScale& scale);
[[nodiscard]] int PopXLPointScale(XLWriter& w, const XLPointScale& scale);

// ------------------------------------------------------------ colour, brush, pen, raster modes

[[nodiscard]] int XLSetColorSpace(XLWriter& w, XLColorSpace color_space);
// The palette of an indexed image or pattern whose pixels are `index_depth`
// bits: the printer takes exactly the entries that depth indexes (2, 16 or
// 256), so the palette is padded with zeros to them; a palette with more
// entries fails before anything is written.
[[nodiscard]] int XLSetColorSpacePalette(XLWriter& w, XLColorSpace color_space, XLColorDepth depth,
                                         std::span<const std::uint8_t> palette, XLColorDepth index_depth);

[[nodiscard]] int XLSetBrushNull(XLWriter& w);
[[nodiscard]] int XLSetBrushGray(XLWriter& w, std::uint8_t level);
[[nodiscard]] int XLSetBrushRGB(XLWriter& w, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// PatternOrigin is left out when both values are 0; NewDestinationSize is
// written only when both values are non-zero. Always written; the brush kind
// becomes invalid, since the pattern behind the id is not cached here.
[[nodiscard]] int XLSetBrushPatternSource(XLWriter& w, std::int16_t pattern_id, std::int16_t origin_x,
                                          std::int16_t origin_y, std::uint16_t dest_width, std::uint16_t dest_height);
[[nodiscard]] int XLSetPenNull(XLWriter& w);
[[nodiscard]] int XLSetPenGray(XLWriter& w, std::uint8_t level);
[[nodiscard]] int XLSetPenRGB(XLWriter& w, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
[[nodiscard]] int XLSetPenPatternSource(XLWriter& w, std::int16_t pattern_id, std::int16_t origin_x,
                                        std::int16_t origin_y, std::uint16_t dest_width, std::uint16_t dest_height);

[[nodiscard]] int XLBeginRastPattern(XLWriter& w, XLColorMapping mapping, XLColorDepth depth,
                                     std::uint16_t source_width, std::uint16_t source_height,
                                     std::uint16_t dest_width, std::uint16_t dest_height, std::int16_t pattern_id,
                                     XLPatternPersistence persistence);
// PadBytesMultiple is left out when it is 0 or 4; the data length follows the
// operator, the data itself is the caller's to write.
[[nodiscard]] int XLReadRastPattern(XLWriter& w, std::uint16_t start_line, std::uint16_t block_height,
                                    XLCompressMode compress, std::uint8_t pad_multiple, std::uint32_t data_length);
[[nodiscard]] int XLReadRastPatternData(XLWriter& w, std::uint16_t start_line, std::uint16_t block_height,
                                        XLCompressMode compress, std::uint8_t pad_multiple,
                                        std::span<const std::uint8_t> data);

// One whole raster-pattern brush or pen.
struct XLRasterPattern {
  XLColorSpace color_space = XLColorSpace::RGB;
  XLColorDepth palette_depth = XLColorDepth::Bits8;
  std::span<const std::uint8_t> palette;  // empty: no palette
  XLColorMapping mapping = XLColorMapping::Direct;
  XLColorDepth depth = XLColorDepth::Bits8;
  std::uint16_t source_width = 0;
  std::uint16_t source_height = 0;
  std::uint16_t dest_width = 0;
  std::uint16_t dest_height = 0;
  std::int16_t pattern_id = 0;
  XLPatternPersistence persistence = XLPatternPersistence::Temporary;
  XLCompressMode compress = XLCompressMode::None;
  std::uint8_t pad_multiple = 0;
  std::span<const std::uint8_t> raster;
  std::int16_t origin_x = 0;
  std::int16_t origin_y = 0;
};

// Colour space (with its palette), the pattern definition and the pattern
// source; nothing when the same pattern (colour space, palette, raster) is
// already the current brush or pen.
[[nodiscard]] int XLSetBrushPattern(XLWriter& w, const XLRasterPattern& pattern);
[[nodiscard]] int XLSetPenPattern(XLWriter& w, const XLRasterPattern& pattern);

[[nodiscard]] int XLSetROP(XLWriter& w, std::uint8_t rop3);
[[nodiscard]] int XLSetPaintTxMode(XLWriter& w, XLTxMode mode);
[[nodiscard]] int XLSetSourceTxMode(XLWriter& w, XLTxMode mode);
[[nodiscard]] int XLSetFillMode(XLWriter& w, XLFillMode mode);

// ------------------------------------------------------------ line attributes

[[nodiscard]] int XLSetLineCap(XLWriter& w, XLLineCap cap);
[[nodiscard]] int XLSetLineJoin(XLWriter& w, XLLineJoin join);
// Printers take the miter length as an integer only: a limit goes out as
// the nearest whole number in 0..65535 (XLSetMiterLimitInteger).
[[nodiscard]] int XLSetMiterLimit(XLWriter& w, float limit);
[[nodiscard]] int XLSetMiterLimitInteger(XLWriter& w, std::uint16_t limit);
[[nodiscard]] int XLSetLineSolid(XLWriter& w);
// DashOffset is left out when 0. Dashes of more than 20 entries are not
// cached and so written on every call.
[[nodiscard]] int XLSetLineDash(XLWriter& w, std::span<const std::uint16_t> entries, std::uint16_t offset);
[[nodiscard]] int XLSetPenWidth(XLWriter& w, std::uint16_t width);

// ------------------------------------------------------------ clipping

[[nodiscard]] int XLSetClipReplace(XLWriter& w, XLClipRegion region);
// Corners in device units; range-reduced inside a scale bracket when needed.
[[nodiscard]] int XLSetClipRectangle(XLWriter& w, XLClipRegion region, std::int32_t x1, std::int32_t y1,
                                     std::int32_t x2, std::int32_t y2);
// Written only while a clip is set (or its state is unknown).
[[nodiscard]] int XLSetClipToPage(XLWriter& w);
[[nodiscard]] int XLSetClipMode(XLWriter& w, XLFillMode mode);

// ------------------------------------------------------------ paths and shapes
// Points are device units; the operators range-reduce them as needed.

[[nodiscard]] int XLSetCursor(XLWriter& w, POINTL point);
[[nodiscard]] int XLNewPath(XLWriter& w);
[[nodiscard]] int XLCloseSubPath(XLWriter& w);
[[nodiscard]] int XLPaintPath(XLWriter& w);
[[nodiscard]] int XLLineTo(XLWriter& w, POINTL point);
// One packed run: NumberOfPoints, PointType, the path operator (relative or
// absolute form), then the packed points as embedded data.
[[nodiscard]] int XLLineRun(XLWriter& w, std::uint16_t count, std::uint8_t point_type, bool relative,
                            std::span<const std::uint8_t> packed);
[[nodiscard]] int XLBezierRun(XLWriter& w, std::uint16_t count, std::uint8_t point_type, bool relative,
                              std::span<const std::uint8_t> packed);
// A polyline from `current` as a sequence of runs; `current` ends at the
// last point sent.
[[nodiscard]] int XLLinePathPoints(XLWriter& w, std::span<const POINTL> points, POINTL& current);
// Bezier segments (three points each) from `current` as a sequence of runs.
[[nodiscard]] int XLBezierPathPoints(XLWriter& w, std::span<const POINTL> points, POINTL& current);
// A box whose range must be divided goes out as a path (NewPath, the shape's
// path operator inside the bracket, PaintPath after it), so that its pen and
// dash are not scaled with it.
[[nodiscard]] int XLEllipse(XLWriter& w, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
[[nodiscard]] int XLRectangle(XLWriter& w, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

// ------------------------------------------------------------ raster images

[[nodiscard]] int XLBeginImage(XLWriter& w, XLColorMapping mapping, XLColorDepth depth, std::uint16_t source_width,
                               std::uint16_t source_height, std::uint16_t dest_width, std::uint16_t dest_height);
// PadBytesMultiple is left out when it is 0 or 4; the data length follows.
[[nodiscard]] int XLReadImage(XLWriter& w, std::uint16_t start_line, std::uint16_t block_height,
                              XLCompressMode compress, std::uint8_t pad_multiple, std::uint32_t data_length);
[[nodiscard]] int XLWriteData(XLWriter& w, std::span<const std::uint8_t> data);
[[nodiscard]] int XLEndImage(XLWriter& w);

// ------------------------------------------------------------ font download
// Font names are the bytes of the name without terminator.

[[nodiscard]] int XLBeginFontHeader(XLWriter& w, std::span<const std::uint8_t> font_name);
// The header bytes follow as embedded data; at most 65535 bytes.
[[nodiscard]] int XLReadFontHeader(XLWriter& w, std::span<const std::uint8_t> header);
[[nodiscard]] int XLEndFontHeader(XLWriter& w);
[[nodiscard]] int XLBeginChar(XLWriter& w, std::span<const std::uint8_t> font_name);
// The glyph bytes follow as embedded data.
[[nodiscard]] int XLReadChar(XLWriter& w, std::uint16_t char_code, std::span<const std::uint8_t> glyph);
[[nodiscard]] int XLEndChar(XLWriter& w);
[[nodiscard]] int XLRemoveFont(XLWriter& w, std::span<const std::uint8_t> font_name);

// ------------------------------------------------------------ text
// While the text state is fresh (after ResetTextState, until the next Text)
// every text setter writes; afterwards a setter writes only on a change.

[[nodiscard]] int XLSetFont(XLWriter& w, std::span<const std::uint8_t> font_name, float char_size,
                            std::uint16_t symbol_set);
// CharAngle goes out as uint16 (callers pass 0..359).
[[nodiscard]] int XLSetCharAngle(XLWriter& w, std::int16_t angle);
// Outside a fresh text state, the cached angle is sent again afterwards.
[[nodiscard]] int XLSetCharScale(XLWriter& w, float x, float y);
[[nodiscard]] int XLSetCharShear(XLWriter& w, float x, float y);
[[nodiscard]] int XLSetCharBoldValue(XLWriter& w, float value);
[[nodiscard]] int XLSetCharSubMode(XLWriter& w, XLCharSubMode mode);
[[nodiscard]] int XLSetCharAttributes(XLWriter& w, XLWritingMode mode);
// The spacing lists, when given (non-null), hold one entry per character.
// Clears the fresh flag.
[[nodiscard]] int XLText(XLWriter& w, std::span<const std::uint16_t> codes, const std::int16_t* x_spacing,
                         const std::int16_t* y_spacing);

}  // namespace vorlgfx
