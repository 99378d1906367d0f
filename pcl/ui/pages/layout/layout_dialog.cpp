// The layout dialog: its control table and the hook that shows the controls
// of the chosen layout.
#include "pages/layout/layout_dialog.h"

#include <array>
#include <iterator>

#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/edit_boxes.h"
#include "controls/message_routing.h"
#include "controls/option_lists.h"
#include "controls/page_caches.h"
#include "core/utilities/ui_text.h"
#include "pages/pictures/illustration.h"
#include "pages/shared/output_size.h"
#include "pages/shared/page_hooks.h"
#include "pages/shared/picture_settings.h"
#include "pages/shared/summary_icons.h"
#include "pclcommon/base/resource_ids.h"
#include "vorldata/setting_values.h"

using vorl::DDMID;

namespace vorlui {
namespace {

using vorlres::label;
using vorlres::StringId;

// These two ids are named because code below writes texts to the controls; the other controls of
// the mode list are only shown or hidden and stay plain numbers there.
constexpr std::int32_t kModeNote = 1519;
constexpr std::int32_t kSetsText = 1777;
// The note's and the sets text's longest texts.
constexpr int kNoteChars = 127;
// Counts characters without the terminating null, so the buffer and the size handed to the
// formatter are both one larger.
constexpr int kSetsChars = 128;

// Ties a control to the layouts it belongs to. The mask is a set of bits, so one control can serve
// several layouts: 3 is 1 + 2, poster and booklet.
struct ModeControl {
  std::int32_t control_id;
  std::int32_t mask;  // 1 poster, 2 booklet
};
// The note serves both layouts, the other six the booklet alone. 1519, 1498 and 1504 have no row
// in kLayoutItems, while 1503, 1508, 1531 and the sets text have one as well.
constexpr std::array<ModeControl, 7> kLayoutModeControls = {{
    {kModeNote, 3}, {1498, 2}, {1504, 2}, {1531, 2}, {1508, 2}, {1503, 2}, {kSetsText, 2},
}};

// Fills the text that tells how many sheets make a set and how many pages that gives. When the
// setting can't be read or the resource can't be formatted, the control keeps the text it had.
void SetBookletSetsText(ControlEvent* event, HWND page) {
  SettingValue sheets;
  if (!ReadEventSetting(event, DDMID::BookletSetSize, &sheets)) return;
  const std::int32_t v = sheets.Int();
  // A folded sheet carries four pages, two on each side, so 5 sheets are passed as 5 and 20. The
  // order of the arguments must match the inserts of the resource string. The cast goes through
  // LONG_PTR to widen the signed value to the size of an argument slot.
  const ULONG_PTR args[] = {static_cast<ULONG_PTR>(static_cast<LONG_PTR>(v)),
                            static_cast<ULONG_PTR>(static_cast<LONG_PTR>(v * 4))};
  WCHAR text[kSetsChars + 1] = {};
  if (FormatResourceString(text, kSetsChars + 1, vorlres::id(StringId::kBookletSetsFormat), args))
    SetDlgItemTextW(page, kSetsText, text);
}

}  // namespace

namespace {
// The dialog's items, for the hook that precedes them in the table.
const ControlItem* LayoutDialogItems();
// The hook needs the table and the table's first row needs the hook, so one of them has to be
// declared ahead. The unnamed namespaces of one source file are the same namespace, which is why
// the definitions further down match these declarations.
std::int32_t LayoutDialogItemCount();
}  // namespace

// The results double as the mask bits of ModeControl: poster 1, booklet 2, and 0 for any other
// layout, which matches no mask. A further layout would need the next free bit, 4, not 3, since 3
// already means both.
int LayoutModeOf(std::int32_t page_layout) {
  if (page_layout == vorl::setting_value::page_layout::kPoster) return 1;
  if (page_layout == vorl::setting_value::page_layout::kBooklet) return 2;
  return 0;
}

// Gives 0 for a control that isn't in the list, meaning that its visibility doesn't depend on the
// mode: 1519 gives 3, 1498 gives 2, 1476 gives 0.
std::int32_t LayoutModeMask(std::int32_t control_id) {
  for (const ModeControl& c : kLayoutModeControls)
    if (c.control_id == control_id) return c.mask;
  return 0;
}

// Acts on two occasions only, when the page becomes active and when a refresh reports a changed
// PageLayout; other messages leave at once. It then goes through the mode controls and writes the
// texts of the layout. It returns 0 on every path.
INT_PTR LayoutModeHook(ControlEvent* event, UINT message, WPARAM, LPARAM lParam, const ControlItem*, const void*) {
  const bool refresh = message == kMsgRefresh && EventItemChanged(event, DDMID::PageLayout);
  if (!IsNotify(message, lParam, PSN_SETACTIVE) && !refresh) return 0;
  // The settings of a layout are shown or hidden by the rules as the layout
  // is: after a change of it, every value of the dialog is judged again,
  // as when the dialog opened, before the controls show their states.
  if (refresh) (void)EvaluateStates(event, LayoutDialogItems(), LayoutDialogItemCount(), kEvaluateOnActivation, nullptr);
  SettingValue layout;
  // Without a readable layout nothing is touched, so the controls and their texts stay as they
  // were.
  if (!ReadEventSetting(event, DDMID::PageLayout, &layout)) return 0;
  const int mode = LayoutModeOf(layout.Int());
  HWND page = EventGetPage(event);
  for (const ModeControl& c : kLayoutModeControls) {
    HWND control = GetDlgItem(page, c.control_id);
    // A control the dialog template doesn't contain is passed over, and the rest of the list is
    // still handled.
    if (!control) continue;
    // With the booklet, 2 & 3 and 2 & 2 both show their control; with the poster, 1 & 3 shows the
    // note but 1 & 2 is 0 and hides the booklet's controls. Mode 0 hides all seven.
    const bool shown = (mode & c.mask) != 0;
    // Hiding alone isn't enough: a hidden control that is still enabled can react to its mnemonic,
    // so both states are set together.
    EnableWindow(control, shown ? TRUE : FALSE);
    ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
  }
  // In mode 0 the note has just been hidden, so its old text may stay.
  if (mode != 0) {
    const StringId note = mode == 1 ? StringId::kPosterNote : StringId::kBookletNote;
    SetDlgItemTextW(page, kModeNote, LoadResourceText(vorlres::id(note), kNoteChars).c_str());
  }
  if (mode == 2) SetBookletSetsText(event, page);
  return 0;
}

namespace {

// A row of the table points to one of these arrays and gives its length, 1 for each of them.
// Controls that work on the same setting share an array, as the three layout buttons share
// kPageLayout.
constexpr ControlOption kPosterTiles[] = {{DDMID::PosterTiles, kEvalAlways}};
constexpr ControlOption kCutLines[] = {{DDMID::PosterCutLines, kEvalAlways}};
constexpr ControlOption kPageLayout[] = {{DDMID::PageLayout, kEvalAlways}};
constexpr ControlOption kBinding[] = {{DDMID::BookletBinding, kEvalAlways}};
constexpr ControlOption kBookletMode[] = {{DDMID::BookletMode, kEvalAlways}};
constexpr ControlOption kSubsetJobs[] = {{DDMID::BookletSubsetJobs, kEvalAlways}};
constexpr ControlOption kFoldSheets[] = {{DDMID::FoldSheets, kEvalAlways}};
constexpr ControlOption kCreepOn[] = {{DDMID::BookletCreepOn, kEvalAlways}};
constexpr ControlOption kCreepByShrinking[] = {{DDMID::BookletCreepByShrinking, kEvalAlways}};
constexpr ControlOption kCreep[] = {{DDMID::BookletCreep, kEvalAlways}};
constexpr ControlOption kCreepUnits[] = {{DDMID::CreepUnits, kEvalAlways}};
constexpr ControlOption kHalfTurn[] = {{DDMID::HalfTurn, kEvalAlways}};
constexpr ControlOption kLayoutOrientation[] = {{DDMID::LayoutOrientation, kEvalAlways}};
constexpr ControlOption kFinishingOverlay[] = {{DDMID::FinishingOverlay, kEvalAlways}};

constexpr ListDescriptor kValueList{kListValues, 0, 0, kListStateIcons, nullptr, nullptr, nullptr};
constexpr StaticDescriptor kStateOnly{kStaticStateOnly, 0};
// The buttons of a group are listed one by one because their ids need not be consecutive, as with
// 1507, 1517 and 1518 below. The count beside each list is written by hand and must follow its
// length. Each button also has its own row in kLayoutItems, pointing to the group.
constexpr std::int32_t kLayoutButtonControls[] = {1513, 1514, 1515};
constexpr ValueButtons kLayoutButtons{3, kLayoutButtonControls};
constexpr std::int32_t kBindingButtonControls[] = {1496, 1497};
constexpr ValueButtons kBindingButtons{2, kBindingButtonControls};
constexpr std::int32_t kBookletModeButtonControls[] = {1507, 1517, 1518};
constexpr ValueButtons kBookletModeButtons{3, kBookletModeButtonControls};
constexpr UnitRadioPair kUnitPair{1752, 1753};
// A named constant because the last field of a row takes an address, not a value.
constexpr std::uint32_t kStaysEnabled = kItemStaysEnabled;

// Sheets per folded set: a whole number; the creep: a length with one
// decimal in the sheet's unit. Both checked at every point.
constexpr NumberFormat kWholeNumber{0, 0};
constexpr EditDescriptor kFoldSheetsEdit{kEditNumeric | kEditSignRefused, 3, nullptr, &kWholeNumber,
                                         kCheckAtKillActive | kCheckAtKillFocus | kCheckAtSubDialogOk | kCheckAtReset};
// An edit row holds the address of this pointer, not of the descriptor itself. The same field
// carries different types in other rows, so the compiler wouldn't notice if the descriptor's
// address were put there directly.
constexpr const EditDescriptor* kFoldSheetsEditCell = &kFoldSheetsEdit;
constexpr NumberFormat kOneDecimal{1, 0};
// Differs from the sheets box in its fixed-point and unit flags, which go with the one-decimal
// format; a sign is refused in both.
constexpr EditDescriptor kCreepEdit{kEditNumeric | kEditSignRefused | kEditFixedPoint | kEditFollowsUnit, 5, nullptr,
                                    &kOneDecimal,
                                    kCheckAtKillActive | kCheckAtKillFocus | kCheckAtSubDialogOk | kCheckAtReset};
constexpr const EditDescriptor* kCreepEditCell = &kCreepEdit;
constexpr std::int32_t kNoConversion = 0;

// The first row has no control and only brings in LayoutModeHook; the kPictureSettings row has
// none either and lists settings alone. A row added or removed must change the 36 too: with fewer
// rows than that, the array would end in zero-filled ones that still compile and are counted by
// LayoutDialogItemCount.
constexpr std::array<ControlItem, 36> kLayoutItems = {{
    {kNone, 0, nullptr, kTypeNone, &LayoutModeHook, nullptr, kNone, kNone, nullptr},
    {1476, 1, kPosterTiles, kTypeCombo, nullptr, &kValueList, 1475, label(StringId::kMnemonicPosterSize), nullptr},
    {1477, 1, kCutLines, kTypeCheckBox, nullptr, nullptr, 1477, label(StringId::kMnemonicCutLines), nullptr},
    {1513, 1, kPageLayout, kTypeValueButtons, nullptr, &kLayoutButtons, kNone, kNone, nullptr},
    {1514, 1, kPageLayout, kTypeValueButtons, nullptr, &kLayoutButtons, kNone, kNone, nullptr},
    {1515, 1, kPageLayout, kTypeValueButtons, nullptr, &kLayoutButtons, kNone, kNone, nullptr},
    {1496, 1, kBinding, kTypeValueButtons, nullptr, &kBindingButtons, kNone, kNone, nullptr},
    {1497, 1, kBinding, kTypeValueButtons, nullptr, &kBindingButtons, kNone, kNone, nullptr},
    {1520, 1, kBookletMode, kTypeAvailability, nullptr, nullptr, kNone, kNone, nullptr},
    {1507, 1, kBookletMode, kTypeValueButtons, nullptr, &kBookletModeButtons, kNone, kNone, nullptr},
    {1517, 1, kBookletMode, kTypeValueButtons, nullptr, &kBookletModeButtons, kNone, kNone, nullptr},
    {1518, 1, kBookletMode, kTypeValueButtons, nullptr, &kBookletModeButtons, kNone, kNone, nullptr},
    {2980, 1, kSubsetJobs, kTypeAvailability, nullptr, nullptr, kNone, kNone, nullptr},
    {1521, 1, kSubsetJobs, kTypeCheckBox, nullptr, nullptr, 1521, kNone, nullptr},
    {kSetsText, 1, kSubsetJobs, kTypeDescription, nullptr, nullptr, kNone, kNone, nullptr},
    {1765, 1, kSubsetJobs, kTypeAvailability, nullptr, nullptr, kNone, kNone, nullptr},
    {1501, 1, kFoldSheets, kTypeEdit, nullptr, &kFoldSheetsEditCell, 1500, label(StringId::kMnemonicFoldSheets),
     nullptr},
    {1502, 1, kFoldSheets, kTypeSpin, nullptr, &kNoConversion, kNone, kNone, nullptr},
    {1503, 1, kFoldSheets, kTypeStatic, nullptr, &kStateOnly, kNone, kNone, nullptr},
    {1505, 1, kCreepOn, kTypeCheckBox, nullptr, nullptr, 1505, label(StringId::kMnemonicCreep), nullptr},
    {1533, 1, kCreep, kTypeStatic, &UnitLabelHook, &kStateOnly, kNone, kNone, nullptr},
    {1506, 1, kCreepByShrinking, kTypeCheckBox, nullptr, nullptr, 1506, label(StringId::kMnemonicCreepByShrinking),
     nullptr},
    {1511, 1, kCreep, kTypeStatic, &RangeLabelHook, &kStateOnly, kNone, label(StringId::kMnemonicCreepAmount), nullptr},
    {1509, 1, kCreep, kTypeEdit, nullptr, &kCreepEditCell, kNone, kNone, nullptr},
    {1510, 1, kCreep, kTypeSpin, nullptr, &kNoConversion, kNone, kNone, nullptr},
    {1534, 0, nullptr, kTypeNone, &SummaryIconsHook, nullptr, kNone, kNone, &kStaysEnabled},
    {kNone, static_cast<std::int32_t>(std::size(kPictureSettings)), kPictureSettings, kTypeNone, nullptr, nullptr,
     kNone, kNone, nullptr},
    {1531, 0, nullptr, kTypeNone, &IllustrationItemHook, nullptr, kNone, kNone, nullptr},
    {1508, 0, nullptr, kTypeNone, &IllustrationItemHook, nullptr, kNone, kNone, nullptr},
    {1751, 1, kCreepUnits, kTypeAvailability, nullptr, nullptr, kNone, kNone, nullptr},
    {1752, 1, kCreepUnits, kTypeAvailability, &UnitRadioPairHook, &kUnitPair, kNone,
     label(StringId::kMnemonicMetricUnit), nullptr},
    {1753, 1, kCreepUnits, kTypeAvailability, &UnitRadioPairHook, &kUnitPair, kNone, label(StringId::kMnemonicUsUnit),
     nullptr},
    {2982, 1, kHalfTurn, kTypeCombo, nullptr, &kValueList, 2981, label(StringId::kMnemonicHalfTurn), nullptr},
    {2984, 1, kLayoutOrientation, kTypeCombo, nullptr, &kValueList, 2983, label(StringId::kMnemonicLayoutOrientation),
     nullptr},
    {2986, 1, kFinishingOverlay, kTypeCombo, nullptr, &kValueList, 2985, kNone, nullptr},
    {3838, 0, nullptr, kTypeNone, &OutputSizeSummaryHook, &kStateOnly, kNone, kNone, nullptr},
}};
static_assert(kLayoutItems.size() == 36);

const ControlItem* LayoutDialogItems() { return kLayoutItems.data(); }
std::int32_t LayoutDialogItemCount() { return static_cast<std::int32_t>(kLayoutItems.size()); }

// Pairs of control id and help context, ended by the pair 0, 0, which must stay last. A label
// shares the context of its control, as 1475 and 1476 both lead to 1710.
constexpr std::uint32_t kLayoutHelpPairs[] = {
    1534, 1700,  1475, 1710,  1476, 1710,  1477, 1720,  1092, 1520,  1091, 1530,  1090, 1540,  1341, 7777,
    1513, 1740,  1514, 1750,  1515, 1760,  1519, 1770,  1496, 1800,  1497, 1810,  1500, 1830,  1501, 1830,
    1502, 1830,  1503, 1830,  1505, 1840,  1506, 1850,  1509, 1860,  1510, 1860,  1533, 1860,  1512, 1650,
    1531, 1870,  1511, 1860,  1508, 1870,  1751, 18010, 1752, 18020, 1753, 18030, 1520, 18040, 1507, 18050,
    1517, 18060, 1518, 18070, 1521, 18080, 1765, 18090, 2981, 18100, 2982, 18100, 2983, 18110, 2984, 18110,
    2985, 18120, 2986, 18120, 3838, 10130, 0,    0};
// Disabled with the rest on a sheet the user may not edit.
constexpr std::int32_t kLayoutExtraControls[] = {kModeNote, kNone};
constexpr std::uint32_t kPageHelpContext = 1730;

}  // namespace

// The table goes in with its size, but the help pairs and the extra controls go in without one, so
// their end marks, 0, 0 and kNone, are what bounds them.
FeatureSlot kLayoutDialogSlot{kLayoutItems.data(), kLayoutItems.size(), kPageHelpContext, kLayoutHelpPairs,
                              kLayoutExtraControls, 0};

// The dialog's index and its kind are template arguments because the fixed signature of a dialog
// procedure has no room for them. No message is handled here; behaviour particular to this dialog
// belongs in the hooks of its table.
INT_PTR CALLBACK LayoutDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kLayoutDialogIndex, kModalDialog>(page, message, wParam, lParam);
}

}  // namespace vorlui
