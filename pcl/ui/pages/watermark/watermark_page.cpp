// The control table of the watermark page.
#include "pages/watermark/watermark_page.h"

#include <array>

#include "controls/message_routing.h"

using vorl::DDMID;

namespace vorlui {
namespace {

constexpr ControlOption kWatermarkOn[] = {{DDMID::WatermarkOn, kEvalAlways}};

constexpr std::array<ControlItem, 1> kWatermarkItems = {{
    {1362, 1, kWatermarkOn, kTypeCheckBox, nullptr, nullptr, kNone, kNone, nullptr},
}};
static_assert(kWatermarkItems.size() == 1);

}  // namespace

FeatureSlot kWatermarkPageSlot{kWatermarkItems.data(), kWatermarkItems.size(), 0, nullptr, nullptr, 0};

INT_PTR CALLBACK WatermarkPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kWatermarkPageIndex, kSheetPage>(page, message, wParam, lParam);
}

}  // namespace vorlui
