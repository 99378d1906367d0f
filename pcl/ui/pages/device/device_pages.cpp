// The device sheet's pages.
#include "pages/device/device_pages.h"

#include "controls/message_routing.h"

namespace vorlui {
namespace {

constexpr std::uint32_t kDeviceOptionsHelpPairs[] = {
    1050,  5000,  1046,  5000,  3740,  50080, 3741,  50080, 3742,  50080, 1310,  5010, 1330,  5010, 1740,
    50010, 1739,  50010, 1749,  50020, 1745,  50030, 1743,  50030, 1746,  50040, 1744, 50040, 1747, 50050,
    1741,  50050, 1748,  50060, 1752,  50060, 1751,  50070, 1750,  50070, 1090,  1540, 0,     0};
constexpr std::int32_t kDeviceOptionsExtraControls[] = {1050, 3740, 1748, kNone};

constexpr std::uint32_t kPageHelpContext = 9999;

}  // namespace

FeatureSlot kDeviceOptionsPageSlot{nullptr, 0, kPageHelpContext, kDeviceOptionsHelpPairs, kDeviceOptionsExtraControls,
                                   0};

INT_PTR CALLBACK DevicePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kDevicePageIndex, kSheetPage>(page, message, wParam, lParam);
}

INT_PTR CALLBACK DeviceOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kDeviceOptionsPageIndex, kSheetPage>(page, message, wParam, lParam);
}

INT_PTR CALLBACK DeviceFeaturePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kDeviceOwnerButtonPageIndex, kSheetPage>(page, message, wParam, lParam);
}

}  // namespace vorlui
