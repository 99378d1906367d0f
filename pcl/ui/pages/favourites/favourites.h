// Favourites: named sets of document settings a user keeps per printer.
// The model's presets come first (numbers 1 to P-1); the user adds up to
// 24 of his own. The sheet keeps the list in display order; the stores of
// the common library keep the favourites themselves.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "controls/engine_records.h"

namespace vorlui {

inline constexpr PageIndex kAddFavouriteIndex = 35;
inline constexpr PageIndex kOrganiseFavouritesIndex = 36;

// Longest name and comment, in ANSI bytes.
inline constexpr std::size_t kFavouriteNameBytes = 32;
inline constexpr std::size_t kFavouriteCommentBytes = 255;
// Room for user favourites beside the presets: M = P + 23.
inline constexpr int kUserFavouriteRoom = 23;

struct FavouriteEntry {
  std::u16string name;
  std::u16string comment;
  bool user = false;
  int number = 0;
};

// An item of the organise dialog's list while the dialog is open: the
// favourite's name, comment, kind and number, as the entries hold them.
using FavouriteListItem = FavouriteEntry;

// A favourite's icon as decoded from the model's preset list, with its
// palette; both are destroyed with it.
struct FavouriteIcon {
  HICON icon = nullptr;
  HPALETTE palette = nullptr;
  FavouriteIcon() = default;
  FavouriteIcon(const FavouriteIcon&) = delete;
  FavouriteIcon& operator=(const FavouriteIcon&) = delete;
  ~FavouriteIcon();
};

// The sheet's favourites record.
struct FavouritesInfo {
  // The organise dialog's selected favourite while it is open.
  std::vector<std::uint8_t> dialog_settings;
  std::vector<FavouriteEntry> entries;  // display order = combo order
  std::u16string name;                  // of the add dialog
  std::u16string comment;               // of the selection (tooltip) and the add dialog
  int selected = 0;                     // the combo's selection when the organise dialog opened
  bool modified = false;                // the sheet's settings differ from the selected favourite
  HWND tooltip = nullptr;
  bool tooltip_added = false;
  int preset_count = 0;  // P: the options of the model's preset list
  int max_count = 0;     // M
  bool apply_suppressed = false;
  bool selection_cancelled = false;
  bool dropdown_open = false;
  // The organise dialog's list while it is open; the entries stay as they
  // were until its OK.
  std::vector<FavouriteListItem> organised;
  // The icons by preset option, each decoded when first drawn and kept
  // until the record is freed; null until then.
  std::vector<std::unique_ptr<FavouriteIcon>> icons;
};

[[nodiscard]] int CreateFavouritesInfo(SheetState* sheet);
void FreeFavouritesInfo(SheetState* sheet);

// Reads the preset count and the index (writing the presets first when
// there is none) and builds the entry list. 1 done.
[[nodiscard]] int LoadFavourites(SheetState* sheet, FavouritesInfo* info, std::uint8_t* settings, std::uint8_t* priv);

// The entry list in the index's order, up to its first 0 or M numbers; a
// favourite that cannot be read is left out. 1 done, 0 out of memory.
[[nodiscard]] int BuildFavouriteEntries(SheetState* sheet, FavouritesInfo* info, std::span<const std::uint16_t> index,
                                        std::uint8_t* settings, std::uint8_t* priv);

// Reads favourite `number` into `out` (a SettingsBlock), with its name and
// comment when asked. 1 done.
[[nodiscard]] int ReadFavouriteSettings(SheetState* sheet, int number, std::uint8_t* current, std::uint8_t* priv,
                                        std::uint8_t* out, std::u16string* name, std::u16string* comment,
                                        bool* user);

// Stores the settings under info->name and info->comment as a new user
// favourite, first in the list; a user favourite of that name is replaced.
// 1 added; 0 refused or failed (nothing stored); -1 the list is full.
[[nodiscard]] int AddFavourite(SheetState* sheet, FavouritesInfo* info, std::uint8_t* settings, std::uint8_t* priv);

// The icon drawn beside a favourite: the picture of its preset's option in
// the model's preset list, or of the list's last option for a user
// favourite. Decoded once for the record; the record owns it. Null when the
// model has no picture for it.
[[nodiscard]] HICON FavouriteIconOf(const SheetState* sheet, FavouritesInfo* info, const FavouriteEntry& entry);

// Copies favourite entry `index` over the settings (the device name kept)
// and selects it. 1 done.
[[nodiscard]] int CopyFavouriteIntoSettings(SheetState* sheet, FavouritesInfo* info, int index, std::uint8_t* settings,
                                            std::uint8_t* priv);

// Puts favourite `number`'s own paper margins where the sheet keeps
// margins: the user's store, or printer data; MarginsInUserStore says
// which. 1 done or none stored; 0 failed.
[[nodiscard]] int ApplyFavouriteMargins(SheetState* sheet, int number, bool user_store, std::uint8_t* settings,
                                        std::uint8_t* priv);

// Writes the organised list: names and comments of every item, then the
// index in list order. The entry list is rebuilt from it. 1 done.
[[nodiscard]] int StoreOrganisedFavourites(SheetState* sheet, FavouritesInfo* info);

// The smallest favourite number no item of the organised list uses; 0 when
// all of 1..M are taken.
[[nodiscard]] int FreeFavouriteNumber(const FavouritesInfo* info);

// At the close of the document sheet: the applied settings, when there are
// any (null when nothing was applied), become favourite 2 ("Last Used"). The
// record is freed in every case.
void SaveSheetFavouriteOnClose(SheetState* sheet, std::uint8_t* applied_settings, std::uint8_t* applied_priv);

// Why a favourite's name or comment is refused.
enum class FavouriteTextFault {
  kNone,
  kLength,     // too long, or empty or blanks only where that is not taken
  kCharacter,  // a character names (or comments) do not hold
  kNotKept,    // a character the favourite's export file cannot hold here
};

// What the rule finds in a text: its fault and the character it names.
struct FavouriteTextCheck {
  FavouriteTextFault fault = FavouriteTextFault::kNone;
  std::u16string character;  // the character refused (a surrogate pair whole)
  [[nodiscard]] bool taken() const { return fault == FavouriteTextFault::kNone; }
};

// The one rule of a favourite's name, for every way a name comes in: typed
// in the add dialog, renamed in the organise dialog, or read from an export
// file. The name is converted to the ANSI code page as the export file's
// writer converts it (WideToAnsiExact), so a character the file cannot
// hold is refused by name where it is typed; then at most
// kFavouriteNameBytes bytes of the name characters: the resource file's
// tables (letters, digits, spaces, '-', '.' and '_' of ASCII, every
// character of the code page beyond ASCII, and its double-byte
// characters), never a control or private-use character, neither empty nor
// blanks only. `while_typing` lets an empty or blank name stand while the
// user leaves the add dialog's name box; the dialog's OK still takes the
// whole rule.
// A comment the dialogs take: the same conversion, at most
// kFavouriteCommentBytes bytes (a line break, CR LF, counts two), each line
// of the comment characters (those of names, and the rest of printable
// ASCII); possibly empty, as any of its lines.
[[nodiscard]] FavouriteTextCheck CheckFavouriteName(std::u16string_view name, bool while_typing = false);
[[nodiscard]] FavouriteTextCheck CheckFavouriteComment(std::u16string_view comment);
[[nodiscard]] inline bool IsFavouriteName(std::u16string_view name, bool while_typing = false) {
  return CheckFavouriteName(name, while_typing).taken();
}
[[nodiscard]] inline bool IsFavouriteComment(std::u16string_view comment) {
  return CheckFavouriteComment(comment).taken();
}

// A character as a message names it: itself and its code ("ő (U+0151)"),
// or only its code when it shows no mark (a control, a blank).
[[nodiscard]] std::u16string CharacterForMessage(std::u16string_view character);

// The text of a dialog's control, at most `max_chars` characters.
[[nodiscard]] std::u16string DialogItemText(HWND dialog, int id, int max_chars);

// A resource format string with each "%s" replaced by the next text, as
// the messages of the favourites are formatted.
[[nodiscard]] std::u16string FormatGivenTexts(UINT id, std::initializer_list<std::u16string> texts);

}  // namespace vorlui
