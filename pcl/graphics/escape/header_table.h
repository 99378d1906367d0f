// The frame of a PJL job header, and the headers that the user interface
// hands over with escape 0x5025. A header goes into the job stream as it
// is, whoever built it, so its frame is checked first: it must start with
// the Universal Exit Language command, end with the one switch into PCL XL
// and leave the booklet set's place where its builder says; a table's
// lengths and offsets must lie inside it. The lines between are the model's
// own (bare job attributes, fax numbers, any PJL command its item table
// holds) and are taken as the header builder wrote them; no line may carry
// a control character that could end the header or the line early. A model
// whose item table makes a header without that frame cannot print: its
// printer would read the stream as PJL, or the PJL as the stream.
#pragma once

#include <cstdint>
#include <span>

#include "escape/escape_store.h"
#include "vplat/windows.h"

struct ModelFile;

namespace vorlgfx {

// The width of the set number's place in a header of this model: as wide
// as the model's form of the attribute.
[[nodiscard]] std::size_t JobHeaderPlaceholderWidth(ModelFile* model);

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

// The error a refused table or header leaves for the caller, whose job then
// fails with it: its text names the cause.
[[nodiscard]] DWORD HeaderTableError(HeaderTableResult result);

}  // namespace vorlgfx
