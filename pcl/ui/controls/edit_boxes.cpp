// The edit handler: values shown as text, what is typed read back, checked
// and committed through the setting change.
#include "controls/edit_boxes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "controls/button_actions.h"
#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "controls/setting_change.h"
#include "core/utilities/ansi_text.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/base/text_services.h"

using vorl::DDMID;
using vorlres::StringId;

namespace vorlui {
namespace {

constexpr UINT kNumberSingleRanges[] = {vorlres::id(StringId::kDigitRange), 0};
constexpr UINT kNumberDoubleRanges[] = {vorlres::id(StringId::kNoDoubleByteRanges), 0};

bool IsUnitSetting(DDMID id) {
  return id == DDMID::FrontShift || id == DDMID::BackShift || id == DDMID::BookletCreep || id == DDMID::EdgeShift1 ||
         id == DDMID::EdgeShift2 ||
         (id >= DDMID::MarginLeft && id <= DDMID::MarginBottom);
}

EditFormat FormatOf(const EditDescriptor* descriptor) {
  return EditFormat{descriptor->flags, static_cast<std::uint16_t>(descriptor->format ? descriptor->format->decimals : 0)};
}

bool Converts(const EditDescriptor* descriptor) { return descriptor->format && descriptor->format->convert == 1; }

std::u16string ReadControlText(HWND page, std::int32_t control_id, std::int32_t max_length) {
  std::vector<WCHAR> buffer(static_cast<std::size_t>(std::max(max_length, 0)) + 2, 0);
  GetDlgItemTextW(page, control_id, buffer.data(), static_cast<int>(buffer.size()));
  return buffer.data();
}

// The plain text of a setting kept scrambled; a text that cannot be decoded
// shows empty.
std::u16string Unscrambled(const std::u16string& stored) {
  return ScrambleTextCopy(kScrambleTextDecode, stored).value_or(std::u16string());
}

}  // namespace

bool ParseNumber(const std::u16string& text, const EditFormat& format, bool check, std::int32_t& value) {
  std::u16string rest = text;
  bool negative = false;
  if (!rest.empty() && (rest[0] == u'-' || rest[0] == u'+')) {
    if (format.flags & kEditSignRefused) return false;
    negative = rest[0] == u'-';
    rest.erase(0, 1);
  }
  std::u16string whole = rest, fraction;
  const std::size_t point = rest.find(u'.');
  if (point != std::u16string::npos) {
    if (!(format.flags & kEditFixedPoint) || rest.find(u'.', point + 1) != std::u16string::npos) return false;
    whole = rest.substr(0, point);
    fraction = rest.substr(point + 1);
  }
  // Digits only, checked or not: ParseInt32Text takes a sign of its own,
  // which would read "--5" as 5 and "1.-5" as 0.95.
  const auto digits = [](const std::u16string& part) {
    return std::all_of(part.begin(), part.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
  };
  if (!digits(whole) || !digits(fraction)) return false;
  if (check) {
    const std::vector<std::uint8_t> single = LoadHexByteList(kNumberSingleRanges);
    const std::vector<std::uint8_t> wide = LoadHexByteList(kNumberDoubleRanges);
    const CharacterTables tables{single, wide, {}, {}};
    if (!ValidateInputText(whole + fraction, tables, 0, whole.size() + fraction.size())) return false;
  }
  const int decimals = (format.flags & kEditFixedPoint) ? format.decimals : 0;
  if (static_cast<int>(fraction.size()) > decimals) {
    if (!(format.flags & kEditLenient)) return false;
    fraction.resize(static_cast<std::size_t>(decimals));
  }
  if ((format.flags & kEditSnapHalf) && !fraction.empty()) {
    const char16_t first = fraction[0];
    fraction[0] = first >= u'6' ? u'5' : first >= u'1' && first <= u'4' ? u'0' : first;
  }
  while (static_cast<int>(fraction.size()) < decimals) fraction.push_back(u'0');
  std::string ansi;
  std::int32_t integer = 0, parts = 0;
  if (whole.empty() && fraction.empty()) return false;
  if (!whole.empty() && (!WideToAnsiAlloc(whole, ansi) || !ParseInt32Text(ansi.c_str(), integer))) return false;
  if (!fraction.empty() && (!WideToAnsiAlloc(fraction, ansi) || !ParseInt32Text(ansi.c_str(), parts))) return false;
  // ParseInt32Text wraps 2147483648..4294967295 to negative numbers.
  if (integer < 0 || parts < 0) return false;
  std::int64_t scaled = integer;
  for (int i = 0; i < decimals; ++i) scaled *= 10;
  scaled += parts;
  if (negative) scaled = -scaled;
  if (scaled < INT32_MIN || scaled > INT32_MAX) return false;
  value = static_cast<std::int32_t>(scaled);
  return true;
}

namespace {

// One process-wide guard against committing again from inside a commit.
bool g_committing = false;

// A live box's text as its setting keeps it: scrambled where the setting
// keeps it so.
std::optional<std::u16string> StoredForm(const EditDescriptor* descriptor, const std::u16string& text) {
  return (descriptor->flags & kEditScrambled) ? ScrambleTextCopy(kScrambleTextEncode, text) : std::optional(text);
}

// Applies a text to the item's setting as a keystroke of a live box does.
int ApplyItemText(ControlEvent* event, const ControlItem* item, const std::u16string& stored) {
  alignas(8) std::uint8_t slot[8] = {};
  const WCHAR* address = stored.c_str();
  std::memcpy(slot, &address, sizeof address);
  return ApplyItemValue(event, item, slot);
}

}  // namespace

int RestoreSavedText(ControlEvent* event, const ControlItem* item, const EditDescriptor* descriptor) {
  const HWND page = event ? event->page : nullptr;
  EditTextRecord* record = page && item ? FindEditTextRecord(page, item->control_id) : nullptr;
  const SettingValueRecord* current = record ? GetCurrentOptionEntry(page, item) : nullptr;
  if (!current || !descriptor || !(descriptor->flags & kEditLive) || current->value.IsNumber())
    return kChangeUnchanged;
  std::optional<std::u16string> stored = StoredForm(descriptor, record->saved);
  if (!stored) return kChangeError;
  const int answer = ApplyItemText(event, item, *stored);
  WipeString(*stored);
  // The value shown next is read again: the one kept may be longer than
  // the text typed over it.
  (void)ReadCurrentValues(event, item, 1);
  // The record may have gone with a page the change refreshed.
  if (EditTextRecord* still = FindEditTextRecord(page, item->control_id); still && answer != kChangeError)
    still->current = still->saved;
  return answer;
}

void RestoreEditValue(ControlEvent* event, const ControlItem* item, const EditDescriptor* descriptor) {
  (void)RestoreSavedText(event, item, descriptor);
  WriteEditValue(event, item, descriptor);
  FocusRefusedEntry(EventItemControl(event, item));
}

const EditDescriptor* GetEditDescriptor(const ControlItem* item) {
  if (!item || item->control_type != kTypeEdit || !item->extra) return nullptr;
  return *static_cast<const EditDescriptor* const*>(item->extra);
}

EditTextRecord* FindEditTextRecord(HWND page, std::int32_t control_id) {
  return static_cast<EditTextRecord*>(FindPageTableEntry(kEditTextTable, page, control_id, page));
}

int ConvertEditValueUnits(HWND page, int mode, DDMID id, std::int32_t in, std::int32_t* out, EditFormat* format) {
  if (!out || !format) return 0;
  *out = in;
  if (!IsUnitSetting(id)) return 0;
  const SheetState* sheet = GetSheetState(page);
  const int unit = sheet ? sheet->display_unit : 0;
  int decimals = 0;
  if (GetValueDecimals(id, unit, decimals)) format->decimals = static_cast<std::uint16_t>(decimals);
  if (unit == 1) {
    format->flags |= kEditFixedPoint;
    *out = mode == kUnitsToStored ? ConvertInchToMetricValue(in) : ConvertMetricToInchValue(in, id);
  } else if (id == DDMID::FrontShift || id == DDMID::BackShift || id == DDMID::BookletCreep) {
    format->flags &= static_cast<std::uint16_t>(~kEditFixedPoint);
  }
  return 1;
}

namespace {

// A number setting's value as the box shows it: converted for display, in
// the sheet's unit where the box follows it.
std::u16string ShownNumber(HWND page, const SettingValueRecord* current, const EditDescriptor* descriptor) {
  std::int32_t value = current->value.Int();
  if (Converts(descriptor)) ConvertValueForDisplay(kToDisplay, current->id, value, value);
  EditFormat format = FormatOf(descriptor);
  if (descriptor->flags & kEditFollowsUnit)
    ConvertEditValueUnits(page, kUnitsToDisplay, current->id, value, &value, &format);
  const bool is_signed = (format.flags & kEditSignAccepted) || value < 0;
  return (format.flags & kEditFixedPoint) && format.decimals > 0
             ? FormatFixedPointText(format.decimals, is_signed, format.flags, value)
             : FormatValueText(0, is_signed, current->value.type, value);
}

}  // namespace

int WriteEditValue(ControlEvent* event, const ControlItem* item, const EditDescriptor* descriptor) {
  const HWND page = event ? event->page : nullptr;
  const SettingValueRecord* current = page ? GetCurrentOptionEntry(page, item) : nullptr;
  if (!current || !descriptor) return 0;
  std::u16string text;
  if (current->value.IsNumber()) {
    text = ShownNumber(page, current, descriptor);
  } else {
    text.assign(current->value.Text());
    if (descriptor->flags & kEditScrambled) {
      // A stored text that cannot be decoded is not shown as an empty one:
      // the box would hand that back as the user's text and lose it.
      auto plain = ScrambleTextCopy(kScrambleTextDecode, text);
      WipeString(text);
      if (!plain) return 0;
      text = std::move(*plain);
    }
  }
  // A focused box whose whole text is selected (a refused entry given back)
  // keeps it selected when the page shows its value again.
  const HWND box = GetDlgItem(page, item->control_id);
  DWORD start = 1, end = 0;
  if (box && GetFocus() == box)
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const bool whole = start == 0 && end == static_cast<DWORD>(GetWindowTextLengthW(box));
  const BOOL written = SetDlgItemTextW(page, item->control_id, text.c_str());
  if (written && whole) SendMessageW(box, EM_SETSEL, 0, -1);
  WipeString(text);
  if (event->may_edit) ApplyControlState(page, item, nullptr);
  return written ? 1 : 0;
}

int PrepareEdit(ControlEvent* event, const ControlItem* item, const EditDescriptor* descriptor) {
  const HWND page = event ? event->page : nullptr;
  if (!page || !item || !descriptor) return 0;
  SendDlgItemMessageW(page, item->control_id, EM_LIMITTEXT, static_cast<WPARAM>(descriptor->max_length), 0);
  const int written = WriteEditValue(event, item, descriptor);
  auto* record = FindEditTextRecord(page, item->control_id);
  if (!record) {
    record = new EditTextRecord;
    if (AddPageTableEntry(kEditTextTable, page, item->control_id, page, record) != 0) {
      delete record;
      return 0;
    }
  }
  record->stepping = record->message_up = 0;
  if (descriptor->flags & kEditLive) {
    // The records keep the plain text the box shows, as the box does.
    record->saved = ReadControlText(page, item->control_id, descriptor->max_length);
    record->current = record->saved;
  }
  return written;
}

int ReadEditValue(ControlEvent* event, const ControlItem* item, std::int32_t* value, std::u16string* text,
                  const EditDescriptor* descriptor, bool check, std::int32_t* stored_out) {
  const HWND page = event ? event->page : nullptr;
  const SettingValueRecord* current = page ? GetCurrentOptionEntry(page, item) : nullptr;
  if (!current || !descriptor) return kEditError;
  std::int32_t low = 0, high = 0;
  const bool ranged = GetItemValueRange(event, item, &low, &high) == 1;
  const std::u16string typed = ReadControlText(page, item->control_id, descriptor->max_length);
  const bool too_long = static_cast<std::int32_t>(typed.size()) > descriptor->max_length;
  if (current->value.IsNumber()) {
    if (!value) return kEditError;
    std::int32_t number = 0;
    // Read in the format the box shows: in U.S. units another count of
    // decimals than in millimetres.
    EditFormat typed_format = FormatOf(descriptor);
    if (descriptor->flags & kEditFollowsUnit) {
      std::int32_t unused = 0;
      ConvertEditValueUnits(page, kUnitsToDisplay, current->id, 0, &unused, &typed_format);
    }
    if (!too_long && ParseNumber(typed, typed_format, check, number)) {
      // Typed in the shown unit: the range is checked in stored units.
      std::int32_t stored = number;
      EditFormat format = FormatOf(descriptor);
      if (descriptor->flags & kEditFollowsUnit)
        ConvertEditValueUnits(page, kUnitsToStored, current->id, stored, &stored, &format);
      if (Converts(descriptor)) ConvertValueForDisplay(kToStored, current->id, stored, stored);
      if (!ranged || (stored >= low && stored <= high)) {
        *value = number;
        if (stored_out) *stored_out = stored;
        return kEditValid;
      }
    }
    // Saturated: a range that ends at the type's top has no number above it.
    std::int32_t shown = high < std::numeric_limits<std::int32_t>::max() ? high + 1 : high;
    if (Converts(descriptor)) ConvertValueForDisplay(kToDisplay, current->id, shown, shown);
    *value = shown;
    return kEditInvalid;
  }
  if (text) *text = typed;
  if (too_long) return kEditInvalid;
  if (typed.empty() && (descriptor->flags & kEditLenient)) return kEditValid;
  if (check) {
    std::array<std::vector<std::uint8_t>, 4> lists;
    const CharacterTables tables = CharacterTablesOf(descriptor->charset, lists);
    const std::int32_t length = GetAnsiByteLength(typed);
    const std::uint32_t flags = descriptor->flags & (kEditSignAccepted | kEditSignRefused | kEditDropZero | kEditLenient);
    if (!ValidateInputText(typed, tables, flags, static_cast<std::size_t>(descriptor->max_length)) ||
        (ranged && (length < low || length > high)))
      return kEditInvalid;
  }
  return kEditValid;
}

int ShowEditRangeMessage(HWND page, ControlEvent* event, const ControlItem* item, std::int32_t control_id,
                         const EditDescriptor* descriptor) {
  EditTextRecord* record = FindEditTextRecord(page, control_id);
  if (!record || record->message_up || !descriptor) return 0;
  const std::int32_t message = descriptor->charset ? descriptor->charset->message_id : kNone;
  if (message == kNone) {
    // A box without a message of its own still says why the page stays:
    // the user's OK must not do nothing without a word.
    record->message_up = 1;
    (void)ShowResourceMessageBox(page, static_cast<int>(vorlres::id(StringId::kMessageCaption)), nullptr,
                                 MB_ICONWARNING, static_cast<int>(vorlres::id(StringId::kValueRefused)), nullptr);
    if (EditTextRecord* still = FindEditTextRecord(page, control_id)) still->message_up = 0;
    return 1;
  }
  std::int32_t low = 0, high = 0;
  GetItemValueRange(event, item, &low, &high);
  // A mailbox name's message counts from one character.
  if (static_cast<StringId>(message) == StringId::kLetterDigitLengthMessage && item->option_count > 0 &&
      item->options[0].id == DDMID::MailboxName)
    low = 1;
  const WCHAR* name = GetListData(GetCurrentOptionList(page, item));
  const std::array<ULONG_PTR, 4> args = RangeMessageArguments(static_cast<UINT>(message), low, high, name);
  WCHAR text[256] = {};
  const bool formatted = FormatResourceString(text, 256, static_cast<UINT>(message), args.data()) == 1;
  record->message_up = 1;
  // A warning with one button: the value is refused whatever it answers.
  (void)ShowResourceMessageBox(page, static_cast<int>(vorlres::id(StringId::kMessageCaption)), nullptr,
                               MB_ICONWARNING, formatted ? kGivenText : message, formatted ? text : nullptr);
  // The page may have gone while the box was up.
  if (EditTextRecord* still = FindEditTextRecord(page, control_id)) still->message_up = 0;
  return 1;
}

int CommitEdit(ControlEvent* event, UINT message, const ControlItem* item, const EditDescriptor* descriptor,
               bool check) {
  const HWND page = event ? event->page : nullptr;
  const HWND control = page && item ? EventItemControl(event, item) : nullptr;
  const SettingValueRecord* current = control ? GetCurrentOptionEntry(page, item) : nullptr;
  if (!current || !descriptor) return kChangeError;
  if (!IsWindowEnabled(control)) return kChangeUnchanged;
  static_cast<void>(message);
  // A number shown as the box wrote it is no new value: in U.S. units the
  // shown value is rounded, and taking it back would move the setting.
  if (current->value.IsNumber() &&
      ReadControlText(page, item->control_id, descriptor->max_length) == ShownNumber(page, current, descriptor))
    return kChangeUnchanged;
  std::int32_t number = 0;
  std::u16string text;
  const int read = ReadEditValue(event, item, &number, &text, descriptor, check);
  if (read == kEditError) return kChangeError;
  if (read == kEditInvalid) {
    // A value the setting does not allow is never stored: the user hears
    // why once, and the box shows the stored value again.
    WipeString(text);
    EditTextRecord* record = FindEditTextRecord(page, item->control_id);
    if (record && record->message_up) return kChangeRefused;
    ShowEditRangeMessage(page, event, item, item->control_id, descriptor);
    RestoreEditValue(event, item, descriptor);
    EventSetChange(event, 1, nullptr, nullptr);
    return kChangeRefused;
  }
  int answer = kChangeError;
  if (current->value.IsNumber()) {
    EditFormat format = FormatOf(descriptor);
    if (descriptor->flags & kEditFollowsUnit)
      ConvertEditValueUnits(page, kUnitsToStored, current->id, number, &number, &format);
    if (Converts(descriptor)) ConvertValueForDisplay(kToStored, current->id, number, number);
    answer = ApplyItemNumber(event, item, number);
  } else {
    auto stored = StoredForm(descriptor, text);
    if (!stored) {
      // A secret that cannot be encoded is not stored, least of all as an
      // empty text: the box shows the stored value again.
      WipeString(text);
      RestoreEditValue(event, item, descriptor);
      return kChangeRefused;
    }
    answer = ApplyItemText(event, item, *stored);
    WipeString(*stored);
    // A value the box checked and the setting now keeps is the one a later
    // refusal gives back.
    if (EditTextRecord* record = (descriptor->flags & kEditLive) ? FindEditTextRecord(page, item->control_id) : nullptr) {
      record->current = ReadControlText(page, item->control_id, descriptor->max_length);
      if (check && (answer == kChangeApplied || answer == kChangeUnchanged)) {
        WipeString(record->saved);
        record->saved = text;
      }
    }
    WipeString(text);
  }
  if (answer != kChangeApplied) {
    if (answer != kChangeUnchanged) (void)RestoreSavedText(event, item, descriptor);
    WriteEditValue(event, item, descriptor);
    if (answer == kChangeRefused) FocusRefusedEntry(control);
  }
  return answer;
}

int ValidateEdit(ControlEvent* event, UINT message, const ControlItem* item, const EditDescriptor* descriptor,
                 bool check) {
  // Nothing is checked while a sub-dialog's Cancel runs.
  if (!event || EventGetMode(event) == static_cast<std::int32_t>(ButtonActionCode::kSubDialogCancel)) return 0;
  return CommitEdit(event, message, item, descriptor, check) == kChangeRefused ? 1 : 0;
}

bool EditChecksNow(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                   const EditDescriptor* descriptor) {
  const HWND page = event ? event->page : nullptr;
  if (!page || !item || !descriptor ||
      EventGetMode(event) == static_cast<std::int32_t>(ButtonActionCode::kSubDialogCancel))
    return false;
  const HWND control = EventItemControl(event, item);
  if (!control || !IsWindowEnabled(control)) return false;
  if (IsNotify(message, lParam, PSN_KILLACTIVE)) return (descriptor->check_points & kCheckAtKillActive) != 0;
  if (message == kMsgSubDialogOk) return (descriptor->check_points & kCheckAtSubDialogOk) != 0;
  if (message != WM_COMMAND || HIWORD(wParam) != EN_KILLFOCUS) return false;
  const EditTextRecord* record = FindEditTextRecord(page, item->control_id);
  return record && !record->stepping && !record->message_up && (descriptor->check_points & kCheckAtKillFocus) &&
         !LeavesUnchecked(page);
}

bool LeavesUnchecked(HWND page) {
  if (IsPageLeaving(page)) return true;
  // A sheet's page has no Cancel of its own (a button of its may carry the
  // id): only a dialog is left by its Cancel.
  if (const HWND parent = GetParent(page); parent && IsChild(parent, page)) return false;
  const HWND focus = GetFocus();
  // The focus's own id: a lookup of the buttons, which not every page has,
  // could fail and leave the box checked.
  if (!focus || GetParent(focus) != page) return false;
  const int id = GetDlgCtrlID(focus);
  return id == kCancelButton || id == IDCANCEL;
}

namespace {

// EN_CHANGE of a live box: a text longer than the setting allows is put
// back, any other goes to the setting at once.
void OnEditChange(ControlEvent* event, const ControlItem* item, const EditDescriptor* descriptor) {
  const HWND page = event->page;
  EditTextRecord* record = FindEditTextRecord(page, item->control_id);
  const SettingValueRecord* current = GetCurrentOptionEntry(page, item);
  if (!record || !current) return;
  std::u16string text = ReadControlText(page, item->control_id, descriptor->max_length);
  std::int32_t low = 0, high = descriptor->max_length;
  if (GetItemValueRange(event, item, &low, &high) != 1) high = descriptor->max_length;
  if (GetAnsiByteLength(text) > high || static_cast<std::int32_t>(text.size()) > descriptor->max_length) {
    SetDlgItemTextW(page, item->control_id, record->current.c_str());
  } else if (!current->value.IsNumber() && text != record->current) {
    // (The text put back below comes here again and ends here.)
    auto stored = StoredForm(descriptor, text);
    if (!stored) {
      SetDlgItemTextW(page, item->control_id, record->current.c_str());
    } else {
      if (ApplyItemText(event, item, *stored) != kChangeError) record->current = text;
      WipeString(*stored);
    }
  }
  WipeString(text);
  const HWND control = EventItemControl(event, item);
  if ((descriptor->flags & kEditFollowsUnit) && IsWindowEnabled(control) && GetFocus() == control && !g_committing) {
    g_committing = true;
    CommitEdit(event, WM_COMMAND, item, descriptor, true);
    g_committing = false;
  }
}

}  // namespace

INT_PTR EditControlProc(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                        const void*) {
  const EditDescriptor* descriptor = GetEditDescriptor(item);
  const HWND page = event ? event->page : nullptr;
  if (!descriptor || !page || !GetSheetState(page) || !EventItemControl(event, item)) return 0;
  if (IsNotify(message, lParam, PSN_SETACTIVE)) {
    PrepareEdit(event, item, descriptor);
    return 0;
  }
  if (IsNotify(message, lParam, PSN_KILLACTIVE)) {
    const int refused = ValidateEdit(event, message, item, descriptor, descriptor->check_points & kCheckAtKillActive);
    DropEditCache(event, item);
    return refused;
  }
  if (IsNotify(message, lParam, PSN_RESET) || IsNotify(message, lParam, PSN_APPLY)) {
    DropEditCache(event, item);
    return 0;
  }
  switch (message) {
    case WM_COMMAND: {
      const UINT code = HIWORD(wParam);
      if (code == EN_KILLFOCUS) {
        EditTextRecord* record = FindEditTextRecord(page, item->control_id);
        if (!record || record->stepping) return 1;
        // The dialog's OK or Cancel has decided, or the focus went to its
        // Cancel: what the box still holds is neither checked nor taken.
        if (LeavesUnchecked(page)) return 0;
        CommitEdit(event, message, item, descriptor, descriptor->check_points & kCheckAtKillFocus);
        return 0;
      }
      if (code == EN_CHANGE) {
        if (descriptor->flags & kEditLive) OnEditChange(event, item, descriptor);
        return 0;
      }
      return 1;
    }
    case kMsgRefresh: {
      EditTextRecord* record = FindEditTextRecord(page, item->control_id);
      // A live box that changed its own setting shows what is being typed:
      // writing it again would put the caret back at the start and the
      // next keystrokes before the ones typed.
      if (record && (descriptor->flags & kEditLive) && EventGetItem(event) == item) return 1;
      if (record && (descriptor->flags & kEditLive) && EventGetItem(event) != item) {
        const SettingValueRecord* current = GetCurrentOptionEntry(page, item);
        if (current && !current->value.IsNumber()) {
          record->saved.assign(current->value.Text());
          if (descriptor->flags & kEditScrambled) record->saved = Unscrambled(record->saved);
        }
      }
      return WriteEditValue(event, item, descriptor);
    }
    case kMsgSubDialogCancel:
      return WriteEditValue(event, item, descriptor);
    case kMsgSubDialogOk:
      return ValidateEdit(event, message, item, descriptor, descriptor->check_points & kCheckAtSubDialogOk);
    default:
      return 0;
  }
}

void DropEditCache(ControlEvent* event, const ControlItem* item) {
  const HWND page = event ? event->page : nullptr;
  if (!page || !item) return;
  auto* record = FindEditTextRecord(page, item->control_id);
  if (!record) return;
  RemovePageTableEntry(kEditTextTable, page, item->control_id, page);
  WipeString(record->saved);
  WipeString(record->current);
  delete record;
}

CharacterTables CharacterTablesOf(const CharacterSetDescriptor* charset, std::array<std::vector<std::uint8_t>, 4>& lists) {
  if (charset) {
    lists[0] = charset->single_ranges ? LoadHexByteList(charset->single_ranges) : std::vector<std::uint8_t>{};
    lists[1] = charset->double_ranges ? LoadHexByteList(charset->double_ranges) : std::vector<std::uint8_t>{};
    lists[2] = charset->single_forbidden ? LoadHexByteList(charset->single_forbidden) : std::vector<std::uint8_t>{};
    lists[3] = charset->double_forbidden ? LoadHexByteList(charset->double_forbidden) : std::vector<std::uint8_t>{};
  }
  return CharacterTables{lists[0], lists[1], lists[2], lists[3]};
}

}  // namespace vorlui
