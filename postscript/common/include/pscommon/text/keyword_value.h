// The value types of the plug-ins' keywords ('$' keywords of the private
// DEVMODE, keyword table rows) and the conversions between them.
#pragma once

#include <cstddef>

#include "vplat/windows.h"

namespace pscommon {

enum class KeywordValueType : int {
  Flag = 2,        // DWORD, non-zero is on
  Byte = 3,        // unsigned 8-bit
  Word = 4,        // unsigned 16-bit
  Dword = 5,       // unsigned 32-bit
  SignedByte = 6,  // signed 8-bit
  Short = 7,       // signed 16-bit
  Long = 8,        // signed 32-bit
  Text = 9,        // ANSI text (option keywords are of this type)
  WideText = 10,   // UTF-16 text
};

// The bytes a value of a numeric type takes; 0 for the text types and for
// values outside the types.
std::size_t KeywordValueWidth(KeywordValueType type);

// Converts `value` of type `from` (read with that type's width, or as a
// terminated text) into `buffer` of `size` bytes as type `to`:
// - to a flag: 1 when the number is not 0, or unless the text is exactly
//   "False" (a flag itself is kept as it is);
// - to a number: the source sign- or zero-extended as the target is signed
//   or not (a flag as 1 or 0), a text as its integer value;
// - to a text: "True"/"False" for a flag, "%u" for unsigned and "%d" for
//   signed numbers, texts converted through the ANSI code page; cut to fit,
//   always terminated.
// False for a type outside 2 to 10 (an unknown target is logged), a null
// pointer, or a numeric target that `size` cannot hold. `keyword` is only
// carried along.
[[nodiscard]] bool ConvertKeywordValue(const char* keyword, KeywordValueType from, const void* value,
                                       KeywordValueType to, void* buffer, std::size_t size);

}  // namespace pscommon
