// The lowest layer of the PCL XL stream writer: typed values, attributes,
// operators, arrays and embedded data in the low-byte-first binding, written
// into the job's byte sink.
//
// Every operation returns 0 when all its bytes were accepted and -1 as soon as
// one write fails. The writer remembers its first failure: from then on every
// write fails without reaching the sink, so a job never sends a stream with a
// hole in it, until a new sink is attached for the next job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "xl/vocab/xl_attributes.h"
#include "xl/vocab/xl_data_types.h"
#include "xl/vocab/xl_operators.h"
#include "xl/xl_state_cache.h"

namespace vorlgfx {

// Where the stream goes: the job's output channel implements it.
class XLByteSink {
 public:
  virtual ~XLByteSink() = default;
  // Takes all `size` bytes (size > 0); false when they were not all accepted.
  virtual bool Write(const std::uint8_t* data, std::size_t size) = 0;
};

// The writer of one job: its sink, the state last sent and the failure record.
struct XLWriter {
  XLByteSink* sink = nullptr;
  XLStateCache cache{};             // zero-filled, as with a fresh PDEV
  std::uint64_t bytes_written = 0;  // bytes of this job accepted by the sink
  bool failed = false;
  std::uint64_t failed_at = 0;      // stream offset of the first failed write
};

// The most elements an array holds: its count is a uint16.
inline constexpr std::size_t kXLMaxArrayElements = 0xFFFF;

// Binds the writer to the sink of a new job and clears the byte count and the
// failure record; the state cache is left as it is.
void XLAttachSink(XLWriter& w, XLByteSink* sink);

// For a value that cannot be encoded (a count or length beyond its field):
// fails like a failed write, so that the operator it belongs to, which may
// already be partly out, ends the stream. Returns -1.
[[nodiscard]] int XLFailUnencodable(XLWriter& w);

// Hands bytes to the sink as they are. A zero-length write is accepted.
[[nodiscard]] int XLPutRawBytes(XLWriter& w, const void* data, std::size_t size);
[[nodiscard]] int XLPutRawBytes(XLWriter& w, std::span<const std::uint8_t> data);

[[nodiscard]] int XLPutOperator(XLWriter& w, XLOperator op);
// attr_ubyte and the identifier below 256, otherwise attr_uint16.
[[nodiscard]] int XLPutAttribute(XLWriter& w, XLAttribute id);
[[nodiscard]] int XLPutAttribute(XLWriter& w, std::uint16_t id);

[[nodiscard]] int XLPutUByte(XLWriter& w, std::uint8_t v);
[[nodiscard]] int XLPutUInt16(XLWriter& w, std::uint16_t v);
[[nodiscard]] int XLPutUInt32(XLWriter& w, std::uint32_t v);
[[nodiscard]] int XLPutSInt16(XLWriter& w, std::int16_t v);
[[nodiscard]] int XLPutReal32(XLWriter& w, float v);
[[nodiscard]] int XLPutUByteXY(XLWriter& w, std::uint8_t x, std::uint8_t y);
[[nodiscard]] int XLPutUInt16XY(XLWriter& w, std::uint16_t x, std::uint16_t y);
[[nodiscard]] int XLPutSInt16XY(XLWriter& w, std::int16_t x, std::int16_t y);
[[nodiscard]] int XLPutReal32XY(XLWriter& w, float x, float y);
[[nodiscard]] int XLPutUByteBox(XLWriter& w, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2);
[[nodiscard]] int XLPutSInt16Box(XLWriter& w, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);

// ubyte_xy when both values, read as unsigned 16-bit numbers, are at most 255
// (so a negative value always goes out as sint16_xy); otherwise sint16_xy.
[[nodiscard]] int XLPutXY(XLWriter& w, std::int16_t x, std::int16_t y);
// ubyte_box under the same rule for all four values; otherwise sint16_box.
[[nodiscard]] int XLPutBox(XLWriter& w, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);

// Arrays: the element tag, the element count (ubyte below 256, else uint16),
// the elements. An array holds at most 65535 elements: a longer one cannot be
// encoded and fails like a failed write (nothing of it is written).
[[nodiscard]] int XLPutUByteArray(XLWriter& w, std::span<const std::uint8_t> bytes);
[[nodiscard]] int XLPutUInt16Array(XLWriter& w, std::span<const std::uint16_t> elements);
[[nodiscard]] int XLPutSInt16Array(XLWriter& w, std::span<const std::int16_t> elements);
// Header-only forms (tag and count) for callers that write the elements.
[[nodiscard]] int XLPutUByteArrayHeader(XLWriter& w, std::size_t count);
[[nodiscard]] int XLPutUInt16ArrayHeader(XLWriter& w, std::size_t count);
[[nodiscard]] int XLPutSInt16ArrayHeader(XLWriter& w, std::size_t count);

// dataLengthByte and one byte below 256, otherwise dataLength and 4 bytes.
[[nodiscard]] int XLPutDataLength(XLWriter& w, std::uint32_t length);
// XLPutDataLength, then the bytes; more than 4 GiB cannot be encoded and fails
// like a failed write.
[[nodiscard]] int XLPutEmbeddedData(XLWriter& w, std::span<const std::uint8_t> data);

}  // namespace vorlgfx
