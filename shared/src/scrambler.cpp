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

// The setting is read afresh at each call. Registry functions return their error instead of
// setting the last error, so both failure paths store it there for the caller.
std::optional<ScramblerKey> ReadScramblerKey() {
  HKEY opened = nullptr;
  const LSTATUS open = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kScramblerKeyPath, 0, KEY_READ, &opened);
  if (open == ERROR_FILE_NOT_FOUND) return kDefaultScramblerKey;
  if (open != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(open));
    return std::nullopt;
  }
  const UniqueRegKey key(opened);
  ScramblerKey stored{};
  DWORD type = 0;
  DWORD size = static_cast<DWORD>(stored.size());
  // A value of another size or type is not a key: a longer one fails with
  // ERROR_MORE_DATA, a shorter one is refused here. A value that cannot be
  // read for any other reason may be the key.
  const LSTATUS read = RegQueryValueExW(key.get(), kScramblerKeyValue, nullptr, &type, stored.data(), &size);
  if (read == ERROR_FILE_NOT_FOUND || read == ERROR_MORE_DATA) return kDefaultScramblerKey;
  if (read != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(read));
    return std::nullopt;
  }
  // The size alone does not prove a key, since a REG_DWORD has 4 bytes too. A shorter value would
  // leave the rest of `stored` at zero.
  if (type != REG_BINARY || size != stored.size()) return kDefaultScramblerKey;
  return stored;
}

void WipeSecret(void* buffer, std::size_t bytes) {
  // Writes through a volatile pointer may not be dropped, even when the buffer is freed right
  // afterwards.
  volatile auto* p = static_cast<volatile std::uint8_t*>(buffer);
  for (std::size_t i = 0; i < bytes; ++i) p[i] = 0;
}

std::int32_t ScrambleBytes(const std::uint8_t* input, std::int32_t length, std::uint8_t* output,
                           std::int32_t* out_length, std::int32_t capacity) {
  if (!input || !output || !out_length) return kScrambleNullArgument;
  if (length <= 0 || capacity <= 0) return kScrambleBadLength;
  *out_length = 0;
  const std::optional<ScramblerKey> read = ReadScramblerKey();
  // Without a readable key the call ends before any output is written, with *out_length at 0.
  if (!read) return kScrambleNoKey;
  const ScramblerKey& key = *read;
  for (std::int32_t i = 0; i < length; i += 4) {
    const std::int32_t group = length - i < 4 ? length - i : 4;
    // With a length of 10 and a capacity of 8, two groups are written; the last group of 2 finds
    // no room, and *out_length stays at 8.
    if (group > capacity - i) return kScrambleNoRoom;
    // Groups start at multiples of 4, so j is also the position in the key. Each output byte
    // depends on the input byte at the same place, which lets both share a buffer.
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
  // The work buffer is wiped whether or not the steps succeeded: its bytes give the secret back to
  // whoever has the key.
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
  // The decoder asks for room by the text's length: 5 characters need 6 bytes, which is length +
  // 1.
  std::int32_t result = Base64Decode(input, length, work.get(), &decoded, length + 1);
  // A text that decodes to no bytes, such as "YQ", ends here with kScrambleBadLength, because
  // ScrambleBytes refuses a length of 0.
  if (result == kScrambleOk) result = ScrambleBytes(work.get(), decoded, output, out_length, capacity);
  WipeSecret(work.get(), work_size);
  return result;
}
