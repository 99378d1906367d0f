// Finishing-position tables and the rule matcher behind the forward
// derivation (choice -> device value) and the reverse mappings.
#include "vorldata/finishing.h"

#include <array>
#include <cstddef>

#include "vorldata/setting_ids.h"

namespace vorl {
namespace {

// Marks a value-table row that no real punch value selects, and a device row
// that has no punch device value. Never matched as a value.
constexpr std::uint16_t kNoValue = 0xFFFF;

constexpr std::size_t kFinishingRows = 11;

// Column of the value and device value tables.
enum class Column { Staple, Punch };

// Per row: the staple and punch values that select it.
struct ValueRow {
  std::uint16_t staple;
  std::uint16_t punch;
};
constexpr std::array<ValueRow, kFinishingRows> kValueTable = {{
    {0, 0},
    {3, 2},
    {5, 3},
    {7, 4},
    {1, 1},
    {4, kNoValue},
    {2, kNoValue},
    {6, kNoValue},
    {8, kNoValue},
    {9, 5},
    {10, kNoValue},
}};

// Per output row: the device value of 326 (staple) and 344 (punch).
constexpr std::array<ValueRow, kFinishingRows> kDeviceValueTable = {{
    {0, 0},
    {0x0101, 0x0101},
    {0x0202, 0x0202},
    {0x0303, 0x0303},
    {0x0404, 0x0404},
    {0x0103, kNoValue},
    {0x0104, kNoValue},
    {0x0204, kNoValue},
    {0x0203, kNoValue},
    {0x0606, 0x0606},
    {0x0707, kNoValue},
}};

constexpr std::uint16_t column_value(const ValueRow& row, Column c) {
  switch (c) {
    case Column::Staple: return row.staple;
    case Column::Punch: return row.punch;
  }
  return kNoValue;
}

// First row whose entry in the column equals `value`; -1 for none.
constexpr int find_row(const std::array<ValueRow, kFinishingRows>& table, Column c, std::uint16_t value) {
  if (value == kNoValue) return -1;
  for (std::size_t r = 0; r < table.size(); ++r)
    if (column_value(table[r], c) == value) return static_cast<int>(r);
  return -1;
}

// Rows that map to themselves without rules.
constexpr bool is_direct_row(int row) { return row == 0 || row == 9 || row == 10; }

using RuleList = std::array<PositionRule, 5>;
constexpr PositionRule kEnd = {0, kPositionRuleEnd, 0, 0};

// Forward rule sets 1-8 (value rows 1-8). The second values are output rows;
// in orientation order: portrait & kind 1, landscape & kind 2, portrait &
// kind 2, landscape & kind 1.
constexpr std::array<RuleList, 8> kForwardRuleSets = {{
    {{{1, 1, 1, 1}, {2, 2, 1, 1}, {1, 2, 1, 3}, {2, 1, 1, 3}, kEnd}},
    {{{1, 1, 2, 4}, {2, 2, 2, 4}, {1, 2, 2, 1}, {2, 1, 2, 1}, kEnd}},
    {{{1, 1, 3, 2}, {2, 2, 3, 2}, {1, 2, 3, 4}, {2, 1, 3, 4}, kEnd}},
    {{{1, 1, 4, 3}, {2, 2, 4, 3}, {1, 2, 4, 2}, {2, 1, 4, 2}, kEnd}},
    {{{1, 1, 5, 6}, {2, 2, 5, 6}, {1, 2, 5, 5}, {2, 1, 5, 5}, kEnd}},
    {{{1, 1, 6, 5}, {2, 2, 6, 5}, {1, 2, 6, 8}, {2, 1, 6, 8}, kEnd}},
    {{{1, 1, 7, 7}, {2, 2, 7, 7}, {1, 2, 7, 6}, {2, 1, 7, 6}, kEnd}},
    {{{1, 1, 8, 8}, {2, 2, 8, 8}, {1, 2, 8, 7}, {2, 1, 8, 7}, kEnd}},
}};

// Reverse rules for 325 values 1-4; the first values are values of 267, in
// the order portrait & kind 1, portrait & kind 2, landscape & kind 1,
// landscape & kind 2.
constexpr std::array<RuleList, 4> kPositionReverseRules = {{
    {{{1, 1, 6, 0}, {1, 2, 5, 0}, {2, 1, 5, 0}, {2, 2, 6, 0}, kEnd}},
    {{{1, 1, 8, 0}, {1, 2, 4, 0}, {2, 1, 4, 0}, {2, 2, 8, 0}, kEnd}},
    {{{1, 1, 1, 0}, {1, 2, 3, 0}, {2, 1, 3, 0}, {2, 2, 1, 0}, kEnd}},
    {{{1, 1, 2, 0}, {1, 2, 7, 0}, {2, 1, 7, 0}, {2, 2, 2, 0}, kEnd}},
}};

// Reverse rules for device rows 1-8; the first values are value rows, in the
// same order as above.
constexpr std::array<RuleList, 8> kDeviceRowReverseRules = {{
    {{{1, 1, 1, 0}, {1, 2, 2, 0}, {2, 1, 2, 0}, {2, 2, 1, 0}, kEnd}},
    {{{1, 1, 3, 0}, {1, 2, 4, 0}, {2, 1, 4, 0}, {2, 2, 3, 0}, kEnd}},
    {{{1, 1, 4, 0}, {1, 2, 1, 0}, {2, 1, 1, 0}, {2, 2, 4, 0}, kEnd}},
    {{{1, 1, 2, 0}, {1, 2, 3, 0}, {2, 1, 3, 0}, {2, 2, 2, 0}, kEnd}},
    {{{1, 1, 6, 0}, {1, 2, 5, 0}, {2, 1, 5, 0}, {2, 2, 6, 0}, kEnd}},
    {{{1, 1, 5, 0}, {1, 2, 7, 0}, {2, 1, 7, 0}, {2, 2, 5, 0}, kEnd}},
    {{{1, 1, 7, 0}, {1, 2, 8, 0}, {2, 1, 8, 0}, {2, 2, 7, 0}, kEnd}},
    {{{1, 1, 8, 0}, {1, 2, 6, 0}, {2, 1, 6, 0}, {2, 2, 8, 0}, kEnd}},
}};

// Value of 325 for each value of 267 that has one.
constexpr std::array<std::uint16_t, 9> kLinkedCodeMap = {0, 3, 4, 3, 2, 1, 1, 4, 2};

bool column_of(std::uint16_t id, Column& c) {
  switch (id) {
    case to_u16(DDMID::StaplePosition): c = Column::Staple; return true;
    case to_u16(DDMID::PunchPosition): c = Column::Punch; return true;
    default: return false;
  }
}

}  // namespace

std::uint16_t MatchPositionRule(std::uint16_t which, const PositionRule* rules, const PositionKey* key,
                                std::uint16_t* out) noexcept {
  if (!rules || !key || !out) return 1;
  for (const PositionRule* rule = rules; rule->kind != kPositionRuleEnd; ++rule) {
    if (rule->key != key->orientation) continue;
    bool match = false;
    switch (rule->kind) {
      case 1: match = key->position_class == 1 || key->position_class == 4 || key->position_class == 16; break;
      case 2: match = key->position_class == 2 || key->position_class == 8 || key->position_class == 32; break;
      default: return 1;
    }
    if (match) {
      *out = which == kDeliverSecond ? rule->second : rule->first;
      return 0;
    }
  }
  return 1;
}

std::uint16_t DeriveFinishingSetting(std::uint16_t id, const FinishingDerivation* record,
                                     std::uint16_t* out) noexcept {
  Column c;
  if (!column_of(id, c) || !record || !out) return 1;
  const int row = find_row(kValueTable, c, record->value);
  if (row < 0) return 1;
  std::uint16_t out_row = static_cast<std::uint16_t>(row);
  if (!is_direct_row(row)) {
    if (MatchPositionRule(kDeliverSecond, kForwardRuleSets[row - 1].data(), &record->key, &out_row) != 0)
      return 1;
    if (out_row >= kFinishingRows) return 1;
  }
  *out = column_value(kDeviceValueTable[out_row], c);
  return 0;
}

bool MapLinkedSettingCode(std::uint16_t value267, std::uint16_t& value325) noexcept {
  if (value267 >= kLinkedCodeMap.size()) return false;
  value325 = kLinkedCodeMap[value267];
  return true;
}

std::uint16_t MapFinishingPosition(const FinishingReverseInput* record, std::uint16_t* out) noexcept {
  if (!record || !out) return 1;
  const std::uint16_t device = record->device_value;
  if (device == 0) {
    *out = 0;
    return 0;
  }
  if (device > kPositionReverseRules.size()) return 1;
  return MatchPositionRule(kDeliverFirst, kPositionReverseRules[device - 1].data(), &record->key, out);
}

std::uint16_t MapStaplePunchPosition(std::uint16_t id, const FinishingReverseInput* record,
                                     std::int16_t* out) noexcept {
  Column c;
  if (!column_of(id, c) || !record || !out) return 1;
  const int device_row = find_row(kDeviceValueTable, c, record->device_value);
  if (device_row < 0) return 1;
  std::uint16_t value_row = static_cast<std::uint16_t>(device_row);
  if (!is_direct_row(device_row)) {
    if (MatchPositionRule(kDeliverFirst, kDeviceRowReverseRules[device_row - 1].data(), &record->key,
                          &value_row) != 0)
      return 1;
    if (value_row >= kFinishingRows) return 1;
  }
  const std::uint16_t value = column_value(kValueTable[value_row], c);
  if (value == kNoValue) return 1;
  *out = static_cast<std::int16_t>(value);
  return 0;
}

}  // namespace vorl
