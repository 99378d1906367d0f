// The settings the printer reports for each of its paper sources: the paper
// loaded, its direction and media type, and a user-defined size's width and
// length.
#pragma once

#include <cstdint>

#include "vorldata/setting_ids.h"

namespace vorlui {

struct TraySettingIds {
  vorl::DDMID paper;
  vorl::DDMID direction;
  vorl::DDMID media;
  vorl::DDMID width;
  vorl::DDMID length;
};

// The settings of the paper source's row: true with them; false for a
// source the printer reports nothing of.
bool GetTraySettingIds(std::uint16_t source, TraySettingIds& out);

}  // namespace vorlui
