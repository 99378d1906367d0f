// The PJL job headers that the user interface hands over with escape 0x5025.
// They go into the job stream as they are, so the frame they sit in is
// checked first: the table's lengths and offsets must lie inside it, and
// each header must start with the Universal Exit Language command, end with
// the one switch into PCL XL and leave the booklet set's place where the
// table says. The lines between are the model's own (bare job attributes,
// fax numbers, any PJL command its item table holds) and are taken as the
// header builder wrote them; no line may carry a control character that
// could end the header or the line early.
#pragma once

#include <cstdint>
#include <span>

#include "escape/escape_store.h"
#include "vplat/windows.h"

namespace vorlgfx {

// True when a header keeps the frame above; CR before LF is accepted (fax
// lines). `placeholder` is the offset of the set number's line of
// `placeholder_width` spaces (0: the header has none).
[[nodiscard]] bool HasJobHeaderFrame(std::span<const std::uint8_t> header, std::uint32_t placeholder = 0,
                                     std::size_t placeholder_width = 0);

// What became of a header table handed over.
enum class HeaderTableResult : std::uint8_t {
  Kept,
  Malformed,    // truncated, or an entry or offset outside its place, or an entry wider than the bound
  BreaksFrame,  // a header without the frame above
  NoMemory,
};

// Checks the whole escape payload and replaces the kept table by a copy of
// it; on any other result the kept table is left as it was.
[[nodiscard]] HeaderTableResult KeepPjlHeaderTable(EscapeStore& store, std::span<const std::uint8_t> payload,
                                                   std::uint32_t max_entry_bytes, std::size_t placeholder_width);

// The error a refused table leaves for the user interface, whose job then
// fails with it: its text names the cause.
[[nodiscard]] DWORD HeaderTableError(HeaderTableResult result);

}  // namespace vorlgfx
