// The faults a sweep runs, and what a failed job must say.
#include "fault_sweep.h"

#include <algorithm>
#include <set>

namespace vtest::e2e {
namespace {

// Picks which calls of a clean job are to fail, and judges the messages a failed job leaves.
// Spread and AddEverySettingsRead build the list of faults from call counts, and Holds keeps what
// they append from repeating a call and skip already there. For the messages, LastWord picks one
// line and ErrorsNamed reads the numbers in it; UnnamedCause and ForeignCause judge by that line,
// while InjectedError searches the whole text for the fault's own report. No state is kept between
// calls.
bool Holds(const std::vector<Fault>& faults, const Fault& f) {
  return std::any_of(faults.begin(), faults.end(),
                     [&](const Fault& o) { return o.call == f.call && o.skip == f.skip; });
}

// The runner's last line that is not a warning: its word on the job.
std::string LastWord(const std::string& messages) {
  std::string last;
  for (std::size_t at = 0; at < messages.size();) {
    // Without a final newline find gives npos, which min cuts to the size; `at` then becomes size
    // + 1 and the loop ends.
    const std::size_t end = std::min(messages.find('\n', at), messages.size());
    const std::string line = messages.substr(at, end - at);
    // A warning starts with the plain prefix too, so it needs the second test to be passed over.
    // Each match overwrites the one before, and lines of other programs leave `last` as it is.
    if (line.rfind("vorl-print: ", 0) == 0 && line.rfind("vorl-print: warning: ", 0) != 0) last = line;
    at = end + 1;
  }
  return last;
}

// The errors a line names, each "(error N)".
std::vector<unsigned long> ErrorsNamed(const std::string& line) {
  static constexpr std::string_view kError = "(error ";
  std::vector<unsigned long> out;
  for (std::size_t at = line.find(kError); at != std::string::npos; at = line.find(kError, at + 1)) {
    const std::size_t digits = at + kError.size();
    const std::size_t end = line.find(')', digits);
    // The first character that is not a digit must be the closing bracket itself: "(error 5)"
    // passes, "(error 5x)" and "(error )" are skipped. This keeps stoul from being given text
    // without digits.
    if (end == std::string::npos || end == digits || line.find_first_not_of("0123456789", digits) != end) continue;
    out.push_back(std::stoul(line.substr(digits, end - digits)));
  }
  return out;
}

}  // namespace

std::vector<Fault> Spread(const CallCounts& calls, unsigned long spread, std::span<const Fault> found) {
  std::vector<Fault> out;
  for (const auto& [call, count] : calls) {
    std::set<unsigned long> skips;
    if (count <= spread) {
      for (unsigned long k = 0; k < count; ++k) skips.insert(k);
    } else {
      // With count 10 and spread 4 the skips are k * 9 / 3: 0, 3, 6 and 9. A spread of 1 would
      // divide by zero, so it takes the first call.
      for (unsigned long k = 0; k < spread; ++k) skips.insert(spread == 1 ? 0 : k * (count - 1) / (spread - 1));
    }
    for (unsigned long s : skips) out.push_back({call, s});
  }
  for (const Fault& f : found)
    if (!Holds(out, f)) out.push_back(f);
  return out;
}

void AddEverySettingsRead(std::vector<Fault>& faults, const CallCounts& before) {
  for (const auto& [call, count] : before) {
    if (std::find(std::begin(kSettingsReads), std::end(kSettingsReads), call) == std::end(kSettingsReads)) continue;
    for (unsigned long k = 0; k < count; ++k)
      if (const Fault f{call, k}; !Holds(faults, f)) faults.push_back(f);
  }
}

std::string UnnamedCause(const std::string& messages) {
  const std::string last = LastWord(messages);
  if (last.empty()) return "the failed job says nothing";
  // Tested before ErrorsNamed, which would take the 0 for a named error and let the line pass.
  if (last.find("(error 0)") != std::string::npos) return "it says no cause: " + last;
  if (last.find("(error 1223)") != std::string::npos) return "it says cancelled, and nobody cancelled: " + last;
  if (ErrorsNamed(last).empty()) return "it names no error: " + last;
  return {};
}

std::optional<unsigned long> InjectedError(const std::string& messages) {
  static constexpr std::string_view kFired = " failed with error ";
  for (std::size_t at = messages.find("vorl-fault-job: "); at != std::string::npos;
       at = messages.find("vorl-fault-job: ", at + 1)) {
    const std::size_t end = std::min(messages.find('\n', at), messages.size());
    const std::size_t fired = messages.find(kFired, at);
    // The search for kFired may run on into a later line; only a match before `end` belongs to
    // this report. A failed search gives npos, which is never below `end`.
    if (fired < end) return std::stoul(messages.substr(fired + kFired.size(), end - fired - kFired.size()));
  }
  return std::nullopt;
}

bool Excused(std::span<const OtherCause> excused, std::string_view call, unsigned long named) {
  return std::any_of(excused.begin(), excused.end(),
                     [&](const OtherCause& o) { return o.call == call && o.named == named; });
}

std::string ForeignCause(const std::string& messages, std::string_view call, unsigned long injected,
                         std::span<const OtherCause> excused) {
  const std::string last = LastWord(messages);
  // A line that names no error gives an empty list and so no complaint; that case is left to
  // UnnamedCause.
  for (const unsigned long named : ErrorsNamed(last)) {
    if (named != injected && !Excused(excused, call, named))
      return "it names error " + std::to_string(named) + ", the failed call gave " + std::to_string(injected) +
             ": " + last;
  }
  return {};
}

}  // namespace vtest::e2e
