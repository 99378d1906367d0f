// The UI plug-in's own rules over the values of its items: the constraints
// (which options a keyword may not take while others hold given values) and
// the dependency rules (which values change with a change). Both are tables
// of rows written once in a small text notation, read into condition lists
// when first used. The plug-in's feature model applies them to the sheet;
// whatever else sets a job's keywords (the print runner) checks them with
// the same tables.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vplat/windows.h"

namespace pscommon::rules {

enum class Connective : std::uint16_t { And = 1, Or = 2, EndOfGroup = 3, Last = 4 };

// A keyword's current value: options by keyword, numbers by selection.
struct RuleCondition {
  std::string keyword;
  std::vector<std::string> options;  // kind option
  LONG number = 0;                   // kind number
  bool is_number = false;
  bool negate = false;
  bool absent_result = false;  // the result when the keyword is not there
  Connective connective = Connective::Last;
};

// The current values the conditions read: false when the keyword is not in
// the feature list (or cannot be read).
struct Values {
  std::function<bool(const char* keyword, std::string* option)> option;
  std::function<bool(const char* keyword, LONG* number)> number;
};

// The condition that decided a true list: its keyword and, for an option
// condition, the keyword's current option.
struct Reason {
  std::string keyword;
  std::string option;
};

// Conditions joined by their connectives: within a group an OR chain binds
// before the AND that follows it; groups are alternatives. An empty list
// holds. `reason` is set when the list holds.
bool EvaluateConditions(const std::vector<RuleCondition>& conditions, const Values& values, Reason* reason = nullptr);

// Reads a condition list: conditions joined by " & ", " | " and " ; "
// (the end of a group); a condition is "KEYWORD OP VALUES" with OP "=", "!="
// (either may end in '?': true when the keyword is absent) or "=#" for a
// number, and VALUES separated by ','. An empty text is an empty list.
// Throws std::invalid_argument for text it cannot read.
std::vector<RuleCondition> ParseConditions(std::string_view text);

// While the conditions hold, the options of the keyword (with `except`:
// every option but these) are constrained. `message`: 1 for the generic
// conflict message, else a string id.
struct ConstraintRow {
  std::string keyword;
  std::vector<std::string> options;
  bool except = false;
  std::vector<RuleCondition> conditions;
  WORD message = 1;
};

// An action: the option a keyword is set to ("DEFAULT": its default) and
// what the user is told: 0 nothing, 2 listed among the changes, 23100 and
// up that message.
struct Action {
  std::string keyword;
  std::string option;
  DWORD notice = 0;
};

inline constexpr DWORD kNoticeListed = 2;

// Fires for a change of the keyword to a value that matches (options or a
// number, inverted by `negate`) while its conditions hold on the values
// before the change.
struct DependencyRule {
  RuleCondition change;
  std::vector<RuleCondition> conditions;
  std::vector<Action> actions;
};

const std::vector<ConstraintRow>& PluginConstraintTable();
const std::vector<DependencyRule>& DependencyRuleTable();

// Whether a change of `change.keyword` to `option` (or `number`) matches.
bool ChangeMatches(const RuleCondition& change, const char* option, const LONG* number);

}  // namespace pscommon::rules
