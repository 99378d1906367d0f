// How a secret (a password, a PIN) rests in printer data and in the user's
// registry: never as the text the caller gave, but as the mark U+0001 and the
// Base64 of the text's UTF-16LE bytes in the driver's reversible secret
// encoding (drivershared/scrambler.h). Whoever reads the printer data sees no
// plain secret; the store gives back exactly what it was given, whether the
// caller gave the text itself or the printer's scrambled form of it. A value
// without the mark was written before secrets were wrapped, or by another
// writer, and is given back as it is: a secret the user types never begins
// with a control character.
#pragma once

#include <cstddef>
#include <span>

namespace pscommon {

inline constexpr char16_t kStoredSecretMark = u'\u0001';

// The stored form of the terminated `text` into `out`, terminated; false
// when it does not fit.
[[nodiscard]] bool WrapSecret(const char16_t* text, std::span<char16_t> out);
// The text of a stored form (or of an unmarked value, copied), terminated;
// false when it does not fit (ERROR_INSUFFICIENT_BUFFER), the stored form is
// damaged (ERROR_INVALID_DATA), or the decoder has no memory or key (its own
// error). `stored` ends at its terminator or at the end of the span.
[[nodiscard]] bool UnwrapSecret(std::span<const char16_t> stored, std::span<char16_t> out);
// The characters of the longest stored form of a text of `length`
// characters, with its terminator.
constexpr std::size_t WrappedSecretLength(std::size_t length) { return 1 + 4 * ((length * 2 + 2) / 3) + 1; }

}  // namespace pscommon
