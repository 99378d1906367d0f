// Failure injection and call counting for tests.
#include "vplat/fault.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <unordered_map>

#include "vplat/errors.h"
#include "vplat/test_calls.h"

namespace vplat {
namespace {

// Lets tests make a named call fail, count calls, or kill the process at a chosen one.
// injected_failure counts a call, applies an armed kill, and answers the error to fail with, or 0
// to carry on. Named stop points have counts of their own but share the armed kill. All of this
// sits in one process-wide State behind its mutex; only the ScopedTestCalls depth is kept per
// thread.
struct Armed {
  DWORD error = 0;  // 0: the call's own
  int count = -1;  // < 0: until cleared
  int skip = 0;
};

// Looked up by a name's view: counting runs on every stand-in call, so it
// neither builds a string nor walks a tree.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

using Counts = std::unordered_map<std::string, unsigned long, NameHash, std::equal_to<>>;

struct State {
  std::mutex m;
  std::map<std::string, Armed, std::less<>> armed;
  Counts calls, stops;
  std::vector<std::pair<std::string, DWORD>> fired;
  std::atomic<int> active{0};
  // The call the process is killed at: of `kill_name` (empty: any call),
  // after `kill_skip` more.
  bool kill_armed = false;
  std::string kill_name;
  unsigned long kill_skip = 0;
};

State& state() {
  static State s;
  return s;
}

// A depth and not a flag, so nested ScopedTestCalls work: calls on this thread count again only
// when the outermost one ends.
thread_local int t_test_calls = 0;

}  // namespace

// Arming a name again replaces its entry, remaining skips included; a count of 0 disarms it.
void inject_failure(std::string_view function, DWORD error, int count, int skip) {
  State& s = state();
  std::lock_guard g(s.m);
  if (count == 0)
    s.armed.erase(std::string(function));
  else
    s.armed[std::string(function)] = Armed{error, count, skip};
  s.active = static_cast<int>(s.armed.size());
}

void clear_failure(std::string_view function) {
  State& s = state();
  std::lock_guard g(s.m);
  if (auto it = s.armed.find(function); it != s.armed.end()) s.armed.erase(it);
  s.active = static_cast<int>(s.armed.size());
}

void clear_all_failures() {
  State& s = state();
  std::lock_guard g(s.m);
  s.armed.clear();
  s.active = 0;
}

void kill_at_call(std::string_view function, unsigned long skip) {
  State& s = state();
  std::lock_guard g(s.m);
  s.kill_armed = true;
  s.kill_name = function;
  s.kill_skip = skip;
}

void stop_point(std::string_view name) {
  State& s = state();
  std::lock_guard g(s.m);
  if (auto it = s.stops.find(name); it != s.stops.end()) ++it->second;
  else s.stops.emplace(name, 1);
  // The decrement comes last in the chain, so only stop points of the armed name use up skips. An
  // empty kill_name means any call, not any stop point.
  if (s.kill_armed && s.kill_name == name && s.kill_skip-- == 0) ::raise(SIGKILL);
}

ScopedTestCalls::ScopedTestCalls() { ++t_test_calls; }
ScopedTestCalls::~ScopedTestCalls() { --t_test_calls; }

// Armed with error 0, count 2 and skip 1, the first call passes, the next two fail with own_error,
// and the fourth passes because the entry is gone.
DWORD injected_failure(const char* function, DWORD own_error) {
  if (t_test_calls > 0) return 0;
  State& s = state();
  std::lock_guard g(s.m);
  const std::string_view name(function);
  if (auto it = s.calls.find(name); it != s.calls.end()) ++it->second;
  else s.calls.emplace(name, 1);
  if (s.kill_armed && (s.kill_name.empty() || s.kill_name == name) && s.kill_skip-- == 0) ::raise(SIGKILL);
  if (s.active.load() == 0) return 0;
  auto it = s.armed.find(std::string_view(function));
  if (it == s.armed.end()) return 0;
  Armed& a = it->second;
  if (a.skip > 0) {
    --a.skip;
    return 0;
  }
  const DWORD error = a.error ? a.error : own_error;
  s.fired.emplace_back(name, error);
  // A negative count is never decremented, so it lasts until cleared. The erase ends the life of
  // `a`, which is why `error` was copied before it.
  if (a.count > 0 && --a.count == 0) {
    s.armed.erase(it);
    s.active = static_cast<int>(s.armed.size());
  }
  return error;
}

unsigned long call_count(std::string_view function) {
  State& s = state();
  std::lock_guard g(s.m);
  auto it = s.calls.find(function);
  return it == s.calls.end() ? 0 : it->second;
}

namespace {

// The counts of one of the tables, by name.
std::vector<std::pair<std::string, unsigned long>> sorted(Counts State::*table) {
  State& s = state();
  std::lock_guard g(s.m);
  std::vector<std::pair<std::string, unsigned long>> all((s.*table).begin(), (s.*table).end());
  std::sort(all.begin(), all.end());
  return all;
}

}  // namespace

std::vector<std::pair<std::string, unsigned long>> call_counts() { return sorted(&State::calls); }

std::vector<std::pair<std::string, unsigned long>> stop_counts() { return sorted(&State::stops); }

// Forgets what was recorded but leaves armed failures and an armed kill in place.
void reset_call_counts() {
  State& s = state();
  std::lock_guard g(s.m);
  s.calls.clear();
  s.stops.clear();
  s.fired.clear();
}

std::vector<std::pair<std::string, DWORD>> fired_failures() {
  State& s = state();
  std::lock_guard g(s.m);
  return s.fired;
}

}  // namespace vplat
