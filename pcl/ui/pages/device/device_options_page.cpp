// The device options page: the installed options, what each paper source
// holds, and the button that asks the printer for both.
#include <array>
#include <cstring>
#include <vector>

#include "controls/button_actions.h"
#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/edit_boxes.h"
#include "controls/feature_slots.h"
#include "controls/option_lists.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "controls/page_rows.h"
#include "controls/setting_change.h"
#include "controls/sheet_state.h"
#include "pages/device/device_pages.h"
#include "pages/device/device_query.h"
#include "pages/pictures/illustration.h"
#include "pages/shared/page_hooks.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/papers/paper_slots.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stamps/stamp_record.h"

using vorl::DDMID;

namespace vorlui {
namespace {

using vorlres::label;
using vorlres::StringId;

// The hooks and the item table share these names, but the help pairs and the extra-control list
// near the end repeat some of the same ids as bare numbers, so renumbering a control means editing
// those by hand too.
constexpr std::int32_t kOptionList = 1046;
constexpr std::int32_t kSourceList = 1739;
constexpr std::int32_t kPaperCombo = 1743;
constexpr std::int32_t kFeedCombo = 1744;
constexpr std::int32_t kMediaCombo = 1741;
constexpr std::int32_t kMediaNameBox = 1752;
constexpr std::int32_t kMediaNameLabel = 1748;
constexpr std::int32_t kAddressBox = 1750;
// A DeviceValue of this type carries its answer in text; ApplyDeviceOptions takes number for the
// other types.
constexpr std::uint16_t kTextType = 6;

// The offset n counts from zero, so Device(1) is the id after Device(0).
constexpr ControlOption Device(unsigned n) { return {vorl::nth_id(DDMID::LargeCapacityFeeder, n), kEvalAlways}; }
constexpr ControlOption Memory(unsigned n) { return {vorl::nth_id(DDMID::Memory, n), kEvalAlways}; }

// The installed options in the order the list shows them.
constexpr ControlOption InstalledOptionRows[] = {
    Device(0),  Device(1),  Device(2),  Device(3),  Device(4),  Device(5),  Device(6),  Device(8),  Device(9),
    Device(10), Device(11), Device(12), Device(13), Device(14), Device(15), Device(16), Device(17), Device(18),
    Device(19), Device(20), Device(21), Device(22), Device(23), {DDMID::PunchVariantA, kEvalAlways},
    Device(24), Device(25), {DDMID::BookletSetSize, kEvalAlways}, Device(30), Device(26), Device(27), Device(28),
    Device(29), Device(31), Memory(7),  Memory(6),  Memory(0),  Memory(1),  Memory(2),  Memory(4),  Memory(3),
    Memory(5)};
// Device runs from 0 to 31 without 7, giving 31 rows; the punch and booklet settings add two and
// Memory adds eight, 41 in all. A row lost or added while reordering stops the build here.
static_assert(std::size(InstalledOptionRows) == 41);

// Builds one option per tray record at compile time, so the paper, feed and media tables have the
// same length and tray order.
constexpr auto kTrayOptions = [](DDMID first) {
  std::array<ControlOption, vorl::kTrayRecords> out{};
  for (unsigned n = 0; n < vorl::kTrayRecords; ++n) out[n] = {vorl::nth_id(first, n), kEvalAlways};
  return out;
};
constexpr auto kTrayPapers = kTrayOptions(DDMID::TrayPaper1);
constexpr auto kTrayFeeds = kTrayOptions(DDMID::TrayFeed1);
constexpr auto kTrayMedia = kTrayOptions(DDMID::TrayMedia1);

constexpr ControlOption kSource[] = {{DDMID::TrayDetailSource, kEvalAlways}};
// The leading NoSetting entry is what MediaNameEditHook selects for a media type without a custom
// name. Without it the search there would match nothing and the box would stay on the name
// selected before.
constexpr ControlOption kMediaNames[] = {{DDMID::NoSetting, kEvalAlways},
                                         {DDMID::CustomMediaName1, kEvalAlways},
                                         {vorl::nth_id(DDMID::CustomMediaName1, 1), kEvalAlways},
                                         {vorl::nth_id(DDMID::CustomMediaName1, 2), kEvalAlways},
                                         {vorl::nth_id(DDMID::CustomMediaName1, 3), kEvalAlways},
                                         {vorl::nth_id(DDMID::CustomMediaName1, 4), kEvalAlways}};
// Used twice in the item table: by the button that starts the query and by availability item 1738.
constexpr ControlOption kQuery[] = {{DDMID::DeviceQuery, kEvalAlways}};
constexpr ControlOption kAddress[] = {{DDMID::DeviceNetworkAddress, kEvalAlways}};
constexpr ControlOption kPageNumber[] = {{DDMID::DevicePageNumber, kEvalAlways}};
// The picture ids are written out because they do not follow one another, for instance 14 and 13
// come right after 4, so nth_id could not produce this order.
constexpr auto kTrayPictures = [] {
  constexpr DDMID ids[] = {DDMID::TrayPicture1,   DDMID::TrayPicture2,      DDMID::TrayPicture3,
                           DDMID::TrayPicture4,   DDMID::TrayPicture14,     DDMID::TrayPicture13,
                           DDMID::TrayPicture6,   DDMID::TrayPicture7,      DDMID::LargeCapacityPicture,
                           DDMID::TrayPicture9,   DDMID::TrayPicture10,     DDMID::TrayPicture11,
                           DDMID::ManualFeedPicture};
  std::array<ControlOption, std::size(ids)> out{};
  for (std::size_t n = 0; n < out.size(); ++n) out[n] = {ids[n], kEvalAlways};
  return out;
}();

// ---------------------------------------------------------------- hooks

std::int32_t EntryNumber(const OptionList* list, std::int32_t n) {
  // The raw entry value has meaning only together with the list's value type. The index is not
  // checked here: n must be from 0 to count - 1, which the callers' loops ensure.
  return TypedValueToInt(static_cast<std::uint16_t>(list->value_type), list->entries[n].value);
}

// Before the next handler sees a show message, the combo is switched to the option that matches
// the selection in the installed options list. Both controls use InstalledOptionRows, so a row in
// one has its counterpart in the other. The message is passed on in every case.
INT_PTR OptionValueComboHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                             const void* extra) {
  HWND page = EventGetPage(event);
  if (IsShowMessage(message, lParam) && item && GetDlgItem(page, item->control_id))
    (void)SelectOptionMatchingItem(page, event, item, kDeviceOptionsPageIndex, kOptionList);
  return RunNextHandler(event, message, wParam, lParam, item, extra);
}

// Each activation starts with the first paper source that can be shown.
INT_PTR SourceListHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                       const void* extra) {
  // The next handler goes first, so the selection made below comes after its work on the
  // activation and is not overwritten by it. Its result stands unless a source gets stored.
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  if (!IsNotify(message, lParam, PSN_SETACTIVE) || !item) return result;
  HWND page = EventGetPage(event);
  // Row 0 is the fallback if the search below finds no usable entry. LB_SETCURSEL sends no
  // LBN_SELCHANGE, so this alone does not count as a choice by the user.
  SendDlgItemMessageW(page, item->control_id, LB_SETCURSEL, 0, 0);
  const OptionList* list = FindValueList(page, DDMID::TrayDetailSource);
  if (!list) return result;
  const SettingsView settings = EventSettingsView(event);
  // Entries in state 1 or 6 are passed over. With states 1, 6, 0 the third entry's value is stored
  // and the loop ends there. A failed state lookup ends the search with the stored source
  // unchanged.
  for (std::int32_t n = 0; n < list->count; ++n) {
    std::int16_t state = 0;
    if (!GetOptionStateAt(page, DDMID::TrayDetailSource, n, &state)) return result;
    if (state == 1 || state == 6) continue;
    const std::int32_t value = EntryNumber(list, n);
    if (settings.SetTyped(DDMID::TrayDetailSource, 3, static_cast<std::uint32_t>(value)) != SettingStatus::Ok)
      return result;
    // The value is stored before the sync so that the control is brought in line with the new
    // source. From here the sync decides the return value: 0 if it worked, 1 if not.
    return SyncItemSelection(event, item) ? 0 : 1;
  }
  return result;
}

