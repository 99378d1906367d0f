// The fixed ranges of the values a user types for settings whose range the
// model database does not give: the font heights in points, the device font
// size in tenths of a point, and the watermark's angles in tenths of a
// degree. The sheets' edit boxes check what is typed against them, and tools
// that set settings check their values the same way.
#pragma once

#include <cstdint>

#include "pclcommon/base/resource_ids.h"
#include "vorldata/setting_ids.h"

struct FixedSettingRange {
  vorl::DDMID id;
  std::int32_t low, high;  // stored
  std::uint32_t scale;     // shown divided by it
  vorlres::StringId text;  // what a range warning calls the value
};

// The range of `id`, or null for a setting without one.
[[nodiscard]] const FixedSettingRange* FindFixedSettingRange(vorl::DDMID id);
