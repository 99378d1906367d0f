// Secret texts to and from their stored form.
#include "pscommon/text/secret_text.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "drivershared/exact_text.h"
#include "drivershared/scrambler.h"

namespace pscommon {
namespace {

// The multibyte and UTF-16 work buffers of the UTF-16 forms.
constexpr std::size_t kWideWork = 128;

// A work buffer cleared when it goes.
template <typename T, std::size_t N>
struct SecretBuffer {
  std::array<T, N> bytes{};
  ~SecretBuffer() { WipeSecret(bytes.data(), sizeof bytes); }
};

// A UTF-16 text in the C run time's multibyte code page, with its
// terminator within the work buffer.
bool ToMultibyte(const WCHAR* text, std::array<char, kWideWork>& out) {
  const std::size_t bytes = wcstombs(out.data(), text, out.size());
  return bytes != static_cast<std::size_t>(-1) && bytes < out.size();
}

// A multibyte text as UTF-16 into the caller's output, when it fits with
// its terminator.
bool ToWide(const char* text, WCHAR* output, std::size_t capacity) {
  SecretBuffer<WCHAR, kWideWork> wide;
  const std::size_t characters = mbstowcs(wide.bytes.data(), text, wide.bytes.size());
  if (characters == static_cast<std::size_t>(-1) || characters >= capacity || characters >= wide.bytes.size())
    return false;
  std::memcpy(output, wide.bytes.data(), (characters + 1) * sizeof(WCHAR));
  return true;
}

std::int32_t Capacity(std::size_t capacity) {
  return capacity > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(capacity);
}

}  // namespace

bool ScrambleAnsiText(const char* text, char* output, std::size_t capacity) {
  if (!text || !output || capacity == 0) return false;
  if (!text[0]) {
    output[0] = '\0';
    return true;
  }
  const std::size_t length = std::strlen(text);
  if (length > kMaxSecretBytes) return false;
  // The stored form and its terminator.
  const std::size_t stored_length = (length + 2) / 3 * 4;
  if (stored_length + 1 > capacity) return false;
  std::int32_t written = 0;
  if (EncodeScrambledBase64(reinterpret_cast<const std::uint8_t*>(text), static_cast<std::int32_t>(length), output,
                            &written, Capacity(capacity - 1)) != kScrambleOk)
    return false;
  output[written] = '\0';
  return true;
}

bool UnscrambleAnsiText(const char* stored, char* output, std::size_t capacity) {
  if (!stored || !output || capacity == 0) return false;
  if (!stored[0]) {
    output[0] = '\0';
    return true;
  }
  const std::size_t length = std::strlen(stored);
  if (length > 0x7FFFFFFF) return false;
  SecretBuffer<std::uint8_t, kMaxSecretBytes> plain;
  std::int32_t restored = 0;
  const std::int32_t result = DecodeScrambledBase64(stored, static_cast<std::int32_t>(length), plain.bytes.data(),
                                                    &restored, static_cast<std::int32_t>(plain.bytes.size()));
  // Without memory or the key the decoder leaves its own error; anything
  // else it refuses is no stored form.
  if (result == kScrambleNoMemory || result == kScrambleNoKey) return false;
  if (result != kScrambleOk || restored <= 0) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  if (static_cast<std::size_t>(restored) + 1 > capacity) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  std::memcpy(output, plain.bytes.data(), static_cast<std::size_t>(restored));
  output[restored] = '\0';
  return true;
}

bool ScrambleStringW(const WCHAR* text, WCHAR* output, std::size_t capacity) {
  if (!text || !output || capacity == 0) return false;
  // The text's bytes as its check took them (field_text.h): a PIN kept is
  // the PIN the check passed, never a look-alike of it.
  std::string converted;
  const ExactText conversion = ConvertTextExactly(text, converted);
  SecretBuffer<char, kWideWork> ansi;
  const bool fits = conversion == ExactText::Converted && converted.size() < ansi.bytes.size();
  if (fits) std::memcpy(ansi.bytes.data(), converted.c_str(), converted.size() + 1);
  WipeSecret(converted.data(), converted.size());
  if (conversion == ExactText::Lost) SetLastError(ERROR_NO_UNICODE_TRANSLATION);
  SecretBuffer<char, kWideWork> stored;
  return fits &&
         ScrambleAnsiText(ansi.bytes.data(), stored.bytes.data(), capacity < kWideWork ? capacity : kWideWork) &&
         ToWide(stored.bytes.data(), output, capacity);
}

bool UnscrambleStringW(const WCHAR* stored, WCHAR* output, std::size_t capacity) {
  if (!stored || !output || capacity == 0) return false;
  if (!stored[0]) {
    output[0] = 0;
    return true;
  }
  SecretBuffer<char, kWideWork> ansi;
  SecretBuffer<char, kWideWork> plain;
  return ToMultibyte(stored, ansi.bytes) && UnscrambleAnsiText(ansi.bytes.data(), plain.bytes.data(), kWideWork) &&
         ToWide(plain.bytes.data(), output, capacity);
}

}  // namespace pscommon
