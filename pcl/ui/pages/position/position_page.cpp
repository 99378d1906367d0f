// The position page: its control table, its pictures and the switch that
// shows the edge shift's unit controls.
#include "pages/position/position_page.h"

#include <algorithm>
#include <array>

#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/edit_boxes.h"
#include "controls/message_routing.h"
#include "controls/option_lists.h"
#include "controls/page_caches.h"
#include "pages/shared/page_hooks.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/defaults/option_lists.h"

using vorl::DDMID;

namespace vorlui {
namespace {

using vorlres::IconId;
using vorlres::label;
using vorlres::StringId;

// Runs the page from one constant control table: PositionPageProc hands its messages to the shared
// router under the page's index, and the table's rows tie controls to settings, descriptors and
// hooks. The two pictures follow a chain: PositionPictureHook gives PositionPictureId to the icon
// code as a callback, that reads the settings from the event, and PositionPictureFor looks the
// icon up. PositionModeHook works beside it and shows or hides the unit controls. The hooks keep
// nothing between calls, so what they show is worked out from the event's settings again.
constexpr std::int32_t kPortraitPicture = 1645;
constexpr std::int32_t kLandscapePicture = 1646;

// Pictures by position: the first id, and the second for a sheet whose
// pages are turned by half a turn.
struct PicturePair {
  IconId first, second;
};
struct PositionPictureRow {
  PicturePair portrait;   // control 1645
  PicturePair landscape;  // control 1646
};
// The row number is the position value itself: 0 top left, 1 top right, 2 bottom right, 3 bottom
// left, 4 the centre. The corners run clockwise, so sorting the rows another way would show the
// wrong picture. The array's size is also the upper bound the lookups test against.
constexpr std::array<PositionPictureRow, 5> kPositionPictures = {{
    {{IconId::kPortraitTopLeft, IconId::kPortraitTopLeftTurned},
     {IconId::kLandscapeTopLeft, IconId::kLandscapeTopLeftTurned}},
    {{IconId::kPortraitTopRight, IconId::kPortraitTopRightTurned},
     {IconId::kLandscapeTopRight, IconId::kLandscapeTopRightTurned}},
    {{IconId::kPortraitBottomRight, IconId::kPortraitBottomRightTurned},
     {IconId::kLandscapeBottomRight, IconId::kLandscapeBottomRightTurned}},
    {{IconId::kPortraitBottomLeft, IconId::kPortraitBottomLeftTurned},
     {IconId::kLandscapeBottomLeft, IconId::kLandscapeBottomLeftTurned}},
    {{IconId::kPortraitCentre, IconId::kPortraitCentreTurned},
     {IconId::kLandscapeCentre, IconId::kLandscapeCentreTurned}},
}};

// Shown only while the edge shift is on (the first radio's partner, the
// unit pair and the labels around the boxes).
constexpr std::array<std::int32_t, 6> kPositionModeControls = {2781, 2782, 2785, 2784, 2771, 2772};

}  // namespace

// Picks the row by position, the column by control and the half by the turn. Control 1646 at
// position 2 with half turn 3 gives kLandscapeBottomRightTurned, while half turn 2 gives the plain
// kLandscapeBottomRight. The icon id is written just before a return of 0 and is left alone
// otherwise.
int PositionPictureFor(std::int32_t control_id, std::int32_t position, std::int32_t half_turn,
                       std::int32_t* icon_id) {
  // A negative position has to be turned away before the cast to size_t below, which would make it
  // a huge index.
  if (!icon_id || position < 0 || position >= static_cast<std::int32_t>(kPositionPictures.size())) return 1;
  const PositionPictureRow& row = kPositionPictures[static_cast<std::size_t>(position)];
  // Half turn 2 turns portrait pages, 1 landscape pages, 3 both.
  if (control_id == kPortraitPicture) {
    *icon_id = vorlres::id(half_turn == 2 || half_turn == 3 ? row.portrait.second : row.portrait.first);
    return 0;
  }
  if (control_id == kLandscapePicture) {
    *icon_id = vorlres::id(half_turn == 1 || half_turn == 3 ? row.landscape.second : row.landscape.first);
    return 0;
  }
  return 1;
}

// The position's setting comes from the item's first option, so the control table decides which
// setting is read; the half turn is a fixed setting. The null test of icon_id is left to
// PositionPictureFor.
int PositionPictureId(ControlEvent* event, const ControlItem* item, const void*, std::int32_t* icon_id) {
  if (!item || item->option_count < 1) return 3;
  SettingValue half_turn, position;
  if (!ReadEventSetting(event, DDMID::HalfTurn, &half_turn) ||
      !ReadEventSetting(event, item->options[0].id, &position))
    return 3;
  const OptionList* list = FindValueList(event, item->options[0].id);
  if (!list) return 6;
  // A position the model does not list has no picture, nor one beyond the
  // table's five.
  const std::int32_t v = static_cast<std::int32_t>(position.Bits() & 0xFFFF);
  // The value is compared with the number of choices, which takes the values to run from 0 without
  // gaps. With a list of four, value 4 gets no picture although the table has a row for the
  // centre.
  const std::int32_t listed = std::min(static_cast<std::int32_t>(GetOptionListCount(list)), static_cast<std::int32_t>(kPositionPictures.size()));
  if (v >= listed) return 1;
  return PositionPictureFor(item->control_id, v, static_cast<std::int32_t>(half_turn.Bits() & 0xFF), icon_id);
}

// Acts when the page becomes active and on a refresh in which EdgeMode changed. Each path returns
// 0, and a setting that cannot be read leaves the controls as they stand.
INT_PTR PositionModeHook(ControlEvent* event, UINT message, WPARAM, LPARAM lParam, const ControlItem*,
                         const void*) {
  const bool refresh = message == kMsgRefresh && EventItemChanged(event, DDMID::EdgeMode);
  if (!IsNotify(message, lParam, PSN_SETACTIVE) && !refresh) return 0;
  SettingValue mode;
  if (!ReadEventSetting(event, DDMID::EdgeMode, &mode)) return 0;
  // Just the low byte counts, and a value other than 1 is treated as off.
  const bool on = (mode.Bits() & 0xFF) == 1;
  HWND page = EventGetPage(event);
  for (std::int32_t id : kPositionModeControls) {
    HWND control = GetDlgItem(page, id);
    // A dialog without one of the controls is no failure; the rest of the list is still handled.
    if (!control) continue;
    // Hiding alone is not enough: a hidden control that is still enabled can answer its mnemonic
    // key, and both unit buttons have one.
    EnableWindow(control, on ? TRUE : FALSE);
    ShowWindow(control, on ? SW_SHOW : SW_HIDE);
  }
  return 0;
}

// The result of the icon step is dropped, so a picture that cannot be found does not change the
// answer to the message.
INT_PTR PositionPictureHook(ControlEvent* event, UINT message, WPARAM, LPARAM lParam, const ControlItem* item,
                            const void*) {
  (void)ShowOptionIcon(event, message, lParam, item, nullptr, &PositionPictureId);
  return 0;
}

namespace {

constexpr ControlOption kPosition[] = {{DDMID::PageOrder, kEvalAlways}};
// Names the same setting as the combo box but with flag 0. PositionPictureId takes the id of the
// position from here.
constexpr ControlOption kPositionPictureSetting[] = {{DDMID::PageOrder, 0}};
constexpr ControlOption kEdgeMode[] = {{DDMID::EdgeMode, kEvalAlways}};
constexpr ControlOption kShift1[] = {{DDMID::EdgeShift1, kEvalAlways}};
constexpr ControlOption kShift2[] = {{DDMID::EdgeShift2, kEvalAlways}};

constexpr ListDescriptor kValueList{kListValues, 0, 0, kListStateIcons, nullptr, nullptr, nullptr};
constexpr StaticDescriptor kStateOnly{kStaticStateOnly, 0};
constexpr StaticDescriptor kFirstNote{kStaticString, vorlres::id(StringId::kPositionNote)};
constexpr StaticDescriptor kSecondNote{kStaticString, vorlres::id(StringId::kPositionShiftNote)};
constexpr std::int32_t kEdgeModeButtonControls[] = {2787, 2786};
// Both buttons' rows share this descriptor, and the count has to match the array above.
constexpr ValueButtons kEdgeModeButtons{2, kEdgeModeButtonControls};
// The order matters to UnitRadioPairHook: it checks the last button for display unit 1 (US) and
// the first for metric, and a click is read the same way.
constexpr UnitRadioPair kUnitPair{2782, 2785};

// The shifts: signed lengths with one decimal in the sheet's unit, checked
// at every point.
constexpr NumberFormat kOneDecimal{1, 0};
constexpr EditDescriptor kShiftEdit{kEditNumeric | kEditSignAccepted | kEditFixedPoint | kEditFollowsUnit, 5, nullptr,
                                    &kOneDecimal,
                                    kCheckAtKillActive | kCheckAtKillFocus | kCheckAtSubDialogOk | kCheckAtReset};
// The edit rows pass the address of this pointer, one level more than the other descriptors. The
// extra argument is untyped, so passing the descriptor itself would still compile.
constexpr const EditDescriptor* kShiftEditCell = &kShiftEdit;
constexpr std::int32_t kNoConversion = 0;

// The first row stands for no control and exists to carry the page's own hook. Each shift has four
// rows: label, box, spin button and unit name, tied together by the same setting. Controls 2781,
// 2784, 2771 and 2772 have no row because PositionModeHook reaches them by id. The array would
// fill a missing row with zeros, so its size must follow the rows.
constexpr std::array<ControlItem, 18> kPositionItems = {{
    {kNone, 0, nullptr, kTypeNone, &PositionModeHook, nullptr, kNone, kNone, nullptr},
    {1648, 1, kPosition, kTypeCombo, nullptr, &kValueList, 1647, label(StringId::kMnemonicPagePosition), nullptr},
    {kPortraitPicture, 1, kPositionPictureSetting, kTypeNone, &PositionPictureHook, nullptr, kNone, kNone, nullptr},
    {kLandscapePicture, 1, kPositionPictureSetting, kTypeNone, &PositionPictureHook, nullptr, kNone, kNone, nullptr},
    {1651, 0, nullptr, kTypeStatic, nullptr, &kFirstNote, kNone, kNone, nullptr},
    {1653, 0, nullptr, kTypeStatic, nullptr, &kSecondNote, kNone, kNone, nullptr},
    {2787, 1, kEdgeMode, kTypeValueButtons, nullptr, &kEdgeModeButtons, kNone, kNone, nullptr},
    {2786, 1, kEdgeMode, kTypeValueButtons, nullptr, &kEdgeModeButtons, kNone, kNone, nullptr},
    {2782, 0, nullptr, kTypeAvailability, &UnitRadioPairHook, &kUnitPair, kNone, label(StringId::kMnemonicMetricUnit), nullptr},
    {2785, 0, nullptr, kTypeAvailability, &UnitRadioPairHook, &kUnitPair, kNone, label(StringId::kMnemonicUsUnit), nullptr},
    {2773, 1, kShift1, kTypeStatic, &RangeLabelHook, &kStateOnly, kNone, label(StringId::kMnemonicEdgeShift1), nullptr},
    {2774, 1, kShift1, kTypeEdit, nullptr, &kShiftEditCell, kNone, kNone, nullptr},
    {2775, 1, kShift1, kTypeSpin, nullptr, &kNoConversion, kNone, kNone, nullptr},
    {2776, 1, kShift1, kTypeStatic, &UnitLabelHook, &kStateOnly, kNone, kNone, nullptr},
    {2777, 1, kShift2, kTypeStatic, &RangeLabelHook, &kStateOnly, kNone, label(StringId::kMnemonicEdgeShift2), nullptr},
    {2778, 1, kShift2, kTypeEdit, nullptr, &kShiftEditCell, kNone, kNone, nullptr},
    {2779, 1, kShift2, kTypeSpin, nullptr, &kNoConversion, kNone, kNone, nullptr},
    {2780, 1, kShift2, kTypeStatic, &UnitLabelHook, &kStateOnly, kNone, kNone, nullptr},
}};
static_assert(kPositionItems.size() == 18);

// Pairs of control id and help topic, closed by a pair of zeros as the Windows help calls expect.
// Controls that belong together share a topic: 2773 to 2776 all lead to 8120.
constexpr std::uint32_t kPositionHelpPairs[] = {
    1645, 8010, 1646, 8020, 1649, 8025, 1647, 8030, 1648, 8030, 1092, 1520, 1091, 1530, 1090, 1540, 1341, 7777,
    2787, 8050, 2786, 8060, 2781, 8070, 2782, 8080, 2785, 8090, 2784, 8100, 2771, 8110, 2773, 8120, 2774, 8120,
    2775, 8120, 2776, 8120, 2772, 8130, 2777, 8140, 2778, 8140, 2779, 8140, 2780, 8140, 0,    0};
constexpr std::uint32_t kPageHelpContext = 8040;

}  // namespace

// Holds plain pointers into the tables above, which have static storage and so outlive the pages
// that use them.
FeatureSlot kPositionPageSlot{kPositionItems.data(), kPositionItems.size(), kPageHelpContext, kPositionHelpPairs,
                              nullptr, 0};

INT_PTR CALLBACK PositionPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kPositionPageIndex, kNestedPage>(page, message, wParam, lParam);
}

}  // namespace vorlui
