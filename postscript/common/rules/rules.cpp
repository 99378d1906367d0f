/*
 * Reads condition texts such as "$JobType = Secure,Delay" into lists and decides whether a list
 * holds for the current values. ParseConditions cuts the text at its connectives and stores with
 * each condition the connective that follows it; EvaluateConditions then walks the list from left
 * to right. An OR chain binds tighter than AND, and ';' starts another group, which is tried when
 * the one before it fails. The values come from the caller's two callbacks, asked anew for each
 * condition tested.
 */
#include "pscommon/rules/rules.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace pscommon::rules {
namespace {

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// A keyword without a value, or a missing callback, gives absent_result as it stands; negate is
// not applied, so "!=" does not turn an absent keyword into a match.
bool Holds(const RuleCondition& c, const Values& values, std::string* current) {
  if (c.is_number) {
    LONG number = 0;
    if (!values.number || !values.number(c.keyword.c_str(), &number)) return c.absent_result;
    return (number == c.number) != c.negate;
  }
  if (!values.option || !values.option(c.keyword.c_str(), current)) return c.absent_result;
  const bool listed = std::find(c.options.begin(), c.options.end(), *current) != c.options.end();
  return listed != c.negate;
}

RuleCondition ParseCondition(std::string_view text) {
  const std::vector<std::string> words = Split(text, ' ');
  if (words.size() != 3 || words[0].empty() || words[2].empty()) {
    throw std::invalid_argument("condition: " + std::string(text));
  }
  RuleCondition c;
  c.keyword = words[0];
  std::string op = words[1];
  // The '?' is cut off before the operator is compared, so "=?", "!=?" and "=#?" all work. The
  // empty check covers a doubled space, as in "A  b".
  if (!op.empty() && op.back() == '?') {
    c.absent_result = true;
    op.pop_back();
  }
  if (op == "=#") {
    char* end = nullptr;
    c.number = std::strtol(words[2].c_str(), &end, 10);
    if (*end != '\0') throw std::invalid_argument("number: " + words[2]);
    c.is_number = true;
    return c;
  }
  if (op != "=" && op != "!=") throw std::invalid_argument("operator: " + op);
  c.negate = op == "!=";
  c.options = Split(words[2], ',');
  return c;
}

}  // namespace

// The reason gets the condition that completed the match and is left alone on failure. For "A | B
// & C" with A holding, last stops at B, whose connective is And, so i goes on to C; if A and B
// both fail, B's And fails the group.
bool EvaluateConditions(const std::vector<RuleCondition>& conditions, const Values& values, Reason* reason) {
  const std::size_t count = conditions.size();
  auto decided = [&](std::size_t i, const std::string& current) {
    if (reason) *reason = {conditions[i].keyword, conditions[i].is_number ? std::string() : current};
    return true;
  };
  std::size_t i = 0;
  while (i < count) {
    std::string current;
    const RuleCondition& c = conditions[i];
    if (Holds(c, values, &current)) {
      if (c.connective == Connective::Or) {
        // The rest of the OR chain is not needed: on to its last member.
        std::size_t last = i;
        while (last < count && conditions[last].connective == Connective::Or) ++last;
        if (last >= count) return decided(i, current);
        const Connective after = conditions[last].connective;
        if (after == Connective::Last || after == Connective::EndOfGroup) return decided(i, current);
        i = last + 1;
        continue;
      }
      if (c.connective == Connective::Last || c.connective == Connective::EndOfGroup) return decided(i, current);
      ++i;
      continue;
    }
    if (c.connective == Connective::And) {
      // This group fails: on to the next one, if any.
      std::size_t end = i;
      while (end < count && conditions[end].connective != Connective::EndOfGroup &&
             conditions[end].connective != Connective::Last) {
        ++end;
      }
      // Last means that no group is left to try; otherwise end is on the condition before a ';'.
      if (end >= count || conditions[end].connective == Connective::Last) return false;
      i = end + 1;
      continue;
    }
    if (c.connective == Connective::Last) return false;
    ++i;
  }
  // An empty list arrives here and holds without giving a reason.
  return true;
}

std::vector<RuleCondition> ParseConditions(std::string_view text) {
  std::vector<RuleCondition> list;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.size();
    Connective connective = Connective::Last;
    // A mark counts only between two spaces, and the three characters are skipped together. "A = 1
    // & " therefore ends with And and is refused below.
    for (std::size_t at = start; at + 2 < text.size(); ++at) {
      if (text[at] != ' ' || text[at + 2] != ' ') continue;
      const char mark = text[at + 1];
      if (mark == '&' || mark == '|' || mark == ';') {
        end = at;
        connective = mark == '&' ? Connective::And : mark == '|' ? Connective::Or : Connective::EndOfGroup;
        break;
      }
    }
    RuleCondition c = ParseCondition(text.substr(start, end - start));
    c.connective = connective;
    list.push_back(std::move(c));
    start = end == text.size() ? end : end + 3;
  }
  if (!list.empty() && list.back().connective != Connective::Last) throw std::invalid_argument("trailing connective");
  return list;
}

// A missing value matches nothing, not even a negated condition; absent_result plays no part here.
bool ChangeMatches(const RuleCondition& change, const char* option, const LONG* number) {
  if (change.is_number) return number && ((*number == change.number) != change.negate);
  if (!option) return false;
  const bool listed = std::find(change.options.begin(), change.options.end(), option) != change.options.end();
  return listed != change.negate;
}

}  // namespace pscommon::rules
