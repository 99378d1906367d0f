// ApplySettingChange: one change judged by the built-in rules and the model's
// rules; and the settings the sheet's stamp commands need.
#include <cstring>
#include <string>

#include "base/global_text.h"
#include "constraints/constraint_internal.h"
#include "drivershared/handles.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stamps/stamps_store.h"
#include "vorldata/setting_values.h"

using vorl::DDMID;
namespace page_layout = vorl::setting_value::page_layout;
namespace setting_value = vorl::setting_value;

namespace {

// Nested evaluations: mode 1 asks mode 0 about the settings of a holding
// group, and nothing deeper. The limit only guards against a cycle.
constexpr int kMaxNesting = 4;
// Counted per thread, so parallel callers do not use up each other's limit.
thread_local int nesting = 0;

struct NestingGuard {
  NestingGuard() { ++nesting; }
  ~NestingGuard() { --nesting; }
};

// A number setting's first 16 bits (a byte as it is).
bool ReadNumber(const SettingsContext* context, DDMID id, std::uint16_t& out) {
  const SettingResult<std::int32_t> v = context->settings.Int(id);
  if (!v) return false;
  out = static_cast<std::uint16_t>(*v);
  return true;
}

bool ReadText(const SettingsContext* context, DDMID id, std::u16string& out) {
  const SettingResult<std::u16string_view> text = context->settings.Text(id);
  if (!text) return false;
  out = std::u16string(*text);
  return true;
}

// The built-in rules: 0 applied (kind written into the result), 6 the setting
// has none, else the failure status.
PclStatus ApplyBuiltInRules(HANDLE printer, const SettingsContext* context, const ChangeItem* change,
                            ChangeResult* result, IdList& involved) {
  const bool has_value = change->value != nullptr;
  // Without a value the change asks about the setting as stored. The 0 is only a filler then, so
  // the cases that use the value test has_value first.
  const std::uint16_t value = has_value ? TypedValueToShort(change->type, change->value) : 0;
  std::uint16_t kind = conflict_kind::kNone;
  DDMID ids[2] = {};
  int id_count = 0;
  switch (change->id) {
    case DDMID::ColorManagement:
      if (has_value && change->type != kValueUShort) return kResolveFailed;
      if (has_value && value == setting_value::kSystemColourMatching) {
        const int recent = IsRecentWindows(nullptr);
        if (recent < 0) return kResolveFailed;
        if (recent == 0) kind = conflict_kind::kRefused;
      }
      break;
    case DDMID::PageLayout:
      // Only a change to poster is judged here, not a stored one. A stored watermark name raises
      // the question and goes on the involved list.
      if (has_value && value == page_layout::kPoster) {
        std::u16string name;
        if (!ReadText(context, DDMID::WatermarkName, name)) return kResolveFailed;
        if (!name.empty()) {
          kind = conflict_kind::kAskDependents;
          ids[id_count++] = DDMID::WatermarkName;
        }
      }
      break;
    case DDMID::LockedSwitch:
      kind = conflict_kind::kHidden;
      break;
    case DDMID::WatermarkFirstPageOnly:
    case DDMID::StampChoose:
      // Judged only as stored: a poster layout or an empty watermark name refuses the setting. A
      // change that carries a value gets no conflict from this rule.
      if (!has_value) {
        std::uint16_t layout = 0;
        std::u16string name;
        if (!ReadNumber(context, DDMID::PageLayout, layout) || !ReadText(context, DDMID::WatermarkName, name))
          return kResolveFailed;
        if (layout == page_layout::kPoster || name.empty()) {
          kind = conflict_kind::kRefused;
          ids[id_count++] = DDMID::PosterTiles;
          ids[id_count++] = DDMID::WatermarkName;
        }
      }
      break;
    case DDMID::UiBuildsPjlHeaders:
    case DDMID::AnnotationLock:
      // Leaving through the common end, not as kResolveNoRule, marks these ids as having a
      // built-in rule. ApplySettingChange then keeps the cleared result instead of putting the
      // previous one back.
      break;
    case DDMID::StampAdd: {
      if (!has_value) {
        std::uint16_t layout = 0;
        if (!ReadNumber(context, DDMID::PageLayout, layout)) return kResolveFailed;
        if (layout == page_layout::kPoster) {
          kind = conflict_kind::kRefused;
          ids[id_count++] = DDMID::PosterTiles;
          break;
        }
      }
      std::uint32_t stored = 0;
      if (CountStamps(printer, &stored, context->model) != kStampOk) return kResolveFailed;
      if (stored >= kMaxStoredStamps) {
        kind = conflict_kind::kAskDependentsOrUndo;
        ids[id_count++] = DDMID::WatermarkName;
      }
      break;
    }
    case DDMID::StampCheck:
      if (!has_value) {
        std::uint16_t layout = 0;
        std::u16string name;
        if (!ReadNumber(context, DDMID::PageLayout, layout) || !ReadText(context, DDMID::WatermarkName, name))
          return kResolveFailed;
        // The order matters: the store is asked only when the layout is not poster and the name is
        // not empty. An answer other than kStampOk, a failed lookup included, refuses the setting.
        if (layout == page_layout::kPoster || name.empty() ||
            StampExists(printer, name.c_str(), context->model) != kStampOk) {
          kind = conflict_kind::kRefused;
          ids[id_count++] = DDMID::PosterTiles;
          ids[id_count++] = DDMID::WatermarkName;
        }
      }
      break;
    default:
      return kResolveNoRule;
  }
  result->conflict_kind = kind;
  for (int i = 0; i < id_count; ++i)
    if (involved.Add(ids[i]) == kResolveNoMemory) return kResolveNoMemory;
  // The range test relies on the numeric order of the DDMID values. Only ids with a case above get
  // this far, as the default case has returned.
  if (change->id == DDMID::WatermarkFirstPageOnly || (change->id >= DDMID::StampAdd && change->id <= DDMID::StampCheck)) {
    // The related ids only point the user at other settings: one left out for
    // want of memory changes no setting.
    (void)AddIdToList(DDMID::PosterTiles, kRelatedInline, &result->related, &result->related_count);
    (void)AddIdToList(DDMID::WatermarkName, kRelatedInline, &result->related, &result->related_count);
  }
  return kResolveOk;
}

bool InFilter(const std::uint16_t* filter, DDMID id) {
  for (const std::uint16_t* p = filter; *p; ++p)
    if (*p == vorl::to_u16(id)) return true;
  return false;
}

// The model's rules for the change: 0, 6 nothing to evaluate, else a failure.
PclStatus EvaluateFeatureRules(std::uint16_t mode, HANDLE printer, const SettingsContext* context,
                               const ChangeItem* change, const std::uint16_t* filter, const ChangeResult* previous,
                               ChangeResult* result, IdList* involved, int plain_lookup) {
  // A null or empty filter lets every change through. Otherwise the changed id, or an id related
  // to it in the previous result, has to be listed; the current result was cleared before the
  // rules ran.
  if (filter && *filter) {
    bool wanted = InFilter(filter, change->id);
    for (std::uint16_t i = 0; !wanted && i < previous->related_count; ++i)
      wanted = InFilter(filter, vorl::to_ddmid(previous->related[i]));
    if (!wanted) return kResolveNoRule;
  }
  const void* lookup = nullptr;
  ChangeValue value;
  // With plain_lookup 1 the record search gets the setting's id but no value. JudgeAndApply runs
  // both ways to collect the rules with and without those of the option.
  if (plain_lookup != 1) {
    if (!value.Read(context, change)) return kResolveNoRule;
    lookup = value.data;
  }
  ModelRecordKind kind{};
  ModelRecordPtr record;
  // A setting the model has no record of has no rules; one whose record
  // cannot be read may have any.
  const PclStatus found =
      FindModelRecordByValue(true, context->model->model, context->model->base, change->id, lookup, kind, record);
  if (found == kPclNotFound) return kResolveNoRule;
  if (found != kPclOk) return kResolveFailed;
  switch (kind) {
    case ModelRecordKind::kOptionFeature:
    case ModelRecordKind::kSettingFeature:
    case ModelRecordKind::kOptionFeatureOption:
    case ModelRecordKind::kSettingFeatureOption:
      break;
    default:
      // A record of another kind is not walked but counts as evaluated, so the previous result is
      // not restored.
      return kResolveOk;
  }
  std::uint16_t** list = involved ? &involved->ids : nullptr;
  std::uint16_t* count = involved ? &involved->count : nullptr;
  for (int pass = 0; pass < 2; ++pass) {
    const PclStatus s =
        EvaluateRuleList(mode, 1, pass, printer, context, change, result, record.get(), nullptr, nullptr, list, count);
    if (s != kResolveOk) return s;
  }
  return kResolveOk;
}

}  // namespace

