// The font substitution table: which printer font stands in for a TrueType
// face. It is a pair list of UTF-16 texts, each pair a key (the TrueType
// face) and its value (the printer font) with their terminators, ended by an
// empty text. The printer keeps its own table as chunked printer data
// "FontSubTable"; the model database gives the default one.
//
// Lists handed out come from GlobalAlloc; the caller frees them with
// GlobalFree.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "vplat/windows.h"

struct ModelContext;

// A resident font of the printer as the model lists it (a record of kind
// 11): its name, whole, and the TrueType faces it stands in for by default
// (the record's member texts).
struct ResidentFont {
  std::u16string name;
  std::vector<std::u16string> faces;
};
// The model's resident fonts in record order: true; false when a record
// cannot be read or memory is short. Every list of printer fonts and the
// default table come from this one walk, so a name is compared whole
// wherever it is kept.
[[nodiscard]] bool ReadResidentFonts(ModelContext* model, std::vector<ResidentFont>& fonts);

// A new pair list from the model's resident-font records (kind 11), in
// record order: for each member text of a record, the pair {member, record
// name}. Null on failure.
[[nodiscard]] WCHAR* BuildDefaultFontSubTable(ModelContext* model);

// The printer's stored table, or, when none can be read, the model's default
// table; null on failure.
[[nodiscard]] WCHAR* ReadFontSubTable(HANDLE printer);

// The printer's stored table only; null when there is none or it is not a
// well-formed pair list.
[[nodiscard]] WCHAR* ReadStoredFontSubTable(HANDLE printer);

// Stores a pair list as chunked printer data "FontSubTable" (its size counts
// both final terminators): 1 on success.
[[nodiscard]] int WriteChunkedMultiSz(HANDLE printer, const WCHAR* list);

// 1 when the printer has a stored table, or when the model's default table
// could be built and stored.
[[nodiscard]] int EnsureFontSubTable(HANDLE printer, ModelContext* model);

// The value of the first pair whose key equals `key` (case-sensitive), or
// null.
[[nodiscard]] const WCHAR* FindPairKey(const WCHAR* list, const WCHAR* key);

// A new list in which the key's value is replaced, or the pair removed when
// `value` is null, or the pair appended when the key is missing; `list` is
// left unchanged. Null on a null list, a null or empty key, or when memory is short.
[[nodiscard]] WCHAR* ReplacePairValue(const WCHAR* list, const WCHAR* key, const WCHAR* value);

// The number of UTF-16 units of a well-formed pair list within `max_units`,
// through its final terminator; 0 when the list is not well formed there.
[[nodiscard]] std::size_t PairListUnits(const WCHAR* list, std::size_t max_units);
