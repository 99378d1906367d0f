// Object ids: parsing of dotted texts, formatting, ordering and prefixes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tlx {

using Oid = std::vector<std::uint32_t>;

// Parses "1.3.6.1.2.1.1.2" (no leading dot, no blanks, 2 to 128 arcs, each
// below 2^32, the first 0 to 2 and the second below 40 under 0 and 1 so that
// the id can be encoded). False for any other text.
[[nodiscard]] bool parse_oid(std::string_view text, Oid& out);

// Dotted text of an id.
std::string format_oid(std::span<const std::uint32_t> oid);

// Lexicographic order of ids as agents walk them: <0, 0 or >0.
int compare_oid(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b);

// True when `oid` lies strictly below `prefix` (is longer and begins with it).
bool oid_is_below(std::span<const std::uint32_t> oid, std::span<const std::uint32_t> prefix);

}  // namespace tlx
