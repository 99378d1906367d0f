// The handler of the owner-drawn option lists and the filling of their rows.
#include "controls/option_lists.h"

#include <array>
#include <cstring>
#include <span>
#include <string>

#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/edit_boxes.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "controls/setting_change.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/base/colour_adjust.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/constraints/constraint_resolver.h"
#include "pclcommon/defaults/option_lists.h"

using vorl::DDMID;
using vorlres::IconId;
using vorlres::StringId;

namespace vorlui {
namespace {

constexpr int kEmptyListChars = 255;
constexpr int kLockedValueChars = 19;
constexpr std::uint16_t kSwatchPaletteCode = 8;
constexpr int kMinVisibleRows = 7;

// The messages of one kind of control.
struct ListMessages {
  // Both kinds of control take the same wParam and lParam for these messages, so the functions
  // below send them through this table without asking which kind they have.
  UINT select_string, add, insert, remove, set_data, get_data, get_text, get_text_length, get_selection,
      set_selection, reset;
  // Notification codes, compared with the high word of WM_COMMAND's wParam.
  WORD selection_change, kill_focus;
  LRESULT error, error_space;
  // The style bit for sorting, tested against the control's window style.
  DWORD sorted;
};
constexpr ListMessages kListBox{LB_SELECTSTRING, LB_ADDSTRING,    LB_INSERTSTRING, LB_DELETESTRING,
                                LB_SETITEMDATA,  LB_GETITEMDATA,  LB_GETTEXT,      LB_GETTEXTLEN,
                                LB_GETCURSEL,    LB_SETCURSEL,    LB_RESETCONTENT, LBN_SELCHANGE,
                                LBN_SETFOCUS,    LB_ERR,          LB_ERRSPACE,     LBS_SORT};
// CBN_SELENDOK comes when the user accepts a row, so moving through the open drop-down list
// applies nothing yet.
constexpr ListMessages kComboBox{CB_SELECTSTRING, CB_ADDSTRING,    CB_INSERTSTRING, CB_DELETESTRING,
                                 CB_SETITEMDATA,  CB_GETITEMDATA,  CB_GETLBTEXT,    CB_GETLBTEXTLEN,
                                 CB_GETCURSEL,    CB_SETCURSEL,    CB_RESETCONTENT, CBN_SELENDOK,
                                 CBN_KILLFOCUS,   CB_ERR,          CB_ERRSPACE,     CBS_SORT};

const ListMessages& MessagesOf(bool combo) { return combo ? kComboBox : kListBox; }

// This and kListIcons are passed as bare pointers without a length, so the closing -1 must stay
// last.
constexpr std::array<std::int32_t, 1> kNoBitmaps = {-1};
// The icons the rows show, loaded while the page is active.
constexpr std::int32_t icon(IconId i) { return vorlres::id(i); }
constexpr std::array<std::int32_t, 5> kListIcons = {icon(IconId::kConflicting), icon(IconId::kRestricted),
                                                    icon(IconId::kUnchecked), icon(IconId::kChecked), -1};

// No selection also counts as a failure here: LB_GETCURSEL and CB_GETCURSEL answer -1 for it, the
// same value as LB_ERR and CB_ERR.
bool Failed(const ListMessages& m, LRESULT answer) { return answer == m.error || answer == m.error_space; }

// Rows in these states are left out of the list. kDisabledButAvailable is not among them: such a
// setting keeps its row and shows the locked text as its value.
bool Unavailable(std::int16_t state) { return state == conflict_kind::kRefused || state == conflict_kind::kHidden; }

std::int16_t ItemState(HWND page, const ControlItem* item) {
  std::int16_t state = 0;
  GetSelectedItemState(page, item, &state);
  return state;
}

// The row's text, at most 127 characters.
std::u16string RowText(HWND control, const ListMessages& m, LRESULT row) {
  const LRESULT length = SendMessageW(control, m.get_text_length, static_cast<WPARAM>(row), 0);
  if (Failed(m, length) || length < 0) return {};
  // The reported length leaves out the terminating null, hence one character more. It may also
  // exceed the real text, so the string is cut at its first null afterwards.
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  SendMessageW(control, m.get_text, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  if (text.size() > 127) text.resize(127);
  return text;
}

// The item data of a row: the icon of the value's state or check mark, or
// its colour.
bool SetListItemIcon(ControlEvent* event, const ListDescriptor* descriptor, HWND control, const ListMessages& m,
                     DDMID id, const OptionEntry* entry, std::int32_t index, LRESULT row) {
  // Stays 0 for a value whose state calls for no icon. The same field carries an icon handle or a
  // colour, depending on the descriptor's flags, which are tried in the order state icons, check
  // marks, swatch.
  ULONG_PTR data = 0;
  if (descriptor->flags & kListStateIcons) {
    std::int16_t state = 0;
    GetOptionStateAt(event->page, id, index, &state);
    if (state == 2 || (state >= 10 && state <= 13))
      data = reinterpret_cast<ULONG_PTR>(GetPageIcon(event, icon(IconId::kConflicting)));
    else if (state == 3 || state == 5)
      data = reinterpret_cast<ULONG_PTR>(GetPageIcon(event, icon(IconId::kRestricted)));
  } else if (descriptor->flags & kListCheckMarks) {
    data = reinterpret_cast<ULONG_PTR>(
        GetPageIcon(event, icon(OptionEntrySlot(*entry) != 0 ? IconId::kChecked : IconId::kUnchecked)));
  } else if (descriptor->flags & kListColourSwatch) {
    data = SwatchColour(id, static_cast<std::int16_t>(OptionEntryCode(*entry)), EventSettingsView(event));
  } else {
    // A list with none of the three flags keeps its item data untouched, which is no failure;
    // false is returned just when the control refuses the data.
    return true;
  }
  return !Failed(m, SendMessageW(control, m.set_data, static_cast<WPARAM>(row), static_cast<LPARAM>(data)));
}

// The rows of the values of the item's selected setting.
int FillValueRows(ControlEvent* event, const ControlItem* item, const ListDescriptor* descriptor, HWND control,
                  bool combo, bool rebuild) {
  // With `rebuild` the rows are added anew; without it the loop merely works out which existing
  // row shows the current value and selects that.
  const ListMessages& m = MessagesOf(combo);
  const HWND page = event->page;
  const OptionList* list = GetCurrentOptionList(page, item);
  const DDMID id = GetSelectedOptionValue(page, item);
  const std::int32_t current = GetSelectedValueIndex(page, item);
  const std::int16_t control_state = ItemState(page, item);
  std::u16string current_text;
  LRESULT current_row = -1, rows = 0;
  for (std::int32_t i = 0; i < GetOptionListCount(list); ++i) {
    const OptionEntry* entry = GetOptionEntry(list, i);
    if (!entry || !entry->text) continue;
    std::int16_t state = 0;
    if (GetOptionStateAt(page, id, i, &state) && Unavailable(state)) continue;
    const std::u16string text(BeforeLastReturn(entry->text));
    // Hidden values have no row, so row numbers and value indexes differ. With values 0, 1, 2 and
    // value 1 hidden, value 2 is in row 1. Counting the shown values gives that row when nothing
    // is added; after an add the control's own answer replaces it.
    LRESULT row = rows;
    if (rebuild) {
      row = SendMessageW(control, m.add, 0, reinterpret_cast<LPARAM>(text.c_str()));
      if (Failed(m, row)) return 0;
      // A control that is itself unavailable gets its rows without icons.
      if (!Unavailable(control_state) && !SetListItemIcon(event, descriptor, control, m, id, entry, i, row)) return 0;
    }
    if (i == current) {
      current_row = row;
      current_text = text;
    }
    ++rows;
  }
  // A list box that is unavailable shows no row as chosen.
  if (!combo && Unavailable(control_state)) {
    // Selecting by message sends no selection notification, so filling a list does not lead back
    // into ApplyChosenRow.
    SendMessageW(control, m.set_selection, static_cast<WPARAM>(-1), 0);
  } else if (GetWindowLongW(control, GWL_STYLE) & m.sorted) {
    // In a sorted control each added row can push earlier ones down, so the row number noted in
    // the loop may be stale. The row is therefore found by its text, searching from the top.
    if (!current_text.empty())
      SendMessageW(control, m.select_string, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(current_text.c_str()));
  } else {
    // A current value without a row leaves current_row at -1, which clears the selection.
    SendMessageW(control, m.set_selection, static_cast<WPARAM>(current_row), 0);
  }
  return 1;
}

// The rows of a list of settings: name and value.
int FillSettingRows(ControlEvent* event, const ControlItem* item, const ListDescriptor* descriptor, HWND control,
                    bool combo, std::span<const int> tab_stops, ThirdColumnText third) {
  const ListMessages& m = MessagesOf(combo);
  const HWND page = event->page;
  const bool two_columns = (descriptor->columns & (kColumnName | kColumnValue)) == (kColumnName | kColumnValue);
  if (two_columns && !combo)
    SendMessageW(control, LB_SETTABSTOPS, static_cast<WPARAM>(tab_stops.size()),
                 reinterpret_cast<LPARAM>(tab_stops.data()));
  // An index into the item's options, not a row: settings without a list or in an unavailable
  // state are skipped below, so the matching row is noted while adding.
  const std::int32_t selected = GetOptionSelectionIndex(page, item);
  LRESULT selected_row = -1, rows = 0;
  for (std::int32_t j = 0; j < item->option_count; ++j) {
    const OptionList* list = GetOptionValueList(page, item, j);
    if (!list) continue;
    std::int16_t state = 0;
    GetItemState(page, item->options[j].id, &state);
    if (Unavailable(state)) continue;
    // The name is the list's own data text, the same one ApplyChosenRow and ChooseByKey compare
    // with to get from a row back to its setting.
    std::u16string name = (descriptor->columns & kColumnName) && GetListData(list) ? GetListData(list) : u"";
    std::u16string value;
    if (state == conflict_kind::kDisabledButAvailable) {
      value = LoadResourceText(vorlres::id(StringId::kLockedValue), kLockedValueChars);
    } else if (descriptor->columns & kColumnValue) {
      // Entries 0 and 1 of a typed list are the ends of its range, as ListRange in open_checks.cpp
      // reads them; the text to show is taken from entry 2. Other lists show the text of the
      // chosen entry.
      const OptionEntry* entry = list->kind == kOptionListTyped
                                     ? GetOptionEntry(list, 2)
                                     : GetOptionEntry(list, GetOptionValueIndex(page, item, j));
      if (entry && entry->text) value = BeforeLastReturn(entry->text);
    }
    // With both columns the row reads name, tab, value. The tab is also where the name is cut off
    // again when a row is chosen, so a name must not contain one. With one column the other string
    // is empty.
    std::u16string text = two_columns ? name + u"\t" + value : name + value;
    if (third) text += u"\t" + third(event, item, j);
    const LRESULT row = SendMessageW(control, m.add, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (Failed(m, row)) return 0;
    // Typed lists get no item data, since their value is not one of the entries.
    if (list->kind != kOptionListTyped &&
        !SetListItemIcon(event, descriptor, control, m, item->options[j].id,
                         GetOptionEntry(list, GetOptionValueIndex(page, item, j)), GetOptionValueIndex(page, item, j),
                         row))
      return 0;
    if (j == selected) selected_row = row;
    ++rows;
  }
  // The placeholder row stands for no setting, and selected_row is still -1, so it is not
  // selected.
  if (rows == 0) {
    const std::u16string empty = LoadResourceText(vorlres::id(StringId::kEmptyList), kEmptyListChars);
    SendMessageW(control, m.add, 0, reinterpret_cast<LPARAM>(empty.c_str()));
  }
  SendMessageW(control, m.set_selection, static_cast<WPARAM>(selected_row), 0);
  return 1;
}

// Applies an entry of the selected setting's list (toggled for check marks).
int ApplyListEntry(ControlEvent* event, const ControlItem* item, const ListDescriptor* descriptor,
                   const OptionEntry* entry) {
  // kChangeError is neither applied nor refused, so the callers leave the selection and the rows
  // as they are.
  if (!entry) return kChangeError;
  // The value is changed in a copy, because the entry belongs to the option list and must keep its
  // own value.
  alignas(8) std::uint8_t slot[8];
  std::memcpy(slot, entry->value, sizeof slot);
  if (descriptor->flags & kListCheckMarks) {
    // Any value other than 0 becomes 0, and 0 becomes 1. All eight bytes are written, so nothing
    // of the old value is left in the slot.
    const std::int64_t toggled = OptionEntrySlot(*entry) != 0 ? 0 : 1;
    std::memcpy(slot, &toggled, sizeof toggled);
  }
  return ApplyItemValue(event, item, slot);
}

// The chosen row goes to the setting.
void ApplyChosenRow(ControlEvent* event, const ControlItem* item, const ListDescriptor* descriptor, HWND control,
                    bool combo) {
  // The row is traced back to its setting or value by text, since hidden entries and sorting make
  // row numbers useless as indexes.
  const ListMessages& m = MessagesOf(combo);
  const HWND page = event->page;
  const LRESULT row = SendMessageW(control, m.get_selection, 0, 0);
  if (Failed(m, row)) return;
  const std::u16string text = RowText(control, m, row);
  // Kept so that a refused change can put the earlier setting back.
  const std::int32_t before = GetOptionSelectionIndex(page, item);
  if (descriptor->kind == kListSettings) {
    // Without a tab, find gives npos and the whole text is the name.
    const std::u16string_view name = std::u16string_view(text).substr(0, text.find(u'\t'));
    for (std::int32_t j = 0; j < item->option_count; ++j) {
      const WCHAR* display = GetOptionListData(page, item, j);
      if (display && name == display) SetOptionSelection(page, item, j);
    }
    // Choosing a row here just makes its setting the selected one; the change is announced without
    // any value being written. In a list with check marks the same choice goes on to toggle the
    // setting.
    if (!(descriptor->flags & kListCheckMarks)) {
      EventSetChange(event, 1, nullptr, nullptr);
      return;
    }
    const int answer = ApplyListEntry(event, item, descriptor,
                                      GetOptionEntry(GetCurrentOptionList(page, item), GetSelectedValueIndex(page, item)));
    if (answer == kChangeRefused) {
      SetOptionSelection(page, item, before);
      FillOptionList(event, item, descriptor, combo, false, false);
    }
    return;
  }
  const OptionList* list = GetCurrentOptionList(page, item);
  for (std::int32_t i = 0; i < GetOptionListCount(list); ++i) {
    const OptionEntry* entry = GetOptionEntry(list, i);
    // Rows show the text before the last return, but a control may also hand back the full text,
    // so both forms match. The first match ends the search.
    if (!entry || !entry->text || (text != entry->text && text != BeforeLastReturn(entry->text))) continue;
    // When the change is refused, the refill moves the selection back to the value still in force.
    if (ApplyListEntry(event, item, descriptor, entry) == kChangeRefused)
      FillOptionList(event, item, descriptor, combo, false, false);
    return;
  }
}

// A double click steps to the next available value, round to the start.
void StepToNextValue(ControlEvent* event, const ControlItem* item) {
  const HWND page = event->page;
  const OptionList* list = GetCurrentOptionList(page, item);
  const DDMID id = GetSelectedOptionValue(page, item);
  const std::int32_t count = GetOptionListCount(list);
  const std::int32_t current = GetSelectedValueIndex(page, item);
  if (!list || count <= 0 || list->kind == kOptionListTyped || ItemState(page, item) == conflict_kind::kDisabledButAvailable)
    return;
  // Starts one past the current value and stops before coming back to it. With 4 values and value
  // 2 current, the order is 3, 0, 1; if none of them is available, nothing changes.
  for (std::int32_t step = 1; step < count; ++step) {
    const std::int32_t i = (current + step) % count;
    const OptionEntry* entry = GetOptionEntry(list, i);
    std::int16_t state = 0;
    if (!entry || !entry->text || (GetOptionStateAt(page, id, i, &state) && Unavailable(state))) continue;
    ApplyItemValue(event, item, entry->value);
    return;
  }
}

// WM_VKEYTOITEM of a list box: the row the key leads to.
INT_PTR ChooseByKey(ControlEvent* event, const ControlItem* item, const ListDescriptor* descriptor, HWND control,
                    WORD key) {
  const ListMessages& m = kListBox;
  const LRESULT count = SendMessageW(control, LB_GETCOUNT, 0, 0);
  // With no selection this is -1: Down then leads to row 0, while Space fails the range check
  // below.
  LRESULT row = SendMessageW(control, m.get_selection, 0, 0);
  switch (key) {
    case VK_SPACE: break;
    case VK_PRIOR: case VK_HOME: row = 0; break;
    case VK_NEXT: case VK_END: row = count - 1; break;
    case VK_LEFT: case VK_UP: row -= 1; break;
    case VK_RIGHT: case VK_DOWN: row += 1; break;
    // The answer -2 tells the list box that the key has been dealt with, so it does not move the
    // selection itself. It is also given for keys without a meaning here.
    default: return -2;
  }
  // Stops moves past either end, such as Up from row 0, and every key in an empty list.
  if (row < 0 || row >= count) return -2;
  const HWND page = event->page;
  const std::int32_t before = GetOptionSelectionIndex(page, item);
  int answer = kChangeUnchanged;
  if (descriptor->kind == kListSettings) {
    const std::u16string text = RowText(control, m, row);
    const std::u16string_view name = std::u16string_view(text).substr(0, text.find(u'\t'));
    for (std::int32_t j = 0; j < item->option_count; ++j) {
      const WCHAR* display = GetOptionListData(page, item, j);
      if (display && name == display) SetOptionSelection(page, item, j);
    }
    // Movement in a list of settings merely selects another setting. The highlight has to be set
    // here, because -2 keeps the list box from doing so. Space goes on to apply or toggle the
    // value.
    if (key != VK_SPACE) {
      SendMessageW(control, m.set_selection, static_cast<WPARAM>(row), 0);
      EventSetChange(event, 1, nullptr, nullptr);
      return -2;
    }
    answer = ApplyListEntry(event, item, descriptor,
                            GetOptionEntry(GetCurrentOptionList(page, item), GetSelectedValueIndex(page, item)));
  } else {
    const OptionEntry* entry = FindRowEntry(GetCurrentOptionList(page, item), RowText(control, m, row));
    if (entry)
      answer = (descriptor->flags & kListCheckMarks) && key != VK_SPACE ? ApplyItemValue(event, item, entry->value)
                                                                        : ApplyListEntry(event, item, descriptor, entry);
  }
  // The highlight follows once the change is applied; after a refusal the old setting is selected
  // again and the rows are refilled.
  if (answer == kChangeApplied) {
    SendMessageW(control, m.set_selection, static_cast<WPARAM>(row), 0);
  } else if (answer == kChangeRefused) {
    if (descriptor->kind == kListSettings) SetOptionSelection(page, item, before);
    FillOptionList(event, item, descriptor, false, false, false);
  }
  return -2;
}

// The edit part of an editable combo box, checked as a typed value: 1
// accepted, 0 refused.
int ValidateEditableCombo(ControlEvent* event, const ControlItem* item, const ListDescriptor* descriptor,
                          bool combo) {
  // Anything without an edit part, or whose setting has no list, counts as accepted.
  OptionList* list = GetCurrentOptionList(event->page, item);
  if (!combo || !(descriptor->flags & kListEditable) || !descriptor->edit || !list || list->kind == kOptionListNone)
    return 1;
  const std::uint16_t kind = GetOptionListKind(list);
  // CommitEdit is to treat the text as a typed value, so the list passes for a typed one during
  // the call. The list is the page's current one, not a copy: its kind must be put back whatever
  // the answer, so no return may come in between.
  SetOptionListKind(list, kOptionListTyped);
  const int answer = CommitEdit(event, WM_COMMAND, item, descriptor->edit, true);
  SetOptionListKind(list, kind);
  return answer == kChangeRefused ? 0 : 1;
}

// Runs before a fill, which reads the values' states to leave out rows and pick icons.
void EvaluateAllValues(ControlEvent* event, const ControlItem* item) {
  EvaluateStates(event, item, 1, kEvaluateOnActivation, nullptr);
}

INT_PTR OptionListControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlItem* item, const ListDescriptor* descriptor, bool combo) {
  const HWND page = event ? event->page : nullptr;
  const HWND control = page && item ? EventItemControl(event, item) : nullptr;
  // A page without sheet state, or an item without its control, gets 0 for every message.
  if (!descriptor || !control || !GetSheetState(page)) return 0;
  const ListMessages& m = MessagesOf(combo);
  INT_PTR result = 0;
  if (message == WM_DRAWITEM) {
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (!draw) return 0;
    if ((descriptor->flags & kListDrawCallback) && descriptor->callback)
      return reinterpret_cast<ListDrawCallback>(descriptor->callback)(event, draw, item, descriptor, combo);
    // Windows passes itemID 4294967295 for an empty control; going through int turns it into -1,
    // which is then drawn without text or data.
    const LRESULT row = static_cast<LRESULT>(static_cast<int>(draw->itemID));
    const std::u16string text = row >= 0 ? RowText(control, m, row) : std::u16string();
    const ULONG_PTR data = row >= 0 ? static_cast<ULONG_PTR>(SendMessageW(control, m.get_data, draw->itemID, 0)) : 0;
    DrawListItem(event, item, descriptor, draw, static_cast<std::int32_t>(row), nullptr, text, data);
    return 1;
  }
  if (message == WM_VKEYTOITEM) return combo ? -2 : ChooseByKey(event, item, descriptor, control, LOWORD(wParam));
  if (IsNotify(message, lParam, PSN_SETACTIVE)) {
    // The icons must be loaded before the fill, which stores their handles as item data.
    LoadPageResources(event, kNoBitmaps.data(), kListIcons.data());
    // A list box shows its values at once and needs their states now; a combo box has them
    // evaluated when it is dropped down.
    if (!combo && descriptor->kind == kListValues) EvaluateAllValues(event, item);
    if (wParam != kReactivation) FillOptionList(event, item, descriptor, combo, true, true);
    if (combo && (descriptor->flags & kListEditable) && descriptor->edit)
      PrepareEdit(event, item, descriptor->edit);
  } else if (IsNotify(message, lParam, PSN_KILLACTIVE) || IsNotify(message, lParam, PSN_RESET)) {
    // A refused text gives 1, which keeps the page from being left. PSN_RESET discards the edits,
    // so nothing is validated for it.
    if (IsNotify(message, lParam, PSN_KILLACTIVE)) result = ValidateEditableCombo(event, item, descriptor, combo) ? 0 : 1;
    FreePageResources(event, kNoBitmaps.data(), kListIcons.data());
    if (combo && (descriptor->flags & kListEditable)) DropEditCache(event, item);
    return result;
  } else if (IsNotify(message, lParam, PSN_APPLY)) {
    // No validation here: the property sheet sends PSN_KILLACTIVE to the active page before
    // PSN_APPLY.
    FreePageResources(event, kNoBitmaps.data(), kListIcons.data());
    if (combo && (descriptor->flags & kListEditable)) DropEditCache(event, item);
    return 0;
  } else if (message == WM_COMMAND) {
    const WORD code = HIWORD(wParam);
    // LBN_DBLCLK and CBN_DBLCLK are both 2, so one test serves both kinds of control.
    if (code == 2 && (descriptor->flags & kListDoubleClickSteps)) {
      StepToNextValue(event, item);
    } else if (code == m.selection_change) {
      ApplyChosenRow(event, item, descriptor, control, combo);
    } else if (combo && code == CBN_CLOSEUP) {
      // The list also closes when the user cancels, so the selection is set back to the setting's
      // current value.
      FillOptionList(event, item, descriptor, combo, false, false);
    } else if (combo && code == CBN_DROPDOWN) {
      EvaluateAllValues(event, item);
      FillOptionList(event, item, descriptor, combo, false, false);
      ApplyChosenRow(event, item, descriptor, control, combo);
    } else if (code == m.kill_focus) {
      ValidateEditableCombo(event, item, descriptor, combo);
    }
  } else if (message == kMsgRefresh) {
    // A refresh that names another item, or none (a row of a list of
    // settings chosen), shows the list's setting again as for a change made
    // elsewhere.
    const ControlItem* changed = EventGetItem(event);
    if (!combo) EvaluateAllValues(event, item);
    // After a change made through this very item the rows still hold and the selection is enough.
    // After one made elsewhere they are built again, except in a list box with kListKeepRows;
    // FillOptionList may still force a rebuild.
    const bool elsewhere = changed != item;
    FillOptionList(event, item, descriptor, combo, elsewhere && (combo || !(descriptor->flags & kListKeepRows)), false);
    return 1;
  } else if (message == kMsgSubDialogOk) {
    return ValidateEditableCombo(event, item, descriptor, combo) ? 0 : 1;
  } else if (message == kMsgSubDialogCancel) {
    return FillOptionList(event, item, descriptor, combo, false, false);
  } else if (message != WM_INITDIALOG) {
    return 0;
  }
  // Reached after WM_INITDIALOG, PSN_SETACTIVE and WM_COMMAND; the other branches have returned.
  if (combo) SendMessageW(control, CB_SETMINVISIBLE, kMinVisibleRows, 0);
  return result;
}

}  // namespace

// "A\rB" gives "A", "A\rB\rC" gives "A\rB", and a text without a return is given whole. The result
// points into the caller's text and must not outlive it.
std::u16string_view BeforeLastReturn(std::u16string_view text) {
  const std::size_t cr = text.rfind(u'\r');
  return cr == std::u16string_view::npos ? text : text.substr(0, cr);
}

// Compares the shortened texts, as the rows show them. The first match wins; the entry returned
// belongs to the list.
const OptionEntry* FindRowEntry(const OptionList* list, std::u16string_view row_text) {
  for (std::int32_t i = 0; i < GetOptionListCount(list); ++i) {
    const OptionEntry* entry = GetOptionEntry(list, i);
    if (entry && entry->text && BeforeLastReturn(entry->text) == row_text) return entry;
  }
  return nullptr;
}

COLORREF SwatchColour(DDMID id, std::int16_t code, const SettingsView& settings) {
  // This one code of the watermark colour stands for the user's own colour, read from the
  // settings; all others are looked up as swatches. Either way 0, black, is the answer when there
  // is none.
  if (id == DDMID::WatermarkColorCode && code == kSwatchPaletteCode)
    return settings.Unsigned(DDMID::WatermarkCustomColor).value_or(0);
  COLORREF colour = 0;
  // The code, not a table index, picks the swatch.
  if (GetColorSwatch(code, &colour, -1) != 1) return 0;
  return colour;
}

// Only adds rows: clearing the control, holding back its redrawing and keeping the scroll position
// are done by FillOptionList around its fill callback.
int FillSettingRowsWith(ControlEvent* event, const ControlItem* item, const ListDescriptor* descriptor, bool combo,
                        std::span<const int> tab_stops, ThirdColumnText third) {
  const HWND control = event && item ? EventItemControl(event, item) : nullptr;
  if (!control || !descriptor) return 0;
  return FillSettingRows(event, item, descriptor, control, combo, tab_stops, third);
}

int FillOptionList(ControlEvent* event, const ControlItem* item, const ListDescriptor* descriptor, bool combo,
                   bool rebuild, bool reset) {
  const HWND page = event ? event->page : nullptr;
  const HWND control = page && item ? EventItemControl(event, item) : nullptr;
  if (!control || !descriptor) return 0;
  const ListMessages& m = MessagesOf(combo);
  // Painting is off until WM_SETREDRAW TRUE near the end. A return in between would leave the
  // control frozen, so failures are carried in `result`.
  SendMessageW(control, WM_SETREDRAW, FALSE, 0);
  // These rows show values and states that other changes can alter, so moving the selection would
  // not be enough.
  if (!rebuild && (descriptor->kind == kListSettings || (descriptor->flags & kListStateIcons))) rebuild = true;
  LRESULT top = 0;
  if (rebuild) {
    // Read before the reset, which loses the scroll position.
    if (!combo) top = SendMessageW(control, LB_GETTOPINDEX, 0, 0);
    // A list with kListRefreshInPlace still has its old rows when the filling starts, unless the
    // caller asks for a reset.
    if (!(descriptor->flags & kListRefreshInPlace) || reset) SendMessageW(control, m.reset, 0, 0);
  }
  int result = 1;
  if ((descriptor->flags & kListFillCallback) && descriptor->callback) {
    result = reinterpret_cast<ListFillCallback>(descriptor->callback)(event, item, descriptor, combo);
  } else if (descriptor->kind == kListValues) {
    if (!GetCurrentOptionList(page, item)) {
      EnableWindow(control, FALSE);
    } else {
      if (event->may_edit) ApplyControlState(page, item, nullptr);
      result = FillValueRows(event, item, descriptor, control, combo, rebuild);
    }
  } else if (descriptor->kind == kListSettings) {
    const int stop = descriptor->tab_stop;
    result = FillSettingRows(event, item, descriptor, control, combo, std::span<const int>(&stop, 1), nullptr);
  }
  // Must follow the fill, because selecting a row in a combo box overwrites its edit part with the
  // row's text.
  if (combo && (descriptor->flags & kListEditable) && descriptor->edit) WriteEditValue(event, item, descriptor->edit);
  if (rebuild && !combo) {
    // The selected row is kept in sight.
    const LRESULT selected = SendMessageW(control, LB_GETCURSEL, 0, 0);
    const LRESULT height = SendMessageW(control, LB_GETITEMHEIGHT, 0, 0);
    RECT client{};
    GetClientRect(control, &client);
    const LRESULT visible = height > 0 ? client.bottom / height : 0;
    // With top 0, 5 visible rows and row 7 selected, the new top is 7 - 5 + 2 = 4: rows 4 to 8
    // show, with one row below the selected one. Otherwise the old top is kept.
    const LRESULT new_top = selected >= 0 && selected >= top + visible ? selected - visible + 2 : top;
    SendMessageW(control, LB_SETTOPINDEX, static_cast<WPARAM>(new_top < 0 ? 0 : new_top), 0);
  }
  SendMessageW(control, WM_SETREDRAW, TRUE, 0);
  // Changes made while redrawing was off were not painted, so the whole control is marked for
  // painting.
  InvalidateRect(control, nullptr, TRUE);
  return result;
}

// `extra` must point to a ListDescriptor; it is cast without a check, and a null one is answered
// with 0.
INT_PTR ComboControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                         const void* extra) {
  return OptionListControlProc(event, message, wParam, lParam, item, static_cast<const ListDescriptor*>(extra), true);
}

INT_PTR ListControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                        const void* extra) {
  return OptionListControlProc(event, message, wParam, lParam, item, static_cast<const ListDescriptor*>(extra),
                               false);
}

}  // namespace vorlui
