// The bounds-checked reader and writer, and the test byte comparison.
#include <gtest/gtest.h>

#include <limits>

#include "byte_compare.h"
#include "vplat/bytes.h"

using vbytes::ByteReader;
using vbytes::ByteWriter;

// Checks a bounds-checked byte reader, a writer that either grows or fills a fixed buffer, and the
// hex and comparison helpers used for expected bytes. A read answers with a bool and fills an out
// parameter, so after a refusal the tests look at the result, the old value and the position. The
// writer chains its calls and keeps a failure for ok() to report at the end.
TEST(ByteReader, ReadsLittleEndianAndStopsAtTheEnd) {
  const auto data = vtest::hex("01 02 03 04 05 06 07 08 09");
  ByteReader r(data);
  std::uint16_t a;
  std::uint32_t b;
  std::uint16_t c;
  ASSERT_TRUE(r.u16(a));
  ASSERT_TRUE(r.u32(b));
  ASSERT_TRUE(r.u16(c));
  EXPECT_EQ(a, 0x0201);
  EXPECT_EQ(b, 0x06050403u);
  EXPECT_EQ(c, 0x0807);
  std::uint32_t d = 0xDEADBEEF;
  EXPECT_FALSE(r.u32(d));  // one byte left
  EXPECT_EQ(d, 0xDEADBEEFu);
  EXPECT_EQ(r.pos(), 8u);  // a failed read does not move
  std::uint8_t e;
  ASSERT_TRUE(r.u8(e));
  EXPECT_TRUE(r.at_end());
}

TEST(ByteReader, OffsetsAndLengthsNeverOverflow) {
  const auto data = vtest::hex("00 11 22 33");
  ByteReader r(data);
  std::span<const std::uint8_t> s;
  EXPECT_FALSE(r.bytes(std::numeric_limits<std::size_t>::max(), s));
  EXPECT_FALSE(r.skip(5));
  EXPECT_FALSE(r.seek(5));
  // The size itself is a valid position: it is the end, where only an empty read succeeds.
  EXPECT_TRUE(r.seek(4));
  EXPECT_TRUE(r.bytes(0, s));
  std::uint16_t v = 0;
  // Adding the two-byte width to max - 1 wraps to 0, so a plain end <= size test would let this
  // through.
  EXPECT_FALSE(r.peek_at(std::numeric_limits<std::size_t>::max() - 1, v));
  EXPECT_TRUE(r.peek_at(2, v));
  EXPECT_EQ(v, 0x3322);
  // Here 3 + max wraps to 2, which looks smaller than 4.
  EXPECT_FALSE(vbytes::in_bounds(4, 3, std::numeric_limits<std::size_t>::max()));
}

TEST(ByteReader, SignedFloatAndBigEndian) {
  const auto data = vtest::hex("FF FF 00 00 00 00 80 3F 12 34 00 00 00 01");
  ByteReader r(data);
  std::int16_t s;
  float f;
  std::uint16_t be;
  std::uint32_t be32;
  ASSERT_TRUE(r.i16(s) && r.skip(2) && r.f32(f) && r.u16be(be) && r.u32be(be32));
  EXPECT_EQ(s, -1);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(be, 0x1234);
  EXPECT_EQ(be32, 1u);
}

TEST(ByteWriter, GrowsAndPatches) {
  ByteWriter w;
  w.u8(0xD0).u16(0xFFFF).u32(1).f32(1.0f).text("AB").utf16(u"C");
  ASSERT_TRUE(w.patch_u16(1, 0x1234));
  // The buffer holds 15 bytes, so a four-byte patch at 12 would end at 16.
  EXPECT_FALSE(w.patch_u32(w.size() - 3, 0));
  EXPECT_BYTES_EQ(vtest::hex("D0 34 12 01 00 00 00 00 00 80 3F 41 42 43 00"), w.buffer());
}

TEST(ByteWriter, FixedBufferRemembersOverflow) {
  std::uint8_t buf[5] = {};
  ByteWriter w{std::span<std::uint8_t>(buf)};
  w.u32(0x04030201);
  EXPECT_TRUE(w.ok());
  w.u16(0xAAAA);  // does not fit: nothing written
  EXPECT_FALSE(w.ok());
  // One byte is still free, but a failed writer takes nothing more, so the last byte stays 0.
  w.u8(9);  // stays failed
  EXPECT_EQ(w.size(), 4u);
  EXPECT_BYTES_EQ(vtest::hex("01 02 03 04 00"), buf);
}

TEST(ByteCompare, NamesTheFirstDifference) {
  const auto a = vtest::hex("00 01 02 03");
  const auto b = vtest::hex("00 01 FF 03 04");
  auto r = vtest::BytesEqual(a, b);
  ASSERT_FALSE(r);
  const std::string msg = r.message();
  EXPECT_NE(msg.find("offset 2"), std::string::npos) << msg;
  EXPECT_NE(msg.find("[FF]"), std::string::npos) << msg;
  EXPECT_NE(msg.find("expected 4 bytes, actual 5 bytes"), std::string::npos) << msg;
  EXPECT_TRUE(vtest::BytesEqual(a, a));
  EXPECT_THROW(vtest::hex("0"), std::invalid_argument);
  // A # hides the rest of its line, so FF is not parsed.
  EXPECT_EQ(vtest::hex("0a # comment FF\n 0B"), (vtest::Bytes{0x0A, 0x0B}));
}
