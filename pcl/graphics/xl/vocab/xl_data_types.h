// PCL XL data type tags (class 2.0/2.1, low-byte-first binding).
//
// Shared by the stream writer and the test decoder: the writer emits only the
// tags listed in kXLWriterDataTypes; the decoder reads every tag of the
// protocol's class 2.0/2.1 binary binding.
#pragma once

#include <array>
#include <cstdint>

namespace vorlgfx {

// Numbers the tags that say how the bytes after them are to be read. In the value tags the low
// three bits give the element type and the rest the shape, so 0xD3 is 0xD0 (a pair) plus 3
// (sint16): x then y, 4 bytes. The enumeration, the sweep array and the name switch cover the same
// 28 tags, while the writer's list is the part to expect in the driver's own output.
enum class XLDataType : std::uint8_t {
  ubyte = 0xC0,
  uint16 = 0xC1,
  uint32 = 0xC2,
  sint16 = 0xC3,
  sint32 = 0xC4,
  real32 = 0xC5,
  // An array carries its own count as a tagged integer between this tag and the elements: three
  // bytes go out as C8 C0 03 and then the bytes.
  ubyte_array = 0xC8,
  uint16_array = 0xC9,
  uint32_array = 0xCA,
  sint16_array = 0xCB,
  sint32_array = 0xCC,
  real32_array = 0xCD,
  ubyte_xy = 0xD0,
  uint16_xy = 0xD1,
  uint32_xy = 0xD2,
  sint16_xy = 0xD3,
  sint32_xy = 0xD4,
  real32_xy = 0xD5,
  // Boxes hold two corners, x1, y1, x2, y2, so a sint16_box has 8 bytes of value.
  ubyte_box = 0xE0,
  uint16_box = 0xE1,
  uint32_box = 0xE2,
  sint16_box = 0xE3,
  sint32_box = 0xE4,
  real32_box = 0xE5,
  attr_ubyte = 0xF8,
  attr_uint16 = 0xF9,
  // Opens embedded data with a 4-byte count, low byte first, where dataLengthByte has a single
  // byte and so reaches 255 at most: 300 bytes need FA 2C 01 00 00.
  dataLength = 0xFA,
  dataLengthByte = 0xFB,
};

// Every tag of the vocabulary, for sweeps over the enumeration.
inline constexpr std::array kXLAllDataTypes = {
    XLDataType::ubyte,        XLDataType::uint16,        XLDataType::uint32,       XLDataType::sint16,
    XLDataType::sint32,       XLDataType::real32,        XLDataType::ubyte_array,  XLDataType::uint16_array,
    XLDataType::uint32_array, XLDataType::sint16_array,  XLDataType::sint32_array, XLDataType::real32_array,
    XLDataType::ubyte_xy,     XLDataType::uint16_xy,     XLDataType::uint32_xy,    XLDataType::sint16_xy,
    XLDataType::sint32_xy,    XLDataType::real32_xy,     XLDataType::ubyte_box,    XLDataType::uint16_box,
    XLDataType::uint32_box,   XLDataType::sint16_box,    XLDataType::sint32_box,   XLDataType::real32_box,
    XLDataType::attr_ubyte,   XLDataType::attr_uint16,   XLDataType::dataLength,   XLDataType::dataLengthByte,
};
static_assert(kXLAllDataTypes.size() == 28);

// The tags the stream writer emits; no other tag ever leaves the driver.
inline constexpr std::array kXLWriterDataTypes = {
    XLDataType::ubyte,       XLDataType::uint16,       XLDataType::uint32,       XLDataType::sint16,
    XLDataType::real32,      XLDataType::ubyte_array,  XLDataType::uint16_array, XLDataType::sint16_array,
    XLDataType::ubyte_xy,    XLDataType::uint16_xy,    XLDataType::sint16_xy,    XLDataType::real32_xy,
    XLDataType::ubyte_box,   XLDataType::sint16_box,   XLDataType::attr_ubyte,   XLDataType::attr_uint16,
    XLDataType::dataLength,  XLDataType::dataLengthByte,
};
// Of the 32-bit integer tags only the plain uint32 is listed; signed values and coordinates go out
// in 16 bits or fewer, or as real32.
static_assert(kXLWriterDataTypes.size() == 18);

// The protocol's name of a tag, for readable stream listings.
[[nodiscard]] constexpr const char* XLDataTypeName(XLDataType t) {
  switch (t) {
    case XLDataType::ubyte: return "ubyte";
    case XLDataType::uint16: return "uint16";
    case XLDataType::uint32: return "uint32";
    case XLDataType::sint16: return "sint16";
    case XLDataType::sint32: return "sint32";
    case XLDataType::real32: return "real32";
    case XLDataType::ubyte_array: return "ubyte_array";
    case XLDataType::uint16_array: return "uint16_array";
    case XLDataType::uint32_array: return "uint32_array";
    case XLDataType::sint16_array: return "sint16_array";
    case XLDataType::sint32_array: return "sint32_array";
    case XLDataType::real32_array: return "real32_array";
    case XLDataType::ubyte_xy: return "ubyte_xy";
    case XLDataType::uint16_xy: return "uint16_xy";
    case XLDataType::uint32_xy: return "uint32_xy";
    case XLDataType::sint16_xy: return "sint16_xy";
    case XLDataType::sint32_xy: return "sint32_xy";
    case XLDataType::real32_xy: return "real32_xy";
    case XLDataType::ubyte_box: return "ubyte_box";
    case XLDataType::uint16_box: return "uint16_box";
    case XLDataType::uint32_box: return "uint32_box";
    case XLDataType::sint16_box: return "sint16_box";
    case XLDataType::sint32_box: return "sint32_box";
    case XLDataType::real32_box: return "real32_box";
    case XLDataType::attr_ubyte: return "attr_ubyte";
    case XLDataType::attr_uint16: return "attr_uint16";
    case XLDataType::dataLength: return "dataLength";
    case XLDataType::dataLengthByte: return "dataLengthByte";
  }
  // Null for a byte that is no tag listed here, such as 0xC6 or an operator byte; test before
  // using it as text.
  return nullptr;
}

}  // namespace vorlgfx
