// PCL XL attribute identifiers.
//
// Shared by the stream writer and the test decoder. The writer uses every
// identifier here except ControlPoint1, ControlPoint2 and BlockByteLength,
// which only the decoder needs to check the alternative attribute forms of
// the operators the writer emits. Every identifier is below 256, so the writer
// always sends them as attr_ubyte.
#pragma once

#include <array>
#include <cstdint>

namespace vorlgfx {

// Numbers the attributes that give PCL XL operators their arguments. In the stream an attribute
// follows its value and comes before the operator that uses it: a colour space of RGB goes out as
// C0 02 F8 03, which is the ubyte tag, the value, the attr_ubyte tag and ColorSpace. The
// enumeration, the array for sweeps and the name switch hold the same 77 entries, so a new
// attribute has to be entered in three places. The protocol fixes the numbers, gaps included, so
// none may be changed to close a gap.
enum class XLAttribute : std::uint16_t {
  PaletteDepth = 2,
  ColorSpace = 3,
  // Takes the place of a colour or pattern on SetBrushSource to switch filling off; NullPen does
  // the same for outlines on SetPenSource.
  NullBrush = 4,
  NullPen = 5,
  PaletteData = 6,
  // Refers to a pattern by the number that PatternDefineID gave it on BeginRastPattern, so the two
  // values must match and the definition must still be alive under its PatternPersistence.
  PatternSelectID = 8,
  GrayLevel = 9,
  RGBColor = 11,
  PatternOrigin = 12,
  // Scales a raster pattern where it is selected, whereas DestinationSize scales an image, or a
  // pattern where it is defined.
  NewDestinationSize = 13,
  MediaDestination = 36,
  MediaSize = 37,
  MediaSource = 38,
  MediaType = 39,
  Orientation = 40,
  PageAngle = 41,
  PageOrigin = 42,
  PageScale = 43,
  ROP3 = 44,
  TxMode = 45,
  // Given in place of MediaSize for a paper without a code. The numbers mean nothing without
  // CustomMediaSizeUnits: 210 by 297 in Millimeter and 2100 by 2970 in TenthsOfMillimeter are the
  // same sheet.
  CustomMediaSize = 47,
  CustomMediaSizeUnits = 48,
  PageCopies = 49,
  // Simplex and duplex modes exclude each other on BeginPage; DuplexPageSide goes with
  // DuplexPageMode to tell the front from the back.
  SimplexPageMode = 52,
  DuplexPageMode = 53,
  DuplexPageSide = 54,
  BoundingBox = 66,
  DashOffset = 67,
  EndPoint = 69,
  FillMode = 70,
  LineCapStyle = 71,
  LineJoinStyle = 72,
  MiterLength = 73,
  LineDashStyle = 74,
  PenWidth = 75,
  Point = 76,
  // Goes with PointType when coordinates follow the operator as embedded data, and the two fix its
  // length: 3 points of SInt16 take 3 * 2 * 2 = 12 bytes.
  NumberOfPoints = 77,
  SolidLine = 78,
  PointType = 80,
  ControlPoint1 = 81,
  ControlPoint2 = 82,
  ClipRegion = 83,
  ClipMode = 84,
  // The value is a code, not a bit count: a depth of 8 bits is sent as 2 (XLColorDepth::Bits8).
  ColorDepth = 98,
  // Rows in one data block, counted from StartLine; an image of 100 rows may go as StartLine 0
  // with 64 rows and StartLine 64 with 36.
  BlockHeight = 99,
  ColorMapping = 100,
  CompressMode = 101,
  DestinationSize = 103,
  PatternPersistence = 104,
  PatternDefineID = 105,
  SourceHeight = 107,
  SourceWidth = 108,
  StartLine = 109,
  // Each row is filled up to a multiple of this many bytes: 10 direct RGB pixels of 8 bits are 30
  // bytes, so a multiple of 4 makes the row 32.
  PadBytesMultiple = 110,
  BlockByteLength = 111,
  CommentData = 129,
  DataOrg = 130,
  // Sets the session's unit together with UnitsPerMeasure: Inch with 600 by 600 makes one user
  // unit 1/600 inch.
  Measure = 134,
  SourceType = 136,
  UnitsPerMeasure = 137,
  ErrorReport = 143,
  CharAngle = 161,
  CharCode = 162,
  CharDataSize = 163,
  CharScale = 164,
  CharShear = 165,
  CharSize = 166,
  FontHeaderLength = 167,
  FontName = 168,
  FontFormat = 169,
  // A number made from the PCL symbol set name, 32 times its number plus the letter's place in the
  // alphabet: 19U is 19 * 32 + 21 = 629.
  SymbolSet = 170,
  TextData = 171,
  CharSubModeArray = 172,
  WritingMode = 173,
  // Holds one advance per character of TextData, as YSpacingData does, so an array given here
  // needs as many entries as the text has characters.
  XSpacingData = 175,
  YSpacingData = 176,
  CharBoldValue = 177,
};

inline constexpr std::array kXLAllAttributes = {
    XLAttribute::PaletteDepth,     XLAttribute::ColorSpace,         XLAttribute::NullBrush,
    XLAttribute::NullPen,          XLAttribute::PaletteData,        XLAttribute::PatternSelectID,
    XLAttribute::GrayLevel,        XLAttribute::RGBColor,           XLAttribute::PatternOrigin,
    XLAttribute::NewDestinationSize, XLAttribute::MediaDestination, XLAttribute::MediaSize,
    XLAttribute::MediaSource,      XLAttribute::MediaType,          XLAttribute::Orientation,
    XLAttribute::PageAngle,        XLAttribute::PageOrigin,         XLAttribute::PageScale,
    XLAttribute::ROP3,             XLAttribute::TxMode,             XLAttribute::CustomMediaSize,
    XLAttribute::CustomMediaSizeUnits, XLAttribute::PageCopies,     XLAttribute::SimplexPageMode,
    XLAttribute::DuplexPageMode,   XLAttribute::DuplexPageSide,     XLAttribute::BoundingBox,
    XLAttribute::DashOffset,       XLAttribute::EndPoint,           XLAttribute::FillMode,
    XLAttribute::LineCapStyle,     XLAttribute::LineJoinStyle,      XLAttribute::MiterLength,
    XLAttribute::LineDashStyle,    XLAttribute::PenWidth,           XLAttribute::Point,
    XLAttribute::NumberOfPoints,   XLAttribute::SolidLine,          XLAttribute::PointType,
    XLAttribute::ControlPoint1,    XLAttribute::ControlPoint2,      XLAttribute::ClipRegion,
    XLAttribute::ClipMode,         XLAttribute::ColorDepth,         XLAttribute::BlockHeight,
    XLAttribute::ColorMapping,     XLAttribute::CompressMode,       XLAttribute::DestinationSize,
    XLAttribute::PatternPersistence, XLAttribute::PatternDefineID,  XLAttribute::SourceHeight,
    XLAttribute::SourceWidth,      XLAttribute::StartLine,          XLAttribute::PadBytesMultiple,
    XLAttribute::BlockByteLength,  XLAttribute::CommentData,        XLAttribute::DataOrg,
    XLAttribute::Measure,          XLAttribute::SourceType,         XLAttribute::UnitsPerMeasure,
    XLAttribute::ErrorReport,      XLAttribute::CharAngle,          XLAttribute::CharCode,
    XLAttribute::CharDataSize,     XLAttribute::CharScale,          XLAttribute::CharShear,
    XLAttribute::CharSize,         XLAttribute::FontHeaderLength,   XLAttribute::FontName,
    XLAttribute::FontFormat,       XLAttribute::SymbolSet,          XLAttribute::TextData,
    XLAttribute::CharSubModeArray, XLAttribute::WritingMode,        XLAttribute::XSpacingData,
    XLAttribute::YSpacingData,     XLAttribute::CharBoldValue,
};
// Checks the length only: an entry listed twice in place of another still gives 77.
static_assert(kXLAllAttributes.size() == 77);

// The protocol's name of an attribute, for readable stream listings.
[[nodiscard]] constexpr const char* XLAttributeName(XLAttribute a) {
  // Without a default case a compiler can warn about an enumerator left without a name.
  switch (a) {
    case XLAttribute::PaletteDepth: return "PaletteDepth";
    case XLAttribute::ColorSpace: return "ColorSpace";
    case XLAttribute::NullBrush: return "NullBrush";
    case XLAttribute::NullPen: return "NullPen";
    case XLAttribute::PaletteData: return "PaletteData";
    case XLAttribute::PatternSelectID: return "PatternSelectID";
    case XLAttribute::GrayLevel: return "GrayLevel";
    case XLAttribute::RGBColor: return "RGBColor";
    case XLAttribute::PatternOrigin: return "PatternOrigin";
    case XLAttribute::NewDestinationSize: return "NewDestinationSize";
    case XLAttribute::MediaDestination: return "MediaDestination";
    case XLAttribute::MediaSize: return "MediaSize";
    case XLAttribute::MediaSource: return "MediaSource";
    case XLAttribute::MediaType: return "MediaType";
    case XLAttribute::Orientation: return "Orientation";
    case XLAttribute::PageAngle: return "PageAngle";
    case XLAttribute::PageOrigin: return "PageOrigin";
    case XLAttribute::PageScale: return "PageScale";
    case XLAttribute::ROP3: return "ROP3";
    case XLAttribute::TxMode: return "TxMode";
    case XLAttribute::CustomMediaSize: return "CustomMediaSize";
    case XLAttribute::CustomMediaSizeUnits: return "CustomMediaSizeUnits";
    case XLAttribute::PageCopies: return "PageCopies";
    case XLAttribute::SimplexPageMode: return "SimplexPageMode";
    case XLAttribute::DuplexPageMode: return "DuplexPageMode";
    case XLAttribute::DuplexPageSide: return "DuplexPageSide";
    case XLAttribute::BoundingBox: return "BoundingBox";
    case XLAttribute::DashOffset: return "DashOffset";
    case XLAttribute::EndPoint: return "EndPoint";
    case XLAttribute::FillMode: return "FillMode";
    case XLAttribute::LineCapStyle: return "LineCapStyle";
    case XLAttribute::LineJoinStyle: return "LineJoinStyle";
    case XLAttribute::MiterLength: return "MiterLength";
    case XLAttribute::LineDashStyle: return "LineDashStyle";
    case XLAttribute::PenWidth: return "PenWidth";
    case XLAttribute::Point: return "Point";
    case XLAttribute::NumberOfPoints: return "NumberOfPoints";
    case XLAttribute::SolidLine: return "SolidLine";
    case XLAttribute::PointType: return "PointType";
    case XLAttribute::ControlPoint1: return "ControlPoint1";
    case XLAttribute::ControlPoint2: return "ControlPoint2";
    case XLAttribute::ClipRegion: return "ClipRegion";
    case XLAttribute::ClipMode: return "ClipMode";
    case XLAttribute::ColorDepth: return "ColorDepth";
    case XLAttribute::BlockHeight: return "BlockHeight";
    case XLAttribute::ColorMapping: return "ColorMapping";
    case XLAttribute::CompressMode: return "CompressMode";
    case XLAttribute::DestinationSize: return "DestinationSize";
    case XLAttribute::PatternPersistence: return "PatternPersistence";
    case XLAttribute::PatternDefineID: return "PatternDefineID";
    case XLAttribute::SourceHeight: return "SourceHeight";
    case XLAttribute::SourceWidth: return "SourceWidth";
    case XLAttribute::StartLine: return "StartLine";
    case XLAttribute::PadBytesMultiple: return "PadBytesMultiple";
    case XLAttribute::BlockByteLength: return "BlockByteLength";
    case XLAttribute::CommentData: return "CommentData";
    case XLAttribute::DataOrg: return "DataOrg";
    case XLAttribute::Measure: return "Measure";
    case XLAttribute::SourceType: return "SourceType";
    case XLAttribute::UnitsPerMeasure: return "UnitsPerMeasure";
    case XLAttribute::ErrorReport: return "ErrorReport";
    case XLAttribute::CharAngle: return "CharAngle";
    case XLAttribute::CharCode: return "CharCode";
    case XLAttribute::CharDataSize: return "CharDataSize";
    case XLAttribute::CharScale: return "CharScale";
    case XLAttribute::CharShear: return "CharShear";
    case XLAttribute::CharSize: return "CharSize";
    case XLAttribute::FontHeaderLength: return "FontHeaderLength";
    case XLAttribute::FontName: return "FontName";
    case XLAttribute::FontFormat: return "FontFormat";
    case XLAttribute::SymbolSet: return "SymbolSet";
    case XLAttribute::TextData: return "TextData";
    case XLAttribute::CharSubModeArray: return "CharSubModeArray";
    case XLAttribute::WritingMode: return "WritingMode";
    case XLAttribute::XSpacingData: return "XSpacingData";
    case XLAttribute::YSpacingData: return "YSpacingData";
    case XLAttribute::CharBoldValue: return "CharBoldValue";
  }
  // Reached for a number outside the enumeration, such as 7 cast from a stream byte; the caller
  // has to test for null before printing.
  return nullptr;
}

}  // namespace vorlgfx
