// The control tables of the colour page.
#include "pages/colour/colour_page.h"

#include <array>

#include "controls/control_types.h"
#include "controls/message_routing.h"

using vorl::DDMID;

namespace vorlui {
namespace {

constexpr ControlOption kAutoColourSwitch[] = {{DDMID::AutoColorSwitch, kEvalAlways}};
constexpr ControlOption kSeparateAdjustments[] = {{DDMID::SeparateAdjustments, kEvalAlways}};

constexpr std::array<ControlItem, 1> kColourItems = {{
    {1353, 1, kAutoColourSwitch, kTypeCheckBox, nullptr, nullptr, kNone, kNone, nullptr},
}};
static_assert(kColourItems.size() == 1);

constexpr std::int32_t kAdjustmentButtonControls[] = {1311, 1317};
constexpr ValueButtons kAdjustmentButtons{2, kAdjustmentButtonControls};

constexpr std::array<ControlItem, 2> kMonochromeItems = {{
    {1311, 1, kSeparateAdjustments, kTypeValueButtons, nullptr, &kAdjustmentButtons, kNone, kNone, nullptr},
    {1317, 1, kSeparateAdjustments, kTypeValueButtons, nullptr, &kAdjustmentButtons, kNone, kNone, nullptr},
}};
static_assert(kMonochromeItems.size() == 2);

}  // namespace

FeatureSlot kColourPageSlot{kColourItems.data(), kColourItems.size(), 0, nullptr, nullptr, 0};
FeatureSlot kMonochromeColourPageSlot{kMonochromeItems.data(), kMonochromeItems.size(), 0, nullptr, nullptr, 0};

INT_PTR CALLBACK ColourPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kColourPageIndex, kSheetPage>(page, message, wParam, lParam);
}

}  // namespace vorlui
