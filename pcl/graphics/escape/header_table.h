// The PJL job headers that the user interface hands over with escape 0x5025.
// They go into the job stream as they are, so they are checked first: the
// table's lengths and offsets must lie inside it, and each header must be a
// plain PJL job header (the Universal Exit Language command, "@PJL" lines
// that comment, start the job, set job values or enter PCL XL, and the
// language switch at its end), never a command that changes the printer
// beyond the job. The one other line a header may hold is the place left
// for a booklet set's number: a line of spaces, as wide as the model's form
// of the set attribute needs, beginning at the header's placeholder offset.
#pragma once

#include <cstdint>
#include <span>

#include "escape/escape_store.h"

namespace vorlgfx {

// True for a header of the form above; CR before LF is accepted (fax lines).
// `placeholder` is the offset of the set number's line of
// `placeholder_width` spaces (0: the header has none).
[[nodiscard]] bool IsPlainPjlJobHeader(std::span<const std::uint8_t> header, std::uint32_t placeholder = 0,
                                       std::size_t placeholder_width = 0);

// Checks the whole escape payload and replaces the kept table by a copy of
// it: 1, or -1 when the payload is truncated, an entry or offset lies
// outside its place, an entry is wider than `max_entry_bytes`, or a header is
// not plain (the kept table is left as it was).
[[nodiscard]] int KeepPjlHeaderTable(EscapeStore& store, std::span<const std::uint8_t> payload,
                                     std::uint32_t max_entry_bytes, std::size_t placeholder_width);

}  // namespace vorlgfx
