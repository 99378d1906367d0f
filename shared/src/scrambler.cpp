// The XOR scrambler of secret texts, its key setting, and the combined
// scramble-and-encode operations.
#include "drivershared/scrambler.h"

#include <cstring>

#include "drivershared/base64.h"
#include "drivershared/handles.h"

namespace {

// The package's key, in force while the machine-wide setting is absent.
constexpr ScramblerKey kDefaultScramblerKey = {0x4B, 0x9E, 0x25, 0xD3};


}  // namespace

ScramblerKey ReadScramblerKey() {
  const UniqueRegKey key = OpenRegKey(HKEY_LOCAL_MACHINE, kScramblerKeyPath, KEY_READ);
  if (!key) return kDefaultScramblerKey;
  ScramblerKey stored{};
  DWORD type = 0;
  DWORD size = static_cast<DWORD>(stored.size());
  // A value of another size or type is not a key: a longer one fails with
  // ERROR_MORE_DATA, a shorter one is refused here.
  if (RegQueryValueExW(key.get(), kScramblerKeyValue, nullptr, &type, stored.data(), &size) != ERROR_SUCCESS ||
      type != REG_BINARY || size != stored.size())
    return kDefaultScramblerKey;
  return stored;
}

void WipeSecret(void* buffer, std::size_t bytes) {
  volatile auto* p = static_cast<volatile std::uint8_t*>(buffer);
  for (std::size_t i = 0; i < bytes; ++i) p[i] = 0;
}

std::int32_t ScrambleBytes(const std::uint8_t* input, std::int32_t length, std::uint8_t* output,
                           std::int32_t* out_length, std::int32_t capacity) {
  if (!input || !output || !out_length) return kScrambleNullArgument;
  if (length <= 0 || capacity <= 0) return kScrambleBadLength;
  const ScramblerKey key = ReadScramblerKey();
  *out_length = 0;
  for (std::int32_t i = 0; i < length; i += 4) {
    const std::int32_t group = length - i < 4 ? length - i : 4;
    if (group > capacity - i) return kScrambleNoRoom;
    for (std::int32_t j = 0; j < group; ++j) output[i + j] = input[i + j] ^ key[j];
    *out_length = i + group;
  }
  return kScrambleOk;
}

std::int32_t EncodeScrambledBase64(const std::uint8_t* input, std::int32_t length, char* output,
                                   std::int32_t* out_length, std::int32_t capacity) {
  if (!input || !output || !out_length) return kScrambleNullArgument;
  if (length <= 0 || capacity <= 0) return kScrambleBadLength;
  const SIZE_T work_size = static_cast<SIZE_T>(length) + 1;
  auto work = GlobalAllocZeroed<std::uint8_t>(work_size);
  if (!work) return kScrambleNoMemory;
  std::int32_t scrambled = 0;
  std::int32_t result = ScrambleBytes(input, length, work.get(), &scrambled, length + 1);
  if (result == kScrambleOk) result = Base64Encode(work.get(), scrambled, output, out_length, capacity);
  WipeSecret(work.get(), work_size);
  return result;
}

std::int32_t DecodeScrambledBase64(const char* input, std::int32_t length, std::uint8_t* output,
                                   std::int32_t* out_length, std::int32_t capacity) {
  if (!input || !output || !out_length) return kScrambleNullArgument;
  if (length <= 0 || capacity <= 0) return kScrambleBadLength;
  const SIZE_T work_size = static_cast<SIZE_T>(length) + 1;
  auto work = GlobalAllocZeroed<std::uint8_t>(work_size);
  if (!work) return kScrambleNoMemory;
  std::int32_t decoded = 0;
  std::int32_t result = Base64Decode(input, length, work.get(), &decoded, length + 1);
  if (result == kScrambleOk) result = ScrambleBytes(work.get(), decoded, output, out_length, capacity);
  WipeSecret(work.get(), work_size);
  return result;
}