// Runs ApplySettingChange on each id without a value and stops at the first refusal or failure, so
// order counts: if the first id fails and the second would be refused, the answer is 2.
int AnyInvolvedSettingRefused(HANDLE printer, const SettingsContext* context, const std::uint16_t* ids,
                              std::uint16_t count) {
  if (count == 0) return 0;
  ResultPtr scratch(AllocChangeResult());
  if (!scratch) return 2;
  for (std::uint16_t i = 0; i < count; ++i) {
    const PclStatus s =
        ApplySettingChange(kResolveNormal, printer, context->model, context->settings.devmode_data(),
                           context->settings.record_data(), nullptr, vorl::to_ddmid(ids[i]), 0, nullptr, scratch.get(),
                           nullptr, 0);
    if (s != kResolveOk) return 2;
    // Read before the clearing, which resets the kind. Without the clearing, a next setting that
    // has no rules would get this one's outcome back as its previous result.
    const bool refused = scratch->conflict_kind == conflict_kind::kRefused;
    ClearChangeResult(scratch.get());
    if (refused) return 1;
  }
  return 0;
}

// Judges a change by the built-in rules and then the model's rules, both writing into the same
// cleared result; a null value judges the setting as stored. When neither has anything to say, the
// caller's earlier result comes back with kResolveOk. That result must be set up as
// AllocChangeResult does it, because its lists are copied and released here.
PclStatus ApplySettingChange(std::uint16_t mode, HANDLE printer, ModelContext* model, void* devmode, void* record,
                             const std::uint16_t* filter, DDMID id, std::uint16_t type, const void* value,
                             ChangeResult* result, std::uint16_t** involved, int plain_lookup) {
  if (!model || !devmode || !record || !result) return kResolveFailed;
  if (involved) *involved = nullptr;
  if (!printer) return kResolveFailed;
  // Four evaluations may be open at once on a thread; a fifth fails. A kResolveDefaults change
  // with a value takes two of them, as it calls itself.
  if (nesting >= kMaxNesting) return kResolveFailed;
  NestingGuard guard;

  const SettingsContext context{model, SettingsView::OfBlock(devmode, record)};
  const ChangeItem change{id, type, const_cast<void*>(value)};

  if (mode == kResolveDefaults && value) {
    // Judge the settings as they are first: a setting that already conflicts
    // is not judged on its new value.
    ResultPtr working(AllocChangeResult());
    if (!working) return kResolveNoMemory;
    // The inner run needs the earlier result too: its related ids take part in the filter, and it
    // is restored when no rule applies.
    if (CopyChangeResult(working.get(), result) != kResolveOk) return kResolveNoMemory;
    // The null value keeps this to one extra level, because the inner call cannot enter this
    // branch again.
    const PclStatus inner =
        ApplySettingChange(mode, printer, model, devmode, record, filter, id, type, nullptr, working.get(), involved,
                           plain_lookup);
    if (involved && *involved) {
      GlobalFree(*involved);
      *involved = nullptr;
    }
    const std::uint16_t k = working->conflict_kind;
    // For these four kinds the caller gets the ids and bits of the stored conflict but the kind
    // kNone, and the new value is not judged. Other kinds, and a failed inner run, go on to the
    // full evaluation.
    if (inner == kResolveOk && (k == conflict_kind::kRefused || k == conflict_kind::kHidden ||
                                k == conflict_kind::kRuleNotice || k == conflict_kind::kAskDependentsOrUndo)) {
      if (CopyChangeResult(result, working.get()) != kResolveOk) return kResolveNoMemory;
      result->conflict_kind = conflict_kind::kNone;
      return kResolveOk;
    }
  }

  ResultPtr previous(AllocChangeResult());
  if (!previous || CopyChangeResult(previous.get(), result) != kResolveOk) return kResolveNoMemory;
  ClearChangeResult(result);

  IdList list;
  PclStatus status = ApplyBuiltInRules(printer, &context, &change, result, list);
  if (status != kResolveOk && status != kResolveNoRule) return status;
  const bool built_in = status == kResolveOk;
  status = EvaluateFeatureRules(mode, printer, &context, &change, filter, previous.get(), result,
                                involved ? &list : nullptr, plain_lookup);
  if (status == kResolveNoRule) {
    status = kResolveOk;
    // A setting with neither a built-in case nor a model record gets its earlier result back,
    // while StampChoose without a model record keeps what the built-in rule wrote.
    if (!built_in && CopyChangeResult(result, previous.get()) != kResolveOk) return kResolveNoMemory;
  }
  if (status != kResolveOk) return status;

  if (involved && list.count > 0) {
    // The changed setting closes the list unless it is already there. A change to poster with a
    // stored name and no model rules gives WatermarkName, PageLayout, 0, the last slot zeroed by
    // GPTR. The caller frees the list with GlobalFree.
    if (list.Add(id) != kResolveOk) return kResolveNoMemory;
    auto* out =
        static_cast<std::uint16_t*>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(list.count) + 1) * sizeof(std::uint16_t)));
    if (!out) return kResolveNoMemory;
    std::memcpy(out, list.ids, list.count * sizeof(std::uint16_t));
    *involved = out;
  }
  return kResolveOk;
}

