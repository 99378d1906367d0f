// The ControlTypeTable, the value helpers the handlers share, and the
// handlers of value buttons and check boxes.
#include "controls/control_types.h"

#include <array>
#include <cstring>

#include "controls/control_event.h"
#include "controls/edit_boxes.h"
#include "controls/option_lists.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "controls/setting_change.h"
#include "pclcommon/constraints/constraint_resolver.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/defaults/option_lists.h"

using vorl::DDMID;

namespace vorlui {
namespace {

// Types 0 and 3 have no row: their items live through their hooks.
constexpr std::array<ControlTypeRow, 14> kControlTypeTable = {{
    {kTypeCombo, ComboControlProc},
    {kTypeList, ListControlProc},
    {kTypeEdit, EditControlProc},
    {kTypeValueButtons, ValueButtonsControlProc},
    {kTypePushButton, PushButtonControlProc},
    {kTypeCheckBox, CheckBoxControlProc},
    {kTypeScrollBar, ScrollBarControlProc},
    {kTypeSpin, SpinControlProc},
    {kTypeStatic, StaticTextControlProc},
    {kTypeDescription, DescriptionLabelControlProc},
    {kTypeTrackBar, TrackBarControlProc},
    {kTypeIcon, IconControlProc},
    {kTypeAvailability, AvailabilityControlProc},
    {0, nullptr},
}};
// The 13 handled types plus the closing row with its null handler, at which GetControlTypeHandler
// stops. A new type needs the array size and this count raised together.
static_assert(kControlTypeTable.size() == 13 + 1);

// Applies entry `index` of the selected option's list.
int ApplyEntry(ControlEvent* event, const ControlItem* item, std::int32_t index) {
  // The index counts entries of the list now selected for the item, so the same index can mean
  // another value after the selection changes. An index without an entry changes nothing.
  const OptionEntry* entry = GetOptionEntry(GetCurrentOptionList(event->page, item), index);
  return entry ? ApplyItemValue(event, item, entry->value) : kChangeError;
}

void CheckByValue(HWND button, bool checked) {
  // BM_SETCHECK sends no BN_CLICKED, so the handlers can put a button right without starting
  // another change.
  SendMessageW(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool IsChecked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The position of the item's button among the buttons; -1 when absent.
std::int32_t ButtonPosition(const ValueButtons& buttons, std::int32_t control_id) {
  // The position found here also serves as the index of the button's value in the option list, so
  // the order of control_ids must match the order of the list's entries.
  for (std::int32_t i = 0; i < buttons.count; ++i)
    if (buttons.control_ids[i] == control_id) return i;
  return -1;
}

void ShowAllButtons(ControlEvent* event, const ValueButtons& buttons, std::int32_t selected) {
  // A selected index of -1 matches no button and clears them all.
  for (std::int32_t i = 0; i < buttons.count; ++i)
    CheckByValue(EventPageControl(event, buttons.control_ids[i]), i == selected);
}

}  // namespace

bool IsNotify(UINT message, LPARAM lParam, UINT code) {
  // The order of the tests matters: lParam points to an NMHDR only for WM_NOTIFY, and it is read
  // only after both earlier tests pass.
  return message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == code;
}

bool IsShowMessage(UINT message, LPARAM lParam) {
  return message == kMsgRefresh || IsNotify(message, lParam, PSN_SETACTIVE);
}

int GetCurrentOptionNumber(HWND page, const ControlItem* item, bool convert, std::int32_t* out) {
  const SettingValueRecord* current = GetCurrentOptionEntry(page, item);
  // A value that is not a number answers 0, and `out` is written only on success.
  if (!current || !out || !current->value.IsNumber()) return 0;
  std::int32_t value = current->value.Int();
  if (convert && current->id != DDMID::DisplayOnly) ConvertValueForDisplay(kToDisplay, current->id, value, value);
  *out = value;
  return 1;
}

// The bytes at `slot` are taken as the type of the current value, so the caller must supply that
// type. The changed ids never reach the caller: they go to the event or are freed here.
int ApplyItemValue(ControlEvent* event, const ControlItem* item, const void* slot) {
  const SettingValueRecord* current = event ? GetCurrentOptionEntry(event->page, item) : nullptr;
  if (!current || !slot) return kChangeError;
  std::uint16_t* changed = nullptr;
  // Cleared first so that an error code found after the change stems from it; a stale one would
  // make a change that was simply not made count as a failure of the page.
  SetLastError(ERROR_SUCCESS);
  const int answer = ChangeSettingFromControl(event, item, current, current->value.type, slot, &changed);
  // A change stopped by a failed call may have been made in part; one the
  // page has no list or record for (an editor's own box) is simply not made.
  if (answer == kChangeError && GetLastError() != ERROR_SUCCESS) EventNoteFailure(event);
  // EventSetChange takes over the list and frees the one from an earlier change, so the event then
  // names the ids of the latest change only.
  if (answer == kChangeApplied)
    EventSetChange(event, 1, changed, item);
  else if (changed)
    GlobalFree(changed);
  return answer;
}

int ApplyItemNumber(ControlEvent* event, const ControlItem* item, std::int32_t value) {
  alignas(8) std::uint8_t slot[8] = {};
  // Widened with its sign to fill the whole slot, so that a reader of a narrower integer type
  // still gets the number: -1 sets all eight bytes to FF, and the first two alone read as -1
  // again.
  const std::int64_t wide = value;
  std::memcpy(slot, &wide, sizeof wide);
  return ApplyItemValue(event, item, slot);
}

ItemHandler GetControlTypeHandler(std::int16_t type) {
  for (const ControlTypeRow& row : kControlTypeTable) {
    if (!row.handler) break;
    if (row.type == type) return row.handler;
  }
  return nullptr;
}

void SetControlState(HWND control, std::int16_t state) {
  if (!control) return;
  // Any other state, kReadOnly included, leaves the control enabled here; only SetEditState gives
  // read-only an effect.
  const bool disabled = state == conflict_kind::kRefused || state == conflict_kind::kDisabledButAvailable ||
                        state == conflict_kind::kHidden;
  ShowWindow(control, state == conflict_kind::kHidden ? SW_HIDE : SW_SHOW);
  EnableWindow(control, disabled ? FALSE : TRUE);
}

void SetEditState(HWND control, std::int32_t, std::int16_t state) {
  if (!control) return;
  // Unlike in SetControlState, kDisabledButAvailable is not among these and leads to the enabled
  // path below.
  if (state == conflict_kind::kRefused || state == conflict_kind::kHidden) {
    SendMessageW(control, EM_SETREADONLY, FALSE, 0);
    EnableWindow(control, FALSE);
    ShowWindow(control, state == conflict_kind::kHidden ? SW_HIDE : SW_SHOW);
    return;
  }
  ShowWindow(control, SW_SHOW);
  EnableWindow(control, TRUE);
  // Set both ways, so a box that was read-only becomes editable again when its state changes. A
  // read-only box still allows its text to be selected and copied, which a disabled one does not.
  SendMessageW(control, EM_SETREADONLY, state == conflict_kind::kReadOnly ? TRUE : FALSE, 0);
}

// The answer tells whether a state was found, not whether a control was: the setters ignore a null
// window. `state` is written only when the answer is 1.
int ApplyControlState(HWND page, const ControlItem* item, std::int16_t* state) {
  std::int16_t s = 0;
  if (!item || !GetSelectedItemState(page, item, &s)) return 0;
  const HWND control = item->control_id == kNone ? nullptr : GetDlgItem(page, item->control_id);
  if (item->control_type == kTypeEdit)
    SetEditState(control, item->control_id, s);
  else
    SetControlState(control, s);
  if (state) *state = s;
  return 1;
}

int ShowOptionIcon(ControlEvent* event, UINT message, LPARAM lParam, const ControlItem* item, const void* descriptor,
                   OptionIconCallback callback) {
  if (!event || !item || !callback || !IsShowMessage(message, lParam)) return 0;
  std::int32_t icon_id = 0;
  // A nonzero answer from the callback means there is no icon to show, and the control keeps what
  // it has.
  if (callback(event, item, descriptor, &icon_id) != 0) return 0;
  HICON icon = LoadIconW(GetResourceInstance(), MAKEINTRESOURCEW(icon_id));
  if (!icon) return 0;
  SendDlgItemMessageW(event->page, item->control_id, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  DestroyIcon(icon);
  return 1;
}

INT_PTR ValueButtonsControlProc(ControlEvent* event, UINT message, WPARAM, LPARAM lParam, const ControlItem* item,
                                const void* extra) {
  const auto* buttons = static_cast<const ValueButtons*>(extra);
  const HWND page = event ? event->page : nullptr;
  const HWND control = buttons && item && GetSheetState(page) ? EventItemControl(event, item) : nullptr;
  if (!control) return 0;
  const std::int32_t position = ButtonPosition(*buttons, item->control_id);
  if (IsShowMessage(message, lParam)) {
    // Each button is an item of its own and sets only its own mark here: with three buttons and
    // selected index 1, only the item at position 1 gets checked. The position test keeps a button
    // absent from the table from matching an index of -1.
    CheckByValue(control, position >= 0 && position == GetSelectedValueIndex(page, item));
    ApplyControlState(page, item, nullptr);
    const DDMID id = GetSelectedOptionValue(page, item);
    // Must follow ApplyControlState, which shows and may enable this item's button by the state of
    // the whole setting. The states of single values then only take away, disabling or hiding a
    // button; the loop covers all buttons, so every item's pass restores these limits.
    for (std::int32_t i = 0; i < buttons->count; ++i) {
      std::int16_t state = 0;
      if (!GetOptionStateAt(page, id, i, &state)) continue;
      const HWND button = EventPageControl(event, buttons->control_ids[i]);
      if (state == conflict_kind::kRefused) EnableWindow(button, FALSE);
      if (state == conflict_kind::kHidden) ShowWindow(button, SW_HIDE);
    }
    return 0;
  }
  if (message != WM_COMMAND) return 0;
  // Only the button that is now checked applies its value, so a command from one that lost its
  // mark changes nothing.
  if (position < 0 || !IsChecked(control)) return 1;
  // A change refused, or a button the model has no value for, leaves the
  // buttons showing the value that stays.
  const int applied = ApplyEntry(event, item, position);
  if (applied == kChangeRefused || applied == kChangeError)
    ShowAllButtons(event, *buttons, GetSelectedValueIndex(page, item));
  return 0;
}

INT_PTR CheckBoxControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                            const void*) {
  const HWND page = event ? event->page : nullptr;
  const HWND control = item && GetSheetState(page) ? EventItemControl(event, item) : nullptr;
  if (!control) return 0;
  // The box is checked for the first value of the setting's list and clear
  // for any other: a value the list does not name (a stamp's unset font
  // weight) is not the one the box stands for.
  const auto show = [&] {
    // Without a list there is no index to compare, and the box keeps its mark.
    if (GetCurrentOptionList(page, item)) CheckByValue(control, GetSelectedValueIndex(page, item) == 0);
  };
  if (IsShowMessage(message, lParam)) {
    show();
    ApplyControlState(page, item, nullptr);
    return 0;
  }
  if (message != WM_COMMAND) return 0;
  // Other notifications, such as those of focus, must not apply the value again.
  if (HIWORD(wParam) != BN_CLICKED) return 1;
  const bool checked = IsChecked(control);
  // Mirrors show(): a checked box applies entry 0, a cleared one entry 1. If the user ticks the
  // box while entry 1 is current and the change is refused, show() reads index 1 and clears it
  // again.
  if (ApplyEntry(event, item, checked ? 0 : 1) == kChangeRefused) show();
  return 0;
}

}  // namespace vorlui
