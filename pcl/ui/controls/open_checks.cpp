// The checks of the settings a sheet opens with, and their repairs.
#include "controls/open_checks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "controls/conflict_notices.h"
#include "controls/control_event.h"
#include "controls/margin_checks.h"
#include "controls/page_caches.h"
#include "controls/setting_change.h"
#include "core/handover/settings_handover.h"
#include "core/utilities/ui_text.h"
#include "drivershared/handles.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/jobheader/held_jobs.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/papers/papers_forms.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stores/chunked_printer_data.h"

using vorl::DDMID;

namespace vorlui {
namespace {

// The settings the rules are asked about when a sheet opens, in this order:
// the device options and the private record's settings first, so that the
// job's settings are judged against the printer as it is.
struct IdRange {
  std::uint16_t first;
  std::uint16_t last;
};
constexpr std::array<IdRange, 11> kOpenCheckTable = {{
    {4097, 4360},
    {5121, 5187},
    {8, 8},
    {16, 16},
    {13, 13},
    {7, 7},
    {12, 12},
    {262, 262},
    {265, 265},
    {14, 14},
    {18, 18},
}};
static_assert(kOpenCheckTable.size() == 11);

constexpr std::uint16_t kOrientationPortrait = 1;
constexpr std::uint16_t kOrientationLandscape = 2;

struct OptionListDeleter {
  void operator()(OptionList* list) const { FreeOptionList(list); }
};
using OwnedOptionList = std::unique_ptr<OptionList, OptionListDeleter>;

void AddChanged(std::vector<std::uint16_t>& changed, DDMID id) {
  const std::uint16_t n = vorl::to_u16(id);
  if (std::find(changed.begin(), changed.end(), n) == changed.end()) changed.push_back(n);
}
void AddChanged(std::vector<std::uint16_t>& changed, const std::uint16_t* ids, std::uint16_t count) {
  for (std::uint16_t i = 0; i < count; ++i) AddChanged(changed, vorl::to_ddmid(ids[i]));
}

// The value of a setting as the model and the resolver look it up.
const void* LookupValue(const SettingValue& value) { return value.IsNumber() ? value.slot : value.Address(); }

// One setting judged as a change to `value`: kResolveOk also when the model
// has no options for it.
PclStatus ResolveSettingAtOpen(HANDLE printer, const SettingsContext& context, DDMID id, const SettingValue& value,
                               std::vector<std::uint16_t>& changed) {
  ModelContext* model = context.model;
  ModelRecordKind kind{};
  ModelRecordPtr feature;
  // A setting the model has no record of has no rules; one whose record
  // cannot be read may have any.
  const PclStatus found = FindModelRecordByValue(true, model->model, model->base, id, nullptr, kind, feature);
  if (found == kPclNotFound) return kResolveOk;
  if (found != kPclOk) return kResolveFailed;
  if (kind != ModelRecordKind::kOptionFeature && kind != ModelRecordKind::kSettingFeature) return kResolveOk;
  // The rules of the setting itself, then those of the option its value
  // chooses. The copies' rules hang on the setting alone.
  // A text typed by the user is none of the model's options (they hold its
  // length range and its default): only the setting's own rules apply.
  // Nor is the application's own paper size.
  const bool own_size = id == DDMID::PaperSize && IsUserDefinedSize(context);
  ModelRecordPtr option;
  if (id != DDMID::Copies && !own_size && value.IsNumber() &&
      FindModelRecordByValue(true, model->model, model->base, id, LookupValue(value), kind, option) != kPclOk)
    return kResolveFailed;
  const ChangeItem change{id, value.type, const_cast<void*>(LookupValue(value))};
  const ChangeItem without_value{id, value.type, nullptr};
  std::uint16_t inline_ids[kChangeListInline] = {};
  std::uint16_t* applied = inline_ids;
  std::uint16_t count = 0;
  PclStatus status = kResolveOk;
  for (const ModelRecord* record : {feature.get(), option.get() != feature.get() ? option.get() : nullptr}) {
    if (!record || status != kResolveOk) continue;
    status = EvaluateRuleList(kResolveDirect, 0, 0, printer, &context, &change, nullptr, record, &applied, &count,
                              nullptr, nullptr);
    if (status == kResolveOk)
      status = EvaluateRuleList(kResolveDirect, 0, 1, printer, &context, &without_value, nullptr, record, &applied,
                                &count, nullptr, nullptr);
  }
  AddChanged(changed, applied, count);
  ReleaseIdList(inline_ids, kChangeListInline, &applied, &count);
  return status;
}

PclStatus ResolveStoredSettingAtOpen(HANDLE printer, const SettingsContext& context, DDMID id,
                                     std::vector<std::uint16_t>& changed) {
  const SettingResult<SettingValue> read = context.settings.Read(id);
  if (!read) return kResolveOk;
  const SettingValue value = *read;
  return ResolveSettingAtOpen(printer, context, id, value, changed);
}

// Orientation is judged as a change from the other orientation back to its
// own, so that its rules see a change at all; the stored value is its own
// again afterwards.
PclStatus ResolveOrientationAtOpen(HANDLE printer, const SettingsContext& context,
                                   std::vector<std::uint16_t>& changed) {
  const SettingResult<SettingValue> read = context.settings.Read(DDMID::Orientation);
  if (!read) return kResolveOk;
  const SettingValue value = *read;
  const std::uint32_t own = value.Unsigned();
  const std::uint16_t other = own == kOrientationLandscape ? kOrientationPortrait : kOrientationLandscape;
  if (context.settings.SetNumber(DDMID::Orientation, other) != SettingStatus::Ok) return kResolveFailed;
  const PclStatus status = ResolveSettingAtOpen(printer, context, DDMID::Orientation, value, changed);
  if (context.settings.SetNumber(DDMID::Orientation, own) != SettingStatus::Ok) return kResolveFailed;
  return status;
}

// The finishing choices the device positions stand for with the
// orientation and pages per sheet now; those that differ are written.
PclStatus DeriveFinishingAtOpen(const SettingsContext& context, std::vector<std::uint16_t>& changed) {
  const DDMID derived[] = {DDMID::FinishingPosition, DDMID::StaplePosition, DDMID::PunchPosition};
  std::int32_t before[std::size(derived)] = {};
  for (std::size_t i = 0; i < std::size(derived); ++i) before[i] = context.settings.Int(derived[i]).value_or(-1);
  const SettingResult<std::uint32_t> orientation = context.settings.Unsigned(DDMID::Orientation);
  if (!orientation) return kResolveOk;
  std::uint16_t value = static_cast<std::uint16_t>(*orientation);
  const ChangeItem change{DDMID::Orientation, kValueUShort, &value};
  if (RemapFinishingPositions(context, change) != 1) return kResolveFailed;
  for (std::size_t i = 0; i < std::size(derived); ++i)
    if (context.settings.Int(derived[i]).value_or(-1) != before[i]) AddChanged(changed, derived[i]);
  return kResolveOk;
}

}  // namespace

bool IsUserDefinedSize(const SettingsContext& context) {
  return GetUserDefinedSize(context.model, context.settings.devmode_data(), context.settings.record_data(), nullptr,
                            nullptr) == 1;
}

int FixUpPaperSize(HANDLE printer, const SettingsContext& context) {
  const SettingResult<std::uint32_t> form = context.settings.Unsigned(DDMID::PaperSize);
  if (!form) return 1;
  // A size of the application's own is no form.
  if (*form == kPaperUserDefined) return 0;
  std::uint16_t paper = 0;
  switch (FormIndexToPaperId(context.model, printer, *form, &paper)) {
    case 1:
      if (paper == *form) return 0;
      return context.settings.SetNumber(DDMID::PaperSize, paper) == SettingStatus::Ok ? 0 : 1;
    case 2:
      return 0;
    default:
      return 2;
  }
}

int FixPaperSizeAtOpen(bool paper_fix, HANDLE printer, const SettingsContext& context,
                       std::vector<std::uint16_t>& changed) {
  // The application's own size prints as it asked where the model takes
  // it: the job's paper is that size, which no option of the list names.
  if (IsUserDefinedSize(context)) return 0;
  const bool fixed = !paper_fix || FixUpPaperSize(printer, context) == 0;
  const SettingResult<SettingValue> paper = context.settings.Read(DDMID::PaperSize);
  ModelContext* model = context.model;
  ModelRecordKind kind{};
  ModelRecordPtr record;
  if (fixed && paper &&
      FindModelRecordByValue(true, model->model, model->base, DDMID::PaperSize, LookupValue(*paper), kind, record) ==
          kPclOk)
    return 0;
  ModelValue fallback;
  if (GetModelSettingDefault(model->model, model->base, DDMID::PaperSize, fallback) != kPclOk || fallback.bytes.empty())
    return 1;
  std::uint64_t number = 0;
  CopyModelNumber(fallback.bytes, std::span(reinterpret_cast<std::uint8_t*>(&number), sizeof number));
  if (context.settings.SetNumber(DDMID::PaperSize, static_cast<std::int64_t>(number)) != SettingStatus::Ok) return 1;
  AddChanged(changed, DDMID::PaperSize);
  return 0;
}

PclStatus ResolveConflictsAtOpen(HANDLE printer, const SettingsContext& context,
                                 std::vector<std::uint16_t>& changed) {
  for (const IdRange& range : kOpenCheckTable) {
    for (std::uint32_t n = range.first; n <= range.last; ++n) {
      const DDMID id = vorl::to_ddmid(static_cast<std::uint16_t>(n));
      const PclStatus status = id == DDMID::Orientation ? ResolveOrientationAtOpen(printer, context, changed)
                                                        : ResolveStoredSettingAtOpen(printer, context, id, changed);
      if (status != kResolveOk) return status;
    }
  }
  return DeriveFinishingAtOpen(context, changed);
}

int FixUpSettingsAtOpen(bool paper_fix, HANDLE printer, const SettingsContext& context, const SettingsContext& was,
                        ChangeLines& lines, std::span<const std::uint16_t> repaired) {
  std::vector<std::uint16_t> changed(repaired.begin(), repaired.end());
  if (FixPaperSizeAtOpen(paper_fix, printer, context, changed) != 0 ||
      ResolveConflictsAtOpen(printer, context, changed) != kResolveOk)
    return kOpenFixFailed;
  // A held job without what holding it needs (its user and PIN, its box,
  // its start) cannot be printed as one.
  ModelFeatureBits features;
  if (context.model) (void)ReadModelFeatureBits(context.model->model, features);
  if (!MissingHeldJobEntries(context.settings, features, nullptr).empty()) {
    if (context.settings.SetNumber(DDMID::JobType, job_mode::kNormal) != SettingStatus::Ok) return kOpenFixFailed;
    AddChanged(changed, DDMID::JobType);
  }
  if (changed.empty()) return kOpenNothingToTell;
  NoticeStyle style;
  style.tray_ranges = true;
  lines = BuildChangedSettingLines(was, context, changed, style);
  return lines.empty() ? kOpenNothingToTell : kOpenFixedWithNotice;
}

namespace {

OwnedOptionList ListOf(HANDLE printer, const SettingsContext& context, DDMID id) {
  const PaperUnits units{0, 0};
  return OwnedOptionList(BuildOptionListForUi(printer, context.model, id, GetResourceInstance(), 0, nullptr,
                                              context.settings.devmode_data(), context.settings.record_data(), &units));
}

// The first two entries of a range list, as the page's range reads them
// (a list of kind 6 as signed 16-bit values).
bool ListRange(const OptionList* list, std::int64_t& low, std::int64_t& high) {
  const std::uint16_t kind = GetOptionListKind(list);
  const OptionEntry* first = GetOptionEntry(list, 0);
  const OptionEntry* second = GetOptionEntry(list, 1);
  if ((kind != kOptionListRange && kind != kOptionListTyped) || !first || !second) return false;
  const std::uint16_t type = kind == kOptionListTyped ? kValueShort : static_cast<std::uint16_t>(list->value_type);
  // A range of unsigned 32-bit values keeps its top half.
  const bool wide = type == vorl::to_u16(vorl::SettingValueType::ULong);
  low = wide ? std::int64_t{TypedValueToUnsigned(type, first->value)} : TypedValueToInt(type, first->value);
  high = wide ? std::int64_t{TypedValueToUnsigned(type, second->value)} : TypedValueToInt(type, second->value);
  return true;
}

}  // namespace

bool GetSettingValueRange(HANDLE printer, const SettingsContext& context, DDMID id, std::int32_t& low,
                          std::int32_t& high) {
  std::int64_t l = 0, h = 0;
  if (!ListRange(ListOf(printer, context, id).get(), l, h)) return false;
  low = static_cast<std::int32_t>(std::clamp<std::int64_t>(l, INT32_MIN, INT32_MAX));
  high = static_cast<std::int32_t>(std::clamp<std::int64_t>(h, INT32_MIN, INT32_MAX));
  return true;
}

bool IsValueOffered(HANDLE printer, const SettingsContext& context, DDMID id, const SettingValue& value) {
  if (!value.IsNumber()) return true;
  const OwnedOptionList list = ListOf(printer, context, id);
  std::int64_t low = 0, high = 0;
  switch (GetOptionListKind(list.get())) {
    case kOptionListSwitch:
    case kOptionListEnum:
    case kOptionListSingle:
      return FindListEntryIndex(list.get(), value.slot, value.type) >= 0;
    case kOptionListRange:
    case kOptionListTyped: {
      if (!ListRange(list.get(), low, high)) return true;
      const bool wide = value.type == vorl::to_u16(vorl::SettingValueType::ULong);
      const std::int64_t n = wide ? std::int64_t{value.Unsigned()} : value.Int();
      return n >= low && n <= high;
    }
    default:
      return true;
  }
}

int RepairUnofferedValues(HANDLE printer, const SettingsContext& context, std::span<const DDMID> ids,
                          std::vector<std::uint16_t>& changed) {
  for (const DDMID id : ids) {
    const SettingResult<SettingValue> value = context.settings.Read(id);
    if (!value || IsValueOffered(printer, context, id, *value)) continue;
    std::uint16_t type = 0;
    std::int32_t size = 0;
    alignas(8) std::uint8_t slot[8] = {};
    if (GetSettingDefault(context.model, id, &type, &size, slot) != 1) return 1;
    const bool number = type != kValueText && type != kValueLogFont;
    const std::uint32_t standard = number ? TypedValueToUnsigned(type, slot) : 0;
    ReleaseSettingDefault(id, slot, type);
    if (!number || context.settings.SetTyped(id, type, standard) != SettingStatus::Ok) return 1;
    AddChanged(changed, id);
  }
  return 0;
}

int CheckOutputSizeAtOpen(const SettingsContext& context, std::u16string& text) {
  std::vector<std::uint16_t> ids;
  const ChangeItem none{};
  const std::uint16_t fit = CheckOutputSizeFit(context, none, ids);
  if (fit == 0) return kOutputSizeFits;
  if (fit != 13 && fit != 14) return kOpenFixFailed;
  text = BuildDependentChangeText(
      context, ids, static_cast<int>(vorlres::id(fit == 13 ? vorlres::StringId::kOutputNotFitLines
                                                           : vorlres::StringId::kOutputLargerLines)));
  return text.empty() ? kOpenFixFailed : kOutputSizeNotice;
}

int CheckSettingsOnOpen(HANDLE printer, ModelContext* model, std::uint8_t* settings, std::uint8_t* priv,
                        bool paper_fix, std::uint32_t check_flags, bool margin_check, UINT notice_id, HWND window,
                        std::int16_t sheet_kind, OpenNotices& notices, std::span<const std::uint16_t> repaired,
                        const std::uint8_t* repaired_from) {
  if (!model || !settings || !priv) return 0;
  const SettingsContext context{model, SettingsView::OfBlock(settings, priv)};
  // The settings as they came, for the notice to say what each was.
  std::vector<std::uint8_t> was_settings(repaired_from ? repaired_from : settings,
                                         (repaired_from ? repaired_from : settings) + kSettingsBlockBytes);
  std::vector<std::uint8_t> was_priv(priv, priv + kPrinterDataRecordBytes);
  const SettingsContext was{model, SettingsView::OfBlock(was_settings.data(), was_priv.data())};
  ChangeLines changes;
  std::u16string texts[2];
  if (check_flags & kOpenCheckRules) {
    ChangeLines fixed;
    if (FixUpSettingsAtOpen(paper_fix, printer, context, was, fixed, repaired) == kOpenFixedWithNotice)
      changes = std::move(fixed);
  }
  const SettingResult<std::uint32_t> in_user_store = context.settings.Unsigned(DDMID::MarginsInUserStore);
  if (!in_user_store) return 0;
  std::uint32_t reset_to_user = *in_user_store;
  bool check_margins = margin_check;
  if (window) {
    GlobalPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2)));
    reset_to_user =
        IdentifySheetHost(window, info ? info->pPrinterName : nullptr, sheet_kind) != SheetHost::kPrintersFolder;
  } else {
    check_margins = check_margins && *in_user_store == 1;
  }
  if (check_margins) {
    MarginPaperList listed{};
    const int fits = CheckAllPaperMargins(printer, context, *in_user_store, listed);
    if (fits == kMarginCheckFailed) return 0;
    if (fits == kMarginsDoNotFit) {
      // The margins each paper had are read before they are reset.
      ChangeLines margins;
      if (BuildMarginResetLines(printer, context, *in_user_store, listed, margins) != 1 ||
          !ResetListedPaperMargins(printer, context, reset_to_user, listed))
        return 0;
      changes.Append(margins);
    }
  }
  if (!changes.empty()) texts[0] = FormatChangeNotice(notice_id, changes);
  if (check_flags & kOpenCheckOutputSize) {
    std::u16string text;
    if (CheckOutputSizeAtOpen(context, text) == kOutputSizeNotice) texts[texts[0].empty() ? 0 : 1] = std::move(text);
  }
  notices[0] = std::move(texts[0]);
  notices[1] = std::move(texts[1]);
  return 1;
}

}  // namespace vorlui
