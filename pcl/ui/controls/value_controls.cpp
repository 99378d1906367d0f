// The controls that move a number through a range: scroll bars, up-down
// controls with their buddy edit box, and track bars.
#include <algorithm>
#include <string>

#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/edit_boxes.h"
#include "controls/feature_slots.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "controls/setting_change.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/constraints/constraint_resolver.h"
#include "vplat/user/commctrl.h"

using vorl::DDMID;

namespace vorlui {
namespace {

// Keeps scroll bars, up-down controls and track bars in step with the numbers their items set.
// Each procedure has two paths: a show message copies the current number into the control, and a
// scroll message turns the user's move into a number for ApplyItemNumber. Ranges are set on
// WM_NOTIFY, other show messages refresh the position. When a change is refused, the control is
// put back to the number still held. Up-down and track bar may work in displayed units, so their
// numbers are converted back before they are applied.
bool Shown(HWND page, const ControlItem* item) {
  std::int16_t state = 0;
  if (!GetSelectedItemState(page, item, &state)) return true;
  return state != conflict_kind::kRefused && state != conflict_kind::kHidden;
}

// The item's range, both bounds shown as the page shows them when asked.
bool DisplayRange(const ControlEvent* event, const ControlItem* item, bool convert, std::int32_t& low,
                  std::int32_t& high) {
  if (!GetItemValueRange(event, item, &low, &high)) return false;
  const SettingValueRecord* current = GetCurrentOptionEntry(event->page, item);
  if (convert && current && current->id != DDMID::DisplayOnly) {
    ConvertValueForDisplay(kToDisplay, current->id, low, low);
    ConvertValueForDisplay(kToDisplay, current->id, high, high);
    // A conversion can reverse the order of the bounds: ones that become 10 and 4 are returned as
    // 4 and 10. std::clamp in ComputeSpinValue needs low not above high.
    if (low > high) std::swap(low, high);
  }
  return true;
}

// False also when the item has no current entry; the scroll and track bars then skip
// ApplyItemNumber.
bool ChangesASetting(HWND page, const ControlItem* item) {
  const SettingValueRecord* current = GetCurrentOptionEntry(page, item);
  return current && current->id != DDMID::DisplayOnly;
}

}  // namespace

INT_PTR ScrollBarControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                             const void* extra) {
  const auto* scroll = static_cast<const ScrollDescriptor*>(extra);
  const HWND page = event ? event->page : nullptr;
  const HWND bar = page && item ? EventItemControl(event, item) : nullptr;
  if (!scroll || !bar || !GetSheetState(page)) return 0;
  std::int32_t low = 0, high = 0;
  if (!GetItemValueRange(event, item, &low, &high)) return 0;
  // A range below zero works on 0..(high - low).
  const std::int32_t shift = low < 0 ? low : 0;
  if (IsShowMessage(message, lParam)) {
    // For a range of -5..5 the shift is -5, the bar runs 0..10 and the value 0 sits at position 5.
    // A range of 3..9 has shift 0 and is used as it is.
    if (message == WM_NOTIFY) SetScrollRange(bar, SB_CTL, low - shift, high - shift, FALSE);
    std::int32_t value = 0;
    if (Shown(page, item) && GetCurrentOptionNumber(page, item, false, &value))
      SetScrollPos(bar, SB_CTL, value - shift, TRUE);
    return 0;
  }
  if (message != WM_HSCROLL && message != WM_VSCROLL) return 0;
  std::int32_t value = 0;
  if (!GetCurrentOptionNumber(page, item, false, &value)) return 0;
  // Orientation 0 makes the up and top codes raise the value: from 4, SB_LINEUP gives 5, with
  // another orientation 3.
  const bool up_raises = scroll->orientation == 0;
  switch (LOWORD(wParam)) {
    case SB_TOP:
      value = up_raises ? high : low;
      break;
    case SB_BOTTOM:
      value = up_raises ? low : high;
      break;
    case SB_LINEUP:
      value += up_raises ? 1 : -1;
      break;
    case SB_LINEDOWN:
      value += up_raises ? -1 : 1;
      break;
    case SB_PAGEUP:
      value += up_raises ? scroll->page_step : -scroll->page_step;
      break;
    case SB_PAGEDOWN:
      value += up_raises ? -scroll->page_step : scroll->page_step;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // Takes the bar's position back to a value: position 7 with a shift of -5 is 2.
      value = static_cast<std::int16_t>(HIWORD(wParam)) + shift;
      break;
    default:
      return 1;
  }
  // Steps above are added without a check, so 95 plus a page of 10 is cut to a high of 100 here.
  value = std::clamp(value, low, high);
  // The number is read again after a refusal, because value still holds the refused one.
  if (ChangesASetting(page, item) && ApplyItemNumber(event, item, value) == kChangeRefused &&
      GetCurrentOptionNumber(page, item, false, &value))
    SetScrollPos(bar, SB_CTL, value - shift, TRUE);
  return 0;
}

