// What the fail-point sweeps share: the faults a sweep runs, spread over the
// calls of a clean job.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vtest::e2e {

// A stand-in call that fails once, after `skip` calls of it went through.
struct Fault {
  std::string call;
  unsigned long skip;
};

// The faults of a sweep: for each call the clean job makes `count` times, up
// to `spread` of them (none for 0) spread evenly from the first to the last;
// then each of `found` (faults once found at a call of the clean job) that
// the spread does not hold.
std::vector<Fault> Spread(const std::vector<std::pair<std::string, unsigned long>>& calls, unsigned long spread,
                          std::span<const Fault> found);

}  // namespace vtest::e2e
