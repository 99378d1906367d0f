// The rule walk: triggers, condition groups, the two passes, the action
// checks, and the writing of a fired rule's value items.
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "base/global_text.h"
#include "constraints/constraint_internal.h"
#include "pclcommon/constraints/paper_size_checks.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/settings/settings_records.h"

using vorl::DDMID;

namespace {

constexpr std::uint8_t kPairOperator = 9;

// Connector 3 or 4 closes a group, 2 offers the next condition as an alternative, and any other
// value requires the next condition as well. The walk treats 3 and 4 alike.
bool EndsGroup(std::uint8_t connector) { return connector == 3 || connector == 4; }

// These operators are tested in two halves: CompareSettingValue takes them as plain equality, then
// CheckConditionSize looks at the paper. The set has to agree with the operators that both of
// those accept.
bool IsSizeConditionOperator(std::uint8_t op) {
  return op == 7 || op == 8 || op == 10 || op == 11 || op == 12;
}

// The i-th value of an operand as CompareSettingValue takes it.
const void* OperandElement(const ModelTypedValue& operand, std::uint32_t i) {
  // Text ignores the index, so callers must treat a text operand as a single value. Numbers lie
  // packed, length bytes each: element 2 of a two-byte operand starts at byte 4.
  if (operand.type == model_type::kText) return operand.value;
  return static_cast<const std::uint8_t*>(operand.value) + static_cast<std::size_t>(i) * operand.length;
}

// The rule lists of a setting or option record; false for another kind.
bool RuleLists(const ModelRecord* record, const std::vector<std::uint16_t>*& first,
               const std::vector<std::uint16_t>*& second) {
  if (const auto* f = dynamic_cast<const ModelFeatureRecord*>(record)) {
    first = &f->first_rules;
    second = &f->second_rules;
    return true;
  }
  if (const auto* o = dynamic_cast<const ModelOptionRecord*>(record)) {
    first = &o->first_rules;
    second = &o->second_rules;
    return true;
  }
  return false;
}

// The size-pair key of a condition with operator 9, or 0 when the condition
// cannot hold.
std::uint16_t SizePairKey(const SettingsContext* context, const ChangeItem* change, const ModelValueItem* item,
                          const ModelRecord* record) {
  // The record at hand answers only for the setting being changed: a feature when the condition
  // has no operand, an option when the change's value equals the operand's first element. Other
  // combinations fall through to the model lookup below.
  if (record && item->setting == change->id) {
    if (const auto* f = dynamic_cast<const ModelFeatureRecord*>(record)) {
      if (!item->operand.has_value()) return f->size_pair_key;
    } else if (const auto* o = dynamic_cast<const ModelOptionRecord*>(record)) {
      ChangeValue value;
      if (item->operand.has_value() && value.Read(context, change) &&
          CompareSettingValue(1, value.type, value.data, item->operand.type, OperandElement(item->operand, 0)) ==
              kCompareTrue)
        return o->size_pair_key;
    }
  }
  if (!context->model || !item->operand.has_value()) return 0;
  // A number is looked up zero-extended, as the option it meets may be wider.
  alignas(8) std::uint8_t slot[8];
  const void* lookup = item->operand.value;
  if (item->operand.type != model_type::kText) {
    CopyModelNumber(std::span(static_cast<const std::uint8_t*>(item->operand.value), item->operand.length), slot);
    lookup = slot;
  }
  ModelRecordKind kind{};
  ModelRecordPtr found;
  if (FindModelRecordByValue(true, context->model->model, context->model->base, item->setting, lookup, kind,
                             found) != kPclOk)
    return 0;
  if (const auto* f = dynamic_cast<const ModelFeatureRecord*>(found.get())) return f->size_pair_key;
  if (const auto* o = dynamic_cast<const ModelOptionRecord*>(found.get())) return o->size_pair_key;
  return 0;
}

// Runs the action check that the rule's code names; `verdict` (3 or 1) stands
// for the codes without a check. Size bits of a range check that fires go to
// *bits.
int RunActionCheck(std::uint16_t mode, const SettingsContext* context, const ChangeItem* change,
                   const ModelRuleRecord* rule, int verdict, std::uint16_t* bits) {
  // The checks answer 1 for fires, 0 for does not and 2 for cannot be decided. A code without a
  // check hands the verdict through, so a rule that got 3 or 1 from its conditions still fires.
  const std::uint16_t code = rule->flags & kRuleActionMask;
  switch (code) {
    case kActionInputTray:
    case kActionSecondSource:
    case kActionOutputTray:
    case kActionMpTrayPaper:
    case kActionExtraTrayPaper:
    case kActionExtraTrayPaperOutputTray:
    case kActionMpTrayPaperOutputTray:
    case kActionCoverSheetTray: {
      // A scratch word: a check that passes clears its bits, which must not
      // wipe the bits that earlier rules of this evaluation reported.
      std::uint16_t scratch = 0;
      const PclStatus s = CheckRangeAction(mode, context, change, rule, &scratch);
      if (s == 1 && bits) *bits |= scratch;
      return s;
    }
    case kActionPaperLimits:
      return CheckPaperSizeLimits(mode, context, change, rule);
    case kActionUprightOnly:
    case kActionTurnedOnly:
    case kActionNeitherWay:
      return CheckCustomSizeOrientation(mode, context, change, rule, code);
    default:
      return verdict;
  }
}

// The first pass lists the settings of the conditions and those that the action check reads. Any
// other pass tests the trigger itself, so the trigger's setting is the only one listed.
void CollectRuleSettings(int pass, const ModelRuleRecord* rule, ChangeResult* result) {
  // Related ids only point the user at other settings; one lost for want of
  // memory changes none.
  auto add = [result](DDMID id) { (void)AddIdToList(id, kRelatedInline, &result->related, &result->related_count); };
  if (pass != 0) {
    add(rule->trigger.setting);
    return;
  }
  for (const auto& item : rule->conditions) add(item.setting);
  // The settings each action check reads besides the conditions.
  using enum DDMID;
  static constexpr DDMID kInputTrayCheck[] = {OutputPaper, PaperSize, InputTray, DefaultSource};
  static constexpr DDMID kSecondSourceCheck[] = {OutputPaper, PaperSize, SecondSourceTray};
  static constexpr DDMID kOutputTrayCheck[] = {OutputPaper, PaperSize, OutputTray};
  static constexpr DDMID kMpTrayPaperCheck[] = {MpTrayPaper};
  static constexpr DDMID kExtraTrayPaperCheck[] = {ExtraTrayPaper};
  static constexpr DDMID kExtraTrayOutputCheck[] = {ExtraTrayPaper, OutputTray};
  static constexpr DDMID kMpTrayOutputCheck[] = {MpTrayPaper, OutputTray};
  static constexpr DDMID kCoverSheetTrayCheck[] = {OutputPaper, PaperSize, CoverSheetTray};
  std::span<const DDMID> ids;
  switch (rule->flags & kRuleActionMask) {
    case kActionInputTray: ids = kInputTrayCheck; break;
    case kActionSecondSource: ids = kSecondSourceCheck; break;
    case kActionOutputTray: ids = kOutputTrayCheck; break;
    case kActionMpTrayPaper: ids = kMpTrayPaperCheck; break;
    case kActionExtraTrayPaper: ids = kExtraTrayPaperCheck; break;
    case kActionExtraTrayPaperOutputTray: ids = kExtraTrayOutputCheck; break;
    case kActionMpTrayPaperOutputTray: ids = kMpTrayOutputCheck; break;
    case kActionCoverSheetTray: ids = kCoverSheetTrayCheck; break;
    default: break;
  }
  for (DDMID id : ids) add(id);
}

}  // namespace

