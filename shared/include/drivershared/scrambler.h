// The reversible encoding of secret texts that the driver stores or sends
// (stored-job passwords and PINs, the fax-number attribute of the job header):
// the bytes are XOR-ed with a repeating 4-byte key and written in Base64. The
// printer decodes what it receives with the same key, so the format must not
// change.
//
// The key is a machine-wide setting, not a constant of the code: the
// REG_BINARY value "ScramblerKey" (exactly 4 bytes) under
// HKEY_LOCAL_MACHINE\SOFTWARE\Hako Vimla\KV Printer Driver Data. Every module
// that encodes or decodes (vorlui, vorlgfx, vorldata and the PostScript
// plug-ins) reads that one value; when it is missing or is not 4 bytes of
// REG_BINARY, the package's default key applies. A value that is there but
// cannot be read is no answer at all: scrambling with another key than the
// printer's would send a secret it cannot read.
//
// Results are i32 codes, 0 for success and a negative code below for a
// failure, and [[nodiscard]]: a caller that lets one go casts it to void and
// says why. Outputs are not terminated (callers hand in zero-filled
// buffers). Nothing here writes a secret to the trace log.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

inline constexpr std::int32_t kScrambleOk = 0;
inline constexpr std::int32_t kScrambleNullArgument = -1;
// A length or capacity of 0 or less.
inline constexpr std::int32_t kScrambleBadLength = -2;
// The output capacity is too small.
inline constexpr std::int32_t kScrambleNoRoom = -3;
// No memory for a work buffer (the combined operations), or a size that does
// not fit.
inline constexpr std::int32_t kScrambleNoMemory = -10;
// The key setting cannot be read (the last error says why).
inline constexpr std::int32_t kScrambleNoKey = -11;

// Where the key setting lives.
inline constexpr const char16_t* kScramblerKeyPath = u"SOFTWARE\\Hako Vimla\\KV Printer Driver Data";
inline constexpr const char16_t* kScramblerKeyValue = u"ScramblerKey";

using ScramblerKey = std::array<std::uint8_t, 4>;

// Clears a buffer that held a secret, in a way the compiler keeps.
void WipeSecret(void* buffer, std::size_t bytes);

// The key in force: the machine-wide setting, or the default when it is
// missing or not a key; nullopt when the registry cannot be read (the last
// error says why).
std::optional<ScramblerKey> ReadScramblerKey();

// Output byte i = input byte i XOR key byte (i mod 4); the same call undoes
// it. The capacity is checked before each group of 4 bytes and before the
// last partial group: a group that does not fit answers -3 with *out_length
// at the bytes already written. Input and output may be the same buffer.
[[nodiscard]] std::int32_t ScrambleBytes(const std::uint8_t* input, std::int32_t length, std::uint8_t* output,
                                         std::int32_t* out_length, std::int32_t capacity);

// Scrambles, then Base64-encodes into `output` (characters).
[[nodiscard]] std::int32_t EncodeScrambledBase64(const std::uint8_t* input, std::int32_t length, char* output,
                                                 std::int32_t* out_length, std::int32_t capacity);

// Base64-decodes `length` characters, then unscrambles into `output`.
[[nodiscard]] std::int32_t DecodeScrambledBase64(const char* input, std::int32_t length, std::uint8_t* output,
                                                 std::int32_t* out_length, std::int32_t capacity);
