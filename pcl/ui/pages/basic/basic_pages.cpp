// The control tables of the basic and paper source pages.
#include "pages/basic/basic_pages.h"

#include <array>

#include "controls/control_types.h"
#include "controls/message_routing.h"
#include "pclcommon/base/resource_ids.h"

using vorl::DDMID;

namespace vorlui {
namespace {

using vorlres::label;
using vorlres::StringId;

constexpr ControlOption kOrientation[] = {{DDMID::Orientation, kEvalAlways}};
constexpr ControlOption kPageBorders[] = {{DDMID::NupPageBorders, kEvalAlways}};
constexpr ControlOption kCollate[] = {{DDMID::Collate, kEvalAlways}};

constexpr std::int32_t kOrientationButtonControls[] = {3836, 3837};
constexpr ValueButtons kOrientationButtons{2, kOrientationButtonControls};

constexpr std::array<ControlItem, 3> kBasicItems = {{
    {3836, 1, kOrientation, kTypeValueButtons, nullptr, &kOrientationButtons, kNone, kNone, nullptr},
    {3837, 1, kOrientation, kTypeValueButtons, nullptr, &kOrientationButtons, kNone, kNone, nullptr},
    {3834, 1, kPageBorders, kTypeCheckBox, nullptr, nullptr, 3834, label(StringId::kMnemonicPageBorders), nullptr},
}};
static_assert(kBasicItems.size() == 3);

constexpr std::uint32_t kBasicHelpPairs[] = {
    1186, 1000,  1187, 1010,  1327, 1020,  1011, 1020,  1029, 1020,  1174, 1030,  1006, 1030,  1175, 1040,
    1008, 1040,  1184, 1050,  1177, 1060,  1010, 1065,  1185, 1065,  1179, 1100,  1012, 1100,  1350, 1080,
    1351, 1080,  1176, 1195,  1007, 1195,  1352, 1095,  1698, 10090, 1699, 10090, 3833, 10100, 3831, 10110,
    1354, 10120, 1615, 10020, 1616, 10020, 1090, 1190,  1013, 10050, 1716, 10050, 1355, 10060, 1356, 10070,
    3835, 10140, 3836, 10150, 3837, 10160, 3838, 10130, 3834, 10170, 0,    0};
constexpr std::int32_t kBasicExtraControls[] = {3835, kNone};

constexpr std::array<ControlItem, 1> kPaperSourceItems = {{
    {1031, 1, kCollate, kTypeCheckBox, nullptr, nullptr, 1031, label(StringId::kMnemonicCollate), nullptr},
}};
static_assert(kPaperSourceItems.size() == 1);

constexpr std::uint32_t kPaperSourceHelpPairs[] = {
    1186, 1000,  1187, 1010,  1182, 1140,  1016, 1140,  1006, 11060, 1008, 11070, 1004, 11000, 1001, 1160,
    1191, 11020, 1014, 11020, 1181, 1120,  1015, 1120,  1031, 1130,  1184, 1185,  1018, 1185,  1185, 1197,
    1019, 1197,  1763, 11030, 1764, 11040, 1003, 1175,  3831, 10110, 1090, 1190,  3800, 11080, 3838, 10130,
    1189, 11090, 1020, 11090, 1765, 11100, 1766, 11110, 1767, 11120, 1768, 11130, 0,    0};

constexpr std::uint32_t kPageHelpContext = 9999;

}  // namespace

FeatureSlot kBasicPageSlot{kBasicItems.data(), kBasicItems.size(),  kPageHelpContext,
                           kBasicHelpPairs,    kBasicExtraControls, 0};
FeatureSlot kPaperSourcePageSlot{
    kPaperSourceItems.data(), kPaperSourceItems.size(), kPageHelpContext, kPaperSourceHelpPairs, nullptr, 0};

INT_PTR CALLBACK BasicPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kBasicPageIndex, kSheetPage>(page, message, wParam, lParam);
}

INT_PTR CALLBACK PaperSourcePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kPaperSourcePageIndex, kSheetPage>(page, message, wParam, lParam);
}

}  // namespace vorlui