// One hook serves the paper, feed and media combos. Each combo has an option for every tray
// record; on a show message the current source number is turned into setting ids, and the option
// with the wanted id is selected before the next handler runs. The combo then works on the shown
// tray's setting.
INT_PTR TrayDetailComboHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                            const ControlItem* item, const void* extra) {
  HWND page = EventGetPage(event);
  DDMID tray[5] = {};
  const auto source = EventSettingsView(event).Int(DDMID::TrayDetailSource);
  if (IsShowMessage(message, lParam) && item && source &&
      GetTrayDetailSettings(static_cast<std::uint16_t>(*source), tray)) {
    // Only the first three ids are used: paper, feed, then media. Any control other than the paper
    // and feed combos falls through to media, so another control given this hook needs its own
    // case.
    const DDMID wanted = item->control_id == kPaperCombo ? tray[0] : item->control_id == kFeedCombo ? tray[1] : tray[2];
    for (std::int32_t j = 0; j < item->option_count; ++j) {
      if (item->options[j].id != wanted || !SetOptionSelection(page, item, j)) continue;
      // A size the printer reports within the tray's own range is shown,
      // never chosen.
      const OptionList* list = item->control_id == kPaperCombo ? FindValueList(page, wanted) : nullptr;
      const SettingValueRecord* current = list ? GetCurrentOptionEntry(page, item) : nullptr;
      // The custom range entry gets state 0 while it is the tray's current value and state 1
      // otherwise, also when there is no current entry. Since list is null for the feed and media
      // combos, the loop does nothing for them.
      for (std::int32_t n = 0; list && n < list->count; ++n)
        if (EntryNumber(list, n) == kTrayCustomRangePaper)
          (void)SetOptionStateAt(page, wanted, n, current && current->value.Int() == kTrayCustomRangePaper ? 0 : 1);
    }
  }
  return RunNextHandler(event, message, wParam, lParam, item, extra);
}

