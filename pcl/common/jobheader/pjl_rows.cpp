// Which rows of the PJL item table a header writes: reading settings through
// the applicability rules, the repeat check over the row before, and the
// condition groups of a row.
#include "jobheader/pjl_builder.h"
#include "pclcommon/settings/applicability.h"
#include "pclcommon/settings/settings_records.h"

using vorl::DDMID;

// ---------------------------------------------------------------- settings

int PjlReadFailure(SettingStatus status) {
  return status == SettingStatus::NoRange ? kPjlSettingOutOfRange : kPjlSettingUnreadable;
}

// `info` is not tested here; BuildPjlJobHeader refuses a null one before anything is read.
SettingResult<SettingValue> PjlBuild::Setting(DDMID id) const { return ReadApplicable(info->settings, id); }

// The 0 makes ComparePjlCondition skip its size checks for these types.
std::int32_t PjlTypeSize(std::uint16_t type) {
  // Texts and LOGFONTs have no fixed size here.
  return type == kValueText || type == kValueLogFont ? 0 : GetSettingValueSize(nullptr, type, 0);
}

// ---------------------------------------------------------------- repeat check

PjlRowKey GetPjlRowKey(const ModelPjlItemRecord& row, bool jobattr_mode) {
  if (jobattr_mode && row.text.present()) {
    const std::u16string_view text = row.text.view();
    if (row.setting != DDMID::None) return {PjlKeySort::kAttributeWhole, std::u16string(text)};
    if (row.name.view() == kPjlJobAttr) {
      std::u16string_view key = text;
      // The opening quote is dropped and the '=' kept: a text of "NUP=4 behind a quote gives the
      // key NUP=, which is not found in NUPX=4.
      if (!key.empty() && key.front() == u'"') key.remove_prefix(1);
      const std::size_t equals = key.find(u'=');
      // SelectRow makes no repeat check for such a row and ends the header once its conditions
      // have been evaluated.
      if (equals == std::u16string_view::npos) return {PjlKeySort::kNone, {}};
      return {PjlKeySort::kAttributeCut, std::u16string(key.substr(0, equals + 1))};
    }
  }
  return {PjlKeySort::kName, std::u16string(row.name.view())};
}

bool IsPjlRepeat(const PjlItemMemory& memory, const PjlRowKey& key) {
  // One flag serves both keys. After a row that did not apply nothing is a repeat, so among
  // neighbouring rows with the same key the first that applies is written and the others are
  // passed over.
  if (!memory.written) return false;
  switch (key.sort) {
    case PjlKeySort::kName: return key.key == memory.name_key;
    case PjlKeySort::kAttributeWhole: return key.key == memory.attribute_key;
    case PjlKeySort::kAttributeCut: return memory.attribute_key.find(key.key) != std::u16string::npos;
    case PjlKeySort::kNone: return false;
  }
  return false;
}

void RememberPjlRow(PjlItemMemory& memory, const PjlRowKey& key, bool applies) {
  // Only the slot of this key's sort changes; the other keeps its older key, while the flag below
  // counts for both.
  std::u16string& slot = key.sort == PjlKeySort::kName ? memory.name_key : memory.attribute_key;
  // A key of 127 characters is remembered, one of 128 is not, and the next row is then no repeat
  // even if this one was written.
  if (key.key.size() >= kPjlKeyLimit) {
    slot.clear();
    memory.written = false;
    return;
  }
  slot = key.key;
  memory.written = applies;
}

// ---------------------------------------------------------------- conditions

namespace {

// Connectors 3 and 4 close a group; those other than 2, 3 and 4 join a condition to the next as
// "and".
constexpr std::uint8_t kConnectorOr = 2;

bool EndsGroup(std::uint8_t connector) { return connector == 3 || connector == 4; }

// The operator's test on the order of the setting against the operand
// (-1, 0 or 1).
bool Test(std::uint8_t op, int order) {
  switch (op) {
    case 1: case 7: case 8: case 10: case 11: case 12: return order == 0;
    case 2: return order != 0;
    case 3: return order < 0;
    case 4: return order <= 0;
    case 5: return order > 0;
    case 6: return order >= 0;
    default: return false;
  }
}

bool IsKnownOperator(std::uint8_t op) { return op >= 1 && op <= 12 && op != 9; }

}  // namespace

