// Setting ids of the earlier numbering, as favourites files of earlier
// driver versions carry them, and their translation to the current ids.
//
// The map has twelve rows; each covers a range of old ids and lists
// {old, new} pairs. The row is chosen by the first range that holds the old
// id; the old id is then looked up among that row's pairs only. Files whose
// settings layout is 0x5002 numbered a few settings as today: their own list
// is tried first.
#pragma once

#include <cstdint>
#include <span>

#include "vorldata/setting_ids.h"

// One translation: an old id and the current id it stands for.
struct OldSettingIdPair {
  std::uint16_t old_id;
  vorl::DDMID new_id;
};

// One row of the map: the range of old ids it answers for, and its pairs in
// ascending order of old id.
struct OldSettingIdRow {
  std::uint16_t first;
  std::uint16_t last;
  std::span<const OldSettingIdPair> pairs;
};

inline constexpr std::size_t kOldSettingIdRowCount = 12;

// The rows in lookup order.
[[nodiscard]] std::span<const OldSettingIdRow> OldSettingIdMap();

// The layout version of favourites files whose own list is tried first.
inline constexpr std::uint16_t kOldSettingIdOwnListLayout = 0x5002;

// 1 with the current id in *new_id when `old_id` has a translation for a
// file of layout `layout_version`; 0 otherwise (*new_id untouched). A null
// `new_id` gives 0.
[[nodiscard]] int MapOldSettingId(std::uint16_t old_id, vorl::DDMID* new_id, std::uint16_t layout_version);

// 1 with the old id of the first pair (rows in order, pairs in order) whose
// current id is `new_id`; 0 when none has it or `old_id` is null.
[[nodiscard]] int MapCurrentSettingIdToOld(vorl::DDMID new_id, std::uint16_t* old_id);
