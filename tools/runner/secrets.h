// Secrets a job needs (a stored job's PIN) as the print runner takes them:
// never from the command line, where every user of the machine sees them,
// but from standard input or a file the user names.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "document.h"

namespace runner {

// The secret the setting `name` is given: "-" reads a line of standard input,
// "@FILE" the first line of FILE. Any other value is refused; nullopt with
// why in `error`. The setting takes at most `most` characters: no more than
// one more is read, however long the line (the caller's rule then refuses
// it), so that a file or stream without end is not read without end.
std::optional<std::string> secret_value(const std::string& name, const SettingValue& given, std::size_t most,
                                        std::string& error);

// Overwrites a secret's characters before its memory goes back.
template <typename Text>
void wipe(Text& text) {
  volatile auto* p = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

}  // namespace runner