// Afterwards data points into the change, into this object's slot or at its text, so it may be
// used only while both the change and this object live. Text in a change is held one level deeper:
// value is the address of a pointer to the characters.
bool ChangeValue::Read(const SettingsContext* context, const ChangeItem* change) {
  if (change->value) {
    type = change->type;
    data = change->type == kValueText ? static_cast<const void*>(*static_cast<WCHAR* const*>(change->value))
                                      : change->value;
    // A number is looked up among the model's options too, whose type the
    // model gives and may be wider than the change's: it is kept
    // zero-extended in the slot, as a stored value is.
    if (const std::int32_t width = NumberWidth(type); width > 0 && width <= std::int32_t{sizeof stored.slot}) {
      // Bytes above the value's width must be zero, or a wider read of the slot would pick up
      // leftovers. A two-byte value fills bytes 0 and 1 and leaves the rest clear.
      std::memset(stored.slot, 0, sizeof stored.slot);
      std::memcpy(stored.slot, change->value, static_cast<std::size_t>(width));
      data = stored.slot;
    }
    return data != nullptr;
  }
  const SettingResult<SettingValue> read = context->settings.Read(change->id);
  return read && Take(*read);
}

bool ChangeValue::Take(const SettingValue& value) {
  stored = value;
  type = stored.type;
  if (type != kValueText) {
    data = stored.slot;
    return true;
  }
  // Text without an address gives false, which EvaluateCondition counts as a condition that does
  // not hold. Otherwise the characters are copied, so that data does not depend on the buffer of
  // the settings.
  if (!stored.Address()) return false;
  text = std::u16string(stored.Text());
  data = text.c_str();
  return true;
}

