// The host programs' one rule for help: -h or --help anywhere on the command
// line asks for the usage, whatever else the line holds.
#pragma once

#include <string_view>

namespace vorl::tools {

inline bool asks_for_help(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "-h" || a == "--help") return true;
  }
  return false;
}

}  // namespace vorl::tools
