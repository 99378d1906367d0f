// The stored form of secrets in printer data and the user's registry.
#include "pscommon/printerdata/stored_secret.h"

#include <array>
#include <cstdint>

#include "drivershared/scrambler.h"
#include "vplat/windows.h"

namespace pscommon {
namespace {

// Longer secrets than this are no secrets the printer takes; the stored form
// of the longest fits the registry's values easily.
constexpr std::size_t kMaxSecretChars = 256;
// UTF-16 takes two bytes a character, so 256 characters make 512 bytes.
constexpr std::size_t kMaxSecretBytes = kMaxSecretChars * 2;
// Base64 writes four characters for each started group of three bytes: 512 bytes make 171 groups,
// so 684 characters.
constexpr std::size_t kMaxStoredChars = 4 * ((kMaxSecretBytes + 2) / 3);

// Tests the character alone; where '=' stands in the text is not checked here.
bool IsBase64Character(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' ||
         c == u'/' || c == u'=';
}

bool CopyText(std::span<const char16_t> text, std::span<char16_t> out) {
  std::size_t length = 0;
  while (length < text.size() && text[length]) ++length;
  // An equal length is refused too, because the terminator needs a place: eight characters need
  // nine.
  if (length >= out.size()) return false;
  for (std::size_t i = 0; i < length; ++i) out[i] = text[i];
  out[length] = 0;
  return true;
}

}  // namespace

// Writes the mark and then the encoded UTF-16 bytes, the form UnwrapSecret reads back. When it
// returns false, `out` has not been touched.
bool WrapSecret(const char16_t* text, std::span<char16_t> out) {
  if (!text) return false;
  std::size_t length = 0;
  while (text[length] && length <= kMaxSecretChars) ++length;
  // The count stops at 257, enough to know the text is too long without reading on to its end.
  if (length > kMaxSecretChars || out.size() < WrappedSecretLength(length)) return false;
  if (length == 0) {
    // Nothing to hide: the empty text stays empty.
    out[0] = 0;
    return true;
  }
  std::array<std::uint8_t, kMaxSecretBytes> bytes{};
  for (std::size_t i = 0; i < length; ++i) {
    // Low byte first, so 'A' becomes 41 00; UnwrapSecret joins the pairs in the same order.
    bytes[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
  }
  std::array<char, kMaxStoredChars + 1> encoded{};
  std::int32_t written = 0;
  const std::int32_t result = EncodeScrambledBase64(bytes.data(), static_cast<std::int32_t>(length * 2),
                                                    encoded.data(), &written, static_cast<std::int32_t>(kMaxStoredChars));
  // Wiped before the result is looked at, so the failing path clears the plain bytes too.
  WipeSecret(bytes.data(), sizeof bytes);
  if (result != kScrambleOk) return false;
  out[0] = kStoredSecretMark;
  for (std::int32_t i = 0; i < written; ++i) out[1 + i] = static_cast<char16_t>(encoded[i]);
  out[1 + written] = 0;
  return true;
}

bool UnwrapSecret(std::span<const char16_t> stored, std::span<char16_t> out) {
  // Text without the mark is taken as plain and copied as it stands, which also covers the empty
  // text WrapSecret stores.
  if (stored.empty() || stored[0] != kStoredSecretMark) {
    if (CopyText(stored, out)) return true;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  const auto damaged = [] {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  };
  std::array<char, kMaxStoredChars + 1> encoded{};
  std::size_t length = 0;
  for (std::size_t i = 1; i < stored.size() && stored[i]; ++i) {
    if (length >= kMaxStoredChars || !IsBase64Character(stored[i])) return damaged();
    encoded[length++] = static_cast<char>(stored[i]);
  }
  if (length == 0 || length % 4 != 0) return damaged();
  // 684 Base64 characters can hold 513 bytes, one more than the longest secret, so the buffer is a
  // little larger than kMaxSecretBytes.
  std::array<std::uint8_t, kMaxSecretBytes + 3> bytes{};
  std::int32_t decoded = 0;
  const std::int32_t result = DecodeScrambledBase64(encoded.data(), static_cast<std::int32_t>(length), bytes.data(),
                                                    &decoded, static_cast<std::int32_t>(bytes.size()));
  // Without memory or the key the decoder leaves its own error; anything
  // else it refuses is no stored form.
  if (result != kScrambleOk && result != kScrambleNoMemory && result != kScrambleNoKey) (void)damaged();
  if (result == kScrambleOk && decoded % 2 != 0) (void)damaged();
  if (result == kScrambleOk && decoded % 2 == 0 && static_cast<std::size_t>(decoded / 2) >= out.size())
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
  bool ok = result == kScrambleOk && decoded % 2 == 0 && static_cast<std::size_t>(decoded / 2) < out.size();
  if (ok) {
    const std::size_t chars = static_cast<std::size_t>(decoded / 2);
    for (std::size_t i = 0; i < chars; ++i)
      out[i] = static_cast<char16_t>(bytes[2 * i] | (static_cast<unsigned>(bytes[2 * i + 1]) << 8));
    out[chars] = 0;
  }
  // Refusals after decoding fall through to here instead of returning early, so the plain bytes
  // are wiped on each of those paths.
  WipeSecret(bytes.data(), sizeof bytes);
  return ok;
}

}  // namespace pscommon
