// Choosing a file from a page: the common dialog, the checks of the chosen
// path and the settings it is stored in.
#include "controls/file_choice.h"

#include <array>
#include <string>
#include <vector>

#include "controls/control_event.h"
#include "controls/edit_boxes.h"
#include "controls/page_data.h"
#include "core/utilities/ansi_text.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/settings/settings_records.h"

using vorl::DDMID;
using vorlres::StringId;

namespace vorlui {
namespace {

// Runs the common file dialog for a page and stores an accepted choice as settings. ChooseFile
// works out the starting folder, filter and proposed name once, then opens the dialog in a loop;
// CheckAndStoreFileChoice tests the chosen path and answers whether it was stored, must be asked
// for again or failed. The tests come before the first write to a setting here, so a path refused
// by them is not stored in part. The outcome goes into the event's result, and a stored choice
// also adds its folder and name settings to the event's changed ids.
constexpr DWORD kUsualFlags = 0x20805;  // OFN_READONLY | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NONETWORKBUTTON
constexpr int kFileChars = 261;
constexpr int kShortTextChars = 127;
// The characters ValidateInputText checks in a chosen name: an empty one
// passes, and one of blanks only does not.
constexpr std::uint32_t kNameCheckFlags = kTextRefuseBlanks | kTextEmptyAllowed;

// Where the keywords of a path template lead, below the system directory.
struct TemplateKeyword {
  std::u16string_view keyword;
  std::u16string_view below;
};
constexpr TemplateKeyword kKeywords[] = {
    {u"SYSTEM", u""},
    {u"ICM", u"\\Spool\\Drivers\\Color"},
    {u"DRIVER", u"\\Spool\\Drivers\\x64\\3"},
};

std::u16string StringOf(std::int32_t id, int max_chars = kShortTextChars) {
  return id == kNone || id <= 0 ? std::u16string() : LoadResourceText(static_cast<UINT>(id), max_chars);
}

void Message(HWND page, std::u16string_view text) {
  // A warning with OK alone: its answer says nothing.
  (void)ShowResourceMessageBox(page, static_cast<int>(vorlres::id(StringId::kMessageCaption)), nullptr,
                               MB_ICONWARNING, kGivenText, std::u16string(text).c_str());
}

// A length message: string 448 filled with the limits, any other shown as it is.
void ShowFileChoiceMessage(HWND page, const FileChoiceDescriptor* d) {
  if (d->length_message_id == kNone) return;
  if (d->length_message_id == static_cast<std::int32_t>(vorlres::id(StringId::kFileLengthMessage))) {
    // The values follow the order in which the string takes them: with max_directory 200 and
    // max_file 64 they are 1, 200, 200, 100 and 64.
    const ULONG_PTR args[] = {1, static_cast<ULONG_PTR>(d->max_directory), static_cast<ULONG_PTR>(d->max_directory),
                              static_cast<ULONG_PTR>(d->max_directory / 2), static_cast<ULONG_PTR>(d->max_file)};
    WCHAR text[512] = {};
    if (FormatResourceString(text, 512, vorlres::id(StringId::kFileLengthMessage), args) == 1) {
      Message(page, text);
      return;
    }
  }
  Message(page, StringOf(d->length_message_id, 511));
}

bool CharactersAllowed(const std::u16string& text, const CharacterSetDescriptor* charset) {
  std::array<std::vector<std::uint8_t>, 4> lists;
  const CharacterTables tables = CharacterTablesOf(charset, lists);
  return ValidateInputText(text, tables, kNameCheckFlags, text.size() * 2 + 2);
}

// A chosen path names the folder it stands in: a relative path, or one with
// "." or ".." parts, leads elsewhere and is not taken.
bool StaysWhereItNames(std::u16string_view path) {
  // The second and third characters must be a colon and a backslash, so a network path such as
  // \\server\share is refused as well. In C:\a\..\b the walk meets the part "a" and then "..",
  // which ends it with false.
  if (path.size() < 3 || path[1] != u':' || path[2] != u'\\') return false;
  std::size_t start = 3;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(u'\\', start), path.size());
    const std::u16string_view part = path.substr(start, end - start);
    if (part == u"." || part == u"..") return false;
    start = end + 1;
  }
  return true;
}

