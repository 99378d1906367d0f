// The faults a sweep runs.
#include "fault_sweep.h"

#include <algorithm>
#include <set>

namespace vtest::e2e {

std::vector<Fault> Spread(const std::vector<std::pair<std::string, unsigned long>>& calls, unsigned long spread,
                          std::span<const Fault> found) {
  std::vector<Fault> out;
  for (const auto& [call, count] : calls) {
    std::set<unsigned long> skips;
    if (count <= spread) {
      for (unsigned long k = 0; k < count; ++k) skips.insert(k);
    } else {
      for (unsigned long k = 0; k < spread; ++k) skips.insert(spread == 1 ? 0 : k * (count - 1) / (spread - 1));
    }
    for (unsigned long s : skips) out.push_back({call, s});
  }
  for (const Fault& f : found) {
    const bool spread_holds = std::any_of(out.begin(), out.end(), [&](const Fault& o) {
      return o.call == f.call && o.skip == f.skip;
    });
    if (!spread_holds) out.push_back(f);
  }
  return out;
}

}  // namespace vtest::e2e
