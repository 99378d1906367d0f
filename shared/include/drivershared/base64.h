// Base64 as the driver writes secret texts into settings, printer data and the
// PJL job header: the alphabet and padding of RFC 4648 section 4 ("+", "/",
// "="), no line breaks. The outputs are not terminated; callers hand in
// zero-filled buffers. Results are the codes of scrambler.h (0, -1, -2, -3,
// -10).
#pragma once

#include <cstdint>

// Encodes `length` bytes as 4 characters per started group of 3, the last
// group padded with "=". A capacity below 4 x ((length + 2) / 3) answers -3
// before anything is written; *out_length is the number of characters.
[[nodiscard]] std::int32_t Base64Encode(const std::uint8_t* input, std::int32_t length, char* output,
                                        std::int32_t* out_length, std::int32_t capacity);

// Decodes `length` characters. White space (codes 9 to 13 and 32) is skipped;
// a group cut short before its third character gives no byte, and a group
// without its fourth character gives only its first byte. Decoding ends at
// a "=" or at the end of the input (a NUL counts as the end). The capacity
// must be at least 3 x ((length + 3) / 4), else -3. Characters outside the
// alphabet decode as 0: the encoder never writes them.
[[nodiscard]] std::int32_t Base64Decode(const char* input, std::int32_t length, std::uint8_t* output,
                                        std::int32_t* out_length, std::int32_t capacity);

// The buffer size of the encoded text of n bytes with its terminator:
// (n + 2) / 3 x 4 + 1; -10 for a negative n or a size beyond 32 bits.
[[nodiscard]] std::int32_t Base64EncodedSize(std::int32_t n);

// True for the characters the decoder skips: codes 9 to 13 and 32.
bool IsBase64Space(int character);
