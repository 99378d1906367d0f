// The TraySettingIdTable: paper sources to the numbers of their rows of
// tray settings.
#include "pages/device/tray_settings.h"

#include <array>

namespace vorlui {
namespace {

// Paper source values in the order of the tray records 1-11.
constexpr std::array<std::uint16_t, 11> kTraySources = {1, 3, 2, 257, 261, 262, 11, 265, 266, 267, 268};
static_assert(kTraySources.size() == 11);

}  // namespace

bool GetTraySettingIds(std::uint16_t source, TraySettingIds& out) {
  for (unsigned n = 0; n < kTraySources.size(); ++n) {
    if (kTraySources[n] != source) continue;
    out = {vorl::tray_paper(n), vorl::tray_feed(n), vorl::tray_media(n), vorl::tray_paper_width(n),
           vorl::tray_paper_length(n)};
    return true;
  }
  return false;
}

}  // namespace vorlui
