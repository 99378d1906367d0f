// Resident font matching: which printer font stands in for a TrueType face
// when a job asks GDI to substitute device fonts. The font substitution
// table names one directly; otherwise every resident font is scored by
// character set, name aliases, family, pitch, weight and slant.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "fonts/device_fonts.h"

namespace vorlgfx {

// Alias lists of resident-font face names: kind 1 the long list (15
// groups), kind 0 (7 groups), kind 2 (3 groups). The list in force is
// process-wide; every job start selects kind 2. 1, or 0 for another kind
// (the selection stays).
[[nodiscard]] int SelectFontAliasList(int kind);
// The number of groups of the list in force.
[[nodiscard]] std::size_t AliasGroupCount();
// Name `name` of group `group` (0-based) of the list in force; empty past
// the end of the group or of the list.
[[nodiscard]] std::u16string_view AliasListEntry(std::size_t group, std::size_t name);

// The TrueType font asked for.
struct SubstituteQuery {
  std::u16string_view face;
  std::uint8_t charset = 0;       // jWinCharSet
  std::uint8_t pitch_family = 0;  // jWinPitchAndFamily
  std::uint16_t weight = 400;     // usWinWeight
  bool italic = false;            // FO_SIM_ITALIC or FM_SEL_ITALIC
};

// Answers of the substitution steps.
inline constexpr int kSubstituteNone = 1;
inline constexpr int kSubstituteFound = 2;
inline constexpr int kSubstituteNoMemory = 3;
inline constexpr int kSubstituteNoMetrics = 4;
inline constexpr int kSubstituteBadArguments = 5;

// The device font the substitution table (a pair list) names for the face.
[[nodiscard]] int TableSubstitute(const WCHAR* table, const SubstituteQuery& query,
                                  std::span<const DeviceFontDescriptor> fonts, int& index);
// The best-scoring device font (the table's choice first); always finds
// one for a non-empty descriptor table.
[[nodiscard]] int ScoreSubstitute(const WCHAR* table, const SubstituteQuery& query,
                                  std::span<const DeviceFontDescriptor> fonts, int& index);

}  // namespace vorlgfx