// Answers 1 when the condition holds, 0 when it does not and 2 when it cannot be decided. A size
// test holds when the paper does not fit, and only then can bits be non-zero.
int EvaluateCondition(const SettingsContext* context, const ChangeItem* change, ModelValueItem* item,
                      const ModelRecord* record, std::uint16_t* bits) {
  if (bits) *bits = 0;
  if (!context || !change || !item) return 2;
  if (item->op == kPairOperator) {
    const std::uint16_t key = SizePairKey(context, change, item, record);
    if (key == 0) return 0;
    std::uint16_t found = 0;
    const PclStatus s = CheckSizePairFit(context, change, key, &found);
    if (s == kSizeDoesNotFit) {
      if (bits) *bits = found;
      return 1;
    }
    return s == kSizeFits ? 0 : 2;
  }
  // No row for the setting (or no text where one was read): the condition
  // does not hold; any other failed read leaves it unknown.
  const SettingResult<SettingValue> read = context->settings.Read(item->setting);
  if (read.status() == SettingStatus::NoRange) return 0;
  if (!read) return 2;
  ChangeValue stored;
  if (!stored.Take(*read)) return 0;
  if (ResolveValueArray(context->model ? context->model->model : nullptr, item->operand) != kPclOk) return 2;
  if (!item->operand.has_value()) return 2;
  const std::uint32_t n = item->operand.type == model_type::kText ? 1 : item->operand.count;
  // Not-equal starts out true and one equal value defeats it; the other operators start out false
  // and one match is enough. With stored value 4 and operand values 3 and 4, operator 1 holds at
  // the second value, while operator 2 stops there as not holding.
  bool holds = item->op == 2;
  for (std::uint32_t i = 0; i < n; ++i) {
    const PclStatus c =
        CompareSettingValue(item->op, stored.type, stored.data, item->operand.type, OperandElement(item->operand, i));
    if (c != kCompareTrue && c != kCompareFalse) return 2;
    if (item->op == 2 && c == kCompareFalse) {
      holds = false;  // equal to one of the values
      break;
    }
    if (item->op != 2 && c == kCompareTrue) {
      holds = true;
      break;
    }
  }
  if (!holds) return 0;
  // For the size operators the value match was only the first half. With operator 7, a matching
  // setting counts only if the user-defined paper also fails to fit the input tray.
  if (!IsSizeConditionOperator(item->op)) return 1;
  std::uint16_t found = 0;
  const PclStatus s = CheckConditionSize(context, change, item, &found);
  if (s == kSizeDoesNotFit) {
    if (bits) *bits = found;
    return 1;
  }
  return s == kSizeFits ? 0 : 2;
}

