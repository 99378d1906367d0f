// The binding page: its control table and procedure. Its hooks are those
// the other pages share.
#include "pages/binding/binding_page.h"

#include <array>

#include "controls/control_types.h"
#include "controls/edit_boxes.h"
#include "controls/message_routing.h"
#include "controls/option_lists.h"
#include "pages/pictures/illustration.h"
#include "pages/shared/page_hooks.h"
#include "pages/shared/picture_settings.h"
#include "pclcommon/base/resource_ids.h"

using vorl::DDMID;

namespace vorlui {
namespace {

using vorlres::label;
using vorlres::StringId;

// Sets up the page that edits the bound edge, the shrink switch, two shift lengths and their unit,
// using tables and shared hooks instead of code of its own. Each length is spread over four rows
// (edit box, spin button, unit label and range label) that name the same option array and so stay
// on one setting. The slot hands the tables to the engine, and the page procedure only forwards
// messages under the page's index.
constexpr ControlOption kEdge[] = {{DDMID::FinishingPosition, kEvalAlways}};
constexpr ControlOption kShrink[] = {{DDMID::ShiftByShrinking, kEvalAlways}};
constexpr ControlOption kFront[] = {{DDMID::FrontShift, kEvalAlways}};
constexpr ControlOption kBack[] = {{DDMID::BackShift, kEvalAlways}};
constexpr ControlOption kUnits[] = {{DDMID::BindingUnits, kEvalAlways}};

constexpr ListDescriptor kValueList{kListValues, 0, 0, kListStateIcons, nullptr, nullptr, nullptr};
constexpr StaticDescriptor kStateOnly{kStaticStateOnly, 0};
// Both radio button rows point to this one pair, so the hook has both control numbers whichever
// button it is called for.
constexpr UnitRadioPair kUnitPair{1757, 1758};

// Whole millimetres (or tenths of an inch) of a length stored in tenths of
// a millimetre, never signed.
constexpr NumberFormat kWholeConverted{0, 1};
// The sign is refused because a length can't be negative here. The contents are checked at four
// moments: leaving the page, losing the focus, OK of the sub-dialog, and reset.
constexpr EditDescriptor kRoomEdit{kEditNumeric | kEditSignRefused | kEditFollowsUnit, 3, nullptr, &kWholeConverted,
                                   kCheckAtKillActive | kCheckAtKillFocus | kCheckAtSubDialogOk | kCheckAtReset};
// Edit rows take the address of a pointer to their descriptor, while the list and static rows
// point straight at theirs. The column accepts different types, so the compiler would not object
// to &kRoomEdit in its place.
constexpr const EditDescriptor* kRoomEditCell = &kRoomEdit;
// Matches the 1 in kWholeConverted: the spin button and the edit box work on the same setting and
// must agree on whether it is converted.
constexpr std::int32_t kConvert = 1;

// The second field must equal the length of the option array beside it. Rows 1199 and 1205 have
// none, since their hook does the work.
constexpr std::array<ControlItem, 16> kBindingItems = {{
    {1006, 1, kEdge, kTypeCombo, nullptr, &kValueList, kNone, kNone, nullptr},
    {1201, 1, kShrink, kTypeCheckBox, nullptr, nullptr, 1201, label(StringId::kMnemonicShrinkForBinding), nullptr},
    {1204, 1, kFront, kTypeEdit, nullptr, &kRoomEditCell, kNone, kNone, nullptr},
    {1010, 1, kBack, kTypeEdit, nullptr, &kRoomEditCell, kNone, kNone, nullptr},
    {1029, 1, kFront, kTypeSpin, nullptr, &kConvert, kNone, kNone, nullptr},
    {1206, 1, kBack, kTypeSpin, nullptr, &kConvert, kNone, kNone, nullptr},
    {1208, 1, kFront, kTypeStatic, &UnitLabelHook, &kStateOnly, kNone, kNone, nullptr},
    {1209, 1, kBack, kTypeStatic, &UnitLabelHook, &kStateOnly, kNone, kNone, nullptr},
    {1199, 0, nullptr, kTypeNone, &IllustrationItemHook, nullptr, kNone, kNone, nullptr},
    {1205, 0, nullptr, kTypeNone, &IllustrationItemHook, nullptr, kNone, kNone, nullptr},
    {1202, 1, kFront, kTypeStatic, &RangeLabelHook, &kStateOnly, kNone, label(StringId::kMnemonicFrontBinding), nullptr},
    {1203, 1, kBack, kTypeStatic, &RangeLabelHook, &kStateOnly, kNone, label(StringId::kMnemonicBackBinding), nullptr},
    kPictureSettingsItem,
    {1756, 1, kUnits, kTypeAvailability, nullptr, nullptr, kNone, kNone, nullptr},
    {1757, 1, kUnits, kTypeAvailability, &UnitRadioPairHook, &kUnitPair, kNone, label(StringId::kMnemonicMetricUnit),
     nullptr},
    {1758, 1, kUnits, kTypeAvailability, &UnitRadioPairHook, &kUnitPair, kNone, label(StringId::kMnemonicUsUnit),
     nullptr},
}};
static_assert(kBindingItems.size() == 16);

// The four controls of a length share one topic: 1202, 1204, 1029 and 1208 lead to 1620 for the
// front, and 1203, 1010, 1206 and 1209 to 1640 for the back.
constexpr std::uint32_t kBindingHelpPairs[] = {
    1199, 1660, 1205, 1670, 1200, 1600, 1006, 1600, 1201, 1610, 1202, 1620, 1204, 1620, 1029, 1620,
    1208, 1620, 1203, 1640, 1010, 1640, 1206, 1640, 1209, 1640, 1207, 1650, 1210, 1650, 1092, 1520,
    1091, 1530, 1090, 1540, 1341, 7777, 1756, 16010, 1757, 16020, 1758, 16030, 0, 0};
// The combo box's label, which follows the page's edit permission.
constexpr std::int32_t kBindingExtraControls[] = {1200, kNone};
constexpr std::uint32_t kPageHelpContext = 1630;

}  // namespace

FeatureSlot kBindingPageSlot{kBindingItems.data(), kBindingItems.size(), kPageHelpContext, kBindingHelpPairs,
                             kBindingExtraControls, 0};

// Serves page 14, whose tables stand above, as a page of a nested sheet.
INT_PTR CALLBACK SizeEntryPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kBindingPageIndex, kNestedPage>(page, message, wParam, lParam);
}

}  // namespace vorlui
