// Where settings lay in the DEVMODEs of earlier settings layouts.
//
// Two families cover the old layouts: 0x100-0x4007 and 0x5000-0x5002. A
// family is a list of layers in ascending order, each with the layout
// version from which it applies; converting a DEVMODE of layout v replays,
// in order, every layer of its family whose version is at most v. A row
// names a setting, the value type it is read in (4 bytes for types 1, 4, 5
// and 10; 2 for 2 and 3; 1 for 8) and its byte offset from the start of the
// old DEVMODE, with the byte size for texts and fonts (types 6 and 9).
//
// Only the rows whose places are known are in the table; each layer records
// how many rows the layout it describes had in all. Settings without a row
// keep their defaults when an old DEVMODE is converted.
#pragma once

#include <cstdint>
#include <span>

#include "vorldata/setting_ids.h"

// One setting of an old layout.
struct OldLayoutRow {
  vorl::DDMID id;
  std::uint16_t type;    // SettingValueType
  std::uint32_t offset;  // from the start of the old DEVMODE
  std::uint32_t size;    // bytes, for types 6 and 9; 0 otherwise
};

// The rows that a layout version added or moved.
struct OldLayoutLayer {
  std::uint16_t version;  // applies to layouts from this version on
  std::uint16_t full_row_count;  // rows of the layout in all
  std::span<const OldLayoutRow> rows;  // the rows whose places are known
};

// A run of layout versions sharing one set of layers.
struct OldLayoutFamily {
  std::uint16_t first_version;
  std::uint16_t last_version;
  std::span<const OldLayoutLayer> layers;
};

inline constexpr std::size_t kOldLayoutFamilyCount = 2;
inline constexpr std::size_t kOldLayoutFullRowCount = 440;

// The family directory, oldest first.
[[nodiscard]] std::span<const OldLayoutFamily> OldLayoutFamilies();

// The family that holds `version`, or null.
[[nodiscard]] const OldLayoutFamily* FindOldLayoutFamily(std::uint16_t version);