int EvaluateConditions(const RuleWalk& walk, ModelRuleRecord* rule) {
  if (RuleFilteredByMode(walk.mode, rule->flags)) return 0;
  if (walk.pass != 0) {
    std::uint16_t scratch = 0;  // the trigger's own bits speak of the stored settings
    // Outside the first pass the answer is turned round: a trigger that the stored settings meet
    // gives 0, and one that they do not meet gives 1.
    const int r = EvaluateCondition(walk.context, walk.change, &rule->trigger, walk.record, &scratch);
    if (walk.involved && AddIdToList(rule->trigger.setting, kChangeListInline, walk.involved, walk.involved_count) ==
                             kResolveNoMemory)
      return 2;
    if (r == 2) return 2;
    return r == 1 ? 0 : 1;
  }

  auto& items = rule->conditions;
  const std::size_t n = items.size();
  std::uint16_t group_inline[kChangeListInline] = {};
  std::uint16_t* group = group_inline;
  std::uint16_t group_count = 0;
  std::uint16_t group_bits = 0;
  struct Release {
    std::uint16_t* inline_ids;
    std::uint16_t** list;
    std::uint16_t* count;
    ~Release() { ReleaseIdList(inline_ids, kChangeListInline, list, count); }
  } release{group_inline, &group, &group_count};
  auto reset_group = [&] {
    ReleaseIdList(group_inline, kChangeListInline, &group, &group_count);
    group_bits = 0;
  };

  bool held = false;
  std::size_t i = 0;
  // A group is a chain of terms that must all hold, and a term is a run of alternatives.
  // Connectors 2, 0, 3 on A, B, C read as (A or B) and C: if A holds, B is passed over and C is
  // tested; if A and B fail, the walk jumps behind C. A group counts as held only when a closing
  // connector is reached, so a list that ends without one leaves its last group unheld. An
  // undecided condition ends the whole rule, even if an earlier group held.
  while (i < n) {
    std::uint16_t bits = 0;
    const int r = EvaluateCondition(walk.context, walk.change, &items[i], walk.record, &bits);
    if (r == 2) return 2;
    const std::uint8_t connector = items[i].connector;
    std::size_t group_end = n;  // set when the group holds
    if (r == 1) {
      group_bits |= bits;
      if (AddIdToList(items[i].setting, kChangeListInline, &group, &group_count) == kResolveNoMemory) return 2;
      if (EndsGroup(connector)) {
        group_end = i;
      } else if (connector == 2) {
        // The other alternatives of this "or" are passed over.
        std::size_t j = i + 1;
        while (j < n - 1 && items[j].connector == 2) ++j;
        // A last condition with connector 2 puts j at n. The clamp keeps the access below in
        // bounds, and the walk then runs out without closing the group.
        if (j >= n) j = n - 1;
        if (EndsGroup(items[j].connector)) {
          group_end = j;
        } else {
          i = j + 1;
          continue;
        }
      } else {
        ++i;
        continue;
      }
    } else {
      if (connector == 2) {
        ++i;
        continue;
      }
      // The last alternative has failed, so the group cannot hold and its remaining conditions are
      // not evaluated. Without a closing connector k stops at n and the loop ends.
      std::size_t k = i;
      while (k < n && !EndsGroup(items[k].connector)) ++k;
      i = k + 1;
      reset_group();
      continue;
    }

    // The group holds.
    i = group_end + 1;
    // In this mode a held group is set aside when one of its settings is refused, and the walk
    // goes on to the next group. The test comes before the bits are merged, so a group set aside
    // adds nothing to the result.
    if (walk.mode == kResolveDefaults) {
      const int refused = AnyInvolvedSettingRefused(walk.printer, walk.context, group, group_count);
      if (refused == 2) return 2;
      if (refused == 1) {
        reset_group();
        continue;
      }
    }
    if (walk.bits) *walk.bits |= group_bits;
    held = true;
    // Without a list of involved settings the first held group settles the answer. With one, the
    // walk goes on so that the settings and bits of the later held groups are gathered too.
    if (!walk.involved) return 1;
    for (std::uint16_t g = 0; g < group_count; ++g)
      if (AddIdToList(group[g], kChangeListInline, walk.involved, walk.involved_count) == kResolveNoMemory) return 2;
    reset_group();
  }
  return held ? 1 : 0;
}

