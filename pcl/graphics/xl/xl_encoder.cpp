// Typed values of the PCL XL binary binding, low byte first.
#include <bit>
#include <cstring>

#include "xl/xl_writer.h"

namespace vorlgfx {
namespace {


// One token assembled on the stack, so that a value goes to the sink in one write.
class Token {
 public:
  // The tag is the first byte of each token, so values are appended in the order the calls are
  // chained and put() comes last.
  explicit Token(XLDataType tag) { u8(static_cast<std::uint8_t>(tag)); }
  Token& u8(std::uint8_t v) {
    b_[n_++] = v;
    return *this;
  }
  // The casts keep the low 8 bits of each half: 0x1234 is stored as 34 12.
  Token& u16(std::uint16_t v) { return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8)); }
  Token& u32(std::uint32_t v) {
    return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16));
  }
  // The float's bit pattern is sent unchanged, so 1.0f (0x3F800000) goes out as 00 00 80 3F.
  Token& f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
  int put(XLWriter& w) const { return XLPutRawBytes(w, b_, n_); }

 private:
  // The longest token built here takes nine bytes: a tag with four 16-bit values or two floats.
  // u8() does not check the bound, so a longer token needs a larger buffer.
  std::uint8_t b_[12];
  std::size_t n_ = 0;
};

// The count of an array: a ubyte below 256, else a uint16.
int PutArrayHeader(XLWriter& w, XLDataType tag, std::size_t count) {
  // Checked before any byte is written. The uint16 cast below relies on this limit being no more
  // than 65535.
  if (count > kXLMaxArrayElements) return XLFailUnencodable(w);
  Token t(tag);
  // The count carries its own type tag: 255 goes out as the ubyte tag and FF, 256 as the uint16
  // tag and 00 01.
  if (count < 256) {
    t.u8(static_cast<std::uint8_t>(XLDataType::ubyte)).u8(static_cast<std::uint8_t>(count));
  } else {
    t.u8(static_cast<std::uint8_t>(XLDataType::uint16)).u16(static_cast<std::uint16_t>(count));
  }
  return t.put(w);
}

// 16-bit elements go out through a small stack buffer, a few hundred at a time.
template <typename T>
int PutArray16(XLWriter& w, XLDataType tag, std::span<const T> elements) {
  if (PutArrayHeader(w, tag, elements.size()) != 0) return -1;
  std::uint8_t chunk[512];
  std::size_t fill = 0;
  for (T e : elements) {
    // Signed elements keep their two's complement bits: -2 becomes 0xFFFE and is stored as FE FF.
    const auto v = static_cast<std::uint16_t>(e);
    chunk[fill++] = static_cast<std::uint8_t>(v);
    chunk[fill++] = static_cast<std::uint8_t>(v >> 8);
    // Equality is enough because fill grows by two and the buffer size is even. 300 elements give
    // one write of 512 bytes here and a last one of 88.
    if (fill == sizeof chunk) {
      if (XLPutRawBytes(w, chunk, fill) != 0) return -1;
      fill = 0;
    }
  }
  // fill is 0 for an empty array or a multiple of 256 elements; the zero-size write then succeeds
  // without reaching the sink.
  return XLPutRawBytes(w, chunk, fill);
}

}  // namespace

int XLFailUnencodable(XLWriter& w) {
  // Only the first failure sets failed_at; later ones leave it at the offset where the stream
  // stopped. The constant -1 lets callers return this call directly.
  if (!w.failed) {
    w.failed = true;
    w.failed_at = w.bytes_written;
  }
  return -1;
}

// Starts a new stream: offsets return to 0 and the failure flag is cleared. The state cache in the
// writer is not touched here.
void XLAttachSink(XLWriter& w, XLByteSink* sink) {
  w.sink = sink;
  w.bytes_written = 0;
  w.failed = false;
  w.failed_at = 0;
}

int XLPutRawBytes(XLWriter& w, const void* data, std::size_t size) {
  // Comes before the other checks because an empty span may have a null data pointer. A zero-size
  // write therefore returns 0 even when the writer has already failed.
  if (size == 0) return 0;
  // Once failed is set the sink is not called again, so nothing can follow a gap in the stream.
  // bytes_written grows only after the sink has accepted the whole block.
  if (!w.failed && w.sink != nullptr && data != nullptr &&
      w.sink->Write(static_cast<const std::uint8_t*>(data), size)) {
    w.bytes_written += size;
    return 0;
  }
  return XLFailUnencodable(w);
}

int XLPutRawBytes(XLWriter& w, std::span<const std::uint8_t> data) {
  return XLPutRawBytes(w, data.data(), data.size());
}

int XLPutOperator(XLWriter& w, XLOperator op) {
  const auto b = static_cast<std::uint8_t>(op);
  return XLPutRawBytes(w, &b, 1);
}

int XLPutAttribute(XLWriter& w, std::uint16_t id) {
  if (id < 256) return Token(XLDataType::attr_ubyte).u8(static_cast<std::uint8_t>(id)).put(w);
  return Token(XLDataType::attr_uint16).u16(id).put(w);
}

