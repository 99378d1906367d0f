// Reading a job's secrets from standard input or a file.
#include "secrets.h"

#include <fstream>
#include <iostream>

namespace runner {

std::optional<std::string> secret_value(const std::string& name, const SettingValue& given, std::string& error) {
  const auto* text = std::get_if<std::string>(&given);
  std::string line;
  if (text && *text == "-") {
    if (!std::getline(std::cin, line)) {
      error = "setting " + name + ": standard input holds no line";
      return std::nullopt;
    }
  } else if (text && text->size() > 1 && (*text)[0] == '@') {
    std::ifstream in(text->substr(1));
    if (!in || !std::getline(in, line)) {
      error = "setting " + name + ": cannot read a line of " + text->substr(1);
      return std::nullopt;
    }
  } else {
    error = "setting " + name +
            ": a secret on the command line is seen by every user of the machine; give - to read it from standard "
            "input, or @FILE to read it from a file";
    return std::nullopt;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // The driver takes the secret as a C string: a NUL would cut it short.
  if (line.find('\0') != std::string::npos) {
    wipe(line);
    error = "setting " + name + ": the secret must not hold a NUL (\\u0000)";
    return std::nullopt;
  }
  return line;
}

}  // namespace runner
