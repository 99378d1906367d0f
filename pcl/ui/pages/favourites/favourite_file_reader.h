// Reading a favourites export file. The file comes from outside: its bytes
// are read once, never more than an export can hold, and taken apart as the
// profile functions take an INI file apart (UTF-16 after a byte-order mark,
// else the ANSI code page; sections and keys found whatever their case, the
// first of a name counting). What it says is checked whole, against the rules
// of the favourites' names and comments and the settings' types, before
// anything is stored.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vorldata/setting_ids.h"
#include "vplat/windows.h"

class SettingsView;

namespace vorlui {

// The most bytes an export file can have. An export holds a header, the
// comment, one short section for each setting that differs from favourite
// 1 and a line for each paper with margins of its own: some tens of
// kilobytes, twice that in UTF-16. A larger file is no export.
inline constexpr std::size_t kMaxFavouriteFileBytes = std::size_t{1} << 20;

// One entry of a section: "key=value", or a key alone.
struct IniEntry {
  std::u16string key;
  std::u16string value;
  bool has_value = false;
};

// An INI file's sections as read once from its bytes. Lines end at CR, LF or
// CR LF and a NUL ends a line's text; blanks (space, tab) around names and
// values are dropped; a line whose first character is ';' is a comment;
// "[name]" opens a section (its name ends at the first ']'); any other line
// is an entry, split at its first '='.
class IniFileText {
 public:
  // Every read of the bytes is bounds-checked; an odd last byte of a UTF-16
  // file is no character.
  static IniFileText Parse(std::span<const std::uint8_t> bytes);

  // The section names in file order, each as often as it stands there.
  [[nodiscard]] const std::vector<std::u16string>& SectionNames() const { return names_; }
  // The entries of the first section of that name; null when there is none.
  [[nodiscard]] const std::vector<IniEntry>* Entries(std::u16string_view section) const;
  // The value of the first entry of `key` there, without a pair of quotes
  // around it (as a profile string is read); null when either is missing.
  // An entry without '=' reads as empty.
  [[nodiscard]] std::optional<std::u16string_view> Value(std::u16string_view section, std::u16string_view key) const;
  // Whether every line was text: false when an ANSI line holds a byte that
  // is no character of the code page (the line is then left out).
  [[nodiscard]] bool AllText() const { return all_text_; }

 private:
  struct Section {
    std::u16string name;
    std::vector<IniEntry> entries;
  };
  std::vector<Section> sections_;
  std::vector<std::u16string> names_;
  bool all_text_ = true;
};

// One setting an export file carries, under its current id.
struct FavouriteFileSetting {
  vorl::DDMID id = vorl::DDMID::None;
  bool is_text = false;
  std::int32_t number = 0;
  std::u16string text;
};

// One line of the margins section: the paper and its margins in tenths of
// a millimetre.
struct FavouriteFileMargin {
  std::u16string paper;          // the paper id in decimal
  std::int32_t caller[4] = {};   // top, bottom, right, left
  std::uint16_t paper_id = 0;
};

// What an export file holds.
struct FavouriteFile {
  std::u16string name;
  std::u16string comment;
  std::vector<FavouriteFileSetting> settings;
  std::vector<FavouriteFileMargin> margins;
};

// Settings an export never carries, and a file that carries one is refused:
// the device and form names, the flag words, the sheet's hand-over of its
// settings, the favourite's own place, the margins page's working settings
// and the job copy file's folder and name.
[[nodiscard]] bool IsNeverExported(vorl::DDMID id);

// A text setting as a file carries it: JobText's field holds 8-bit
// characters in the system code page, every other text field UTF-16.
// Nothing when it cannot be read; false when the text cannot be written (too
// long for the field, or not in the code page).
[[nodiscard]] std::optional<std::u16string> SettingFileText(const SettingsView& view, vorl::DDMID id);
[[nodiscard]] bool SetSettingFileText(const SettingsView& view, vorl::DDMID id, std::u16string_view text);

// The bytes of the file at `path`: false when it cannot be read or holds
// more than kMaxFavouriteFileBytes.
[[nodiscard]] bool ReadFavouriteFileBytes(const WCHAR* path, std::vector<std::uint8_t>& out);

// Reads and checks a whole export file against the importing printer's
// settings `current`: its model, header, the name and comment (the rules of
// the ones a user types), every setting it carries (only settings of the
// DEVMODE and its extension that an export carries; numbers of their
// setting's width) and its margin lines. A colour profile's path is read as
// it stands; whether this machine takes it is the import's to ask. True
// with `out`; false with the reason in `why`.
[[nodiscard]] bool ReadFavouriteFile(std::span<const std::uint8_t> bytes, const SettingsView& current,
                                     FavouriteFile& out, std::string& why);

}  // namespace vorlui
