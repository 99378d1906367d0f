// An INI file as the profile functions see it: lines, sections and keys,
// read from its bytes (UTF-16LE after a byte-order mark, else the ANSI code
// page) and written back in the same encoding. Lines that no edit touched
// keep their bytes exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vplat::ini {

// One line of the file.
struct Line {
  std::u16string text;  // decoded, without its line end
  std::u16string eol;   // the line end ("\r\n", "\n", "\r" or none at the end)
  // The line's own bytes while it is unchanged (text, then line end).
  std::optional<std::vector<std::uint8_t>> raw_text;
  std::optional<std::vector<std::uint8_t>> raw_eol;
};

// What a line is.
struct LineInfo {
  enum class Kind { Blank, Comment, Section, Entry };
  Kind kind = Kind::Blank;
  std::u16string name;                  // section name, or key name of an entry
  std::optional<std::u16string> value;  // value of an entry (none for a line without '=')
};

// Reads a line: blanks (space, tab) around names and values are trimmed; a
// line whose first non-blank character is ';' is a comment; "[name]" opens a
// section (the name is what stands before the first ']'); any other line is an
// entry, "key=value" split at the first '='. A NUL ends the line's text.
LineInfo classify(std::u16string_view text);

// Blanks trimmed at both ends.
std::u16string_view trim(std::u16string_view s);

// An entry of a section, as listed.
struct Entry {
  std::u16string key;
  std::optional<std::u16string> value;
};

class Document {
 public:
  // Reads a file's bytes; every read is bounds-checked. An odd last byte of a
  // UTF-16 file is kept, at the end, but not read.
  static Document parse(std::span<const std::uint8_t> bytes);
  // The bytes to store.
  std::vector<std::uint8_t> serialize() const;

  bool utf16() const { return utf16_; }
  const std::vector<Line>& lines() const { return lines_; }

  // Names of the sections, in file order.
  std::vector<std::u16string> section_names() const;
  // True when a section of that name exists (the first one counts).
  bool has_section(std::u16string_view section) const;
  // Entries of the first section of that name, in file order.
  std::vector<Entry> entries(std::u16string_view section) const;
  // The value of the first entry of `key` in the first section of that name;
  // nullopt when either is missing. A line without '=' reads as empty.
  std::optional<std::u16string> value(std::u16string_view section, std::u16string_view key) const;

  // Sets a key, adding the section at the end and the key after the section's
  // last entry when they are missing. An existing key keeps its spelling.
  void set(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  // Removes the first entry of `key`; false when there was none.
  bool remove_key(std::u16string_view section, std::u16string_view key);
  // Removes the first section of that name with all its lines; false when
  // there was none.
  bool remove_section(std::u16string_view section);

 private:
  std::optional<std::size_t> find_section(std::u16string_view section) const;
  std::size_t section_end(std::size_t header) const;
  std::optional<std::size_t> find_key(std::size_t header, std::u16string_view key) const;
  void ensure_line_end(std::size_t index);
  void insert_line(std::size_t index, std::u16string text);

  bool utf16_ = false;
  std::vector<std::uint8_t> preamble_;  // the byte-order mark
  std::vector<std::uint8_t> trailing_;  // an odd last byte of a UTF-16 file
  std::vector<Line> lines_;
};

}  // namespace vplat::ini
