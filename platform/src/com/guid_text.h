// GUIDs as text: the 36-character form "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx",
// bare (the RPC form) or in braces (the registry form).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vplat/types.h"

namespace vplat::com {

enum class GuidCase { kLower, kUpper };

// The 36 characters, without braces.
std::u16string format_guid(const GUID& g, GuidCase letters);
// Parses the 36-character form; with `braces`, it must stand inside { }.
// Hex digits of either case; anything else, or any other length, is refused.
std::optional<GUID> parse_guid(std::u16string_view text, bool braces);

}  // namespace vplat::com
