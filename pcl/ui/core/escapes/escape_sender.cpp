/*
 * Every escape here ends in the one ExtEscape call in EscapeAnswer; the other functions pack or
 * unpack a small integer around it and reduce the answer to true or false, so a caller that must
 * tell an unsupported escape from a failure needs EscapeAnswer itself.
 */
#include "core/escapes/escape_sender.h"

#include <limits>

#include "vplat/bytes.h"

namespace vorlui {

int EscapeAnswer(HDC dc, PrivateEscapeCode code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  constexpr std::size_t kMax = static_cast<std::size_t>(std::numeric_limits<int>::max());
  // ExtEscape takes its lengths as int, so a larger size is refused before the casts below could
  // change it.
  if (!dc || in.size() > kMax || out.size() > kMax) return -1;
  return ExtEscape(dc, static_cast<int>(escape::to_u32(code)), static_cast<int>(in.size()),
                   in.empty() ? nullptr : reinterpret_cast<LPCSTR>(in.data()), static_cast<int>(out.size()),
                   out.empty() ? nullptr : reinterpret_cast<LPSTR>(out.data()));
}

bool SendEscape(HDC dc, PrivateEscapeCode code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  return EscapeAnswer(dc, code, in, out) > 0;
}

bool SendEscapeU32(HDC dc, PrivateEscapeCode code, std::uint32_t value, std::span<std::uint8_t> out) {
  std::uint8_t bytes[4];
  vbytes::store_u32(bytes, value);
  return SendEscape(dc, code, bytes, out);
}

bool SendEscapeU16(HDC dc, PrivateEscapeCode code, std::uint16_t value) {
  std::uint8_t bytes[2];
  vbytes::store_u16(bytes, value);
  return SendEscape(dc, code, bytes);
}

bool ReadEscape(HDC dc, PrivateEscapeCode code, std::span<std::uint8_t> out) { return SendEscape(dc, code, {}, out); }

bool ReadEscapeU32(HDC dc, PrivateEscapeCode code, std::uint32_t& value) {
  std::uint8_t bytes[4] = {};
  // On failure the caller's value stays as it was, so it needs a value of its own beforehand if it
  // goes on regardless.
  if (!ReadEscape(dc, code, bytes)) return false;
  value = vbytes::load_u32(bytes);
  return true;
}

}  // namespace vorlui