// Applies the same count and limit as the StampAdd rule: 3 while there is room, 11 with reason 3
// once the limit is reached. AdjustmentObjectKind gets 9 before the printer is looked at; other
// ids fail.
PclStatus CheckStampLimit(HANDLE printer, const SettingsContext* context, const ChangeItem* change, void*,
                          std::uint16_t* reason) {
  if (!context || !change) return kResolveFailed;
  if (change->id == DDMID::AdjustmentObjectKind) return 9;
  if (change->id != DDMID::StampAdd || !printer) return kResolveFailed;
  std::uint32_t stored = 0;
  if (CountStamps(printer, &stored, context->model) != kStampOk) return kResolveFailed;
  if (stored < kMaxStoredStamps) return 3;
  if (reason) *reason = 3;
  return 11;
}

// The outputs are filled only after the last allocation has succeeded, so a failure past the null
// check leaves them null and 0. On success the caller owns both lines, the array, and in each item
// the holder and the text it points to.
PclStatus BuildStampChoiceNotice(void* devmode, void* record, WCHAR** line1, WCHAR** line2, std::uint16_t* count,
                                 ChangeItem** items) {
  if (!line1 || !line2 || !count || !items) return kResolveFailed;
  *line1 = nullptr;
  *line2 = nullptr;
  *count = 0;
  *items = nullptr;
  const SettingsContext context{nullptr, SettingsView::OfBlock(devmode, record)};
  std::u16string name;
  if (!ReadText(&context, DDMID::WatermarkName, name)) return kResolveFailed;

  auto load = [](UINT id) {
    WCHAR buffer[128] = {};
    const HMODULE module = GetResourceModule();
    const int n = module ? LoadStringW(module, id, buffer, 128) : 0;
    return std::u16string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
  };
  // "\n\t%s : %s", cut to 128 characters with its terminator.
  auto line = [](const std::u16string& a, const std::u16string& b) {
    std::u16string s = u"\n\t" + a + u" : " + b;
    // With a title of 10 and a name of 120 characters the line would have 2 + 10 + 3 + 120 = 135
    // characters, so the last 8 are dropped.
    if (s.size() > 127) s.resize(127);
    return s;
  };
  const std::u16string title = load(vorlres::id(vorlres::StringId::kStampChoiceTitle));
  GlobalPtr<WCHAR> first(NewGlobalText(line(title, name)));
  GlobalPtr<WCHAR> second(NewGlobalText(line(title, load(vorlres::id(vorlres::StringId::kNoStamp)))));
  GlobalPtr<ChangeItem> array(static_cast<ChangeItem*>(GlobalAlloc(GPTR, 2 * sizeof(ChangeItem))));
  if (!first || !second || !array) return kResolveNoMemory;
  const DDMID ids[2] = {DDMID::WatermarkName, DDMID::WatermarkText};
  for (int i = 0; i < 2; ++i) {
    GlobalPtr<WCHAR> empty(NewGlobalText(u""));
    GlobalPtr<WCHAR*> holder(static_cast<WCHAR**>(GlobalAlloc(GPTR, sizeof(WCHAR*))));
    if (!empty || !holder) {
      // The array's owner frees only the array block, so items stored in earlier rounds are freed
      // by hand, the text before the holder that has its address.
      for (int j = 0; j < i; ++j) {
        GlobalFree(*static_cast<WCHAR**>(array.get()[j].value));
        GlobalFree(array.get()[j].value);
      }
      return kResolveNoMemory;
    }
    *holder = empty.release();
    array.get()[i] = ChangeItem{ids[i], kValueText, holder.release()};
  }
  *line1 = first.release();
  *line2 = second.release();
  *items = array.release();
  *count = 2;
  return kResolveOk;
}