// The name box edits the shown source's custom media name; other media
// types have none.
INT_PTR MediaNameEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                          const void* extra) {
  // The work is split around the next handler: the option holding the right name is selected
  // before it, and the windows are hidden, enabled or cleared after it, so its own handling cannot
  // undo that. The named flag carries the outcome across.
  HWND page = EventGetPage(event);
  const bool show = IsShowMessage(message, lParam);
  bool named = false;
  if (show && item) {
    const ControlItem* media = FindControlItemById(page, kDeviceOptionsPageIndex, kMediaCombo);
    const SettingValueRecord* type = media ? GetCurrentOptionEntry(page, media) : nullptr;
    // The name setting follows from the current entry of the media combo, whose option
    // TrayDetailComboHook selects for the shown source. If the combo has no entry, or its type has
    // no custom name, the result is empty and NoSetting is selected below.
    const auto name_id = type ? CustomMediaNameSettingId(static_cast<std::uint16_t>(type->value.Int())) : std::nullopt;
    named = name_id.has_value();
    const DDMID wanted = named ? *name_id : DDMID::NoSetting;
    for (std::int32_t j = 0; j < item->option_count; ++j)
      if (item->options[j].id == wanted) (void)SetOptionSelection(page, item, j);
  }
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  HWND box = GetDlgItem(page, kMediaNameBox);
  HWND label_window = GetDlgItem(page, kMediaNameLabel);
  if (show && box && label_window) {
    const ControlItem* media = FindControlItemById(page, kDeviceOptionsPageIndex, kMediaCombo);
    std::int16_t state = 0;
    // State 6 on the media combo's selection hides the box and its label altogether; in other
    // states they stay in place and are only enabled or disabled.
    if (media && GetSelectedItemState(page, media, &state) && state == 6) {
      ShowWindow(box, SW_HIDE);
      ShowWindow(label_window, SW_HIDE);
    } else {
      EnableWindow(box, named);
      EnableWindow(label_window, named);
      // A disabled box is emptied so that the name of the source shown before does not linger in
      // it.
      if (!named) SetWindowTextW(box, u"");
    }
  }
  return result;
}

