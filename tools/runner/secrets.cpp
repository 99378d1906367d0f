// Reading a job's secrets from standard input or a file.
#include "secrets.h"

#include <fstream>
#include <iostream>

namespace runner {
namespace {

// The first line of `in`, but no more than `most` characters of it (UTF-8
// sequences, a CR before the line's end besides): a file or a stream that
// never ends its line (/dev/zero, a program writing without end) is read no
// further. False when `in` holds nothing.
bool read_line(std::istream& in, std::size_t most, std::string& line) {
  // The bytes of `most` characters and a CR, whatever their sequences.
  const std::size_t most_bytes = 4 * most + 1;
  std::size_t characters = 0;
  bool read = false;
  // Room enough at once: a string that grows leaves copies behind unwiped.
  line.reserve(most_bytes + 1);
  for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
    read = true;
    if (c == '\n') break;
    const bool starts = (static_cast<unsigned>(c) & 0xC0u) != 0x80u;
    if (starts && c != '\r' && ++characters > most) break;
    line.push_back(static_cast<char>(c));
    if (line.size() >= most_bytes) break;
  }
  return read;
}

}  // namespace

std::optional<std::string> secret_value(const std::string& name, const SettingValue& given, std::size_t most,
                                        std::string& error) {
  const auto* text = std::get_if<std::string>(&given);
  std::string line;
  // One character more than the setting takes, so that its own rule refuses
  // a longer one by its words: the rest of the line is never read.
  const std::size_t room = most + 1;
  if (text && *text == "-") {
    if (!read_line(std::cin, room, line)) {
      error = "setting " + name + ": standard input holds no line";
      return std::nullopt;
    }
  } else if (text && text->size() > 1 && (*text)[0] == '@') {
    std::ifstream in(text->substr(1), std::ios::binary);
    if (!in || !read_line(in, room, line)) {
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