// The initial directory: the directory setting's folder when it can be
// entered, else the expanded template of the string or of the model's
// default of its setting.
std::u16string InitialDirectory(ControlEvent* event, const FileChoiceDescriptor* d) {
  const SettingsView settings = EventSettingsView(event);
  if (d->directory_setting != DDMID::None) {
    const std::u16string folder(settings.Text(d->directory_setting).value_or(u""));
    WCHAR previous[kFileChars] = {};
    const DWORD kept = GetCurrentDirectoryW(kFileChars, previous);
    // Entering the folder is the test that it exists and can be reached. The current directory
    // belongs to the whole process, so the previous one is put back at once if it fitted the
    // buffer; for a longer one GetCurrentDirectoryW returns the size needed instead of a usable
    // path.
    if (!folder.empty() && SetCurrentDirectoryW(folder.c_str())) {
      if (kept > 0 && kept < kFileChars) SetCurrentDirectoryW(previous);
      return folder;
    }
  }
  std::u16string path_template = StringOf(d->initial_directory_id, kFileChars);
  if (d->initial_directory_id == kNone && d->initial_directory_default != DDMID::None) {
    std::uint16_t type = 0;
    std::int32_t size = 0;
    alignas(8) std::uint8_t slot[8] = {};
    if (GetSettingDefault(EventGetModel(event), d->initial_directory_default, &type, &size, slot) == 1) {
      const WCHAR* text = nullptr;
      // For a text setting the slot holds a pointer to the text, not the text itself; for other
      // types its bytes are not read as a pointer.
      if (type == kValueText) std::memcpy(&text, slot, sizeof text);
      // The text is copied here because the pointer must not be used after ReleaseSettingDefault.
      if (text) path_template = text;
      ReleaseSettingDefault(d->initial_directory_default, slot, type);
    }
  }
  return ExpandPathTemplate(path_template).value_or(std::u16string());
}

// Results of CheckAndStoreFileChoice.
constexpr int kChoiceStored = 0;
constexpr int kChoiceAgain = 1;
constexpr int kChoiceError = -1;

int StoreText(const SettingsView& settings, DDMID id, const std::u16string& text) {
  // Having no setting to store in counts as success, so a descriptor may leave out the folder,
  // name or path.
  if (id == DDMID::None) return 1;
  return settings.SetText(id, text) == SettingStatus::Ok ? 1 : 0;
}

int CheckAndStoreFileChoice(ControlEvent* event, const FileChoiceDescriptor* d, const OPENFILENAMEW& ofn) {
  const HWND page = event->page;
  const std::u16string path(ofn.lpstrFile);
  const std::size_t name_at = std::min<std::size_t>(ofn.nFileOffset, path.size());
  std::u16string name = path.substr(name_at);
  // For C:\Jobs\out.prn the dialog gives file offset 8 and extension offset 12, so the name is cut
  // to 12 - 1 - 8 = 3 characters, "out", while the folder is the first 8 characters with the
  // closing backslash. Without an extension the dialog gives offset 0 and the name stays whole.
  if ((d->checks & kCutExtension) && ofn.nFileExtension > ofn.nFileOffset && ofn.nFileExtension <= path.size())
    name = path.substr(name_at, ofn.nFileExtension - 1 - name_at);
  const std::u16string folder = path.substr(0, name_at);
  const auto too_long = [](const std::u16string& text, std::int32_t max) {
    // The limit counts ANSI bytes, not UTF-16 units, so a character that takes two bytes in the
    // code page counts twice. The name is measured after its extension has been cut.
    return max > 0 && GetAnsiByteLength(text) > max;
  };
  if (((d->checks & kCheckFileLength) && too_long(name, d->max_file)) ||
      ((d->checks & kCheckDirectoryLength) && too_long(folder, d->max_directory)) ||
      ((d->checks & kCheckPathLength) && too_long(path, d->max_path))) {
    ShowFileChoiceMessage(page, d);
    return kChoiceAgain;
  }
  const auto refuse = [&](const CharacterSetDescriptor* charset) {
    if (charset && charset->message_id != kNone) Message(page, StringOf(charset->message_id, 511));
    return kChoiceAgain;
  };
  if ((d->checks & kCheckFileCharacters) && !CharactersAllowed(name, d->file_characters))
    return refuse(d->file_characters);
  if ((d->checks & kCheckDirectoryCharacters) && !CharactersAllowed(folder, d->directory_characters))
    return refuse(d->directory_characters);
  // The descriptor's own check comes last and is not called for a path that StaysWhereItNames
  // turned down, so it can count on a path from a drive's root without dot parts.
  const bool accepted = StaysWhereItNames(path) &&
                        (!d->check || d->check(event, path.c_str(), ofn.nFileOffset, ofn.nFileExtension) != 0);
  if (!accepted) {
    if (d->refusal_message_id != 0) Message(page, StringOf(d->refusal_message_id, 511));
    return kChoiceAgain;
  }
  const SettingsView settings = EventSettingsView(event);
  // The name is stored only with a positive max_file, even when file_setting is given. The writes
  // run in order and stop at the first failure.
  if ((d->max_file > 0 && !StoreText(settings, d->file_setting, name)) ||
      !StoreText(settings, d->directory_setting, folder) || !StoreText(settings, d->path_setting, path))
    return kChoiceError;
  return kChoiceStored;
}

}  // namespace

