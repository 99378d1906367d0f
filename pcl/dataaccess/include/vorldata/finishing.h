// Finishing positions: the staple (320), punch (341) and position (267)
// choices are made relative to the page as the user sees it; the device
// values kept beside them (326, 344, 325) are absolute and depend on the
// orientation (Orientation) and the position class (PagesPerSheet). These
// routines derive a device value from a choice, and map a device value back
// to the choice it corresponds to.
#pragma once

#include <cstdint>

namespace vorl {

// One position rule: when the orientation equals `key` and the position
// class falls in `kind` (1: classes 1, 4, 16; 2: classes 2, 8, 32), the rule
// gives `first` or `second`. A list of rules ends with a rule of kind 99.
struct PositionRule {
  std::uint16_t key;
  std::uint16_t kind;
  std::uint16_t first;
  std::uint16_t second;
};

inline constexpr std::uint16_t kPositionRuleEnd = 99;

// What rules are matched against: the orientation and the position class.
struct PositionKey {
  std::uint16_t orientation;
  std::uint16_t position_class;
};

// Input of the forward derivation: the key and the new staple or punch value.
struct FinishingDerivation {
  PositionKey key;
  std::uint16_t value;
};

// Input of the reverse mappings: the key and the device value to map back.
struct FinishingReverseInput {
  PositionKey key;
  std::uint16_t unused;
  std::uint16_t device_value;
};

// Which value of a matching rule MatchPositionRule delivers.
inline constexpr std::uint16_t kDeliverSecond = 1;
inline constexpr std::uint16_t kDeliverFirst = 2;

// Finds the first rule of `rules` that matches `key` and gives its second
// value (which == 1) or its first (any other which). 0 on a match; 1 when no
// rule matches, the list is empty, a rule with the key carries an unknown
// kind, or an argument is null.
[[nodiscard]] std::uint16_t MatchPositionRule(std::uint16_t which, const PositionRule* rules,
                                              const PositionKey* key, std::uint16_t* out) noexcept;

// The device value for a new staple (id 320, into 326) or punch (id 341,
// into 344) value. 0 and the value in `out`; 1 for another id, a null
// argument, a value no row of the value table holds, or no matching rule.
[[nodiscard]] std::uint16_t DeriveFinishingSetting(std::uint16_t id, const FinishingDerivation* record,
                                                   std::uint16_t* out) noexcept;

// The value of FinishingPositionDevice for a value of FinishingPosition. False when the value
// has no mapping.
[[nodiscard]] bool MapLinkedSettingCode(std::uint16_t value267, std::uint16_t& value325) noexcept;

// The value of FinishingPosition that a value of 325 (the record's device value)
// corresponds to under the record's orientation and class. 0 and the value in
// `out`; 1 for a null argument, a device value other than 0-4, or no match.
[[nodiscard]] std::uint16_t MapFinishingPosition(const FinishingReverseInput* record,
                                                 std::uint16_t* out) noexcept;

// The staple (id 320) or punch (id 341) value that a device value of 326 or
// 344 corresponds to. 0 and the value in `out`; 1 for another id, a null
// argument, a device value in no row of the device value table, or no match.
[[nodiscard]] std::uint16_t MapStaplePunchPosition(std::uint16_t id, const FinishingReverseInput* record,
                                                   std::int16_t* out) noexcept;

}  // namespace vorl
