// The '$' keywords of the private DEVMODE part: one row per keyword with its
// type, its place in the part's body and its options, and the typed read and
// write of one keyword.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "pscommon/text/keyword_value.h"
#include "vplat/windows.h"

namespace pscommon {

struct DevmodeKeyword;
// A row's own reader (into `buffer` of `size` bytes) or writer.
using DevmodeKeywordReader = bool (*)(const DevmodeKeyword& row, std::span<const std::uint8_t> body, void* buffer,
                                      std::size_t size);
using DevmodeKeywordWriter = bool (*)(const DevmodeKeyword& row, std::span<std::uint8_t> body, const void* value);

struct DevmodeKeyword {
  const char* keyword;
  KeywordValueType type;
  std::size_t body_offset;
  std::size_t size;     // 0: by the type
  const char* options;  // multi-string, the first the default; null when none
  DWORD mask;           // flags (type 2)
  DevmodeKeywordReader reader;
  DevmodeKeywordWriter writer;
};

// The table, in its order (37 rows).
std::span<const DevmodeKeyword> DevmodeKeywords();
// The row of `keyword` (exact), or null.
const DevmodeKeyword* FindDevmodeKeyword(const char* keyword);

// Reads the keyword's value as the row's own type into `buffer` of `size`
// bytes and reports the type; with a null buffer only the type (true when
// the keyword exists). Options read as their text; flags as the masked bits.
[[nodiscard]] bool GetDevmodeValue(std::span<const std::uint8_t> part, const char* keyword, KeywordValueType* type,
                                   void* buffer, std::size_t size);
// Writes a value given in the row's own type; an option by its text. The
// part is unchanged on failure.
[[nodiscard]] bool SetDevmodeValue(std::span<std::uint8_t> part, const char* keyword, const void* value);

}  // namespace pscommon
