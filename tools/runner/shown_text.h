// Text from a document, a package or the command line as the runner's
// messages show it: a terminal reading the message must neither stop at a
// NUL nor act on an escape sequence a document slipped into a name.
#pragma once

#include <string>
#include <string_view>

namespace runner {

// `text` with its control characters escaped as JSON writes them (\n, \t,
// \u0000, \u001b; C1 controls \u0080 to \u009f and DEL too) and bytes that
// are no UTF-8 as \xNN; everything else, other scripts included, as it is.
std::string shown(std::string_view text);

}  // namespace runner
