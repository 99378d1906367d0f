// PCL XL enumerated attribute values that the writer sends and the test
// decoder interprets (colour spaces, image depths, compression, fill and line
// styles, units). Values the driver takes from tables or settings (media
// sizes and sources, ROP3 codes, symbol sets) are plain numbers, not listed.
#pragma once

#include <cstdint>

namespace vorlgfx {

// ColorSpace, and the colour space of palettes and raster patterns.
enum class XLColorSpace : std::uint8_t {
  Gray = 1,
  RGB = 2,
  SRGB = 6,  // class 2.1
};

// ColorMapping of images and raster patterns.
enum class XLColorMapping : std::uint8_t {
  Direct = 0,
  Indexed = 1,
};

// ColorDepth of images and patterns, and PaletteDepth of palettes.
enum class XLColorDepth : std::uint8_t {
  Bits1 = 0,
  Bits4 = 1,
  Bits8 = 2,
};

// CompressMode of image and pattern blocks.
enum class XLCompressMode : std::uint8_t {
  None = 0,
  RLE = 1,
  JPEG = 2,
  DeltaRow = 3,
};

// ClipRegion of SetClipReplace and SetClipRectangle.
enum class XLClipRegion : std::uint8_t {
  Interior = 0,
  Exterior = 1,
};

// FillMode, and ClipMode, which shares the same rules.
enum class XLFillMode : std::uint8_t {
  NonZeroWinding = 0,
  EvenOdd = 1,
};

enum class XLLineCap : std::uint8_t {
  Butt = 0,
  Round = 1,
  Square = 2,
  Triangle = 3,
};

enum class XLLineJoin : std::uint8_t {
  Miter = 0,
  Round = 1,
  Bevel = 2,
  None = 3,
};

// TxMode of SetPaintTxMode and SetSourceTxMode.
enum class XLTxMode : std::uint8_t {
  Opaque = 0,
  Transparent = 1,
};

// The data-type codes of the PointType attribute.
enum class XLPointType : std::uint8_t {
  UByte = 0,
  SByte = 1,
  UInt16 = 2,
  SInt16 = 3,
};

// Measure of BeginSession and CustomMediaSizeUnits of BeginPage.
enum class XLMeasure : std::uint8_t {
  Inch = 0,
  Millimeter = 1,
  TenthsOfMillimeter = 2,
};

// DataOrg of OpenDataSource.
enum class XLDataOrg : std::uint8_t {
  BinaryHighByteFirst = 0,
  BinaryLowByteFirst = 1,
};

// SourceType of OpenDataSource.
enum class XLSourceType : std::uint8_t {
  Default = 0,
};

// PatternPersistence of BeginRastPattern.
enum class XLPatternPersistence : std::uint8_t {
  Temporary = 0,
  Page = 1,
  Session = 2,
};

// WritingMode of SetCharAttributes.
enum class XLWritingMode : std::uint8_t {
  Horizontal = 0,
  Vertical = 1,
};

// The one entry of CharSubModeArray.
enum class XLCharSubMode : std::uint8_t {
  NoSubstitution = 0,
  VerticalSubstitution = 1,
};

// Orientation of BeginPage.
enum class XLOrientation : std::uint8_t {
  Portrait = 0,
  Landscape = 1,
  ReversePortrait = 2,
  ReverseLandscape = 3,
};

}  // namespace vorlgfx