namespace {

// One rule for one trigger value (null: the trigger has none): 3 holds
// without conditions, 1 holds, 0 does not, 2 does not concern the change.
int EvaluateRule(const RuleWalk& walk, ModelRuleRecord* rule, const void* trigger_value) {
  // A rule without conditions answers 3 before the trigger is compared and before the mode filter
  // of EvaluateConditions. The action checks apply that filter themselves.
  if (rule->conditions.empty()) return 3;
  // Collecting comes before the comparison, so the settings of a rule that turns out not to hold
  // are listed as related too.
  if (walk.collect && walk.result) CollectRuleSettings(walk.pass, rule, walk.result);
  if (trigger_value) {
    if (walk.change->id != rule->trigger.setting) return 2;
    ChangeValue value;
    if (!value.Read(walk.context, walk.change)) return 2;
    const PclStatus c =
        CompareSettingValue(rule->trigger.op, value.type, value.data, rule->trigger.operand.type, trigger_value);
    if (c == kCompareFalse) return 0;
    if (c != kCompareTrue) return 2;
  }
  return EvaluateConditions(walk, rule);
}

}  // namespace

// The items are written in the rule's order up to the first failure, and values written before it
// stay written.
PclStatus ApplyRuleValues(const SettingsContext* context, const ModelRuleRecord* rule, std::uint16_t** list,
                          std::uint16_t* count) {
  if (!context || !rule) return kResolveFailed;
  if (rule->actions.empty()) return kResolveNoneApplied;
  for (const auto& item : rule->actions) {
    const ModelTypedValue& v = item.operand;
    if (!v.has_value()) return kResolveFailed;
    // Each value is written from a copy of its own, in which the default
    // markers are replaced.
    alignas(8) std::uint8_t number[8] = {};
    std::u16string text;
    const WCHAR* text_address = nullptr;
    ChangeItem change{item.setting, v.type, nullptr};
    if (v.type == model_type::kText) {
      text = static_cast<const WCHAR*>(v.value);
      text_address = text.c_str();
      change.value = &text_address;
    } else {
      if (v.length == 0 || v.length > sizeof number) return kResolveFailed;
      std::memcpy(number, v.value, v.length);
      change.value = number;
    }
    // Markers must be replaced before the write, or the marker itself would be stored as the
    // value. The replacement lands in the local buffer, so the rule record keeps its marker.
    PclStatus s = ResolveChangeItemDefault(context, &change);
    if (s == kResolveOk) s = SetValueFromChange(context, &change);
    if (s != kResolveOk) return s;
    if (list && count && AddIdToList(item.setting, kChangeListInline, list, count) != kResolveOk) return kResolveFailed;
  }
  return kResolveApplied;
}