// Collects the custom sizes from slot 0 upwards and stops at the first slot that lacks a width or
// a length. If slots 0 and 1 are complete and slot 2 has no length, two entries come back and
// later slots are not looked at.
std::vector<CustomPaperEntry> ReadCustomPaperEntries(const SettingsView& settings) {
  std::vector<CustomPaperEntry> out;
  for (unsigned slot = 0; slot < kCustomPaperSlots; ++slot) {
    const auto width = settings.Int(vorl::custom_paper_width(slot));
    const auto length = settings.Int(vorl::custom_paper_height(slot));
    if (!width || !length) break;
    out.push_back({CustomPaperSlotToId(static_cast<std::uint16_t>(slot)), static_cast<std::uint16_t>(*width),
                   static_cast<std::uint16_t>(*length)});
  }
  return out;
}

// Writes what the printer answered: the options through the rules, the
// trays and the rest as they are.
void ApplyDeviceOptions(ControlEvent* event, const ControlItem* item, const DeviceOptions& answer) {
  const SettingsView settings = EventSettingsView(event);
  (void)settings.SetText(DDMID::DeviceNetworkAddress, answer.address.value_or(u""));
  // Each option goes through ChangeSettingFromControl as if changed in a control, so it needs the
  // present value as a starting point. Options the settings do not hold are skipped.
  for (const DeviceValue& v : answer.options) {
    if (v.id == DDMID::None) continue;
    SettingValueRecord current{v.id, {}};
    const auto stored = settings.Read(v.id);
    if (!stored) continue;
    current.value = *stored;
    // The value is passed as raw bytes to be read by v.type. The buffer is zeroed and aligned for
    // eight bytes, and the low byte comes first on Windows: 5 is stored as 05 followed by zeros,
    // which reads as 5 at any integer width.
    alignas(8) std::uint8_t slot[8] = {};
    std::memcpy(slot, &v.number, sizeof v.number);
    std::uint16_t* changed = nullptr;
    (void)ChangeSettingFromControl(event, item, &current, v.type, slot, &changed);
    // The block returned through changed belongs to this function. It is freed on each turn, since
    // the pointer starts at null again for the next option.
    if (changed) GlobalFree(changed);
  }
  // These values bypass ChangeSettingFromControl, so writing one does not adjust other settings
  // through it.
  for (const auto* list : {&answer.trays, &answer.others})
    for (const DeviceValue& v : *list) {
      if (v.id == DDMID::None) continue;
      if (v.type == kTextType) (void)settings.SetTextCut(v.id, v.text);
      else (void)settings.SetTyped(v.id, v.type, v.number);
    }
}

INT_PTR QueryDeviceButtonHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlItem* item, const void* extra) {
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  if (message != WM_COMMAND) return result;
  HWND page = EventGetPage(event);
  // The box is emptied before asking, so a query that fails leaves it blank instead of showing the
  // earlier address as if it were the answer.
  SetDlgItemTextW(page, kAddressBox, u"");
  SheetState* sheet = GetSheetState(page);
  const SettingsView settings = EventSettingsView(event);
  const auto model_name = settings.Text(DDMID::ModelName);
  if (!sheet || !model_name) return result;
  // The sizes as the printer's own record keeps them.
  const std::vector<CustomPaperEntry> custom = ReadCustomPaperEntries(SettingsView({}, settings.record()));
  const DeviceQueryTarget target{page, sheet->printer, sheet->model, sheet->port_name, std::u16string(*model_name)};
  const auto answer = QueryDeviceOptions(target, custom);
  // Without an answer no setting has been written yet, so the page keeps its values.
  if (!answer) return result;
  ApplyDeviceOptions(event, item, *answer);
  SetDlgItemTextW(page, kAddressBox, answer->address.value_or(u"").c_str());
  // The lists of all trays are rebuilt, not just the shown one, because the answer can touch any
  // tray and the user may switch to another source next. This has to follow ApplyDeviceOptions and
  // precede the refresh, which should find the new lists.
  for (unsigned n = 0; n < vorl::kTrayRecords; ++n)
    (void)RebuildSettingValueList(page, kDeviceOptionsPageIndex, vorl::tray_paper(n));
  // The change mark names this button for the duration of the refresh and is taken back right
  // after it. A return added between the two calls would leave it set.
  EventSetChange(event, 1, nullptr, item);
  RefreshPage(event, nullptr);
  EventSetChange(event, 0, nullptr, nullptr);
  return result;
}

