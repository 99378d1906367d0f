// Paths, shapes, raster images and pattern blocks, and font download.
#include "xl/xl_ops.h"

namespace vorlgfx {
namespace {

using A = XLAttribute;
using Op = XLOperator;

// Takes enums as well as integers and keeps only the low 8 bits.
constexpr std::uint8_t Byte(auto v) { return static_cast<std::uint8_t>(v); }

// One point operator inside the bracket of its range reduction.
int PointOperator(XLWriter& w, POINTL point, XLAttribute attr, XLOperator op) {
  XLPointScale scale;
  // The int16 casts below count on this call to bring the point into 16-bit range. The point is a
  // by-value copy, so the caller's own stays as it was.
  ComputeXLPointScale(1, &point, scale);
  // The chain stops at the first non-zero result, so after a failure the closing bracket is not
  // attempted. The writer has latched the failure by then and would refuse those bytes anyway.
  if (PushXLPointScale(w, scale) ||
      XLPutXY(w, static_cast<std::int16_t>(point.x), static_cast<std::int16_t>(point.y)) ||
      XLPutAttribute(w, attr) || XLPutOperator(w, op) || PopXLPointScale(w, scale)) {
    return -1;
  }
  return 0;
}

// One bounding-box operator inside the bracket of its range reduction. A
// shape painted inside a page scale would have its pen and dash scaled too:
// when the bracket scales, the shape's path operator builds it there and the
// paint follows the bracket.
int BoxOperator(XLWriter& w, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, XLOperator op,
                XLOperator path_op) {
  POINTL corners[2] = {{x1, y1}, {x2, y2}};
  XLPointScale scale;
  ComputeXLPointScale(2, corners, scale);
  // Only the scale factors decide. A bracket that merely moves the origin leaves the pen width
  // alone, so the direct operator is kept.
  const bool scaled = !(scale.scale_x == 1.0f && scale.scale_y == 1.0f);
  // When scaled, the stream holds NewPath, the opening bracket, the box, the path operator, the
  // inverse bracket, then PaintPath. NewPath must come first so that PaintPath paints this shape
  // and nothing left over from an earlier path.
  if ((scaled && XLNewPath(w)) || PushXLPointScale(w, scale) ||
      XLPutBox(w, static_cast<std::int16_t>(corners[0].x), static_cast<std::int16_t>(corners[0].y),
               static_cast<std::int16_t>(corners[1].x), static_cast<std::int16_t>(corners[1].y)) ||
      XLPutAttribute(w, A::BoundingBox) || XLPutOperator(w, scaled ? path_op : op) || PopXLPointScale(w, scale) ||
      (scaled && XLPaintPath(w))) {
    return -1;
  }
  return 0;
}

// The count and point type describe the packed bytes that follow the operator. They are not
// checked against each other here, so all three must come from the same packing.
int PointRun(XLWriter& w, std::uint16_t count, std::uint8_t point_type, XLOperator op,
             std::span<const std::uint8_t> packed) {
  if (XLPutUInt16(w, count) || XLPutAttribute(w, A::NumberOfPoints) || XLPutUByte(w, point_type) ||
      XLPutAttribute(w, A::PointType) || XLPutOperator(w, op) || XLPutEmbeddedData(w, packed)) {
    return -1;
  }
  return 0;
}

// A run inside the bracket of the scale it was packed with; all three parts
// are written and their results combined.
int BracketedRun(XLWriter& w, const XLPointScale& scale, const XLPointRun& run, int points, bool bezier) {
  // A run may hold more points than are sent, so the bytes are cut to match: 6 points of 4 bytes
  // each keep the first 24.
  const auto packed = run.packed().first(static_cast<std::size_t>(points) * run.bytes_per_point);
  const auto n = static_cast<std::uint16_t>(points);
  // Results are joined with | rather than ||, so the closing bracket is attempted even when the
  // run failed. Any -1 among them makes the result non-zero.
  int r = PushXLPointScale(w, scale);
  r |= bezier ? XLBezierRun(w, n, run.point_type, run.relative, packed)
              : XLLineRun(w, n, run.point_type, run.relative, packed);
  r |= PopXLPointScale(w, scale);
  return r;
}

// One block of image or pattern rows: its attributes, the operator, then the
// data length; the rows themselves follow from the caller.
int RasterBlock(XLWriter& w, std::uint16_t start_line, std::uint16_t block_height, XLCompressMode compress,
                std::uint8_t pad_multiple, std::uint32_t data_length, XLOperator op) {
  if (XLPutUInt16(w, start_line) || XLPutAttribute(w, A::StartLine) || XLPutUInt16(w, block_height) ||
      XLPutAttribute(w, A::BlockHeight) || XLPutUByte(w, Byte(compress)) || XLPutAttribute(w, A::CompressMode)) {
    return -1;
  }
  // 4 is the printer's default multiple.
  if (pad_multiple != 0 && pad_multiple != 4 &&
      (XLPutUByte(w, pad_multiple) || XLPutAttribute(w, A::PadBytesMultiple))) {
    return -1;
  }
  // After this length the printer takes the next data_length bytes as rows. The caller must write
  // exactly that many before any other operator, or operator bytes would be read as data.
  if (XLPutOperator(w, op) || XLPutDataLength(w, data_length)) return -1;
  return 0;
}

}  // namespace

int XLSetCursor(XLWriter& w, POINTL point) { return PointOperator(w, point, A::Point, Op::SetCursor); }
int XLLineTo(XLWriter& w, POINTL point) { return PointOperator(w, point, A::EndPoint, Op::LinePath); }
int XLNewPath(XLWriter& w) { return XLPutOperator(w, Op::NewPath); }
int XLCloseSubPath(XLWriter& w) { return XLPutOperator(w, Op::CloseSubPath); }
int XLPaintPath(XLWriter& w) { return XLPutOperator(w, Op::PaintPath); }

// The relative flag must match how the points were packed: it selects only the operator and does
// not convert the bytes.
int XLLineRun(XLWriter& w, std::uint16_t count, std::uint8_t point_type, bool relative,
              std::span<const std::uint8_t> packed) {
  return PointRun(w, count, point_type, relative ? Op::LineRelPath : Op::LinePath, packed);
}

int XLBezierRun(XLWriter& w, std::uint16_t count, std::uint8_t point_type, bool relative,
                std::span<const std::uint8_t> packed) {
  return PointRun(w, count, point_type, relative ? Op::BezierRelPath : Op::BezierPath, packed);
}

// Each pass packs as many leading points as the current scale allows and sends them as one run.
// The scale carries over to the next run until a point no longer fits. An empty span writes
// nothing and returns 0.
int XLLinePathPoints(XLWriter& w, std::span<const POINTL> points, POINTL& current) {
  XLPointScale scale;
  XLPointBuffer buffer;
  bool moved_offset = false;
  while (!points.empty()) {
    XLPointRun run = BuildXLPointRun(points, scale, &current, true, false, buffer);
    if (run.length < 0) return -1;
    if (run.length == 0) {
      // The next point becomes the origin, so it goes out as (0, 0). With unit
      // scale factors that always fits; a second miss means it never will.
      if (moved_offset) return -1;
      // For a next point of (100000, 0) the opening bracket then moves the origin in four steps,
      // 32767 three times and 1699, and the closing one moves it back.
      scale.offset_x = points[0].x;
      scale.offset_y = points[0].y;
      moved_offset = true;
      continue;
    }
    // Reset after progress, so the guard above stops only two misses in a row; a long polyline may
    // move the origin many times.
    moved_offset = false;
    if (BracketedRun(w, scale, run, run.length, false) != 0) return -1;
    // The length is at least 1 here, so each run shortens the list and the loop ends.
    points = points.subspan(static_cast<std::size_t>(run.length));
  }
  return 0;
}

int XLBezierPathPoints(XLWriter& w, std::span<const POINTL> points, POINTL& current) {
  // Rejected before anything is written, and without marking the writer as failed. The loop relies
  // on this test: whole segments are removed each time, so a non-empty list has at least three
  // points.
  if (points.size() % 3 != 0) return -1;
  XLPointScale scale;
  XLPointBuffer buffer;
  bool rescaled = false;
  while (!points.empty()) {
    XLPointRun run = BuildXLPointRun(points, scale, &current, true, true, buffer);
    if (run.length < 0) return -1;
    // A run of one or two points is no use, because a curve segment cannot be split between
    // operators.
    if (run.length < 3) {
      // Not even one segment fits: reduce the range around the next segment
      // and try once more.
      if (rescaled) return -1;
      // The range is computed on a copy; the original points must stay unchanged because the next
      // pass packs them again under the new scale.
      POINTL segment[3] = {points[0], points[1], points[2]};
      ComputeXLPointScale(3, segment, scale);
      rescaled = true;
      continue;
    }
    rescaled = false;
    // Only whole segments are sent: a run of 8 gives 8 - 2 = 6, and the remaining two points stay
    // in the list for the next pass.
    const int whole = run.length - run.length % 3;
    if (BracketedRun(w, scale, run, whole, true) != 0) return -1;
    points = points.subspan(static_cast<std::size_t>(whole));
  }
  return 0;
}

// The second operator is used only when the range reduction scales the box; otherwise the ellipse
// is painted directly.
int XLEllipse(XLWriter& w, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  return BoxOperator(w, x1, y1, x2, y2, Op::Ellipse, Op::EllipsePath);
}

int XLRectangle(XLWriter& w, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  return BoxOperator(w, x1, y1, x2, y2, Op::Rectangle, Op::RectanglePath);
}

// Opens an image. The rows follow as one or more XLReadImage calls, each with its bytes from
// XLWriteData, and XLEndImage closes it. The destination size is one XY value, unlike the source
// size with its two attributes.
int XLBeginImage(XLWriter& w, XLColorMapping mapping, XLColorDepth depth, std::uint16_t source_width,
                 std::uint16_t source_height, std::uint16_t dest_width, std::uint16_t dest_height) {
  if (XLPutUByte(w, Byte(mapping)) || XLPutAttribute(w, A::ColorMapping) || XLPutUByte(w, Byte(depth)) ||
      XLPutAttribute(w, A::ColorDepth) || XLPutUInt16(w, source_width) || XLPutAttribute(w, A::SourceWidth) ||
      XLPutUInt16(w, source_height) || XLPutAttribute(w, A::SourceHeight) ||
      XLPutUInt16XY(w, dest_width, dest_height) || XLPutAttribute(w, A::DestinationSize) ||
      XLPutOperator(w, Op::BeginImage)) {
    return -1;
  }
  return 0;
}

int XLReadImage(XLWriter& w, std::uint16_t start_line, std::uint16_t block_height, XLCompressMode compress,
                std::uint8_t pad_multiple, std::uint32_t data_length) {
  return RasterBlock(w, start_line, block_height, compress, pad_multiple, data_length, Op::ReadImage);
}

// Shares its layout with XLReadImage through RasterBlock, so a change there affects both images
// and patterns.
int XLReadRastPattern(XLWriter& w, std::uint16_t start_line, std::uint16_t block_height, XLCompressMode compress,
                      std::uint8_t pad_multiple, std::uint32_t data_length) {
  return RasterBlock(w, start_line, block_height, compress, pad_multiple, data_length, Op::ReadRastPattern);
}

// Adds no tag or length. A block may be sent in several calls, as long as the sizes add up to the
// announced data length.
int XLWriteData(XLWriter& w, std::span<const std::uint8_t> data) { return XLPutRawBytes(w, data); }
int XLEndImage(XLWriter& w) { return XLPutOperator(w, Op::EndImage); }

int XLBeginFontHeader(XLWriter& w, std::span<const std::uint8_t> font_name) {
  if (XLPutUByteArray(w, font_name) || XLPutAttribute(w, A::FontName) || XLPutUByte(w, 0) ||
      XLPutAttribute(w, A::FontFormat) || XLPutOperator(w, Op::BeginFontHeader)) {
    return -1;
  }
  return 0;
}

int XLReadFontHeader(XLWriter& w, std::span<const std::uint8_t> header) {
  // FontHeaderLength is a uint16: a longer header cannot be announced.
  if (header.size() > 0xFFFF) return XLFailUnencodable(w);
  // The size goes out twice: a header of 300 bytes is announced as a uint16 attribute before the
  // operator and again as the length of the embedded data. Both come from header.size(), so they
  // agree.
  if (XLPutUInt16(w, static_cast<std::uint16_t>(header.size())) || XLPutAttribute(w, A::FontHeaderLength) ||
      XLPutOperator(w, Op::ReadFontHeader) || XLPutEmbeddedData(w, header)) {
    return -1;
  }
  return 0;
}

int XLEndFontHeader(XLWriter& w) { return XLPutOperator(w, Op::EndFontHeader); }

// XLReadChar carries no font name, so its glyphs belong to the font named here; keep those calls
// between this one and XLEndChar.
int XLBeginChar(XLWriter& w, std::span<const std::uint8_t> font_name) {
  if (XLPutUByteArray(w, font_name) || XLPutAttribute(w, A::FontName) || XLPutOperator(w, Op::BeginChar)) return -1;
  return 0;
}

int XLReadChar(XLWriter& w, std::uint16_t char_code, std::span<const std::uint8_t> glyph) {
  // XLPutEmbeddedData has the same limit, but it would act only after the attributes and operator
  // were out, with a truncated CharDataSize among them.
  if (glyph.size() > 0xFFFFFFFFu) return XLFailUnencodable(w);
  if (XLPutUInt16(w, char_code) || XLPutAttribute(w, A::CharCode) ||
      XLPutUInt32(w, static_cast<std::uint32_t>(glyph.size())) || XLPutAttribute(w, A::CharDataSize) ||
      XLPutOperator(w, Op::ReadChar) || XLPutEmbeddedData(w, glyph)) {
    return -1;
  }
  return 0;
}

int XLEndChar(XLWriter& w) { return XLPutOperator(w, Op::EndChar); }

int XLRemoveFont(XLWriter& w, std::span<const std::uint8_t> font_name) {
  if (XLPutUByteArray(w, font_name) || XLPutAttribute(w, A::FontName) || XLPutOperator(w, Op::RemoveFont)) return -1;
  return 0;
}

}  // namespace vorlgfx
