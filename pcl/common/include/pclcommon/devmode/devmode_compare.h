// Comparison of two settings blocks setting by setting: whether a job's
// settings still agree with another set (the printer's, a favourite's) in
// every setting that counts. Public fields that only mirror private settings,
// versions, sizes, names of forms and fonts never count.
#pragma once

#include <cstdint>

#include "vorldata/setting_ids.h"

// 1 when the two SettingsBlocks agree in every setting that counts, 0 when
// not or when a read fails. The custom-name-linked settings count only when
// either block's WatermarkName is not empty; ColorMode, ColorSettingsChoice and PrintColor only
// when UserBlackAndWhiteOnly or BlackAndWhiteOnly of the record is set.
[[nodiscard]] int CompareDevmodes(void* first, void* second, void* record);

// True for the settings linked to the custom name: 297-320 and 1286-1288.
[[nodiscard]] bool IsCustomNameLinkedId(vorl::DDMID id);
