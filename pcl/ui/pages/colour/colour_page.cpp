// The control tables of the colour page and of the colour sheet's pages.
#include "pages/colour/colour_page.h"

#include <array>

#include "controls/button_actions.h"
#include "controls/control_types.h"
#include "controls/edit_boxes.h"
#include "controls/message_routing.h"
#include "controls/option_lists.h"
#include "pages/colour/colour_hooks.h"
#include "pages/colour/colour_profile.h"
#include "pages/pictures/illustration.h"
#include "pclcommon/base/resource_ids.h"

using vorl::DDMID;

namespace vorlui {
namespace {

using vorlres::DialogId;
using vorlres::StringId;

// Describes the colour page, its monochrome counterpart and the adjustment page as tables,
// together with the nested sheet that three buttons open. A button row leads to a ButtonAction,
// from there to a SubDialogAction and on to a sheet descriptor that lists the sheet's pages. Rows
// with several options depend on a hook to select one: the detail rows follow the colour
// management, the adjustment rows the object kind. The slots pass the tables to the engine, and
// the page procedures forward messages under their index.
constexpr ControlOption kColourMode[] = {{DDMID::ColorMode, kEvalAlways}};
constexpr ControlOption kSettingsChoice[] = {{DDMID::ColorSettingsChoice, kEvalAlways}};
constexpr ControlOption kManagement[] = {{DDMID::ColorManagement, kEvalAlways}};
// The order is fixed by ColourDetailListHook, which selects by position: management 3 takes index
// 1, management 2 takes index 2, and the rest fall to the empty first entry.
constexpr ControlOption kManagementDetail[] = {
    {DDMID::NoSetting, 0}, {DDMID::ICMIntent, kEvalAlways}, {DDMID::ColorRendering, kEvalAlways}};
// Has the same positions as kManagementDetail, except that index 0 is the management itself, so
// the label has something to describe when the list is hidden.
constexpr ControlOption kManagementDescription[] = {
    {DDMID::ColorManagement, kEvalAlways}, {DDMID::ICMIntent, kEvalAlways}, {DDMID::ColorRendering, kEvalAlways}};
constexpr ControlOption kAutoColourSwitch[] = {{DDMID::AutoColorSwitch, kEvalAlways}};
constexpr ControlOption kSheetState[] = {{DDMID::ColorSheetState, kEvalAlways}};
constexpr ControlOption kColourEngine[] = {{DDMID::ColorEngineMode, kEvalAlways}};
constexpr ControlOption kSeparateAdjustments[] = {{DDMID::SeparateAdjustments, kEvalAlways}};
// The value of this setting is an index into the adjustment arrays below, so 0 is text, 1 graphics
// and 2 images.
constexpr ControlOption kObjectKind[] = {{DDMID::AdjustmentObjectKind, kEvalAlways}};
// Each adjustment: text, graphics, images, then all objects alike.
constexpr ControlOption kBrightness[] = {{DDMID::TextBrightness, kEvalAlways},
                                         {DDMID::GraphicsBrightness, kEvalAlways},
                                         {DDMID::ImageBrightness, kEvalAlways},
                                         {DDMID::Brightness, kEvalAlways}};
// AdjustmentOptionIndex relies on this layout: object kinds by value, the common setting last.
// Kind 2 gives ImageSaturation while adjustments are separate, and index 3, Saturation, when they
// are not. A new kind has to go in before the last entry of each array, with the counts in the
// item rows raised to match.
constexpr ControlOption kSaturation[] = {{DDMID::TextSaturation, kEvalAlways},
                                         {DDMID::GraphicsSaturation, kEvalAlways},
                                         {DDMID::ImageSaturation, kEvalAlways},
                                         {DDMID::Saturation, kEvalAlways}};
constexpr ControlOption kContrast[] = {{DDMID::TextContrast, kEvalAlways},
                                       {DDMID::GraphicsContrast, kEvalAlways},
                                       {DDMID::ImageContrast, kEvalAlways},
                                       {DDMID::Contrast, kEvalAlways}};

constexpr ListDescriptor kValueList{kListValues, 0, 0, kListStateIcons, nullptr, nullptr, nullptr};
constexpr StaticDescriptor kStateOnly{kStaticStateOnly, 0};
// Shared by the defaults buttons of both colour pages; ColourDefaultsHook adds the settings that
// must follow.
constexpr ButtonAction kDefaultsAction{ButtonActionCode::kDefaults, nullptr};
constexpr std::uint32_t kStaysEnabled = kItemStaysEnabled;

// The colour sheet: one nested sheet, each button starting on its page.
constexpr SubPageDescriptor kColourSheetPages[] = {
    {vorlres::id(DialogId::kColourAdjustmentPage), ColourAdjustPageProc, kColourAdjustPageIndex, kNone, DDMID::None},
    {vorlres::id(DialogId::kColourBalancePage), ColourBalancePageProc, kColourBalancePageIndex, kNone, DDMID::None},
    {vorlres::id(DialogId::kColourProfilePage), ColourProfilePageProc, kColourProfilePageIndex, kNone, DDMID::None},
};
// Taken from the array, so a page added there is counted in all three sheet descriptors.
constexpr std::uint16_t kColourSheetPageCount = static_cast<std::uint16_t>(std::size(kColourSheetPages));
constexpr std::int32_t kColourSheetTitle = vorlres::label(StringId::kColourSheetTitle);
// The three descriptors have the same pages and title and differ only in the dialog they start on.
// That dialog has to be one of those in kColourSheetPages.
constexpr NestedSheetDescriptor kAdjustmentSheet{kColourSheetPages, kColourSheetPageCount,
                                                 vorlres::id(DialogId::kColourAdjustmentPage), kColourSheetTitle,
                                                 DDMID::None};
constexpr NestedSheetDescriptor kBalanceSheet{kColourSheetPages, kColourSheetPageCount,
                                              vorlres::id(DialogId::kColourBalancePage), kColourSheetTitle,
                                              DDMID::None};
constexpr NestedSheetDescriptor kProfileSheet{kColourSheetPages, kColourSheetPageCount,
                                              vorlres::id(DialogId::kColourProfilePage), kColourSheetTitle,
                                              DDMID::None};
constexpr SubDialogAction kOpenAdjustments{&kAdjustmentSheet, 0, DDMID::None};
constexpr SubDialogAction kOpenBalance{&kBalanceSheet, 0, DDMID::None};
constexpr SubDialogAction kOpenProfiles{&kProfileSheet, 0, DDMID::None};
// The action code and the data belong together: kNestedSheet comes with a SubDialogAction, while
// kDefaults above comes with a null pointer. The whole chain is linked by address, so each part
// needs static storage.
constexpr ButtonAction kAdjustmentButton{ButtonActionCode::kNestedSheet, &kOpenAdjustments};
constexpr ButtonAction kBalanceButton{ButtonActionCode::kNestedSheet, &kOpenBalance};
constexpr ButtonAction kProfileButton{ButtonActionCode::kNestedSheet, &kOpenProfiles};

// Rows 1224 and 1086 list three options and are kept in step by two hooks that read the same
// setting. The three sheet buttons carry kStaysEnabled, but the defaults button doesn't. Text 1092
// has no option or type and depends on ColourNoteHook alone, which shows or hides it.
constexpr std::array<ControlItem, 14> kColourItems = {{
    {1079, 1, kColourMode, kTypeCombo, nullptr, &kValueList, kNone, kNone, nullptr},
    {1080, 1, kSettingsChoice, kTypeCombo, nullptr, &kValueList, 1081, kNone, nullptr},
    {1093, 1, kManagement, kTypeCombo, nullptr, &kValueList, kNone, kNone, nullptr},
    {1224, 3, kManagementDetail, kTypeList, &ColourDetailListHook, &kValueList, kNone, kNone, nullptr},
    {1353, 1, kAutoColourSwitch, kTypeCheckBox, nullptr, nullptr, kNone, kNone, nullptr},
    {1094, 1, kSheetState, kTypeStatic, nullptr, &kStateOnly, kNone, kNone, nullptr},
    {1086, 3, kManagementDescription, kTypeDescription, &ColourDetailLabelHook, nullptr, kNone, kNone, nullptr},
    {1225, 1, kColourEngine, kTypeList, nullptr, &kValueList, 1226, kNone, nullptr},
    {1087, 0, nullptr, kTypePushButton, nullptr, &kAdjustmentButton, kNone, kNone, &kStaysEnabled},
    {1091, 0, nullptr, kTypePushButton, nullptr, &kBalanceButton, kNone, kNone, &kStaysEnabled},
    {1088, 0, nullptr, kTypePushButton, nullptr, &kProfileButton, kNone, kNone, &kStaysEnabled},
    {1285, 0, nullptr, kTypeNone, &IllustrationItemHook, nullptr, kNone, kNone, &kStaysEnabled},
    {1092, 0, nullptr, kTypeNone, &ColourNoteHook, nullptr, kNone, kNone, nullptr},
    {1090, 0, nullptr, kTypePushButton, &ColourDefaultsHook, &kDefaultsAction, kNone, kNone, nullptr},
}};

// The order matters, as a button's position stands for a value of the setting: 1311 for 0, common
// adjustments, and 1317 for separate ones.
constexpr std::int32_t kAdjustmentButtonControls[] = {1311, 1317};
constexpr ValueButtons kAdjustmentButtons{2, kAdjustmentButtonControls};

// The adjustments: whole numbers with their sign, checked when the box is
// left and at the sheet's OK.
constexpr NumberFormat kWholeNumber{0, 0};
// Unlike a box for lengths, it doesn't follow the unit, since these numbers have none. A minus
// sign is accepted so that an adjustment can go below zero.
constexpr EditDescriptor kAdjustmentEdit{kEditNumeric | kEditSignAccepted, 4, nullptr, &kWholeNumber,
                                         kCheckAtKillActive | kCheckAtKillFocus | kCheckAtSubDialogOk | kCheckAtReset};
// Edit rows expect the address of a pointer to the descriptor, so this extra variable can't be
// replaced by &kAdjustmentEdit.
constexpr const EditDescriptor* kAdjustmentEditCell = &kAdjustmentEdit;
// Agrees with the second 0 of kWholeNumber: edit box and spin button both use the stored number as
// it is.
constexpr std::int32_t kNoConversion = 0;
constexpr ScrollDescriptor kAdjustmentScroll{1, 2};

// Each adjustment has five rows: edit box, spin button, scroll bar and two statics. All five name
// the same four options and ColourAdjustHook, so they move together to another object kind; a row
// without the hook would stay on its old setting. Only brightness and contrast are offered, as
// saturation has no row.
constexpr std::array<ControlItem, 16> kMonochromeItems = {{
    {1080, 1, kSettingsChoice, kTypeCombo, nullptr, &kValueList, 1081, kNone, nullptr},
    {1311, 1, kSeparateAdjustments, kTypeValueButtons, nullptr, &kAdjustmentButtons, kNone, kNone, nullptr},
    {1317, 1, kSeparateAdjustments, kTypeValueButtons, nullptr, &kAdjustmentButtons, kNone, kNone, nullptr},
    {1098, 1, kObjectKind, kTypeList, nullptr, &kValueList, kNone, kNone, nullptr},
    {1094, 4, kBrightness, kTypeEdit, &ColourAdjustHook, &kAdjustmentEditCell, kNone, kNone, nullptr},
    {3563, 4, kBrightness, kTypeSpin, &ColourAdjustHook, &kNoConversion, kNone, kNone, nullptr},
    {1097, 4, kBrightness, kTypeScrollBar, &ColourAdjustHook, &kAdjustmentScroll, kNone, kNone, nullptr},
    {1147, 4, kBrightness, kTypeStatic, &ColourAdjustHook, &kStateOnly, kNone, kNone, nullptr},
    {1146, 4, kBrightness, kTypeStatic, &ColourAdjustHook, &kStateOnly, kNone, kNone, nullptr},
    {1103, 4, kContrast, kTypeEdit, &ColourAdjustHook, &kAdjustmentEditCell, kNone, kNone, nullptr},
    {3562, 4, kContrast, kTypeSpin, &ColourAdjustHook, &kNoConversion, kNone, kNone, nullptr},
    {1104, 4, kContrast, kTypeScrollBar, &ColourAdjustHook, &kAdjustmentScroll, kNone, kNone, nullptr},
    {1151, 4, kContrast, kTypeStatic, &ColourAdjustHook, &kStateOnly, kNone, kNone, nullptr},
    {1150, 4, kContrast, kTypeStatic, &ColourAdjustHook, &kStateOnly, kNone, kNone, nullptr},
    {1282, 0, nullptr, kTypeNone, &IllustrationItemHook, nullptr, kNone, kNone, &kStaysEnabled},
    {1090, 0, nullptr, kTypePushButton, &ColourDefaultsHook, &kDefaultsAction, kNone, kNone, nullptr},
}};

// Three selector rows, three adjustments of three rows each and the illustration make 13. The edit
// boxes and scroll bars for brightness and contrast have the same numbers as in kMonochromeItems,
// but the spin buttons don't: brightness uses 3531 here and 3563 there. Rows copied between the
// tables need that number changed.
constexpr std::array<ControlItem, 13> kAdjustItems = {{
    {1311, 1, kSeparateAdjustments, kTypeValueButtons, nullptr, &kAdjustmentButtons, kNone, kNone, nullptr},
    {1317, 1, kSeparateAdjustments, kTypeValueButtons, nullptr, &kAdjustmentButtons, kNone, kNone, nullptr},
    {1098, 1, kObjectKind, kTypeList, nullptr, &kValueList, kNone, kNone, nullptr},
    {1094, 4, kBrightness, kTypeEdit, &ColourAdjustHook, &kAdjustmentEditCell, kNone, kNone, nullptr},
    {3531, 4, kBrightness, kTypeSpin, &ColourAdjustHook, &kNoConversion, kNone, kNone, nullptr},
    {1097, 4, kBrightness, kTypeScrollBar, &ColourAdjustHook, &kAdjustmentScroll, kNone, kNone, nullptr},
    {1099, 4, kSaturation, kTypeEdit, &ColourAdjustHook, &kAdjustmentEditCell, kNone, kNone, nullptr},
    {3533, 4, kSaturation, kTypeSpin, &ColourAdjustHook, &kNoConversion, kNone, kNone, nullptr},
    {1101, 4, kSaturation, kTypeScrollBar, &ColourAdjustHook, &kAdjustmentScroll, kNone, kNone, nullptr},
    {1103, 4, kContrast, kTypeEdit, &ColourAdjustHook, &kAdjustmentEditCell, kNone, kNone, nullptr},
    {3532, 4, kContrast, kTypeSpin, &ColourAdjustHook, &kNoConversion, kNone, kNone, nullptr},
    {1104, 4, kContrast, kTypeScrollBar, &ColourAdjustHook, &kAdjustmentScroll, kNone, kNone, nullptr},
    {1282, 0, nullptr, kTypeNone, &IllustrationItemHook, nullptr, kNone, kNone, &kStaysEnabled},
}};

}  // namespace

// The null pointers mean that these pages bring no help pairs and no extra controls, unlike the
// binding page.
FeatureSlot kColourPageSlot{kColourItems.data(), kColourItems.size(), 0, nullptr, nullptr, 0};
// Uses the same settings choice, option arrays and hooks as the other two slots, so a change to
// those shared arrays affects this page as well.
FeatureSlot kMonochromeColourPageSlot{kMonochromeItems.data(), kMonochromeItems.size(), 0, nullptr, nullptr, 0};
FeatureSlot kColourAdjustPageSlot{kAdjustItems.data(), kAdjustItems.size(), 0, nullptr, nullptr, 0};

// Routed as kSheetPage, since this page belongs to the main sheet; the pages its buttons open are
// routed as kNestedPage.
INT_PTR CALLBACK ColourPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kColourPageIndex, kSheetPage>(page, message, wParam, lParam);
}

// Entered through kColourSheetPages, which pairs this procedure with kColourAdjustPageIndex. The
// index there and the template argument here must stay the same.
INT_PTR CALLBACK ColourAdjustPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kColourAdjustPageIndex, kNestedPage>(page, message, wParam, lParam);
}

}  // namespace vorlui
