// The page-number list: parsed and checked when the user leaves it, joined
// from the twenty settings when it is shown.
#include "pages/pagelist/page_number_list.h"

#include <algorithm>
#include <array>
#include <vector>

#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/edit_boxes.h"
#include "controls/message_routing.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "controls/sheet_state.h"
#include "core/utilities/sheet_queries.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/base/resource_ids.h"
#include "vorldata/setting_ids.h"

using vorl::DDMID;

namespace vorlui {
namespace {

using vorlres::StringId;

// Both item tables share the list item, so each dialog needs its edit box under this id.
constexpr std::int32_t kListEdit = 1632;
constexpr std::int32_t kDefaultsButton = 1090;
constexpr std::uint16_t kPageNumberType = 3;  // u16

HWND ListControl(const ControlEvent* event) { return GetDlgItem(EventGetPage(event), kListEdit); }

// Reads at most max_length UTF-16 units. The buffer has one more for the terminator Windows
// writes, and the resize then cuts it to the count really copied, so an empty box gives an empty
// string.
std::u16string ControlText(HWND control, std::int32_t max_length) {
  std::u16string text(static_cast<std::size_t>(max_length) + 1, u'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), max_length + 1)));
  return text;
}

// Accepts a null item, so the hook can call it before it has checked its arguments.
const EditDescriptor* DescriptorOf(const ControlItem* item) { return item ? GetEditDescriptor(item) : nullptr; }

// The page's settings of the item's twenty options, joined: true when every
// setting was read.
bool FormatPageList(const ControlEvent* event, const ControlItem* item, std::int32_t max_length, std::u16string& out) {
  // Starts as zeros because a zero ends the list in JoinPageNumbers: an item with fewer than
  // twenty options leaves a clean tail.
  std::array<std::uint16_t, kPageListCapacity> numbers{};
  const SettingsView view = EventSettingsView(event);
  for (int i = 0; i < kPageListCapacity && i < item->option_count; ++i) {
    const auto value = view.Int(item->options[i].id);
    // One unreadable setting gives up the whole list and leaves out untouched. ShowPageList
    // reports that as 1, while RefreshPageList just keeps the text in the box.
    if (!value) return false;
    numbers[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(*value);
  }
  out = JoinPageNumbers(numbers, static_cast<std::size_t>(max_length));
  return true;
}

void SelectFirstOption(ControlEvent* event, const ControlItem* item) {
  HWND page = EventGetPage(event);
  SetOptionSelection(page, item, 0);
  std::int16_t state = 0;
  (void)ApplyControlState(page, item, &state);
}

// PSN_SETACTIVE: the settings shown as a list, and the record of what is typed.
INT_PTR ShowPageList(ControlEvent* event, const ControlItem* item, const EditDescriptor* descriptor) {
  std::u16string text;
  if (!FormatPageList(event, item, descriptor->max_length, text)) return 1;
  HWND page = EventGetPage(event);
  SetDlgItemTextW(page, kListEdit, text.c_str());
  // A page shown again keeps its first record, since a second entry for the same box is not
  // wanted. Its current text is kept up to date by KeepPageListText.
  if (FindEditTextRecord(page, kListEdit)) return 0;
  auto* record = new (std::nothrow) EditTextRecord{text, text, 0, 0};
  // Zero means the table took the record, and later calls find it there through
  // FindEditTextRecord. On any other result it still belongs to this function and is deleted;
  // deleting null after a failed allocation is harmless.
  if (!record || AddPageTableEntry(kEditTextTable, page, kListEdit, page, record) != 0) {
    delete record;
    return 1;
  }
  return 0;
}

// 2524: what the user typed stays, unless the defaults button put the
// settings back.
INT_PTR RefreshPageList(ControlEvent* event, const ControlItem* item, const EditDescriptor* descriptor) {
  std::u16string text;
  HWND page = EventGetPage(event);
  // Focus on the defaults button is the sign that the settings were just put back. In every other
  // refresh the settings may be older than the typed text, so the box is not touched.
  if (FormatPageList(event, item, descriptor->max_length, text) && GetFocus() == GetDlgItem(page, kDefaultsButton))
    SetDlgItemTextW(page, kListEdit, text.c_str());
  return 0;
}

// EN_CHANGE: a text longer than the box's bytes is put back.
bool KeepPageListText(ControlEvent* event, const EditDescriptor* descriptor) {
  HWND page = EventGetPage(event);
  EditTextRecord* record = FindEditTextRecord(page, kListEdit);
  const std::u16string text = ControlText(ListControl(event), descriptor->max_length);
  std::string ansi;
  if (!WideToAnsiAlloc(text, ansi)) return false;
  // No record exists yet while ShowPageList fills the box for the first time, and the EN_CHANGE
  // from that must not count as an error.
  if (!record) return true;
  // The edit control's own limit counts characters, this one counts bytes after conversion: 60
  // characters of two bytes each pass the first but make 120 bytes, over 99. The last text that
  // fitted is then restored.
  if (static_cast<std::int32_t>(ansi.size()) > descriptor->max_length)
    SetDlgItemTextW(page, kListEdit, record->current.c_str());
  else
    record->current = text;
  return true;
}

// Gathers the rules for ParsePageNumbers from the descriptor, the item and the sheet. The
// character tables are built in lists, which must live until the parse returns because the rules
// refer to them.
int ParsePageList(ControlEvent* event, const ControlItem* item, std::u16string_view text,
                  const EditDescriptor* descriptor, std::span<std::uint16_t> numbers) {
  std::array<std::vector<std::uint8_t>, 4> lists;
  PageListRules rules;
  rules.tables = CharacterTablesOf(descriptor->charset, lists);
  rules.flags = descriptor->flags & (kEditSignAccepted | kEditSignRefused | kEditDropZero | kEditLenient);
  // Without a range, ParsePageNumbers fails on the first number instead of accepting it unchecked.
  rules.ranged = GetItemValueRange(event, item, &rules.low, &rules.high) == 1;
  const SheetState* sheet = GetSheetState(EventGetPage(event));
  // A page without sheet state accepts repeated numbers.
  rules.refuse_twice = sheet && GetOptionalFeatureLevel(sheet->features) == 1;
  int taken = 0;
  return ParsePageNumbers(text, rules, numbers, &taken);
}

StringId MessageOf(int result) {
  return result == kPageListTwice     ? StringId::kPageListTwice
         : result == kPageListTooMany ? StringId::kPageListTooMany
                                      : StringId::kPageListInvalid;
}

// Shows the message once: while one is up, the box's own leaving does not
// show another.
int ShowPageListMessage(ControlEvent* event, StringId message) {
  HWND page = EventGetPage(event);
  EditTextRecord* record = FindEditTextRecord(page, kListEdit);
  // The message box takes the focus from the edit box, whose EN_KILLFOCUS leads back here through
  // CommitPageList. Returning 0 makes that inner call count as refused without a second box.
  if (record && record->message_up) return 0;
  if (record) record->message_up = 1;
  const int shown = ShowResourceMessageBox(page, vorlres::id(StringId::kMessageCaption), nullptr, MB_ICONWARNING,
                                           vorlres::id(message), nullptr);
  // Focus moves back while message_up is still set, so focus changes caused by this step stay
  // silent too.
  FocusRefusedEntry(ListControl(event));
  if (record) record->message_up = 0;
  return shown == -1 ? -1 : 0;
}

// 1 written, 2 refused (its message shown), 3 the box is disabled, -1 error.
int CommitPageList(ControlEvent* event, const ControlItem* item, const EditDescriptor* descriptor) {
  HWND control = ListControl(event);
  if (!control) return -1;
  if (!IsWindowEnabled(control)) return 3;
  const std::u16string text = ControlText(control, descriptor->max_length);
  // Options past the last typed number are written as zero, which clears what a longer list left
  // there. Typing "3,7" stores 3, 7 and eighteen zeros.
  std::array<std::uint16_t, kPageListCapacity> numbers{};
  const int result = ParsePageList(event, item, text, descriptor, numbers);
  if (result == kPageListFailed) return -1;
  // Nothing is written unless the whole text parsed, so a refused list leaves the settings as they
  // were.
  if (result != kPageListOk) return ShowPageListMessage(event, MessageOf(result)) == -1 ? -1 : 2;
  const SettingsView view = EventSettingsView(event);
  for (int i = 0; i < kPageListCapacity && i < item->option_count; ++i)
    if (view.SetTyped(item->options[i].id, kPageNumberType, numbers[static_cast<std::size_t>(i)]) != SettingStatus::Ok)
      break;
  return 1;
}

// 1 keeps the page or dialog, 0 lets it go.
INT_PTR ValidatePageList(ControlEvent* event, UINT message, LPARAM lParam, const ControlItem* item,
                         const EditDescriptor* descriptor, bool check) {
  if (!check || EventGetMode(event) == 2 || IsNotify(message, lParam, PSN_RESET)) return 0;
  // Only a refusal, 2, keeps the page at this point, and its message has already been shown.
  if (CommitPageList(event, item, descriptor) == 2) return 1;
  HWND control = ListControl(event);
  // An empty text parses as a valid empty list, so it needs its own test here. It may be left when
  // only the focus moves, but not when the page or dialog is to close. A disabled box never holds
  // the page.
  if (control && IsWindowEnabled(control) && GetWindowTextLengthW(control) == 0) {
    (void)ShowPageListMessage(event, StringId::kPageListInvalid);
    return 1;
  }
  return 0;
}

// Both range lists end with a zero entry.
constexpr UINT kSingleRanges[] = {vorlres::id(StringId::kDigitRange), vorlres::id(StringId::kPageListCharacters), 0};
constexpr UINT kDoubleRanges[] = {vorlres::id(StringId::kNoDoubleByteRanges), 0};
constexpr CharacterSetDescriptor kPageListCharset{kSingleRanges, kDoubleRanges, nullptr, nullptr,
                                                  static_cast<std::int32_t>(StringId::kPageListInvalid)};
// The 99 limits the typed characters, their converted bytes and the joined text. ParsePageNumbers
// has its own 99 for the input check, so the two must change together.
constexpr EditDescriptor kPageListEdit{kEditLive | kEditDropZero | kEditLenient, 99, &kPageListCharset, nullptr,
                                       kCheckAtKillActive | kCheckAtKillFocus | kCheckAtSubDialogOk | kCheckAtReset};
// The item stores the address of this pointer, not of the descriptor itself, so the pointer needs
// static storage.
constexpr const EditDescriptor* kPageListEditCell = &kPageListEdit;

// Option i holds the setting for position i of the list; reading and writing both rely on this
// order.
constexpr auto kPageOptions = [] {
  std::array<ControlOption, kPageListCapacity> options{};
  for (unsigned i = 0; i < options.size(); ++i) options[i] = {vorl::insert_page(i), kEvalAlways};
  return options;
}();
constexpr ControlOption kCoverSheets[] = {{DDMID::CoverSheetsPrinted, kEvalAlways}};

constexpr ControlItem kListItem{kListEdit, kPageListCapacity, kPageOptions.data(), kTypeEdit, &PageListEditHook,
                                &kPageListEditCell, kNone, kNone, nullptr};
constexpr std::array<ControlItem, 1> kPageNumberItems = {{kListItem}};
constexpr std::array<ControlItem, 2> kReducedPageNumberItems = {{
    {1340, 1, kCoverSheets, kTypeCheckBox, nullptr, nullptr, kNone, kNone, nullptr},
    kListItem,
}};

}  // namespace

// Splits the text at commas and checks each number in turn. Numbers before a faulty one are
// already in the output when it returns, so callers must use them only after kPageListOk; taken
// tells how many were stored.
int ParsePageNumbers(std::u16string_view text, const PageListRules& rules, std::span<std::uint16_t> numbers,
                     int* taken) {
  if (taken) *taken = 0;
  if (text.empty()) return kPageListOk;
  if (!ValidateInputText(text, rules.tables, rules.flags, 99)) return kPageListBadText;
  std::vector<std::u16string_view> items;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t comma = std::min(text.find(u',', at), text.size());
    // Empty pieces are skipped, so "3,,5," gives 3 and 5. A text of commas alone leaves no items
    // and is refused below.
    if (comma > at) items.push_back(text.substr(at, comma - at));
    at = comma + 1;
  }
  if (items.empty()) return kPageListBadText;
  std::size_t count = 0;
  for (std::u16string_view item : items) {
    // Tested before storing, so a twenty-first number is reported instead of written past the end.
    if (count == numbers.size()) return kPageListTooMany;
    std::string ansi;
    if (!WideToAnsiAlloc(item, ansi)) return kPageListFailed;
    // Nine characters at most keep the value inside 32 bits: 999999999 fits, while ten digits
    // could overflow.
    if (ansi.size() >= 10) return kPageListBadNumber;
    std::int32_t value = 0;
    if (!ParseInt32Text(ansi.c_str(), value)) return kPageListFailed;
    if (!rules.ranged) return kPageListFailed;
    // Compared as unsigned, a negative value becomes huge: -1 turns into 4294967295 and falls
    // above the upper limit. The range itself must stay within 0 to 65535, because the value is
    // stored in 16 bits.
    const auto v = static_cast<std::uint32_t>(value);
    if (v < static_cast<std::uint32_t>(rules.low) || v > static_cast<std::uint32_t>(rules.high))
      return kPageListBadNumber;
    numbers[count++] = static_cast<std::uint16_t>(value);
    if (taken) *taken = static_cast<int>(count);
  }
  if (rules.refuse_twice) {
    // Sorting a copy brings equal numbers together and keeps the typed order in the output: 5,3,5
    // becomes 3,5,5, and the neighbouring fives are found.
    std::vector<std::uint16_t> sorted(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(count));
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return kPageListTwice;
  }
  return kPageListOk;
}

// Skips leading zeros, then joins up to the next zero: 0,0,4,9,0,7 gives "4,9". All zeros give an
// empty string.
std::u16string JoinPageNumbers(std::span<const std::uint16_t> numbers, std::size_t capacity) {
  std::u16string out;
  std::size_t i = 0;
  while (i < numbers.size() && numbers[i] == 0) ++i;
  for (; i < numbers.size() && numbers[i] != 0; ++i) {
    const std::u16string number = FormatValueText(0, false, kPageNumberType, numbers[i]);
    // Counts the comma for every number but the first, so the result never exceeds capacity. With
    // five-digit numbers, sixteen take 95 characters and a seventeenth would need 101, over 99.
    const std::size_t needed = number.size() + (out.empty() ? 0 : 1);
    // A number that would not fit is left out whole, with those after it.
    if (out.size() + needed > capacity) break;
    if (!out.empty()) out += u',';
    out += number;
  }
  return out;
}

// Connects the box to the sheet's messages: filled at PSN_SETACTIVE, watched at each EN_CHANGE,
// written when the focus or the page is left. The result 1 at PSN_KILLACTIVE or kMsgSubDialogOk
// keeps the page or dialog open.
INT_PTR PageListEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                         const void*) {
  const EditDescriptor* descriptor = DescriptorOf(item);
  if (!event || !item || !descriptor || !EventGetPage(event)) return 1;
  switch (message) {
    case WM_INITDIALOG:
      SendMessageW(ListControl(event), EM_LIMITTEXT, static_cast<WPARAM>(descriptor->max_length), 0);
      return 0;
    case WM_NOTIFY:
      if (IsNotify(message, lParam, PSN_SETACTIVE)) {
        const INT_PTR shown = ShowPageList(event, item, descriptor);
        SelectFirstOption(event, item);
        return shown;
      }
      if (IsNotify(message, lParam, PSN_KILLACTIVE)) {
        const INT_PTR kept =
            ValidatePageList(event, message, lParam, item, descriptor, descriptor->check_points & kCheckAtKillActive);
        // The cache is dropped only once the page may go; a refused page stays in use and still
        // needs it.
        if (kept == 0) DropEditCache(event, item);
        return kept;
      }
      return 0;
    case WM_COMMAND:
      if (HIWORD(wParam) == EN_KILLFOCUS) {
        // Without a record the list was never shown, so there is nothing of the user's to write. A
        // page that is already leaving is skipped as well.
        if (!FindEditTextRecord(EventGetPage(event), kListEdit) || IsPageLeaving(EventGetPage(event))) return 0;
        // A refused list still returns 0 here, as its message was already shown and the focus sent
        // back.
        return CommitPageList(event, item, descriptor) == -1 ? 1 : 0;
      }
      if (HIWORD(wParam) == EN_CHANGE) return KeepPageListText(event, descriptor) ? 0 : 1;
      return 1;
    case kMsgRefresh: {
      const INT_PTR result = RefreshPageList(event, item, descriptor);
      SelectFirstOption(event, item);
      return result;
    }
    case kMsgSubDialogOk:
      return ValidatePageList(event, message, lParam, item, descriptor,
                              descriptor->check_points & kCheckAtSubDialogOk);
    default:
      return 0;
  }
}

// The item counts come from the arrays, so a new item needs no change here.
FeatureSlot kPageNumberSlot{kPageNumberItems.data(), kPageNumberItems.size(), 0, nullptr, nullptr, 0};
FeatureSlot kReducedPageNumberSlot{kReducedPageNumberItems.data(), kReducedPageNumberItems.size(), 0, nullptr, nullptr,
                                   0};

INT_PTR CALLBACK PageNumberDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kPageNumberIndex, kModalDialog>(page, message, wParam, lParam);
}

INT_PTR CALLBACK ReducedPageNumberDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RoutePageMessage<kReducedPageNumberIndex, kModalDialog>(page, message, wParam, lParam);
}

}  // namespace vorlui
