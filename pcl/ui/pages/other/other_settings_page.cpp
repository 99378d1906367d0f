// The control table of the other-settings page.
#include "pages/other/other_settings_page.h"

#include <array>

#include "controls/message_routing.h"
#include "pclcommon/base/resource_ids.h"

using vorl::DDMID;

namespace vorlui {
namespace {

using vorlres::label;
using vorlres::StringId;

constexpr ControlOption kSkipBlankPages[] = {{DDMID::SkipBlankPages, kEvalAlways}};

constexpr std::array<ControlItem, 1> kOtherItems = {{
    {3290, 1, kSkipBlankPages, kTypeCheckBox, nullptr, nullptr, 3290, label(StringId::kMnemonicSkipBlankPages),
     nullptr},
}};
static_assert(kOtherItems.size() == 1);

constexpr std::uint32_t kOtherHelpPairs[] = {
    3290, 98010, 1044, 98020, 3291, 98050, 3295, 98050, 3292, 98030, 3293, 98040, 3294, 98040, 3296, 98060, 3297, 98060,
    3298, 98070, 3299, 98080, 3300, 98080, 3301, 98090, 3304, 98090, 3303, 98090, 3305, 98100, 1010, 98100, 1760, 98100,
    1185, 98100, 3302, 98110, 3308, 98120, 3311, 98130, 3312, 98140, 1090, 1540,  0,    0};

constexpr std::uint32_t kPageHelpContext = 9999;

}  // namespace

FeatureSlot kOtherSettingsPageSlot{
    kOtherItems.data(), kOtherItems.size(), kPageHelpContext, kOtherHelpPairs, nullptr, 0};

INT_PTR CALLBACK OtherSettingsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kOtherSettingsPageIndex, kSheetPage>(page, message, wParam, lParam);
}

}  // namespace vorlui