// With collect set, fired rules are only noted in the result; without it their values are written
// at once. As conditions read the settings live, a rule later in the list then sees what earlier
// ones wrote, so the order of the keys matters.
PclStatus EvaluateRuleList(std::uint16_t mode, int collect, int pass, HANDLE printer, const SettingsContext* context,
                           const ChangeItem* change, ChangeResult* result, const ModelRecord* record,
                           std::uint16_t** applied, std::uint16_t* applied_count, std::uint16_t** involved,
                           std::uint16_t* involved_count) {
  if (!context || !context->model || !change || !record) return kResolveFailed;
  if (collect && !result) return kResolveFailed;
  if (!collect && (!applied || !applied_count)) return kResolveFailed;
  if ((involved == nullptr) != (involved_count == nullptr)) return kResolveFailed;
  const std::vector<std::uint16_t>* first = nullptr;
  const std::vector<std::uint16_t>* second = nullptr;
  if (!RuleLists(record, first, second)) return kResolveFailed;
  const auto kind = pass == 0 ? ModelRecordKind::kFirstPassRule : ModelRecordKind::kSecondPassRule;

  std::uint16_t scratch_bits = 0;
  RuleWalk walk{mode, collect, pass, printer, context, change, record, collect ? result : nullptr,
                collect ? &result->conflict_bits : &scratch_bits, involved, involved_count};

  for (const std::uint16_t key : pass == 0 ? *first : *second) {
    ModelRecordPtr found;
    if (FindModelRecord(true, context->model->model, context->model->base, kind, key, 0, found) != kPclOk)
      return kResolveFailed;
    auto* rule = dynamic_cast<ModelRuleRecord*>(found.get());
    if (!rule) return kResolveFailed;
    ModelTypedValue& trigger = rule->trigger.operand;
    // A trigger that cannot be resolved skips this rule alone, whereas a rule record that cannot
    // be found fails the whole list.
    if (ResolveValueArray(context->model->model, trigger) != kPclOk) continue;

    // The trigger values to evaluate: one narrowed value, each value, or none.
    std::uint32_t begin = 0;
    std::uint32_t end = trigger.has_value() && trigger.type != model_type::kText ? trigger.count
                                                                               : (trigger.has_value() ? 1 : 0);
    // An equality trigger with several two-byte values is narrowed to the one that the change
    // equals. With values 2, 5, 9 and a change to 5, begin becomes 1 and end 2, so the rule is
    // evaluated once. Without a match the rule is skipped here, before EvaluateRule, so even a
    // rule without conditions does not fire and nothing is collected for it.
    if (end > 1 && trigger.length == 2 && rule->trigger.op == 1) {
      ChangeValue value;
      if (!value.Read(context, change)) continue;
      std::uint32_t match = end;
      for (std::uint32_t i = 0; i < end && match == end; ++i)
        if (CompareSettingValue(1, value.type, value.data, trigger.type, OperandElement(trigger, i)) == kCompareTrue)
          match = i;
      if (match == end) continue;
      begin = match;
      end = match + 1;
    }
    const bool without_values = end == 0;
    for (std::uint32_t i = begin; without_values ? i == 0 : i < end; ++i) {
      int r = EvaluateRule(walk, rule, without_values ? nullptr : OperandElement(trigger, i));
      if (r != 3 && r != 1) continue;
      r = RunActionCheck(mode, context, change, rule, r, walk.bits);
      if (r != 3 && r != 1) continue;
      if (collect) {
        if (AddFiredRuleId(pass, result, key) == kResolveNoMemory) return kResolveNoMemory;
        result->conflict_kind = MergeConflictKind(result->conflict_kind, rule->flags & 0xFF);
      } else if (ApplyRuleValues(context, rule, applied, applied_count) == kResolveFailed) {
        return kResolveFailed;
      }
      break;  // a rule fires at most once
    }
  }
  return kResolveOk;
}

// The rules are applied without testing their trigger, conditions or action check, so the caller
// must already have chosen them. A non-zero first_pass picks the first pass here, the reverse of
// pass in EvaluateRuleList, where 0 does. On failure the values of earlier keys stay written.
PclStatus ApplyRuleSetsByIds(int first_pass, const SettingsContext* context, std::uint16_t** list,
                             std::uint16_t* count, std::uint16_t n, const std::uint16_t* keys) {
  if (!context || !context->model || (n > 0 && !keys)) return kResolveFailed;
  const auto kind = first_pass ? ModelRecordKind::kFirstPassRule : ModelRecordKind::kSecondPassRule;
  bool any = false;
  for (std::uint16_t i = 0; i < n; ++i) {
    ModelRecordPtr found;
    if (FindModelRecord(false, context->model->model, context->model->base, kind, keys[i], 0, found) != kPclOk)
      return kResolveFailed;
    const auto* rule = dynamic_cast<const ModelRuleRecord*>(found.get());
    if (!rule) return kResolveFailed;
    const PclStatus s = ApplyRuleValues(context, rule, list, count);
    if (s == kResolveFailed) return kResolveFailed;
    if (s == kResolveApplied) any = true;
  }
  return any ? kResolveApplied : kResolveNoneApplied;
}
