// Pieces of the constraint resolver shared by its source files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pclcommon/constraints/constraint_resolver.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/settings/settings_records.h"

// The width in bytes of a number of a value type (1, 4, 5, 10: 4; 2, 3: 2;
// 8: 1); 0 for texts, fonts and other types.
[[nodiscard]] inline std::int32_t NumberWidth(std::uint16_t type) {
  return type == kValueText || type == kValueLogFont ? 0 : GetSettingValueSize(nullptr, type, 0);
}

// A change's value (or a setting's stored value) in the form that
// CompareSettingValue takes: a number points at its bytes (zero-extended in
// the slot), a text at its characters.
struct ChangeValue {
  std::uint16_t type = 0;
  const void* data = nullptr;
  SettingValue stored;  // a stored value as read
  std::u16string text;  // a stored text, cut at the end of its field

  // The change's own value, or the stored value when it carries none.
  [[nodiscard]] bool Read(const SettingsContext* context, const ChangeItem* change);
  // A value read from the settings; false for a text without an address.
  [[nodiscard]] bool Take(const SettingValue& value);
};

// What one walk over a rule list works with.
struct RuleWalk {
  std::uint16_t mode;
  int collect;
  int pass;
  HANDLE printer;
  const SettingsContext* context;
  const ChangeItem* change;
  const ModelRecord* record;   // the setting or option record whose list is walked
  ChangeResult* result;        // collect mode only
  std::uint16_t* bits;         // the conflict source bits that holding groups add to
  std::uint16_t** involved;    // optional
  std::uint16_t* involved_count;
};

// The conditions of a rule (first pass: the groups; second pass: the trigger
// against the stored settings): 1 holds, 0 does not, 2 cannot be evaluated.
[[nodiscard]] int EvaluateConditions(const RuleWalk& walk, ModelRuleRecord* rule);

// Writes a rule's value items in order: 4 written, 3 without items, else the
// failing status.
[[nodiscard]] PclStatus ApplyRuleValues(const SettingsContext* context, const ModelRuleRecord* rule,
                                        std::uint16_t** list, std::uint16_t* count);

// Whether any listed setting, evaluated as it is stored, has a conflict of
// kind 1: 1 yes, 0 no, 2 when an evaluation fails.
[[nodiscard]] int AnyInvolvedSettingRefused(HANDLE printer, const SettingsContext* context, const std::uint16_t* ids,
                                            std::uint16_t count);

// Owner of a change result.
struct ResultDeleter {
  void operator()(ChangeResult* r) const noexcept { FreeChangeResult(r); }
};
using ResultPtr = std::unique_ptr<ChangeResult, ResultDeleter>;

// A growable id list with inline room for five entries.
struct IdList {
  std::uint16_t inline_ids[kChangeListInline] = {};
  std::uint16_t* ids = inline_ids;
  std::uint16_t count = 0;

  IdList() = default;
  IdList(const IdList&) = delete;
  IdList& operator=(const IdList&) = delete;
  ~IdList() { ReleaseIdList(inline_ids, kChangeListInline, &ids, &count); }
  [[nodiscard]] PclStatus Add(vorl::DDMID id) { return AddIdToList(id, kChangeListInline, &ids, &count); }
};