std::optional<std::u16string> ExpandPathTemplate(std::u16string_view text) {
  const std::size_t open = text.find(u'%');
  if (open == std::u16string_view::npos) return std::u16string(text);
  const std::size_t close = text.find(u'%', open + 1);
  if (close == std::u16string_view::npos || close == open + 1) return std::nullopt;
  const std::u16string_view keyword = text.substr(open + 1, close - open - 1);
  for (const TemplateKeyword& k : kKeywords) {
    if (k.keyword != keyword) continue;
    WCHAR system[kFileChars] = {};
    const UINT length = GetSystemDirectoryW(system, kFileChars);
    // GetSystemDirectoryW returns 0 on failure and the size needed when the buffer is too small,
    // so both cases give no path.
    if (length == 0 || length >= kFileChars) return std::nullopt;
    return std::u16string(text.substr(0, open)) + system + std::u16string(k.below);
  }
  return std::nullopt;
}

int ChooseFile(ControlEvent* event, const FileChoiceDescriptor* d, bool save) {
  if (!event || !d || !GetSheetState(event->page)) return kFileFailed;
  const std::u16string initial_directory = InitialDirectory(event, d);
  std::u16string filter;
  if (d->filter_name_id != kNone) {
    // The dialog expects pairs of null-terminated strings closed by one more null, as in
    // "Profiles", null, "*.icm", null, null.
    filter = StringOf(d->filter_name_id) + u'\0' + StringOf(d->filter_pattern_id) + u'\0' + u'\0';
  }
  const std::u16string title = StringOf(d->title_id);
  const std::u16string extension = StringOf(d->default_extension_id);
  const std::u16string proposed(d->initial_file_setting == DDMID::None
                                    ? std::u16string_view()
                                    : EventSettingsView(event).Text(d->initial_file_setting).value_or(u""));
  for (;;) {
    // Buffer and structure are made anew for each round because the dialog writes into both; after
    // a refused choice it therefore opens with the original proposal, not the refused path. The
    // zeroed buffer and the limit of 260 characters keep the text terminated.
    std::array<WCHAR, kFileChars> file{};
    proposed.copy(file.data(), std::min<std::size_t>(proposed.size(), kFileChars - 1));
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(OPENFILENAMEW);
    ofn.hwndOwner = event->page;
    ofn.hInstance = GetResourceInstance();
    ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(d->filter_index);
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = kFileChars;
    ofn.lpstrInitialDir = initial_directory.empty() ? nullptr : initial_directory.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.Flags = d->flags == -1 ? kUsualFlags : static_cast<DWORD>(d->flags);
    ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    if (!(save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn))) {
      // The dialog returns FALSE on cancel as well as on failure; an extended error of 0 means
      // that the user cancelled or closed it.
      const int answer = CommDlgExtendedError() != 0 ? kFileFailed : kFileCancelled;
      EventSetResult(event, static_cast<std::uint32_t>(answer));
      return answer;
    }
    const int stored = CheckAndStoreFileChoice(event, d, ofn);
    if (stored == kChoiceAgain) continue;
    if (stored == kChoiceError) {
      EventSetResult(event, static_cast<std::uint32_t>(kFileFailed));
      return kFileFailed;
    }
    break;
  }
  EventSetResult(event, kFileStored);
  // The page shows the stored folder and name.
  std::vector<std::uint16_t> ids;
  for (DDMID id : {d->directory_setting, d->file_setting})
    if (id != DDMID::None) ids.push_back(vorl::to_u16(id));
  // The change flag is set only when there were ids to report and appending them succeeded.
  if (!ids.empty() && EventAppendChangedItems(event, ids.data(), static_cast<std::int32_t>(ids.size())))
    EventSetChangeFlag(event, 1);
  return kFileStored;
}

}  // namespace vorlui