// An address shown after a query goes once the user changes by hand what
// the printer reported.
INT_PTR NetworkAddressEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlItem* item, const void* extra) {
  // Here lParam points to 16-bit setting ids ended by a zero; the list {a, b, 0} gives n = 2. A
  // refresh without a list leaves the address alone.
  if (message == kMsgRefresh && lParam) {
    const auto* ids = reinterpret_cast<const std::uint16_t*>(lParam);
    std::size_t n = 0;
    while (ids[n]) ++n;
    // The stored address is cleared first and the box synced only if that succeeded, so the two do
    // not drift apart.
    if (HasDeviceDerivedSetting({ids, n}) &&
        EventSettingsView(event).SetText(DDMID::DeviceNetworkAddress, u"") == SettingStatus::Ok)
      (void)SyncItemSelection(event, item);
  }
  return RunNextHandler(event, message, wParam, lParam, item, extra);
}

// ---------------------------------------------------------------- the page

constexpr UINT kMediaNameSingle[] = {vorlres::id(StringId::kIdDigitRange), vorlres::id(StringId::kLetterRanges),
                                     vorlres::id(StringId::kNameSymbolRanges), 0};
// Like the single-byte array above, this list of resource ids is ended by 0; a new range goes
// before it.
constexpr UINT kMediaNameDouble[] = {vorlres::id(StringId::kDoubleByteRanges), 0};
constexpr CharacterSetDescriptor kMediaNameCharset{kMediaNameSingle, kMediaNameDouble, nullptr, nullptr,
                                                   static_cast<std::int32_t>(StringId::kLengthRangeMessage)};
// The name edit asks for checks at four moments through its last field, while the address edit
// passes 0 there.
constexpr EditDescriptor kMediaNameEdit{kEditLive | kEditDropZero | kEditLenient, 24, &kMediaNameCharset, nullptr,
                                        kCheckAtKillActive | kCheckAtKillFocus | kCheckAtSubDialogOk | kCheckAtReset};
// The item table stores the address of this pointer, not of the descriptor, so the pointer needs a
// static object of its own. The address edit has the same arrangement.
constexpr const EditDescriptor* kMediaNameEditCell = &kMediaNameEdit;

constexpr UINT kAddressSingle[] = {vorlres::id(StringId::kAddressRanges), 0};
constexpr UINT kAddressDouble[] = {vorlres::id(StringId::kNoDoubleByteRanges), 0};
constexpr CharacterSetDescriptor kAddressCharset{kAddressSingle, kAddressDouble, nullptr, nullptr, kNone};
constexpr EditDescriptor kAddressEdit{kEditLive, 22, &kAddressCharset, nullptr, 0};
constexpr const EditDescriptor* kAddressEditCell = &kAddressEdit;

// This list takes its rows from the 41 options themselves, whereas the kListValues descriptors
// below show the values of one selected option.
constexpr ListDescriptor kOptionRowList{kListSettings, 3, 120, kListDoubleClickSteps, nullptr, nullptr, nullptr};
// Shared by four combos: the installed option's value and the paper, feed and media of a tray.
constexpr ListDescriptor kPlainValues{kListValues, 0, 0, 0, nullptr, nullptr, nullptr};
// A function pointer's cast is not a constant: made at start-up.
const ListDescriptor kSourceValues{kListValues, 0, 0, kListDrawCallback, nullptr,
                                       reinterpret_cast<ListCallback>(&PaperSourceDrawCallback), nullptr};
// The descriptor carries no data for the button, whose work is done in QueryDeviceButtonHook.
constexpr ButtonAction kAskAction{static_cast<ButtonActionCode>(0), nullptr};

