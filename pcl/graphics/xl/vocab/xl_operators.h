// PCL XL operator bytes (class 2.0/2.1).
//
// Shared by the stream writer and the test decoder. The writer emits the
// operators of kXLWriterOperators; the others are protocol operators that the
// decoder recognises so that it can name them in its listings.
#pragma once

#include <array>
#include <cstdint>

namespace vorlgfx {

// Numbers the bytes that make a PCL XL printer act. Attributes come first and the operator last,
// so a reader collects values until it meets one of these; they run from 0x41 to 0xB9, below the
// data type tags that start at 0xC0, and one byte tells the two apart. Much of the set depends on
// order: Begin, Read and End triples, a session around its pages, and drawing state set before the
// operators that paint with it. The enumeration, the full array and the name switch hold the same
// 82 entries; the writer's list is a subset.
enum class XLOperator : std::uint8_t {
  BeginSession = 0x41,
  EndSession = 0x42,
  BeginPage = 0x43,
  EndPage = 0x44,
  Comment = 0x47,
  OpenDataSource = 0x48,
  CloseDataSource = 0x49,
  BeginFontHeader = 0x4F,
  // May be repeated between BeginFontHeader and EndFontHeader, so that a header too long for one
  // 16-bit FontHeaderLength can go out in pieces.
  ReadFontHeader = 0x50,
  EndFontHeader = 0x51,
  BeginChar = 0x52,
  ReadChar = 0x53,
  EndChar = 0x54,
  RemoveFont = 0x55,
  SetCharAttributes = 0x56,
  // The stream operators store a piece of XL under a name for ExecStream to replay; the writer's
  // list has none of the five.
  BeginStream = 0x5B,
  ReadStream = 0x5C,
  EndStream = 0x5D,
  ExecStream = 0x5E,
  RemoveStream = 0x5F,
  // Restores the state saved by the last PushGS. Pop has the lower value of the two, so swapping
  // them by habit would unbalance the state stack.
  PopGS = 0x60,
  PushGS = 0x61,
  // Takes the current path as the new clip, so the path has to be built first; SetClipRectangle
  // takes a box of its own instead, and SetClipToPage goes back to the whole page.
  SetClipReplace = 0x62,
  SetBrushSource = 0x63,
  SetCharAngle = 0x64,
  SetCharScale = 0x65,
  SetCharShear = 0x66,
  SetClipIntersect = 0x67,
  SetClipRectangle = 0x68,
  SetClipToPage = 0x69,
  SetColorSpace = 0x6A,
  SetCursor = 0x6B,
  SetCursorRel = 0x6C,
  SetHalftoneMethod = 0x6D,
  SetFillMode = 0x6E,
  SetFont = 0x6F,
  SetLineDash = 0x70,
  SetLineCap = 0x71,
  SetLineJoin = 0x72,
  SetMiterLimit = 0x73,
  // Puts the page coordinate system back to its default, undoing SetPageOrigin, SetPageRotation
  // and SetPageScale. Those three build on the current system, so their order matters: after a
  // scale of 2, an origin of 100, 0 lies 200 old units away.
  SetPageDefaultCTM = 0x74,
  SetPageOrigin = 0x75,
  SetPageRotation = 0x76,
  SetPageScale = 0x77,
  // Governs white in the brush or pen pattern, while SetSourceTxMode governs white in the source
  // image; both take XLTxMode.
  SetPaintTxMode = 0x78,
  SetPenSource = 0x79,
  SetPenWidth = 0x7A,
  SetROP = 0x7B,
  SetSourceTxMode = 0x7C,
  SetCharBoldValue = 0x7D,
  SetClipMode = 0x7F,
  SetPathToClip = 0x80,
  SetCharSubMode = 0x81,
  CloseSubPath = 0x84,
  // Empties the current path. Path operators then append to it, and nothing is drawn until
  // PaintPath fills and strokes it with the current brush and pen.
  NewPath = 0x85,
  PaintPath = 0x86,
  ArcPath = 0x91,
  BezierPath = 0x93,
  BezierRelPath = 0x95,
  // The closed figures come in pairs: the plain operator paints at once, and the one ending in
  // Path only adds the figure to the current path.
  Chord = 0x96,
  ChordPath = 0x97,
  Ellipse = 0x98,
  EllipsePath = 0x99,
  LinePath = 0x9B,
  // Each point is an offset from the one before: from 10, 10 the offsets 5, 0 and 0, 5 lead to 15,
  // 10 and then 15, 15.
  LineRelPath = 0x9D,
  Pie = 0x9E,
  PiePath = 0x9F,
  Rectangle = 0xA0,
  RectanglePath = 0xA1,
  RoundRectangle = 0xA2,
  RoundRectanglePath = 0xA3,
  // Draws at the cursor with the font of SetFont and the character settings in force, and moves
  // the cursor along the string, so a run that starts elsewhere needs its own SetCursor.
  Text = 0xA8,
  TextPath = 0xA9,
  // Fixes the size, depth and mapping once; the ReadImage blocks that follow have to deliver
  // SourceHeight rows in total before EndImage.
  BeginImage = 0xB0,
  ReadImage = 0xB1,
  EndImage = 0xB2,
  // Takes the same steps as an image but stores the result under PatternDefineID instead of
  // painting it; it shows only once SetBrushSource or SetPenSource selects it.
  BeginRastPattern = 0xB3,
  ReadRastPattern = 0xB4,
  EndRastPattern = 0xB5,
  BeginScan = 0xB6,
  // 0xB7 is skipped in the numbering, so this byte cannot be got by counting on from BeginScan.
  EndScan = 0xB8,
  ScanLineRel = 0xB9,
};

inline constexpr std::array kXLAllOperators = {
    XLOperator::BeginSession,     XLOperator::EndSession,        XLOperator::BeginPage,
    XLOperator::EndPage,          XLOperator::Comment,           XLOperator::OpenDataSource,
    XLOperator::CloseDataSource,  XLOperator::BeginFontHeader,   XLOperator::ReadFontHeader,
    XLOperator::EndFontHeader,    XLOperator::BeginChar,         XLOperator::ReadChar,
    XLOperator::EndChar,          XLOperator::RemoveFont,        XLOperator::SetCharAttributes,
    XLOperator::BeginStream,      XLOperator::ReadStream,        XLOperator::EndStream,
    XLOperator::ExecStream,       XLOperator::RemoveStream,      XLOperator::PopGS,
    XLOperator::PushGS,           XLOperator::SetClipReplace,    XLOperator::SetBrushSource,
    XLOperator::SetCharAngle,     XLOperator::SetCharScale,      XLOperator::SetCharShear,
    XLOperator::SetClipIntersect, XLOperator::SetClipRectangle,  XLOperator::SetClipToPage,
    XLOperator::SetColorSpace,    XLOperator::SetCursor,         XLOperator::SetCursorRel,
    XLOperator::SetHalftoneMethod, XLOperator::SetFillMode,      XLOperator::SetFont,
    XLOperator::SetLineDash,      XLOperator::SetLineCap,        XLOperator::SetLineJoin,
    XLOperator::SetMiterLimit,    XLOperator::SetPageDefaultCTM, XLOperator::SetPageOrigin,
    XLOperator::SetPageRotation,  XLOperator::SetPageScale,      XLOperator::SetPaintTxMode,
    XLOperator::SetPenSource,     XLOperator::SetPenWidth,       XLOperator::SetROP,
    XLOperator::SetSourceTxMode,  XLOperator::SetCharBoldValue,  XLOperator::SetClipMode,
    XLOperator::SetPathToClip,    XLOperator::SetCharSubMode,    XLOperator::CloseSubPath,
    XLOperator::NewPath,          XLOperator::PaintPath,         XLOperator::ArcPath,
    XLOperator::BezierPath,       XLOperator::BezierRelPath,     XLOperator::Chord,
    XLOperator::ChordPath,        XLOperator::Ellipse,           XLOperator::EllipsePath,
    XLOperator::LinePath,         XLOperator::LineRelPath,       XLOperator::Pie,
    XLOperator::PiePath,          XLOperator::Rectangle,         XLOperator::RectanglePath,
    XLOperator::RoundRectangle,   XLOperator::RoundRectanglePath, XLOperator::Text,
    XLOperator::TextPath,         XLOperator::BeginImage,        XLOperator::ReadImage,
    XLOperator::EndImage,         XLOperator::BeginRastPattern,  XLOperator::ReadRastPattern,
    XLOperator::EndRastPattern,   XLOperator::BeginScan,         XLOperator::EndScan,
    XLOperator::ScanLineRel,
};
// Equals the number of enumerators, so adding an operator means raising it along with the array.
static_assert(kXLAllOperators.size() == 82);

// The operators the stream writer emits.
inline constexpr std::array kXLWriterOperators = {
    XLOperator::BeginSession,     XLOperator::EndSession,        XLOperator::BeginPage,
    XLOperator::EndPage,          XLOperator::Comment,           XLOperator::OpenDataSource,
    XLOperator::CloseDataSource,  XLOperator::BeginFontHeader,   XLOperator::ReadFontHeader,
    XLOperator::EndFontHeader,    XLOperator::BeginChar,         XLOperator::ReadChar,
    XLOperator::EndChar,          XLOperator::RemoveFont,        XLOperator::SetCharAttributes,
    XLOperator::PopGS,            XLOperator::PushGS,            XLOperator::SetClipReplace,
    XLOperator::SetBrushSource,   XLOperator::SetCharAngle,      XLOperator::SetCharScale,
    XLOperator::SetCharShear,     XLOperator::SetClipRectangle,  XLOperator::SetClipToPage,
    XLOperator::SetColorSpace,    XLOperator::SetCursor,         XLOperator::SetFillMode,
    XLOperator::SetFont,          XLOperator::SetLineDash,       XLOperator::SetLineCap,
    XLOperator::SetLineJoin,      XLOperator::SetMiterLimit,     XLOperator::SetPageDefaultCTM,
    XLOperator::SetPageOrigin,    XLOperator::SetPageRotation,   XLOperator::SetPageScale,
    XLOperator::SetPaintTxMode,   XLOperator::SetPenSource,      XLOperator::SetPenWidth,
    XLOperator::SetROP,           XLOperator::SetSourceTxMode,   XLOperator::SetCharBoldValue,
    XLOperator::SetClipMode,      XLOperator::SetCharSubMode,    XLOperator::CloseSubPath,
    XLOperator::NewPath,          XLOperator::PaintPath,         XLOperator::BezierPath,
    XLOperator::BezierRelPath,    XLOperator::Ellipse,           XLOperator::LinePath,
    XLOperator::LineRelPath,      XLOperator::Rectangle,         XLOperator::Text,
    XLOperator::BeginImage,       XLOperator::ReadImage,         XLOperator::EndImage,
    XLOperator::BeginRastPattern, XLOperator::ReadRastPattern,   XLOperator::EndRastPattern,
};
// The 22 operators left out include the streams, scan lines, SetPathToClip and the arc, chord and
// pie figures; an operator newly sent by the writer has to be listed and counted here.
static_assert(kXLWriterOperators.size() == 60);

// The protocol's name of an operator, for readable stream listings.
[[nodiscard]] constexpr const char* XLOperatorName(XLOperator op) {
  // Each case returns a literal, so the pointer stays valid for the whole run and the call works
  // in constant expressions.
  switch (op) {
    case XLOperator::BeginSession: return "BeginSession";
    case XLOperator::EndSession: return "EndSession";
    case XLOperator::BeginPage: return "BeginPage";
    case XLOperator::EndPage: return "EndPage";
    case XLOperator::Comment: return "Comment";
    case XLOperator::OpenDataSource: return "OpenDataSource";
    case XLOperator::CloseDataSource: return "CloseDataSource";
    case XLOperator::BeginFontHeader: return "BeginFontHeader";
    case XLOperator::ReadFontHeader: return "ReadFontHeader";
    case XLOperator::EndFontHeader: return "EndFontHeader";
    case XLOperator::BeginChar: return "BeginChar";
    case XLOperator::ReadChar: return "ReadChar";
    case XLOperator::EndChar: return "EndChar";
    case XLOperator::RemoveFont: return "RemoveFont";
    case XLOperator::SetCharAttributes: return "SetCharAttributes";
    case XLOperator::BeginStream: return "BeginStream";
    case XLOperator::ReadStream: return "ReadStream";
    case XLOperator::EndStream: return "EndStream";
    case XLOperator::ExecStream: return "ExecStream";
    case XLOperator::RemoveStream: return "RemoveStream";
    case XLOperator::PopGS: return "PopGS";
    case XLOperator::PushGS: return "PushGS";
    case XLOperator::SetClipReplace: return "SetClipReplace";
    case XLOperator::SetBrushSource: return "SetBrushSource";
    case XLOperator::SetCharAngle: return "SetCharAngle";
    case XLOperator::SetCharScale: return "SetCharScale";
    case XLOperator::SetCharShear: return "SetCharShear";
    case XLOperator::SetClipIntersect: return "SetClipIntersect";
    case XLOperator::SetClipRectangle: return "SetClipRectangle";
    case XLOperator::SetClipToPage: return "SetClipToPage";
    case XLOperator::SetColorSpace: return "SetColorSpace";
    case XLOperator::SetCursor: return "SetCursor";
    case XLOperator::SetCursorRel: return "SetCursorRel";
    case XLOperator::SetHalftoneMethod: return "SetHalftoneMethod";
    case XLOperator::SetFillMode: return "SetFillMode";
    case XLOperator::SetFont: return "SetFont";
    case XLOperator::SetLineDash: return "SetLineDash";
    case XLOperator::SetLineCap: return "SetLineCap";
    case XLOperator::SetLineJoin: return "SetLineJoin";
    case XLOperator::SetMiterLimit: return "SetMiterLimit";
    case XLOperator::SetPageDefaultCTM: return "SetPageDefaultCTM";
    case XLOperator::SetPageOrigin: return "SetPageOrigin";
    case XLOperator::SetPageRotation: return "SetPageRotation";
    case XLOperator::SetPageScale: return "SetPageScale";
    case XLOperator::SetPaintTxMode: return "SetPaintTxMode";
    case XLOperator::SetPenSource: return "SetPenSource";
    case XLOperator::SetPenWidth: return "SetPenWidth";
    case XLOperator::SetROP: return "SetROP";
    case XLOperator::SetSourceTxMode: return "SetSourceTxMode";
    case XLOperator::SetCharBoldValue: return "SetCharBoldValue";
    case XLOperator::SetClipMode: return "SetClipMode";
    case XLOperator::SetPathToClip: return "SetPathToClip";
    case XLOperator::SetCharSubMode: return "SetCharSubMode";
    case XLOperator::CloseSubPath: return "CloseSubPath";
    case XLOperator::NewPath: return "NewPath";
    case XLOperator::PaintPath: return "PaintPath";
    case XLOperator::ArcPath: return "ArcPath";
    case XLOperator::BezierPath: return "BezierPath";
    case XLOperator::BezierRelPath: return "BezierRelPath";
    case XLOperator::Chord: return "Chord";
    case XLOperator::ChordPath: return "ChordPath";
    case XLOperator::Ellipse: return "Ellipse";
    case XLOperator::EllipsePath: return "EllipsePath";
    case XLOperator::LinePath: return "LinePath";
    case XLOperator::LineRelPath: return "LineRelPath";
    case XLOperator::Pie: return "Pie";
    case XLOperator::PiePath: return "PiePath";
    case XLOperator::Rectangle: return "Rectangle";
    case XLOperator::RectanglePath: return "RectanglePath";
    case XLOperator::RoundRectangle: return "RoundRectangle";
    case XLOperator::RoundRectanglePath: return "RoundRectanglePath";
    case XLOperator::Text: return "Text";
    case XLOperator::TextPath: return "TextPath";
    case XLOperator::BeginImage: return "BeginImage";
    case XLOperator::ReadImage: return "ReadImage";
    case XLOperator::EndImage: return "EndImage";
    case XLOperator::BeginRastPattern: return "BeginRastPattern";
    case XLOperator::ReadRastPattern: return "ReadRastPattern";
    case XLOperator::EndRastPattern: return "EndRastPattern";
    case XLOperator::BeginScan: return "BeginScan";
    case XLOperator::EndScan: return "EndScan";
    case XLOperator::ScanLineRel: return "ScanLineRel";
  }
  // An unknown byte, for example 0xB7, ends here as null rather than as text, and a listing has to
  // handle that.
  return nullptr;
}

}  // namespace vorlgfx
