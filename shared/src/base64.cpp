// Base64 encoder and decoder of the secret-text encoding.
#include "drivershared/base64.h"

#include <array>
#include <limits>

#include "drivershared/scrambler.h"

namespace {

// Base64 text is made from bytes and turned back again, with kDecode built at compile time from
// kAlphabet so that the two directions cannot disagree. Both directions refuse null pointers
// first, then lengths or capacities of 0 or less, then set *out_length to 0 and check the capacity
// before a byte is written. The codes they return are the scrambler's, whose combined operations
// call them.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static_assert(sizeof(kAlphabet) == 64 + 1);

// Value of each character; characters outside the alphabet (and "=") are 0.
constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
  // "A" has the value 0 too, so the table cannot tell it from "=" or a foreign character; the
  // decoder compares the character itself to find padding.
  std::array<std::uint8_t, 256> table{};
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}
constexpr auto kDecode = MakeDecodeTable();

}  // namespace

bool IsBase64Space(int character) { return (character >= 9 && character <= 13) || character == 32; }

std::int32_t Base64EncodedSize(std::int32_t n) {
  if (n < 0) return kScrambleNoMemory;
  // The sum is taken in 64 bits because n + 2 would overflow near the 32-bit limit. For 13 bytes:
  // 15 / 3 * 4 + 1 = 21, the last one for a terminator.
  const std::int64_t size = (static_cast<std::int64_t>(n) + 2) / 3 * 4 + 1;
  if (size > std::numeric_limits<std::int32_t>::max()) return kScrambleNoMemory;
  return static_cast<std::int32_t>(size);
}

std::int32_t Base64Encode(const std::uint8_t* input, std::int32_t length, char* output, std::int32_t* out_length,
                          std::int32_t capacity) {
  if (!input || !output || !out_length) return kScrambleNullArgument;
  if (length <= 0 || capacity <= 0) return kScrambleBadLength;
  *out_length = 0;
  const std::int64_t needed = (static_cast<std::int64_t>(length) + 2) / 3 * 4;
  if (capacity < needed) return kScrambleNoRoom;

  std::int32_t n = 0;
  for (std::int32_t i = 0; i < length; i += 3) {
    const std::int32_t left = length - i;
    const std::uint32_t b0 = input[i];
    const std::uint32_t b1 = left > 1 ? input[i + 1] : 0;
    // Missing bytes count as 0, so a last group of one byte, "f", gives "Zg" and then two "=" from
    // the tests on `left`.
    const std::uint32_t b2 = left > 2 ? input[i + 2] : 0;
    const std::uint32_t group = (b0 << 16) | (b1 << 8) | b2;
    output[n++] = kAlphabet[(group >> 18) & 0x3F];
    output[n++] = kAlphabet[(group >> 12) & 0x3F];
    output[n++] = left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    output[n++] = left > 2 ? kAlphabet[group & 0x3F] : '=';
  }
  *out_length = n;
  return kScrambleOk;
}

std::int32_t Base64Decode(const char* input, std::int32_t length, std::uint8_t* output, std::int32_t* out_length,
                          std::int32_t capacity) {
  if (!input || !output || !out_length) return kScrambleNullArgument;
  if (length <= 0 || capacity <= 0) return kScrambleBadLength;
  *out_length = 0;
  // White space counts towards `length` here, so a text with blanks asks for more room than its
  // bytes take up.
  if (capacity < (static_cast<std::int64_t>(length) + 3) / 4 * 3) return kScrambleNoRoom;

  // The text may come without a terminator: a position past `length` reads
  // as the end.
  std::int32_t pos = 0;
  auto at = [&](std::int32_t p) -> int { return p < length ? static_cast<unsigned char>(input[p]) : 0; };
  auto skip_space = [&] {
    while (at(pos) != 0 && IsBase64Space(at(pos))) ++pos;
  };
  std::int32_t written = 0;
  auto put = [&](std::uint32_t byte) {
    if (written < capacity) output[written++] = static_cast<std::uint8_t>(byte);
  };

  skip_space();
  while (at(pos) != 0) {
    const int c0 = at(pos++);
    skip_space();
    const int c1 = at(pos);
    if (c1 == 0) break;
    ++pos;
    skip_space();
    const int c2 = at(pos);
    if (c2 == 0) break;
    ++pos;
    skip_space();
    const int c3 = at(pos);
    if (c3 != 0) ++pos;

    const std::uint32_t v0 = kDecode[c0], v1 = kDecode[c1], v2 = kDecode[c2], v3 = kDecode[c3];
    put((v0 << 2) | (v1 >> 4));
    // For "YWI=" the values are 24, 22, 8 and 0: the first byte is 96 + 1 = 97, the second (352 +
    // 2) & 0xFF = 98, and the "=" then ends the loop.
    if (c3 != 0 && c2 != '=') put(((v1 << 4) | (v2 >> 2)) & 0xFF);
    if (c3 == 0 || c3 == '=') break;
    put(((v2 << 6) | v3) & 0xFF);
    skip_space();
  }
  *out_length = written;
  return kScrambleOk;
}