// Uses the message's position only for its distance from the current number, then adds that
// distance to a base. Current number, position, bounds and base must all be in the same unit,
// displayed or stored as convert says.
int ComputeSpinValue(HWND page, ControlEvent* event, WPARAM wParam, const ControlItem* item, bool convert,
                     std::int32_t* out) {
  // Only a step carries a position: the SB_ENDSCROLL that follows it holds
  // 0, which is no value.
  if (LOWORD(wParam) != SB_THUMBPOSITION) return kSpinNoStep;
  std::int32_t current = 0, low = 0, high = 0;
  if (!event || !out || !GetCurrentOptionNumber(page, item, convert, &current) ||
      !DisplayRange(event, item, convert, low, high))
    return kSpinFailed;
  const std::int32_t position = static_cast<std::int16_t>(HIWORD(wParam));
  if (position == current) {
    *out = current;
    return kSpinSameValue;
  }
  // Text typed but not yet applied wins as the base: with 10 set, 25 in the focused box and
  // position 11, the step is +1 and the result 26, not 11.
  std::int32_t base = current;
  const ControlItem* edit = FindCompanionItem(event, page, item, kTypeEdit);
  const EditDescriptor* descriptor = GetEditDescriptor(edit);
  const SettingValueRecord* value = GetCurrentOptionEntry(page, item);
  if (edit && descriptor && value && GetFocus() == EventItemControl(event, edit)) {
    // What the box holds, in stored units whatever unit it shows.
    std::int32_t typed = 0, stored = 0;
    if (ReadEditValue(event, edit, &typed, nullptr, descriptor, true, &stored) == kEditValid) {
      if (convert && value->id != DDMID::DisplayOnly) ConvertValueForDisplay(kToDisplay, value->id, stored, stored);
      // A typed number outside the range is passed over, and the step starts from the current one.
      if (stored >= low && stored <= high) base = stored;
    }
  }
  *out = std::clamp(base + (position - current), low, high);
  // Also returned when the clamp gives the current number again, as for a step up from the high
  // bound.
  return kSpinNewValue;
}

