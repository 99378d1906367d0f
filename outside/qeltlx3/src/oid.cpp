/*
 * Converts object ids between dotted text and arc vectors, and compares them arc by arc. Parsing
 * works on a local vector and hands it over only once the whole text has passed, so a refused text
 * leaves the caller's id untouched.
 */
#include "oid.h"

#include <algorithm>

#include "snmp_wire.h"

namespace tlx {

bool parse_oid(std::string_view text, Oid& out) {
  Oid arcs;
  std::size_t i = 0;
  while (true) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    std::uint64_t v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      v = v * 10 + static_cast<std::uint64_t>(text[i] - '0');
      // Tested after every digit, so the 64-bit sum never gets near wrapping, however long the run
      // of digits is.
      if (v > 0xFFFFFFFFu) return false;
      ++i;
    }
    if (arcs.size() == kMaxOidArcs) return false;
    arcs.push_back(static_cast<std::uint32_t>(v));
    if (i == text.size()) break;
    if (text[i] != '.') return false;
    ++i;
  }
  // BER packs the first two arcs into one number, 40 * first + second: "1.40" would collide with
  // "2.0", while "2.999" stays unambiguous.
  if (arcs.size() < 2 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] >= 40)) return false;
  out = std::move(arcs);
  return true;
}

std::string format_oid(std::span<const std::uint32_t> oid) {
  std::string s;
  for (std::size_t i = 0; i < oid.size(); ++i) {
    if (i) s += '.';
    s += std::to_string(oid[i]);
  }
  return s;
}

int compare_oid(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  // With equal common arcs the shorter id comes first: 1.3.6 sorts before 1.3.6.1.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool oid_is_below(std::span<const std::uint32_t> oid, std::span<const std::uint32_t> prefix) {
  return oid.size() > prefix.size() && std::equal(prefix.begin(), prefix.end(), oid.begin());
}

}  // namespace tlx
