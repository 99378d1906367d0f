// The setting change: the conflict modes, the resolution and the writes.
#include "controls/setting_change.h"

#include <algorithm>
#include <cstring>

#include "controls/control_event.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "pclcommon/constraints/constraint_resolver.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/policy_file.h"
#include "pclcommon/settings/settings_records.h"
#include "vorldata/finishing.h"
#include "vorldata/setting_values.h"

using vorl::DDMID;

namespace vorlui {
namespace {

// Mode bits.
constexpr std::uint16_t kModeRemapFinishing = 0x80;  // the finishing positions follow an orientation change
constexpr std::uint16_t kModeUseFirstColumn = 0x2;   // in the third column: the first column serves

// Modes by their first action.
constexpr std::uint16_t kModeRefuse = 1;
constexpr std::uint16_t kModeAsk = 4;
constexpr std::uint16_t kModeAskWithLines = 36;
constexpr std::uint16_t kModeAskRemap = 132;
constexpr std::uint16_t kModeAskOutputSize = 68;
constexpr std::uint16_t kModeAskOutputSizeLines = 100;

constexpr ConflictModeRow Row(DDMID id, std::uint16_t mode, std::uint16_t with_value) {
  return ConflictModeRow{id, mode, with_value};
}

// The conflict kinds a report lets pass without a box: none, and the
// kinds the rules only note.
bool PassesWithoutNotice(std::uint16_t kind) {
  return kind == conflict_kind::kNone || kind == conflict_kind::kQuiet || kind == conflict_kind::kShowApplied;
}

// The output-size check applies to a poster whose scale is set by hand;
// its notice comes with the conflict notices.
bool NeedsOutputSizeCheck(const SettingsView& settings) {
  return settings.Int(DDMID::PageLayout).value_or(0) == vorl::setting_value::page_layout::kPoster &&
         settings.Int(DDMID::ScalingOn).value_or(0) != 0;
}

// The first action for a mode, as far as it needs no message box: 9 go on,
// 3 refused. A conflict the user would be asked about, a range check and a
// stamp count answer 3 until the conflict notices decide them.
std::uint16_t FirstAction(std::uint16_t mode, const ChangeResult& result, const SettingsView& settings) {
  switch (mode) {
    case kModeRefuse:
      return kActionRefused;
    case kModeAsk:
    case kModeAskWithLines:
    case kModeAskRemap:
      return PassesWithoutNotice(result.conflict_kind) ? kActionGoOn : kActionRefused;
    case kModeAskOutputSize:
    case kModeAskOutputSizeLines:
      return PassesWithoutNotice(result.conflict_kind) && !NeedsOutputSizeCheck(settings) ? kActionGoOn
                                                                                          : kActionRefused;
    default:
      return kActionRefused;
  }
}

// The settings that are resolved even when the value is the stored one.
bool AlwaysProcessed(DDMID id) { return id == DDMID::ScalePercent || id == DDMID::OutputTray; }

// A list of collected ids as the caller's own zero-terminated block.
std::uint16_t* HandOut(std::uint16_t* inline_ids, std::uint16_t* list, std::uint16_t count) {
  if (AddIdToList(std::uint16_t{0}, kChangeListInline, &list, &count) != kResolveOk) {
    if (list != inline_ids) GlobalFree(list);
    return nullptr;
  }
  // The terminator is not a duplicate: AddIdToList counted it.
  if (list != inline_ids) return list;
  return NewIdList(list, count - 1);
}

}  // namespace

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

std::uint16_t ConflictModeOf(DDMID id, bool with_value) {
  for (const ConflictModeRow& row : kConflictModeTable) {
    if (row.id == DDMID::None) break;
    if (row.id != id) continue;
    return (row.mode_with_value & kModeUseFirstColumn) || !with_value ? row.mode : row.mode_with_value;
  }
  return kModeAsk;
}

int ChangeSettingFromControl(ControlEvent* event, const ControlItem* item, const SettingValueRecord* current,
                             std::uint16_t type, const void* value, std::uint16_t** changed) {
  if (changed) *changed = nullptr;
  SheetState* sheet = event ? GetSheetState(event->page) : nullptr;
  if (!event || !event->page || !sheet || !current || !value || !changed || !item) return kChangeError;
  // A change that arrives while another is resolved (a control losing the
  // focus to a message box) is refused.
  if (sheet->change_in_progress) return kChangeRefused;
  sheet->change_in_progress = 1;
  const auto done = [sheet](int answer) {
    sheet->change_in_progress = 0;
    return answer;
  };
  const DDMID id = current->id;
  std::uint16_t policy = 0;
  if (sheet->model && GetPolicyFlags(id, sheet->model->policy, &policy) && (policy & kPolicyEnforced))
    return done(kChangeRefused);
  if (CompareTypedValues(type, current->value.slot, value) == 0) return done(kChangeUnchanged);

  const OptionList* list = FindValueList(event, id);
  StateRecord* state = FindStateRecord(event->page, id);
  if (!list || !state || list->kind == kOptionListNone) return done(kChangeError);
  ChangeResult* result = state->whole;
  int entry_kind = 1;
  if (list->kind != kOptionListRange && list->kind != kOptionListTyped) {
    const std::int32_t index = FindListEntryIndex(list, value, type);
    if (index < 0 || index >= static_cast<std::int32_t>(state->per_value.size())) return done(kChangeError);
    result = state->per_value[static_cast<std::size_t>(index)];
    entry_kind = 2;
  }
  if (ApplySettingChange(kResolveNormal, sheet->printer, event->model, event->settings, event->priv, nullptr, id, type,
                         value, result, nullptr, entry_kind) != kResolveOk)
    return done(kChangeError);
  const std::uint16_t action = ResolveSettingChange(event->page, sheet->printer, 0, event->model, event->settings,
                                                    event->priv, id, type, value, changed, result);
  return done(action == kActionChanged ? kChangeApplied : action == kActionError ? kChangeError : kChangeRefused);
}

std::uint16_t ResolveSettingChange(HWND page, HANDLE, int, ModelContext* model, std::uint8_t* settings,
                                   std::uint8_t* priv, DDMID id, std::uint16_t type, const void* value,
                                   std::uint16_t** changed, ChangeResult* result) {
  if (!model || !settings || !priv || !page || !changed || !result) return kActionError;
  const SettingsContext context{model, SettingsView::OfBlock(settings, priv)};
  ChangeItem change{id, type, const_cast<void*>(value)};
  if (value) {
    const PclStatus same = ReadChangeItemValue(&context, &change);
    if (same == kCompareTrue && !AlwaysProcessed(id)) return kActionRefused;
    if (same != kCompareTrue && same != kCompareFalse) return kActionError;
  }
  *changed = nullptr;
  if (id == DDMID::None) return kActionError;
  const std::uint16_t mode = ConflictModeOf(id, value != nullptr);
  std::uint16_t action = FirstAction(mode, *result, context.settings);
  if (action != kActionGoOn) return action;

  std::uint16_t inline_ids[kChangeListInline] = {};
  std::uint16_t* list = inline_ids;
  std::uint16_t count = 0;
  action = ApplyResolvedChange(context, change, 0, nullptr, &list, &count, result);
  if (action == kActionChanged && (mode & kModeRemapFinishing)) RemapFinishingPositions(context, change);
  if (action == kActionChanged) {
    *changed = HandOut(inline_ids, list, count);
    if (!*changed) return kActionError;
  } else if (list != inline_ids) {
    GlobalFree(list);
  }
  return action;
}

std::uint16_t ApplyResolvedChange(const SettingsContext& context, const ChangeItem& change, std::uint16_t count,
                                  const ChangeItem* changes, std::uint16_t** list, std::uint16_t* list_count,
                                  const ChangeResult* result) {
  if (!list || !list_count || !result) return kActionError;
  std::uint16_t answer = kActionRefused;
  if (change.value) {
    if (SetValueFromChange(&context, &change) != kResolveOk ||
        AddIdToList(change.id, kChangeListInline, list, list_count) != kResolveOk)
      return kActionError;
    answer = kActionChanged;
  }
  if (result->conflict_kind == conflict_kind::kNone) return answer;
  if (ApplyRuleSetsByIds(1, &context, list, list_count, result->first_count, result->first) == kResolveFailed ||
      ApplyRuleSetsByIds(0, &context, list, list_count, result->second_count, result->second) == kResolveFailed ||
      ApplyChangeList(&context, list, list_count, count, changes) == kResolveFailed)
    return kActionError;
  return kActionChanged;
}

int RemapFinishingPositions(const SettingsContext& context, const ChangeItem& change) {
  if ((change.id != DDMID::Orientation && change.id != DDMID::PagesPerSheet) || !change.value) return 0;
  const SettingsView& s = context.settings;
  const auto position_class = s.Unsigned(DDMID::PagesPerSheet);
  const auto orientation = s.Unsigned(DDMID::Orientation);
  if (!position_class || !orientation) return 0;
  vorl::FinishingReverseInput input{};
  input.key.orientation = static_cast<std::uint16_t>(*orientation);
  input.key.position_class = static_cast<std::uint16_t>(*position_class);
  const std::uint16_t changed = TypedValueToShort(change.type, change.value);
  (change.id == DDMID::Orientation ? input.key.orientation : input.key.position_class) = changed;

  const auto write = [&context](DDMID id, std::uint16_t value) {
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

}  // namespace vorlui