INT_PTR SpinControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                        const void* extra) {
  const auto* convert_flag = static_cast<const std::int32_t*>(extra);
  const HWND page = event ? event->page : nullptr;
  const HWND spin = page && item ? EventItemControl(event, item) : nullptr;
  if (!convert_flag || !spin || !GetSheetState(page)) return 0;
  const bool convert = *convert_flag != 0;
  if (IsShowMessage(message, lParam)) {
    std::int32_t low = 0, high = 0, value = 0;
    // The range goes in before the position, since the up-down control limits a position to the
    // range it has at that moment.
    if (message == WM_NOTIFY && DisplayRange(event, item, convert, low, high))
      SendMessageW(spin, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
    if (GetCurrentOptionNumber(page, item, convert, &value)) SendMessageW(spin, UDM_SETPOS32, 0, value);
    ApplyControlState(page, item, nullptr);
    return 0;
  }
  if (message != WM_VSCROLL) return 0;
  const ControlItem* edit = FindCompanionItem(event, page, item, kTypeEdit);
  const EditDescriptor* descriptor = GetEditDescriptor(edit);
  const HWND edit_window = edit ? EventItemControl(event, edit) : nullptr;
  if (!edit || !descriptor || !edit_window) return 0;
  // The arrows must not change a number whose box is read-only.
  if (GetWindowLongW(edit_window, GWL_STYLE) & ES_READONLY) return 0;
  EditTextRecord* record = FindEditTextRecord(page, edit->control_id);
  // Marks the box as being stepped while its number and text change. Each path from here must
  // reach the reset at the end, so no early return may be added between.
  if (record) record->stepping = 1;
  std::int32_t value = 0;
  const int step = ComputeSpinValue(page, event, wParam, item, convert, &value);
  // Nothing is applied for an unchanged number, but the box is written again. kSpinNoStep and
  // kSpinFailed fall through both branches and leave everything alone.
  if (step == kSpinSameValue) {
    WriteEditValue(event, edit, descriptor);
  } else if (step == kSpinNewValue) {
    std::int32_t stored = value;
    const SettingValueRecord* current = GetCurrentOptionEntry(page, item);
    if (convert && current) ConvertValueForDisplay(kToStored, current->id, value, stored);
    if (ApplyItemNumber(event, item, stored) == kChangeRefused) {
      std::int32_t shown = 0;
      // Without this the next step would be measured wrongly: with 10 kept but the control left at
      // 11, one more click sends 12 and counts as +2.
      if (GetCurrentOptionNumber(page, item, convert, &shown)) SendMessageW(spin, UDM_SETPOS32, 0, shown);
      WriteEditValue(event, edit, descriptor);
    }
  }
  if (record) record->stepping = 0;
  return 0;
}

INT_PTR TrackBarControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                            const void* extra) {
  const auto* track = static_cast<const TrackBarDescriptor*>(extra);
  const HWND page = event ? event->page : nullptr;
  const HWND bar = page && item ? EventItemControl(event, item) : nullptr;
  if (!track || !bar || !GetSheetState(page)) return 0;
  const bool convert = track->convert != 0;
  // Used for show messages and after a refusal; a refused or hidden item keeps the position the
  // bar has.
  const auto show_position = [&] {
    std::int32_t value = 0;
    if (Shown(page, item) && GetCurrentOptionNumber(page, item, convert, &value))
      SendMessageW(bar, TBM_SETPOS, TRUE, value);
  };
  if (IsShowMessage(message, lParam)) {
    std::int32_t low = 0, high = 0;
    if (message == WM_NOTIFY && DisplayRange(event, item, convert, low, high)) {
      // No redraw is asked for here, because show_position follows and sets the position with one.
      SendMessageW(bar, TBM_SETRANGE, FALSE, MAKELONG(low, high));
      SendMessageW(bar, TBM_SETPAGESIZE, 0, track->page_size);
      if (track->tick_frequency != 0) SendMessageW(bar, TBM_SETTICFREQ, track->tick_frequency, 0);
    }
    show_position();
    return 0;
  }
  if (message != WM_HSCROLL && message != WM_VSCROLL) return 0;
  const WORD code = LOWORD(wParam);
  // Page moves and the other codes wait for the TB_ENDTRACK that closes the action, when the final
  // position is read.
  if (code != TB_LINEUP && code != TB_LINEDOWN && code != TB_THUMBTRACK && code != TB_ENDTRACK) return 1;
  // Asked of the bar itself, since the message carries a position only for the thumb codes.
  std::int32_t value = static_cast<std::int32_t>(SendMessageW(bar, TBM_GETPOS, 0, 0));
  const SettingValueRecord* current = GetCurrentOptionEntry(page, item);
  if (!current) return 0;
  if (convert) ConvertValueForDisplay(kToStored, current->id, value, value);
  // The slider has already moved by the time the message arrives, so a refusal has to move it
  // back.
  if (ChangesASetting(page, item) && ApplyItemNumber(event, item, value) == kChangeRefused) show_position();
  return 0;
}

}  // namespace vorlui
