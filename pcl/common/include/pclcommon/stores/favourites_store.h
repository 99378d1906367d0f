// Favourites: named sets of document settings that a user keeps per
// printer, under the key "Favorite" of the printer's per-user key:
//   "Favorite"                     value "UserIndex": REG_BINARY array of u16
//                                  favourite numbers (unused places 0)
//   "Favorite\UserSel%02d"         "DEVMODE" (REG_BINARY, a whole 5368-byte
//                                  SettingsBlock), "Name" and "Comment"
//                                  (REG_SZ), "Flag" (REG_DWORD; 0 marks a
//                                  preset made from the model database)
//   "Favorite\UserSel%02d\PaperMargin"
//                                  "Num" (REG_DWORD) and one 16-byte value
//                                  per paper named by its paper id ("%u"):
//                                  four i32 margins in stored order
// n is the favourite number, written with two digits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vplat/windows.h"

struct ModelContext;

inline constexpr const WCHAR* kFavoriteKey = u"Favorite";
inline constexpr const WCHAR* kFavoriteIndexValue = u"UserIndex";
// The subkey "Favorite\UserSel%02d" of favourite n, with "\suffix" when a
// suffix is given.
[[nodiscard]] std::u16string FavoriteSubkey(int n, const WCHAR* suffix = nullptr);

// Writes the given parts of favourite n (null parts are left as they are).
// Before "DEVMODE" is written, dmColor (Color) of the caller's settings
// is set to 1 when PrintColor is 1. "Name" and "Comment" are written with
// their terminators. 0 at the first failed write, else 1.
[[nodiscard]] int WriteFavorite(HANDLE printer, int n, void* settings, const WCHAR* name, const WCHAR* comment,
                                const DWORD* flag);

// Reads favourite n. With `settings` (room for a whole SettingsBlock):
// "DEVMODE", converted to the current layout for the printer's name; when
// its model name (ModelName) differs from that of `current_settings`, the
// favourite's "Flag" decides: unreadable or non-zero refuses it (0); 0
// writes the model's presets again (CreatePresetFavorites with
// `preset_count` entries) and reads the re-made favourite. Then "Name",
// "Comment" (into buffers of name_chars and comment_chars characters; a
// stored text that does not fit fails the read) and "Flag". 0 at the first
// failure, else 1.
[[nodiscard]] int ReadFavorite(HANDLE printer, void* current_settings, void* printer_data, int n, void* settings,
                               WCHAR* name, DWORD name_chars, WCHAR* comment, DWORD comment_chars, DWORD* flag,
                               int preset_count);

// "UserIndex" of count x 2 bytes; a null list writes nothing and answers 1.
[[nodiscard]] int WriteFavoriteIndex(HANDLE printer, const std::uint16_t* list, int count);
// Reads "UserIndex" into `list` of `capacity` entries: 1 on success or for a
// null list, 0 on failure.
[[nodiscard]] int ReadFavoriteIndex(HANDLE printer, std::uint16_t* list, int capacity);

// Writes the model's preset favourites: for each option i from 1 below the
// option count of the preset list, the option's text split at its last
// carriage return into name and comment (a text without one is all name),
// the model's defaults changed by the preset record (kind 21) that the
// option's value names, written as favourite i with flag 0, and index[i-1]
// = i. Then index[option count - 1] = 0, *flag_out = 0 and the index of
// `count` entries is written. 1, or 0 at the first failure (also when the
// presets do not fit `count` entries).
[[nodiscard]] int CreatePresetFavorites(HANDLE printer, ModelContext* model, const WCHAR* device_name,
                                        std::uint16_t* index, std::uint8_t* flag_out, int count);

// Makes the favourites of a user who has none: the presets of
// CreatePresetFavorites with their index, written under a key of this
// maker's own name and moved to "Favorite" in one step (MakeWholeUserKey), so
// that a sheet opened meanwhile in another process finds none or all of them
// and never writes them over the favourites someone has changed since. When
// another process moved its own in first, `index` receives that index, which
// is the one in force; a "Favorite" key without an index is filled where it
// stands. 1, or 0 on failure.
[[nodiscard]] int MakePresetFavorites(HANDLE printer, ModelContext* model, const WCHAR* device_name,
                                      std::uint16_t* index, std::uint8_t* flag_out, int count);

// Writes one 16-byte margins value of favourite n, the four margins given in
// the caller's order of `order_kind`: 1 on success.
[[nodiscard]] int WriteFavoritePaperMargin(HANDLE printer, int n, int order_kind, const WCHAR* value_name,
                                           const std::int32_t* margins);
// "Num" of favourite n's margins: 1 on success.
[[nodiscard]] int WriteFavoritePaperMarginCount(HANDLE printer, int n, DWORD count);
// "Num", 0 when it cannot be read.
[[nodiscard]] DWORD ReadFavoritePaperMarginCount(HANDLE printer, int n);
// Deletes favourite n's "PaperMargin" key: 1 on success.
[[nodiscard]] int DeleteFavoritePaperMargins(HANDLE printer, int n);
// Opens or creates favourite n's "PaperMargin" key: 1 with a key the caller
// closes.
[[nodiscard]] int OpenFavoritePaperMarginKey(HANDLE printer, HKEY* key, int n);

// The value at `index` of a margins key (a name of at most 255 characters
// into `name` of 256, data of exactly 16 bytes), converted to the caller's
// order: 1 on success.
[[nodiscard]] int ReadMarginValueAt(HANDLE printer, void* unused, HKEY key, DWORD index, int order_kind, WCHAR* name,
                                    std::int32_t* margins);
// The same for a value by name.
[[nodiscard]] int ReadMarginValue(HANDLE printer, void* unused, HKEY key, const WCHAR* name, int order_kind,
                                  std::int32_t* margins);

// One paper's own margins of a favourite: the value's name (the paper id in
// decimal) and the four margins in the caller's order.
struct FavoritePaperMargin {
  std::u16string paper;
  std::int32_t margins[4] = {};
};

// Every paper margins value of favourite n in enumeration order ("Num" is
// no paper), converted to the caller's order of `order_kind`: 1 on success,
// also with none; 0 when the key cannot be opened or a value cannot be read.
[[nodiscard]] int ReadFavoritePaperMargins(HANDLE printer, int n, int order_kind,
                                           std::vector<FavoritePaperMargin>& out);

// Puts favourite n's own paper margins where a sheet keeps margins: with
// `user_store` the user's "Paper Margin" key under `machine_base_path`, else
// the printer's margin array, saved once after every paper. 1 when every
// paper's margins were put (also when the favourite has none); 0 at the
// first value that cannot be read, names no paper id, or cannot be stored.
[[nodiscard]] int ApplyFavoritePaperMargins(HANDLE printer, int n, int order_kind, bool user_store,
                                            const WCHAR* machine_base_path);

// Replaces favourite n's "PaperMargin" key: removes it, then writes the
// margins of every paper of the model (looked up with LookupPaperMargins)
// that differ from the defaults in any value, and "Num" with their count.
// The result of the "Num" write; 0 when header item 30 or the margin array
// cannot be read, or a lookup or write fails.
[[nodiscard]] int WriteFavoritePaperMargins(HANDLE printer, ModelContext* model, std::uint32_t use_user_margins, int n,
                                            int order_kind);