int XLPutAttribute(XLWriter& w, XLAttribute id) { return XLPutAttribute(w, static_cast<std::uint16_t>(id)); }

int XLPutUByte(XLWriter& w, std::uint8_t v) { return Token(XLDataType::ubyte).u8(v).put(w); }
int XLPutUInt16(XLWriter& w, std::uint16_t v) { return Token(XLDataType::uint16).u16(v).put(w); }
int XLPutUInt32(XLWriter& w, std::uint32_t v) { return Token(XLDataType::uint32).u32(v).put(w); }
int XLPutSInt16(XLWriter& w, std::int16_t v) {
  return Token(XLDataType::sint16).u16(static_cast<std::uint16_t>(v)).put(w);
}
int XLPutReal32(XLWriter& w, float v) { return Token(XLDataType::real32).f32(v).put(w); }

int XLPutUByteXY(XLWriter& w, std::uint8_t x, std::uint8_t y) {
  return Token(XLDataType::ubyte_xy).u8(x).u8(y).put(w);
}
int XLPutUInt16XY(XLWriter& w, std::uint16_t x, std::uint16_t y) {
  return Token(XLDataType::uint16_xy).u16(x).u16(y).put(w);
}
int XLPutSInt16XY(XLWriter& w, std::int16_t x, std::int16_t y) {
  return Token(XLDataType::sint16_xy).u16(static_cast<std::uint16_t>(x)).u16(static_cast<std::uint16_t>(y)).put(w);
}
int XLPutReal32XY(XLWriter& w, float x, float y) { return Token(XLDataType::real32_xy).f32(x).f32(y).put(w); }

int XLPutUByteBox(XLWriter& w, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2) {
  return Token(XLDataType::ubyte_box).u8(x1).u8(y1).u8(x2).u8(y2).put(w);
}
int XLPutSInt16Box(XLWriter& w, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  return Token(XLDataType::sint16_box)
      .u16(static_cast<std::uint16_t>(x1))
      .u16(static_cast<std::uint16_t>(y1))
      .u16(static_cast<std::uint16_t>(x2))
      .u16(static_cast<std::uint16_t>(y2))
      .put(w);
}

namespace {
// The unsigned cast turns negatives into large values, so one comparison tests both ends: -1
// becomes 65535 and is rejected.
constexpr bool FitsUByte(std::int16_t v) { return static_cast<std::uint16_t>(v) <= 255; }
}  // namespace

int XLPutXY(XLWriter& w, std::int16_t x, std::int16_t y) {
  // One tag covers both values, so both must fit: (255, 0) takes three bytes, (256, 0) takes five.
  if (FitsUByte(x) && FitsUByte(y)) {
    return XLPutUByteXY(w, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
  }
  return XLPutSInt16XY(w, x, y);
}

int XLPutBox(XLWriter& w, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  if (FitsUByte(x1) && FitsUByte(y1) && FitsUByte(x2) && FitsUByte(y2)) {
    return XLPutUByteBox(w, static_cast<std::uint8_t>(x1), static_cast<std::uint8_t>(y1),
                         static_cast<std::uint8_t>(x2), static_cast<std::uint8_t>(y2));
  }
  return XLPutSInt16Box(w, x1, y1, x2, y2);
}

// Writes the tag and count only; the caller must follow with exactly that many elements.
int XLPutUByteArrayHeader(XLWriter& w, std::size_t count) {
  return PutArrayHeader(w, XLDataType::ubyte_array, count);
}
int XLPutUInt16ArrayHeader(XLWriter& w, std::size_t count) {
  return PutArrayHeader(w, XLDataType::uint16_array, count);
}
int XLPutSInt16ArrayHeader(XLWriter& w, std::size_t count) {
  return PutArrayHeader(w, XLDataType::sint16_array, count);
}

int XLPutUByteArray(XLWriter& w, std::span<const std::uint8_t> bytes) {
  if (XLPutUByteArrayHeader(w, bytes.size()) != 0) return -1;
  return XLPutRawBytes(w, bytes);
}

int XLPutUInt16Array(XLWriter& w, std::span<const std::uint16_t> elements) {
  return PutArray16(w, XLDataType::uint16_array, elements);
}

int XLPutSInt16Array(XLWriter& w, std::span<const std::int16_t> elements) {
  return PutArray16(w, XLDataType::sint16_array, elements);
}

int XLPutDataLength(XLWriter& w, std::uint32_t length) {
  // 255 takes two bytes with its tag, 256 takes five, since the longer form is a full uint32.
  if (length < 256) return Token(XLDataType::dataLengthByte).u8(static_cast<std::uint8_t>(length)).put(w);
  return Token(XLDataType::dataLength).u32(length).put(w);
}

int XLPutEmbeddedData(XLWriter& w, std::span<const std::uint8_t> data) {
  // Tested before the cast, which would otherwise wrap a size of 2^32 to a length of 0.
  if (data.size() > 0xFFFFFFFFu) return XLFailUnencodable(w);
  if (XLPutDataLength(w, static_cast<std::uint32_t>(data.size())) != 0) return -1;
  return XLPutRawBytes(w, data);
}

}  // namespace vorlgfx
