// vorldata's two entry points as the library calls them inside: the same
// work as GetSettingValue and SetSettingValue, with the status as a
// SettingStatus (Failed where vorldata or its entry is missing, or a fault
// inside it was contained). The exports turn it into their numbers.
#pragma once

#include <cstdint>

#include "pclcommon/settings/settings_view.h"

[[nodiscard]] SettingStatus ReadThroughVorldata(vorl::DDMID id, void* devmode, void* record, std::uint16_t* out_type,
                                                std::int32_t* out_size, void* value);
[[nodiscard]] SettingStatus WriteThroughVorldata(vorl::DDMID id, void* devmode, void* record, std::uint16_t type,
                                                 std::int32_t size, const void* value);
