// The setting change: the conflict modes, the resolution and the writes.
#include "controls/setting_change.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "controls/control_event.h"
#include "controls/edit_boxes.h"
#include "controls/feature_slots.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/constraints/constraint_resolver.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/policy_file.h"
#include "pclcommon/settings/settings_records.h"
#include "vorldata/finishing.h"
#include "vorldata/setting_values.h"

using vorl::DDMID;
using vorlres::StringId;

namespace vorlui {
namespace {

// Mode bits.
constexpr std::uint16_t kModeRangeChecked = 0x08;    // an edit box's number format goes with the range check
constexpr std::uint16_t kModeValueLines = 0x20;      // the stamp-choice lines go with the question
constexpr std::uint16_t kModeRemapFinishing = 0x80;  // the finishing positions follow an orientation change
// Tested on the third column only: a 2 there means that the first mode holds with and without a
// value.
constexpr std::uint16_t kModeUseFirstColumn = 0x2;   // in the third column: the first column serves

constexpr ConflictModeRow Row(DDMID id, std::uint16_t mode, std::uint16_t with_value) {
  return ConflictModeRow{id, mode, with_value};
}

// The mode of a setting without a row: it asks with a conflict report.
constexpr std::uint16_t kDefaultMode = 4;
constexpr int kStampLimitChars = 127;

// The stamp-choice notice that goes with a change of the poster tiles or
// the page layout: its two lines and the change list it brings. Owns what
// the common library hands out.
struct ValueNotice {
  // Starts empty and stays so for settings that need no notice, which makes it harmless to pass on
  // and to destroy. Hand it on by reference: a copy would release the same blocks a second time.
  WCHAR* line1 = nullptr;
  WCHAR* line2 = nullptr;
  std::uint16_t count = 0;
  ChangeItem* items = nullptr;
  ~ValueNotice() {
    for (std::uint16_t i = 0; items && i < count; ++i) {
      // A text item's value points to a block that holds the text's pointer, so the text goes
      // first, then the block. The item array follows last, as the loop still reads it.
      if (items[i].type == kValueText && items[i].value) GlobalFree(*static_cast<WCHAR**>(items[i].value));
      if (items[i].value) GlobalFree(items[i].value);
    }
    if (items) GlobalFree(items);
    if (line1) GlobalFree(line1);
    if (line2) GlobalFree(line2);
  }
};

// 0 when the notice was built (or none is needed), else the library's failure.
PclStatus BuildValueNotice(const SettingsContext& context, const ChangeItem& change, ValueNotice& notice) {
  // Any other setting leaves the notice empty and counts as success, so the later write gets a
  // change list of length 0.
  if (change.id != DDMID::PosterTiles && change.id != DDMID::PageLayout) return 0;
  return BuildStampChoiceNotice(context.settings.devmode_data(), context.settings.record_data(), &notice.line1,
                                &notice.line2, &notice.count, &notice.items);
}

// The range notice's number format from the edit box that edits the setting.
RangeNotice RangeContext(HWND page, int mode_source, DDMID id) {
  RangeNotice range;
  std::int32_t decimals = 0;
  std::uint32_t flags = kEditFormatNone;
  // A change that comes from the defaults looks for a box that offers the setting at all; any
  // other change looks for the box where it is selected now.
  FindEditFormatForSetting(page, mode_source == kFromDefaults, id, &decimals, &flags);
  if (flags & kEditFormatConverts) range.input_flags |= kRangeConvertsForDisplay;
  if (flags & kEditFormatFollowsUnit) range.input_flags |= kRangeInUsUnits;
  // The settings with ranges of their own are entered in edit boxes of
  // their own (the font sizes and the watermark's angles).
  if (HasFixedRange(id)) range.input_flags |= kRangeFromEditBox;
  range.decimals = decimals;
  if (const SheetState* sheet = GetSheetState(page)) range.unit = sheet->display_unit;
  const OptionList* list = FindValueList(page, id);
  // For the two kinds of list accepted below, entry 0 is the lower limit and entry 1 the upper
  // one. Both must exist, or the list's range is not filled in.
  const OptionEntry* low = GetOptionEntry(list, 0);
  const OptionEntry* high = GetOptionEntry(list, 1);
  if (list && (list->kind == kOptionListRange || list->kind == kOptionListTyped) && low && high) {
    // A typed list's limits are read as shorts whatever value type the list states; a range list's
    // limits are read with its own type.
    const std::uint16_t type = list->kind == kOptionListTyped ? kValueShort : static_cast<std::uint16_t>(list->value_type);
    range.has_list_range = true;
    range.list_low = TypedValueToInt(type, low->value);
    range.list_high = TypedValueToInt(type, high->value);
  }
  return range;
}

// The settings that are resolved even when the value is the stored one.
bool AlwaysProcessed(DDMID id) { return id == DDMID::ScalePercent || id == DDMID::OutputTray; }

// A list of collected ids as the caller's own zero-terminated block.
std::uint16_t* HandOut(std::uint16_t* inline_ids, std::uint16_t* list, std::uint16_t count) {
  // Adding the terminator can itself move the ids from the inline array to a heap block, so
  // whether the list is still inline is tested only afterwards. On failure a grown list is
  // released here and the caller gets null.
  if (AddIdToList(std::uint16_t{0}, kChangeListInline, &list, &count) != kResolveOk) {
    if (list != inline_ids) GlobalFree(list);
    return nullptr;
  }
  // The terminator is not a duplicate: AddIdToList counted it.
  if (list != inline_ids) return list;
  return NewIdList(list, count - 1);
}

}  // namespace

// Each row holds the mode without a value and the mode with one. The row for None must stay last,
// since the lookup stops there; the + 1 in the size is its place.
const std::array<ConflictModeRow, kModeTableRows + 1> kConflictModeTable = {{
    Row(DDMID::Scale, 0x0C, 2),
    Row(DDMID::Copies, 0x0C, 2),
    Row(DDMID::FaxRangedNumber2, 0x0C, 2),
    Row(DDMID::FaxSendHour, 0x0C, 2),
    Row(DDMID::FaxSendMinute, 0x0C, 2),
    Row(DDMID::FaxRangedNumber1, 0x0C, 2),
    Row(DDMID::DevicePageNumber, 0x0C, 2),
    Row(DDMID::FoldSheets, 0x0C, 2),
    Row(DDMID::DelayHour, 0x08, 2),
    Row(DDMID::DelayMinute, 0x08, 2),
    Row(DDMID::FrontShift, 0x08, 2),
    Row(DDMID::BackShift, 0x08, 2),
    Row(DDMID::EdgeShift1, 0x08, 2),
    Row(DDMID::EdgeShift2, 0x08, 2),
    Row(DDMID::Brightness, 0x08, 2),
    Row(DDMID::TextBrightness, 0x08, 2),
    Row(DDMID::GraphicsBrightness, 0x08, 2),
    Row(DDMID::ImageBrightness, 0x08, 2),
    Row(DDMID::Saturation, 0x08, 2),
    Row(DDMID::TextSaturation, 0x08, 2),
    Row(DDMID::GraphicsSaturation, 0x08, 2),
    Row(DDMID::ImageSaturation, 0x08, 2),
    Row(DDMID::Contrast, 0x08, 2),
    Row(DDMID::TextContrast, 0x08, 2),
    Row(DDMID::GraphicsContrast, 0x08, 2),
    Row(DDMID::ImageContrast, 0x08, 2),
    Row(DDMID::BookletCreep, 0x08, 2),
    Row(DDMID::BlackBalanceLight, 0x08, 2),
    Row(DDMID::CyanBalanceLight, 0x08, 2),
    Row(DDMID::MagentaBalanceLight, 0x08, 2),
    Row(DDMID::YellowBalanceLight, 0x08, 2),
    Row(DDMID::CyanBalanceMiddle, 0x08, 2),
    Row(DDMID::BlackBalanceMiddle, 0x08, 2),
    Row(DDMID::MagentaBalanceMiddle, 0x08, 2),
    Row(DDMID::YellowBalanceMiddle, 0x08, 2),
    Row(DDMID::BlackBalanceDark, 0x08, 2),
    Row(DDMID::CyanBalanceDark, 0x08, 2),
    Row(DDMID::MagentaBalanceDark, 0x08, 2),
    Row(DDMID::YellowBalanceDark, 0x08, 2),
    Row(DDMID::ScalePercent, 0x08, 2),
    Row(DDMID::WatermarkFontHeight, 0x08, 2),
    Row(DDMID::AnnotationFontHeight, 0x08, 2),
    Row(DDMID::DefaultDeviceFontSize, 0x08, 2),
    Row(DDMID::WatermarkAngle, 0x08, 2),
    Row(DDMID::WatermarkFontEscapement, 0x08, 2),
    Row(DDMID::WatermarkFontOrientation, 0x08, 2),
    Row(DDMID::StampAdd, 0x10, 2),
    Row(DDMID::AdjustmentObjectKind, 0x10, 2),
    Row(DDMID::PosterTiles, 0x24, 0x44),
    Row(DDMID::PageLayout, 0x64, 2),
    Row(DDMID::OutputPaper, 0x44, 2),
    Row(DDMID::PaperSize, 0x44, 2),
    Row(DDMID::PagesPerSheet, 0x01, 0x84),
    Row(DDMID::Orientation, 0x01, 0x84),
    Row(DDMID::None, 0, 0),
}};

// Orientation has 0x01 without a value and 0x84 with one, because 0x84 lacks the first-column bit.
// Copies has 2 in that column and so gets 0x0C either way. PosterTiles carries the stamp-choice
// bit 0x20 only without a value, while PageLayout carries it in both cases. A setting without a
// row gets 4.
std::uint16_t ConflictModeOf(DDMID id, bool with_value) {
  for (const ConflictModeRow& row : kConflictModeTable) {
    if (row.id == DDMID::None) break;
    if (row.id != id) continue;
    return (row.mode_with_value & kModeUseFirstColumn) || !with_value ? row.mode : row.mode_with_value;
  }
  return kDefaultMode;
}

// The way in for a change made in a control. It checks policy and current value, finds the result
// record for the new value, has ApplySettingChange work on it, then lets ResolveSettingChange ask
// and write. When the change is applied, the caller owns the list in changed and releases it with
// GlobalFree.
int ChangeSettingFromControl(ControlEvent* event, const ControlItem* item, const SettingValueRecord* current,
                             std::uint16_t type, const void* value, std::uint16_t** changed) {
  // Cleared ahead of the checks, so a caller finds null after every early return.
  if (changed) *changed = nullptr;
  SheetState* sheet = event ? GetSheetState(event->page) : nullptr;
  if (!event || !event->page || !sheet || !current || !value || !changed || !item) return kChangeError;
  // A change that arrives while another is resolved (a control losing the
  // focus to a message box) is refused.
  if (sheet->change_in_progress) return kChangeRefused;
  sheet->change_in_progress = 1;
  // Once the flag is set, each return must go through here. A plain return would leave it set, and
  // the sheet would refuse all later changes.
  const auto done = [sheet](int answer) {
    sheet->change_in_progress = 0;
    return answer;
  };
  const DDMID id = current->id;
  std::uint16_t policy = 0;
  // An enforced policy refuses even a value equal to the current one, as it is tested before the
  // comparison.
  if (sheet->model && GetPolicyFlags(id, sheet->model->policy, &policy) && (policy & kPolicyEnforced))
    return done(kChangeRefused);
  if (CompareTypedValues(type, current->value.slot, value) == 0) return done(kChangeUnchanged);

  const OptionList* list = FindValueList(event, id);
  StateRecord* state = FindStateRecord(event->page, id);
  if (!list || !state || list->kind == kOptionListNone) return done(kChangeError);
  // Ranges and typed lists share one result for the whole setting, with entry kind 1. A list of
  // choices has one result per entry, with kind 2. Both belong to the state record and are not
  // released here.
  ChangeResult* result = state->whole;
  int entry_kind = 1;
  if (list->kind != kOptionListRange && list->kind != kOptionListTyped) {
    const std::int32_t index = FindListEntryIndex(list, value, type);
    // The list and the per-value results are separate, so the index is checked against the results
    // before it is used. A value that is not in the list ends here too.
    if (index < 0 || index >= static_cast<std::int32_t>(state->per_value.size())) return done(kChangeError);
    result = state->per_value[static_cast<std::size_t>(index)];
    entry_kind = 2;
  }
  if (ApplySettingChange(kResolveNormal, sheet->printer, event->model, event->settings, event->priv, nullptr, id, type,
                         value, result, nullptr, entry_kind) != kResolveOk)
    return done(kChangeError);
  const std::uint16_t action = ResolveSettingChange(event->page, sheet->printer, 0, event->model, event->settings,
                                                    event->priv, id, type, value, changed, result);
  // Besides a change and an error, every answer reads as a refusal to the control, including
  // kActionAsk and kActionGoOnWithout.
  return done(action == kActionChanged ? kChangeApplied : action == kActionError ? kChangeError : kChangeRefused);
}

// Runs one change from comparison to writing: compare with the stored value, classify the
// conflict, ask if needed, write the value and what its rules set, remap the finishing positions,
// and report. Nothing is written until the question is settled. A null value skips the comparison
// and the write of the setting itself, but its rules can still be applied.
std::uint16_t ResolveSettingChange(HWND page, HANDLE printer, int mode_source, ModelContext* model,
                                   std::uint8_t* settings, std::uint8_t* priv, DDMID id, std::uint16_t type,
                                   const void* value, std::uint16_t** changed, ChangeResult* result) {
  if (!model || !settings || !priv || !page || !changed || !result) return kActionError;
  const SettingsContext context{model, SettingsView::OfBlock(settings, priv)};
  ChangeItem change{id, type, const_cast<void*>(value)};
  if (value) {
    const PclStatus same = ReadChangeItemValue(&context, &change);
    // An equal value needs no work and is refused, except for the two settings of AlwaysProcessed.
    if (same == kCompareTrue && !AlwaysProcessed(id)) return kActionRefused;
    // Anything but a clear yes or no from the comparison is an error, so a value that could not be
    // compared is not written.
    if (same != kCompareTrue && same != kCompareFalse) return kActionError;
  }
  *changed = nullptr;
  if (id == DDMID::None) return kActionError;
  const std::uint16_t mode = ConflictModeOf(id, value != nullptr);
  RangeNotice range;
  if (mode & kModeRangeChecked) range = RangeContext(page, mode_source, id);
  std::uint16_t notice = 0;
  std::uint16_t action = ClassifyConflict(printer, context, change, mode, &notice, &range);
  // Only these two answers lead on; any other is final and goes back to the caller before a write.
  if (action != kActionGoOn && action != kActionAsk) return action;

  // Has to live until ApplyResolvedChange has run, because its change list is written there. Its
  // destructor then releases everything on each way out.
  ValueNotice lines;
  if (action == kActionAsk) {
    // Without its lines the question is not asked and nothing is written.
    if ((mode & kModeValueLines) && BuildValueNotice(context, change, lines) != 0) return kActionAsk;
    action = ActOnConflict(page, context, change, *result, notice, range, lines.line1, lines.line2);
    // kActionGoOnWithout stops here too: only a plain go-on leads to the writes.
    if (action != kActionGoOn) return action;
  }
  // A change whose rules tell what they set keeps the settings as they
  // were, for the notice to say what each was.
  std::vector<std::uint8_t> was_settings, was_priv;
  // The copies must be taken before ApplyResolvedChange, which writes into the same blocks. They
  // are made only for this conflict kind, as no other reads them.
  if (result->conflict_kind == conflict_kind::kShowApplied) {
    was_settings.assign(settings, settings + kSettingsBlockBytes);
    was_priv.assign(priv, priv + kPrinterDataRecordBytes);
  }
  std::uint16_t inline_ids[kChangeListInline] = {};
  std::uint16_t* list = inline_ids;
  std::uint16_t count = 0;
  action = ApplyResolvedChange(context, change, lines.count, lines.items, &list, &count, result);
  // Comes after the write, as only an applied change moves the positions. Its answer is dropped on
  // purpose: the change stands even when no position could be mapped.
  if (action == kActionChanged && (mode & kModeRemapFinishing)) static_cast<void>(RemapFinishingPositions(context, change));
  if (action == kActionChanged && result->conflict_kind == conflict_kind::kShowApplied) {
    const SettingsContext was{model, SettingsView::OfBlock(was_settings.data(), was_priv.data())};
    ShowAppliedChangeInfo(page, was, context, change, *result);
  }
  if (action == kActionChanged) {
    *changed = HandOut(inline_ids, list, count);
    // The settings have been written by now, so an error from here does not mean that they are
    // unchanged.
    if (!*changed) return kActionError;
  } else if (list != inline_ids) {
    // Without a change the caller gets no list, so one that has grown to the heap is released
    // here.
    GlobalFree(list);
  }
  return action;
}

// Shows the message that belongs to the notice and turns the answer into an action. Only
// kActionGoOn lets ResolveSettingChange write.
std::uint16_t ActOnConflict(HWND page, const SettingsContext& context, const ChangeItem& change,
                            const ChangeResult& result, std::uint16_t notice, const RangeNotice& range,
                            const WCHAR* extra1, const WCHAR* extra2) {
  if (!GetSheetState(page)) return kActionError;
  switch (notice) {
    case kNoticeReport:
      return ReportConflict(page, context, change, extra1, extra2, result);
    case kNoticeRange:
      // A range warning only tells: the change is refused whatever it answers.
      (void)ShowWarningMessage(page, context, change.id, range);
      return kActionRefused;
    case kNoticeStampLimit:
      // A notice with OK alone: its answer says nothing.
      (void)ShowResourceMessageBox(page, static_cast<int>(vorlres::id(StringId::kMessageCaption)), nullptr,
                                   MB_ICONWARNING, kGivenText,
                                   LoadResourceText(vorlres::id(StringId::kStampLimit), kStampLimitChars).c_str());
      // Differs from kActionGoOn, so the caller stops without writing and can tell this case from
      // a refusal.
      return kActionGoOnWithout;
    case kNoticeReportThenOutputSize: {
      const std::uint16_t action = ReportConflict(page, context, change, extra1, extra2, result);
      // The second question is put only if the first was answered with go on; otherwise the first
      // answer stands.
      return action == kActionGoOn ? ShowConflictMessage(page, context, change) : action;
    }
    default:
      // A notice with no message of its own refuses the change instead of letting it through
      // unasked.
      return kActionRefused;
  }
}

// Answers 0 only for bad arguments or a page without a sheet. With no matching edit box it still
// answers 1, with 0 decimals and kEditFormatNone, so the answer does not tell whether a box was
// found.
int FindEditFormatForSetting(HWND page, bool by_option, DDMID id, std::int32_t* decimals, std::uint32_t* flags) {
  const SheetState* sheet = GetSheetState(page);
  if (!sheet || !decimals || !flags) return 0;
  *decimals = 0;
  *flags = kEditFormatNone;
  const ControlItem* items = nullptr;
  std::int32_t count = 0;
  // Only the items of the sheet's current page are searched, so a setting edited on another page
  // keeps the plain format.
  GetSlotItemsAndCount(page, sheet->current_page, &items, &count);
  for (std::int32_t i = 0; items && i < count; ++i) {
    const ControlItem& item = items[i];
    if (item.control_type != kTypeEdit) continue;
    std::int32_t j = 0;
    // By option, it is enough that the setting is among the item's options. Otherwise it must be
    // the one selected in the item now, which matters for a box that serves several settings.
    if (by_option ? !FindOptionIndex(&item, id, &j) : GetSelectedOptionValue(page, &item) != id) continue;
    const EditDescriptor* descriptor = GetEditDescriptor(&item);
    if (!descriptor) continue;
    *flags = 0;
    if (descriptor->format) {
      *decimals = descriptor->format->decimals;
      if (descriptor->format->convert == 1) *flags |= kEditFormatConverts;
    }
    if (descriptor->flags & kEditFollowsUnit) *flags |= kEditFormatFollowsUnit;
    // The first matching box with a descriptor decides; later ones are not looked at.
    break;
  }
  return 1;
}

// Writes in a fixed order: the value, the first rule sets, the second ones, then the extra
// changes. Where two of them set the same setting, the later one stands. All of them collect the
// ids in one list, which can move to the heap on the way, hence the pointer to the pointer.
std::uint16_t ApplyResolvedChange(const SettingsContext& context, const ChangeItem& change, std::uint16_t count,
                                  const ChangeItem* changes, std::uint16_t** list, std::uint16_t* list_count,
                                  const ChangeResult* result) {
  if (!list || !list_count || !result) return kActionError;
  // Stays the answer when there is neither a value nor a conflict, since then nothing is written.
  std::uint16_t answer = kActionRefused;
  if (change.value) {
    if (SetValueFromChange(&context, &change) != kResolveOk ||
        AddIdToList(change.id, kChangeListInline, list, list_count) != kResolveOk)
      return kActionError;
    answer = kActionChanged;
  }
  // Without a conflict the extra changes are left out as well, not only the rule sets.
  if (result->conflict_kind == conflict_kind::kNone) return answer;
  // Only kResolveFailed stops the sequence. What was written before it stays, as nothing is rolled
  // back here.
  if (ApplyRuleSetsByIds(1, &context, list, list_count, result->first_count, result->first) == kResolveFailed ||
      ApplyRuleSetsByIds(0, &context, list, list_count, result->second_count, result->second) == kResolveFailed ||
      ApplyChangeList(&context, list, list_count, count, changes) == kResolveFailed)
    return kActionError;
  return kActionChanged;
}

// Works out the finishing, staple and punch positions anew from their device values, which stay as
// they are while orientation or pages per sheet change. Answers 1 only if all three were mapped
// and written.
int RemapFinishingPositions(const SettingsContext& context, const ChangeItem& change) {
  if ((change.id != DDMID::Orientation && change.id != DDMID::PagesPerSheet) || !change.value) return 0;
  const SettingsView& s = context.settings;
  const auto position_class = s.Unsigned(DDMID::PagesPerSheet);
  const auto orientation = s.Unsigned(DDMID::Orientation);
  if (!position_class || !orientation) return 0;
  vorl::FinishingReverseInput input{};
  input.key.orientation = static_cast<std::uint16_t>(*orientation);
  input.key.position_class = static_cast<std::uint16_t>(*position_class);
  // The changed value replaces its half of the key, the other half comes from the settings. A
  // change of orientation to 2 with 4 pages per sheet looks up orientation 2 and class 4, whether
  // or not the change has been written yet.
  const std::uint16_t changed = TypedValueToShort(change.type, change.value);
  (change.id == DDMID::Orientation ? input.key.orientation : input.key.position_class) = changed;

  const auto write = [&context](DDMID id, std::uint16_t value) {
    // The item points at the lambda's own parameter, which lives just long enough for the call.
    ChangeItem item{id, kValueUShort, &value};
    return SetValueFromChange(&context, &item) == kResolveOk;
  };
  const auto device = s.Unsigned(DDMID::FinishingPositionDevice);
  std::uint16_t position = 0;
  if (!device) return 0;
  input.device_value = static_cast<std::uint16_t>(*device);
  if (vorl::MapFinishingPosition(&input, &position) != 0 || !write(DDMID::FinishingPosition, position)) return 0;
  const struct {
    DDMID device;
    DDMID choice;
  } finishing[] = {{DDMID::StapleDevice, DDMID::StaplePosition}, {DDMID::PunchDevice, DDMID::PunchPosition}};
  // Staple comes before punch, and the first failure ends the loop. Positions written up to then
  // are kept.
  for (const auto& f : finishing) {
    const auto value = s.Unsigned(f.device);
    std::int16_t choice = 0;
    if (!value) return 0;
    input.device_value = static_cast<std::uint16_t>(*value);
    if (vorl::MapStaplePunchPosition(vorl::to_u16(f.choice), &input, &choice) != 0 ||
        !write(f.choice, static_cast<std::uint16_t>(choice)))
      return 0;
  }
  return 1;
}

namespace {

// The defaults that stand while the user or every user prints in black and
// white only.
struct MonochromeDefault {
  DDMID id;
  std::int32_t value;
};
constexpr MonochromeDefault kMonochromeDefaults[] = {
    {DDMID::PrintQuality, 600}, {DDMID::YResolution, 600}, {DDMID::Color, 1},
    {DDMID::PrintColor, 1},     {DDMID::ColorSettingsChoice, vorl::setting_value::color_settings_choice::kBlackAndWhite},
    {DDMID::ColorCountCheck, 0},
};

// Either switch is enough. One that can't be read counts as off.
bool MonochromeOnly(const SettingsView& settings) {
  return settings.Int(DDMID::UserBlackAndWhiteOnly).value_or(0) != 0 ||
         settings.Int(DDMID::BlackAndWhiteOnly).value_or(0) != 0;
}

// Holds a default as GetSettingDefault gives it, released with it.
struct DefaultValue {
  DDMID id;
  std::uint16_t type = 0;
  std::int32_t size = 0;
  alignas(8) std::uint8_t slot[8] = {};
  // Set only once a default has been delivered; without it the destructor would release a slot
  // that was never filled.
  bool held = false;
  ~DefaultValue() {
    if (held) ReleaseSettingDefault(id, slot, type);
  }
  // A change points at a number's slot, at a text itself.
  void* value() {
    // For a text the slot's bytes are the pointer itself, so it is copied out and returned; a
    // number is passed by the slot's address. The result is valid only as long as this object.
    if (type != kValueText) return slot;
    void* text = nullptr;
    std::memcpy(&text, slot, sizeof text);
    return text;
  }
};

}  // namespace

// Resets one setting to its default by the same resolver as a user's change, so conflicts are
// handled alike. An answer of 1 does not promise a write: a refused change and a failed
// ApplySettingChange end in 1 too.
int ApplyDefaultThroughResolver(HWND page, ModelContext* model, std::uint8_t* settings, DDMID id, std::uint8_t* priv) {
  if (id == DDMID::Copies) return ApplySettingDefault(model, settings, id, priv);
  // The two switches are passed over and count as done, so a reset does not lift the restriction
  // that MonochromeOnly reads from them.
  if (id == DDMID::UserBlackAndWhiteOnly || id == DDMID::BlackAndWhiteOnly) return 1;
  const SettingsView view = SettingsView::OfBlock(settings, priv);
  DefaultValue fallback{id};
  const int got = GetSettingDefault(model, id, &fallback.type, &fallback.size, fallback.slot);
  // An answer of 2 leaves nothing to apply and counts as success; anything else but 1 is a
  // failure.
  if (got == 2) return 1;
  if (got != 1) return 0;
  // Set ahead of the returns below, so the destructor releases the default on each of them.
  fallback.held = true;
  if (MonochromeOnly(view)) {
    // The model's default is replaced before it is resolved: PrintQuality goes on with 600
    // whatever the model gives. Defaults held as text keep their value.
    for (const MonochromeDefault& d : kMonochromeDefaults)
      if (d.id == id && fallback.type != kValueText && !StoreTypedValue(fallback.type, fallback.slot, &d.value))
        return 0;
    // Resetting the colour mode also sets the settings that go with it. These are written straight
    // into the block, without the resolver, so no question is asked about them.
    if (id == DDMID::ColorMode && fallback.type != kValueText) {
      const std::int32_t black_and_white = 1;
      if (!StoreTypedValue(fallback.type, fallback.slot, &black_and_white)) return 0;
      bool written = view.SetNumber(DDMID::Color, 1) == SettingStatus::Ok;
      namespace choice = vorl::setting_value::color_settings_choice;
      // Only a choice of kLowResolution is moved to black and white, together with both
      // resolutions; other choices stay as they are. The first write that fails skips the rest and
      // ends in 0, with the earlier writes kept.
      if (written && view.Int(DDMID::ColorSettingsChoice).value_or(0) == choice::kLowResolution)
        written = view.SetNumber(DDMID::ColorSettingsChoice, choice::kBlackAndWhite) == SettingStatus::Ok &&
                  view.SetNumber(DDMID::PrintQuality, 600) == SettingStatus::Ok &&
                  view.SetNumber(DDMID::YResolution, 600) == SettingStatus::Ok;
      written = written && view.SetNumber(DDMID::ColorCountCheck, 0) == SettingStatus::Ok &&
                view.SetNumber(DDMID::PrintColor, 1) == SettingStatus::Ok;
      if (!written) return 0;
    }
  }
  // Unlike the results in the state records, this one belongs to the function and is released at
  // its end. The value in fallback must outlive both calls below, as they get a pointer to it.
  ChangeResult* result = AllocChangeResult();
  if (!result) return 0;
  std::uint16_t* changed = nullptr;
  if (ApplySettingChange(kResolveNoConditions, GetSheetState(page) ? GetSheetState(page)->printer : nullptr, model,
                         settings, priv, nullptr, id, fallback.type, fallback.value(), result, nullptr, 0) ==
      kResolveOk)
    ResolveSettingChange(page, GetSheetState(page) ? GetSheetState(page)->printer : nullptr, kFromDefaults, model,
                         settings, priv, id, fallback.type, fallback.value(), &changed, result);
  // The list of changed ids is of no use here, but it was handed over and has to be released. It
  // is still null when nothing was changed.
  if (changed) GlobalFree(changed);
  FreeChangeResult(result);
  return 1;
}

}  // namespace vorlui
