// Sending the private escapes on the application's printer DC: the payload
// goes out as the bytes given, never more than their length, and the escape
// counts as done only when ExtEscape answers a positive value.
#pragma once

#include <cstdint>
#include <span>

#include "pclshared/private_escapes.h"
#include "vplat/windows.h"

namespace vorlui {

// The private escapes' vocabulary, shared with vorlgfx.
namespace escape = vorl::escape;

using escape::PrivateEscapeCode;

// The bytes `in` (may be empty) with an output buffer `out` (may be empty):
// ExtEscape's answer (0 an escape the graphics DLL does not take, negative
// a failure).
int EscapeAnswer(HDC dc, PrivateEscapeCode code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out = {});
// The same: true when ExtEscape answered more than 0.
[[nodiscard]] bool SendEscape(HDC dc, PrivateEscapeCode code, std::span<const std::uint8_t> in,
                              std::span<std::uint8_t> out = {});
// A little-endian u32 or u16 as the whole input.
[[nodiscard]] bool SendEscapeU32(HDC dc, PrivateEscapeCode code, std::uint32_t value, std::span<std::uint8_t> out = {});
bool SendEscapeU16(HDC dc, PrivateEscapeCode code, std::uint16_t value);
// No input; the answer into `out`.
[[nodiscard]] bool ReadEscape(HDC dc, PrivateEscapeCode code, std::span<std::uint8_t> out);
// No input; a u32 answer of exactly four bytes.
[[nodiscard]] bool ReadEscapeU32(HDC dc, PrivateEscapeCode code, std::uint32_t& value);

}  // namespace vorlui