// A malformed condition gives a negative result, not a false one. Type, size and operator are
// checked before the missing operand, so they count even where there is nothing to compare.
int ComparePjlCondition(const ModelValueItem& condition, const SettingsView& settings, bool& holds) {
  holds = false;
  const SettingResult<SettingValue> read = ReadApplicable(settings, condition.setting);
  if (!read) return PjlReadFailure(read.status());
  const SettingValue& setting = *read;
  const ModelTypedValue& operand = condition.operand;
  if (operand.type != setting.type) return kPjlOperandTypeMismatch;
  const std::int32_t width = PjlTypeSize(setting.type);
  if (width != 0 && (setting.size != width || (operand.has_value() && operand.length != width)))
    return kPjlBadValueSize;
  const std::uint8_t op = condition.op;
  switch (setting.type) {
    case kValueInt32:
    case kValueText:
      // Flags and texts can only be equal or unequal, so operators on order are refused.
      if (op != 1 && op != 2) return kPjlBadFlagOrTextOperator;
      break;
    case kValueShort:
    case kValueUShort:
    case kValueLong:
    case kValueULong:
    case kValueByte:
    case kValueFontLong:
      if (!IsKnownOperator(op)) return kPjlBadOperator;
      break;
    default: return kPjlBadOperandType;
  }
  // A condition without an operand does not hold.
  if (!operand.has_value()) return 0;

  if (setting.type == kValueText) {
    // The field's text, bounded by its size; equal or not.
    const int order = setting.Text() == std::u16string_view(static_cast<const WCHAR*>(operand.value)) ? 0 : 1;
    // Order 1 only means "different" here, which is enough for operators 1 and 2.
    holds = Test(op, order);
    return 0;
  }
  const std::int16_t order = CompareTypedValues(setting.type, setting.slot, operand.value);
  if (order == 2) return kPjlBadOperandType;
  holds = Test(op, order);
  return 0;
}

// A row applies when one group holds. Within a group conditions are joined by "and", and a run of
// "or" connectors makes alternatives. With A or B, and C: if A holds, B is skipped and C is
// tested; if A fails, B must hold. On a negative result `applies` is still true, so the result
// must be tested first.
int EvaluatePjlConditions(const std::vector<ModelValueItem>& conditions, const SettingsView& settings,
                          bool& applies) {
  applies = true;
  const std::size_t n = conditions.size();
  // True at the start, so a row without conditions applies.
  bool last_held = true;
  std::size_t i = 0;
  while (i < n) {
    bool held = false;
    const int r = ComparePjlCondition(conditions[i], settings, held);
    if (r < 0) return r;
    last_held = held;
    const std::uint8_t connector = conditions[i].connector;
    if (held) {
      if (EndsGroup(connector)) return 0;
      if (connector == kConnectorOr) {
        // The other alternatives of this one are passed over, up to the last.
        std::size_t j = i + 1;
        while (j < n && conditions[j].connector == kConnectorOr) ++j;
        // The last alternative closes the group, so the row applies and later groups are not read.
        if (j >= n || EndsGroup(conditions[j].connector)) return 0;
        i = j + 1;
        continue;
      }
      ++i;
      continue;
    }
    if (connector == kConnectorOr) {
      ++i;
      continue;
    }
    // The group fails: go on with the next group, if there is one.
    std::size_t end = i;
    while (end < n && !EndsGroup(conditions[end].connector)) ++end;
    // No condition follows the failed group, so no other group can save the row.
    if (end + 1 >= n) {
      applies = false;
      return 0;
    }
    i = end + 1;
  }
  // Reached when the list ends without a closing connector: the last condition tested decides.
  applies = last_held;
  return 0;
}
