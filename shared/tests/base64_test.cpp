// Base64 of the secret-text encoding against the RFC 4648 test vectors and
// the decoder's rules for white space, padding and short input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivershared/base64.h"
#include "drivershared/scrambler.h"

namespace {

std::string Encode(const std::string& in) {
  std::string out(static_cast<std::size_t>(Base64EncodedSize(static_cast<std::int32_t>(in.size()))), '\0');
  std::int32_t n = -1;
  EXPECT_EQ(Base64Encode(reinterpret_cast<const std::uint8_t*>(in.data()), static_cast<std::int32_t>(in.size()),
                         out.data(), &n, static_cast<std::int32_t>(out.size())),
            kScrambleOk);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string Decode(const std::string& in, std::int32_t* result = nullptr) {
  std::vector<std::uint8_t> out(in.size() + 3, 0xEE);
  std::int32_t n = -1;
  const std::int32_t r = Base64Decode(in.data(), static_cast<std::int32_t>(in.size()), out.data(), &n,
                                      static_cast<std::int32_t>(out.size()));
  if (result) *result = r;
  else EXPECT_EQ(r, kScrambleOk);
  return std::string(out.begin(), out.begin() + (n > 0 ? n : 0));
}

struct Vector {
  const char* plain;
  const char* encoded;
};

// RFC 4648, section 10 (the empty text is refused: a length of 0).
constexpr Vector kRfcVectors[] = {
    {"f", "Zg=="},     {"fo", "Zm8="},         {"foo", "Zm9v"},         {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="},
};

TEST(Base64, EncodesAndDecodesTheRfcVectors) {
  for (const Vector& v : kRfcVectors) {
    SCOPED_TRACE(v.plain);
    EXPECT_EQ(Encode(v.plain), v.encoded);
    EXPECT_EQ(Decode(v.encoded), v.plain);
  }
}

TEST(Base64, EncodesEveryByteValue) {
  const std::string bytes("\x00\xFF\xFE\x80\x7F", 5);
  EXPECT_EQ(Encode(bytes), "AP/+gH8=");
  EXPECT_EQ(Decode("AP/+gH8="), bytes);
}

TEST(Base64, DecoderSkipsWhiteSpaceAndStopsAtShortGroups) {
  const struct {
    const char* in;
    std::string out;
  } cases[] = {
      {"YW Jj", "abc"},
      {" \t\r\nYWJj", "abc"},
      {"YWJj\nYWJj", "abcabc"},
      {"YWI=", "ab"},
      {"YQ", ""},          // two characters without padding give no byte
      {"YWJ", "a"},        // three give only the first
      {"YQ==YWJj", "a"},   // padding ends the text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Decode(c.in), c.out);
  }
}

TEST(Base64, DecoderReadsNoFurtherThanTheLengthGiven) {
  // "YWJjYWJj" with a length of 4: the rest is not part of the text.
  const char text[] = {'Y', 'W', 'J', 'j', 'Y', 'W', 'J', 'j'};
  std::uint8_t out[8] = {};
  std::int32_t n = 0;
  ASSERT_EQ(Base64Decode(text, 4, out, &n, 3), kScrambleOk);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "abc");
}

TEST(Base64, RefusesBadArgumentsAndShortOutputs) {
  std::uint8_t bytes[4] = {'a', 'b', 'c', 'd'};
  char text[16] = {};
  std::int32_t n = 77;
  EXPECT_EQ(Base64Encode(nullptr, 3, text, &n, 16), kScrambleNullArgument);
  EXPECT_EQ(Base64Encode(bytes, 3, nullptr, &n, 16), kScrambleNullArgument);
  EXPECT_EQ(Base64Encode(bytes, 3, text, nullptr, 16), kScrambleNullArgument);
  EXPECT_EQ(Base64Encode(bytes, 0, text, &n, 16), kScrambleBadLength);
  EXPECT_EQ(Base64Encode(bytes, 3, text, &n, 0), kScrambleBadLength);
  // Four bytes need eight characters; nothing is written with seven.
  EXPECT_EQ(Base64Encode(bytes, 4, text, &n, 7), kScrambleNoRoom);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(text[0], '\0');

  EXPECT_EQ(Base64Decode("YWJj", 4, nullptr, &n, 3), kScrambleNullArgument);
  EXPECT_EQ(Base64Decode("YWJj", -1, bytes, &n, 3), kScrambleBadLength);
  // Five characters may need six bytes.
  EXPECT_EQ(Base64Decode("YWJjY", 5, bytes, &n, 5), kScrambleNoRoom);
}

TEST(Base64, EncodedSizeHasRoomForTheTerminator) {
  EXPECT_EQ(Base64EncodedSize(13), 21);
  EXPECT_EQ(Base64EncodedSize(12), 17);
  EXPECT_EQ(Base64EncodedSize(0), 1);
  EXPECT_EQ(Base64EncodedSize(-1), kScrambleNoMemory);
  EXPECT_EQ(Base64EncodedSize(0x7FFFFFFF), kScrambleNoMemory);
}

TEST(Base64, SpaceIsTabToCarriageReturnAndBlank) {
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(IsBase64Space(c), (c >= 9 && c <= 13) || c == 32);
  }
}

}  // namespace
