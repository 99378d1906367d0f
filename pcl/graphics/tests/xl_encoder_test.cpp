// Typed values, attributes, arrays and embedded data, byte for byte.
#include <functional>
#include <set>
#include <string>

#include "xl_test_sink.h"

namespace vorlgfx::testing {
namespace {

using vtest::hex;

// Checks the low-level put routines of the XL writer by comparing the bytes that reach a capturing
// sink with hex literals. The table test runs its cases on one shared writer, and Take() hands
// over and empties what was captured, so each case sees only its own bytes. Further tests provoke
// a failure, by an oversized array or a refusing sink, and follow the writer's failed state, which
// lasts until XLAttachSink starts a new stream. The final test looks for duplicates in the tables
// of enumerators.
struct EncodeCase {
  const char* what;
  std::function<int(XLWriter&)> put;
  const char* bytes;
};

TEST_F(XLWriterTest, EncodesEveryValueFormLowByteFirst) {
  // A value is a tag byte followed by its data: 600 is 0x0258 and goes out as 58 02, and -256 is
  // 0xFF00 and goes out as 00 FF. The automatic pair and box forms take the byte form only if each
  // value lies in 0..255; a single 256 or -1 moves the whole group to the signed 16-bit form.
  const EncodeCase cases[] = {
      {"operator", [](XLWriter& w) { return XLPutOperator(w, XLOperator::SetCursor); }, "6B"},
      {"attribute 255", [](XLWriter& w) { return XLPutAttribute(w, std::uint16_t{255}); }, "F8 FF"},
      {"attribute 256", [](XLWriter& w) { return XLPutAttribute(w, std::uint16_t{256}); }, "F9 00 01"},
      {"attribute by name", [](XLWriter& w) { return XLPutAttribute(w, XLAttribute::Point); }, "F8 4C"},
      {"ubyte", [](XLWriter& w) { return XLPutUByte(w, 0xAB); }, "C0 AB"},
      {"uint16", [](XLWriter& w) { return XLPutUInt16(w, 0x1234); }, "C1 34 12"},
      {"uint32", [](XLWriter& w) { return XLPutUInt32(w, 0x12345678); }, "C2 78 56 34 12"},
      {"sint16 -2", [](XLWriter& w) { return XLPutSInt16(w, -2); }, "C3 FE FF"},
      {"real32 1.0", [](XLWriter& w) { return XLPutReal32(w, 1.0f); }, "C5 00 00 80 3F"},
      {"ubyte_xy", [](XLWriter& w) { return XLPutUByteXY(w, 1, 2); }, "D0 01 02"},
      {"uint16_xy", [](XLWriter& w) { return XLPutUInt16XY(w, 600, 600); }, "D1 58 02 58 02"},
      {"sint16_xy", [](XLWriter& w) { return XLPutSInt16XY(w, -1, 300); }, "D3 FF FF 2C 01"},
      {"real32_xy", [](XLWriter& w) { return XLPutReal32XY(w, 2.0f, 0.5f); }, "D5 00 00 00 40 00 00 00 3F"},
      {"ubyte_box", [](XLWriter& w) { return XLPutUByteBox(w, 1, 2, 3, 4); }, "E0 01 02 03 04"},
      {"sint16_box", [](XLWriter& w) { return XLPutSInt16Box(w, -1, 2, 256, -256); }, "E3 FF FF 02 00 00 01 00 FF"},
      // The automatic pair and box forms.
      {"xy 255,255", [](XLWriter& w) { return XLPutXY(w, 255, 255); }, "D0 FF FF"},
      {"xy 256,0", [](XLWriter& w) { return XLPutXY(w, 256, 0); }, "D3 00 01 00 00"},
      {"xy -1,0", [](XLWriter& w) { return XLPutXY(w, -1, 0); }, "D3 FF FF 00 00"},
      {"box within a byte", [](XLWriter& w) { return XLPutBox(w, 0, 10, 255, 20); }, "E0 00 0A FF 14"},
      {"box with -1", [](XLWriter& w) { return XLPutBox(w, 0, 0, 10, -1); }, "E3 00 00 00 00 0A 00 FF FF"},
      // Arrays: the count as ubyte below 256, as uint16 from 256 on.
      {"ubyte array of 3", [](XLWriter& w) { const std::uint8_t b[] = {1, 2, 3}; return XLPutUByteArray(w, b); },
       "C8 C0 03 01 02 03"},
      {"uint16 array", [](XLWriter& w) { const std::uint16_t e[] = {0x41, 0x1234}; return XLPutUInt16Array(w, e); },
       "C9 C0 02 41 00 34 12"},
      {"sint16 array", [](XLWriter& w) { const std::int16_t e[] = {-1, 5}; return XLPutSInt16Array(w, e); },
       "CB C0 02 FF FF 05 00"},
      {"empty ubyte array", [](XLWriter& w) { return XLPutUByteArray(w, {}); }, "C8 C0 00"},
      {"ubyte array header of 255", [](XLWriter& w) { return XLPutUByteArrayHeader(w, 255); }, "C8 C0 FF"},
      {"uint16 array header of 256", [](XLWriter& w) { return XLPutUInt16ArrayHeader(w, 256); }, "C9 C1 00 01"},
      {"sint16 array header of 65535", [](XLWriter& w) { return XLPutSInt16ArrayHeader(w, 65535); }, "CB C1 FF FF"},
      // Data lengths: one byte below 256, four from 256 on.
      {"data length 255", [](XLWriter& w) { return XLPutDataLength(w, 255); }, "FB FF"},
      {"data length 256", [](XLWriter& w) { return XLPutDataLength(w, 256); }, "FA 00 01 00 00"},
      {"embedded data", [](XLWriter& w) { const std::uint8_t b[] = {9, 8}; return XLPutEmbeddedData(w, b); },
       "FB 02 09 08"},
      {"raw bytes", [](XLWriter& w) { return XLPutRawBytes(w, "AB", 2); }, "41 42"},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The call has to come before Take(), which would otherwise return an empty stream.
    EXPECT_EQ(0, c.put(w()));
    EXPECT_BYTES_EQ(hex(c.bytes), Take());
  }
}

TEST_F(XLWriterTest, LongArraysAndDataCarryTheirFullCounts) {
  const std::vector<std::uint8_t> bytes300(300, 0x5A);
  // 300 is 0x012C, so the count needs the uint16 form and reads 2C 01.
  ASSERT_EQ(0, XLPutUByteArray(w(), bytes300));
  vtest::Bytes expected = hex("C8 C1 2C 01");  // ubyte_array, count uint16 300
  expected.insert(expected.end(), bytes300.begin(), bytes300.end());
  EXPECT_BYTES_EQ(expected, Take());

  const std::vector<std::uint8_t> data256(256, 0x11);
  ASSERT_EQ(0, XLPutEmbeddedData(w(), data256));
  expected = hex("FA 00 01 00 00");  // dataLength 256
  expected.insert(expected.end(), data256.begin(), data256.end());
  EXPECT_BYTES_EQ(expected, Take());

  const std::vector<std::uint8_t> data255(255, 0x22);
  ASSERT_EQ(0, XLPutEmbeddedData(w(), data255));
  expected = hex("FB FF");
  expected.insert(expected.end(), data255.begin(), data255.end());
  EXPECT_BYTES_EQ(expected, Take());

  // 16-bit elements are written in pieces; all of them must arrive in order.
  std::vector<std::uint16_t> many(1000);
  // 257 is odd, so the products stay distinct modulo 65536 and a lost, repeated or swapped piece
  // shows up. Element 1 is 0x0101; element 256 wraps to 0x0100, so from there on the two bytes of
  // an element can differ and a swap within it shows as well.
  for (std::size_t k = 0; k < many.size(); ++k) many[k] = static_cast<std::uint16_t>(k * 257);
  ASSERT_EQ(0, XLPutUInt16Array(w(), many));
  const vtest::Bytes got = Take();
  // Four header bytes, then two per element; the count 1000 is 0x03E8.
  ASSERT_EQ(4u + 2000u, got.size());
  EXPECT_BYTES_EQ(hex("C9 C1 E8 03"), std::span(got).first(4));
  for (std::size_t k = 0; k < many.size(); ++k) {
    ASSERT_EQ(many[k], got[4 + 2 * k] | (got[5 + 2 * k] << 8)) << "element " << k;
  }
}

TEST_F(XLWriterTest, ArrayTooLongForItsCountIsRefusedAndEndsTheStream) {
  // One more than a uint16 count can express.
  const std::vector<std::uint8_t> too_long(65536, 0);
  EXPECT_EQ(-1, XLPutUByteArray(w(), too_long));
  // The length is checked before the header goes out, so a refused array leaves no partial bytes
  // behind.
  EXPECT_TRUE(Take().empty());
  EXPECT_TRUE(w().failed);
  // Nothing more reaches the sink: the operator it belonged to cannot be completed.
  EXPECT_EQ(-1, XLPutOperator(w(), XLOperator::Comment));
  EXPECT_TRUE(Take().empty());

  // Attaching a sink, even the same one, clears the failed state; without this the next write
  // would return -1.
  XLAttachSink(w(), &sink_);
  // 65535 is the largest count that fits, written as FF FF.
  const std::vector<std::uint8_t> longest(65535, 0);
  EXPECT_EQ(0, XLPutUByteArray(w(), longest));
  const vtest::Bytes got = Take();
  ASSERT_EQ(4u + 65535u, got.size());
  EXPECT_BYTES_EQ(hex("C8 C1 FF FF"), std::span(got).first(4));
}

TEST_F(XLWriterTest, FirstFailureIsRememberedAndLaterWritesNeverReachTheSink) {
  // The sink numbers its writes from 0, so this refuses the second one. A ubyte with its tag
  // arrives as a single write.
  sink_.fail_write = 1;
  EXPECT_EQ(0, XLPutUByte(w(), 1));   // write 0
  EXPECT_EQ(-1, XLPutUByte(w(), 2));  // write 1 refused
  EXPECT_EQ(-1, XLPutUByte(w(), 3));  // the sink would take it, but the stream has a hole
  // The refused write is counted, but the third call is stopped in the writer and never adds to
  // it.
  EXPECT_EQ(2, sink_.writes);
  EXPECT_TRUE(w().failed);
  // The offset where the hole begins: only C0 01 was accepted before it.
  EXPECT_EQ(2u, w().failed_at);
  EXPECT_EQ(2u, w().bytes_written);
  EXPECT_BYTES_EQ(hex("C0 01"), Take());

  // A zero-length write is accepted without touching the sink.
  EXPECT_EQ(0, XLPutRawBytes(w(), nullptr, 0));

  // The next job's sink starts clean.
  CaptureSink next;
  XLAttachSink(w(), &next);
  EXPECT_FALSE(w().failed);
  EXPECT_EQ(0, XLPutUByte(w(), 4));
  EXPECT_BYTES_EQ(hex("C0 04"), next.bytes);
  // Offsets count from the start of the new job's stream.
  next.fail_write = 1;
  // `next` has already taken its write 0, so this one is refused. The offsets read 2 and not 4, as
  // they would if the first job's two bytes were still counted.
  EXPECT_EQ(-1, XLPutUByte(w(), 5));
  EXPECT_EQ(2u, w().bytes_written);
  EXPECT_EQ(2u, w().failed_at);
}

TEST(XLWriter, WithoutASinkEveryWriteFails) {
  // A default-constructed writer has no sink, and a write on it reports the failure through the
  // return value and `failed`.
  XLWriter w;
  EXPECT_EQ(-1, XLPutOperator(w, XLOperator::EndPage));
  EXPECT_TRUE(w.failed);
}

// Every enumerator of each vocabulary has its own value and its own name.
template <typename E, std::size_t N>
void ExpectDistinctNamesAndValues(const std::array<E, N>& all, const char* (*name)(E)) {
  std::set<std::string> names;
  std::set<long> values;
  for (E e : all) {
    const char* n = name(e);
    // This has to stop the test before the insert below, since a std::string must not be built
    // from a null pointer.
    ASSERT_NE(nullptr, n) << static_cast<long>(e);
    // insert reports false in `second` if the entry is already there, which is how a duplicate is
    // found.
    EXPECT_TRUE(names.insert(n).second) << n;
    EXPECT_TRUE(values.insert(static_cast<long>(e)).second) << n;
  }
}

TEST(XLVocabulary, EveryTagAttributeAndOperatorHasOneNameAndValue) {
  // An enumerator is checked only if it is listed in its kXLAll array, so a new one has to be
  // added there too.
  ExpectDistinctNamesAndValues(kXLAllDataTypes, XLDataTypeName);
  ExpectDistinctNamesAndValues(kXLAllAttributes, XLAttributeName);
  ExpectDistinctNamesAndValues(kXLAllOperators, XLOperatorName);
}

}  // namespace
}  // namespace vorlgfx::testing