// The size is written out, so keep it equal to the number of rows: one row too many fails to
// compile, but a size too large silently adds zeroed items, which the page slot would count as
// real ones.
constexpr std::array<ControlItem, 13> kDeviceOptionItems = {{
    {kOptionList, static_cast<std::int32_t>(std::size(InstalledOptionRows)), InstalledOptionRows, kTypeList,
     nullptr, &kOptionRowList, kNone, kNone, nullptr},
    {3742, static_cast<std::int32_t>(std::size(InstalledOptionRows)), InstalledOptionRows, kTypeCombo,
     &OptionValueComboHook, &kPlainValues, 3741, label(StringId::kMnemonicInstalledOption), nullptr},
    {1310, 0, nullptr, kTypeNone, &IllustrationItemHook, nullptr, kNone, kNone, nullptr},
    {kSourceList, 1, kSource, kTypeList, &SourceListHook, &kSourceValues, 1740, label(StringId::kMnemonicTraySource),
     nullptr},
    {kPaperCombo, static_cast<std::int32_t>(kTrayPapers.size()), kTrayPapers.data(), kTypeCombo, &TrayDetailComboHook,
     &kPlainValues, 1745, label(StringId::kMnemonicTrayPaper), nullptr},
    {kFeedCombo, static_cast<std::int32_t>(kTrayFeeds.size()), kTrayFeeds.data(), kTypeCombo, &TrayDetailComboHook,
     &kPlainValues, 1746, label(StringId::kMnemonicTrayFeed), nullptr},
    {kMediaCombo, static_cast<std::int32_t>(kTrayMedia.size()), kTrayMedia.data(), kTypeCombo, &TrayDetailComboHook,
     &kPlainValues, 1747, label(StringId::kMnemonicTrayMedia), nullptr},
    {kMediaNameBox, static_cast<std::int32_t>(std::size(kMediaNames)), kMediaNames, kTypeEdit, &MediaNameEditHook,
     &kMediaNameEditCell, kNone, kNone, nullptr},
    {1749, 1, kQuery, kTypePushButton, &QueryDeviceButtonHook, &kAskAction, kNone, kNone, nullptr},
    {1738, 1, kQuery, kTypeAvailability, nullptr, nullptr, kNone, kNone, nullptr},
    {kAddressBox, 1, kAddress, kTypeEdit, &NetworkAddressEditHook, &kAddressEditCell, 1751, kNone, nullptr},
    {kNone, 1, kPageNumber, kTypeNone, nullptr, nullptr, kNone, kNone, nullptr},
    {1189, static_cast<std::int32_t>(kTrayPictures.size()), kTrayPictures.data(), kTypeNone, nullptr, nullptr, kNone,
     kNone, nullptr},
}};

// Pairs of control id and help topic, closed by 0, 0. A control and its label share a topic, as
// 1743 and 1745 do with 50030.
constexpr std::uint32_t kDeviceOptionsHelpPairs[] = {
    1050,  5000,  1046,  5000,  3740,  50080, 3741,  50080, 3742,  50080, 1310,  5010, 1330,  5010, 1740,
    50010, 1739,  50010, 1749,  50020, 1745,  50030, 1743,  50030, 1746,  50040, 1744, 50040, 1747, 50050,
    1741,  50050, 1748,  50060, 1752,  50060, 1751,  50070, 1750,  50070, 1090,  1540, 0,     0};
// Controls of the page that have no row of their own in the item table, closed by kNone.
constexpr std::int32_t kDeviceOptionsExtraControls[] = {1050, 3740, 1748, kNone};
constexpr std::uint32_t kPageHelpContext = 9999;

}  // namespace

// The one name here visible outside the unnamed namespace. It keeps pointers to the tables above,
// which stay valid because they have static storage.
FeatureSlot kDeviceOptionsPageSlot{kDeviceOptionItems.data(), kDeviceOptionItems.size(), kPageHelpContext,
                                   kDeviceOptionsHelpPairs,   kDeviceOptionsExtraControls, 0};

}  // namespace vorlui
