// Choosing a file from a page (push-button codes 8 and 9): the common
// dialog opened where the page's settings point, the chosen path checked
// for its lengths and characters, and its folder, name and full path stored
// as settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "controls/engine_records.h"

namespace vorlui {

struct CharacterSetDescriptor;

// Asked of a chosen path after the checks: non-zero accepts it.
using FileChoiceCheck = int (*)(ControlEvent* event, const WCHAR* path, std::uint16_t file_offset,
                                std::uint16_t extension_offset);

// Checks of a FileChoiceDescriptor.
inline constexpr std::uint16_t kCheckDirectoryCharacters = 0x01;
inline constexpr std::uint16_t kCheckFileCharacters = 0x02;
inline constexpr std::uint16_t kCheckDirectoryLength = 0x04;
inline constexpr std::uint16_t kCheckFileLength = 0x08;
inline constexpr std::uint16_t kCheckPathLength = 0x10;
inline constexpr std::uint16_t kCutExtension = 0x20;  // the name part is stored without its extension

// What a file-choosing push button asks and where the choice goes. Lengths
// are ANSI bytes (0: not limited); string ids kNone stand for none.
struct FileChoiceDescriptor {
  std::int32_t filter_name_id;
  std::int32_t filter_pattern_id;
  std::int32_t filter_index;
  std::int32_t max_file;
  std::int32_t max_directory;
  std::int32_t max_path;
  std::int32_t length_message_id;
  std::int32_t refusal_message_id;  // 0: the dialog comes again without a word
  vorl::DDMID initial_file_setting;
  std::int32_t initial_directory_id;          // a path template (ExpandPathTemplate)
  vorl::DDMID initial_directory_default;      // a setting whose model default is the template
  std::int32_t title_id;
  std::int32_t flags;  // OPENFILENAMEW Flags; -1 the usual ones
  std::int32_t default_extension_id;
  FileChoiceCheck check;
  vorl::DDMID directory_setting;
  vorl::DDMID file_setting;
  vorl::DDMID path_setting;
  std::uint16_t checks;
  const CharacterSetDescriptor* directory_characters;
  const CharacterSetDescriptor* file_characters;
};

// A path template: the text up to its first '%', then the keyword up to the
// next '%' replaced (SYSTEM the system directory, ICM its colour directory,
// DRIVER its driver directory) and nothing after it, so that no template
// leads out of the directory its keyword names; a text without '%' as it
// stands. Nothing for an empty, unknown or unclosed keyword.
std::optional<std::u16string> ExpandPathTemplate(std::u16string_view text);

// Results of ChooseFile.
inline constexpr int kFileStored = 1;
inline constexpr int kFileCancelled = 2;
inline constexpr int kFileFailed = -1;
// Opens the open (`save` false) or save dialog until a choice is stored,
// cancelled or failed. A stored choice's folder and name settings join the
// event's changed ids, and the event's result says how it ended.
int ChooseFile(ControlEvent* event, const FileChoiceDescriptor* descriptor, bool save);

}  // namespace vorlui
