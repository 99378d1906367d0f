// The favourites export file: an INI file that carries one user favourite
// to another machine or printer of the same model. It holds only what
// differs from favourite 1 of the writing machine, under the setting ids of
// the earlier numbering:
//   [Header]        Model Name, DRVVersion, DDMVersion, DDDVersion,
//                   FavoriteFileVersion (100), Lang, Sel Name
//   [Sel Comment]   the comment as a multi-line text
//   [<old id>]      Data=<number>, or a multi-line text for a text setting
//   [Paper Margin]  <paper id>=L<left>,R<right>,T<top>,B<bottom>
// A multi-line text is Size (ANSI bytes + 1), String1..StringN (the lines
// without their CR LF) and Num (N).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls/engine_records.h"
#include "vorldata/setting_ids.h"

namespace vorlui {

// What an export file holds, read and checked whole before anything is
// stored.
struct FavouriteFileSetting {
  vorl::DDMID id = vorl::DDMID::None;
  bool is_text = false;
  std::int32_t number = 0;
  std::u16string text;
};
struct FavouriteFileMargin {
  std::u16string paper;  // the paper id in decimal
  std::int32_t caller[4] = {};  // top, bottom, right, left
};
struct FavouriteFile {
  std::u16string name;
  std::u16string comment;
  std::vector<FavouriteFileSetting> settings;
  std::vector<FavouriteFileMargin> margins;
};

// Writes favourite `favourite` (its settings block, name and comment) as
// the differences from `baseline`. 1 when the whole file was written.
[[nodiscard]] int ExportFavouriteFile(ModelContext* model, std::uint8_t* favourite, std::uint8_t* baseline,
                                      std::uint8_t* priv, const std::u16string& name, const std::u16string& comment,
                                      HANDLE printer, int number, const WCHAR* path);

// Reads and checks a whole export file against the importing printer's
// settings: its model, header, names, every setting it carries (only
// settings a user may set; never one that names a file or the sheet's own
// hand-over) and its margins. Empty `why` on success; else the reason.
[[nodiscard]] bool ReadFavouriteFile(const WCHAR* path, std::uint8_t* current, std::uint8_t* priv, FavouriteFile& out,
                                     std::string& why);

// Stores a checked file as favourite `number`: favourite 1's settings (in
// `baseline`) with the file's values on top, the device name of `current`,
// then its margins. The block stored is left in `out` (a SettingsBlock). 1
// done.
[[nodiscard]] int StoreImportedFavourite(HANDLE printer, const FavouriteFile& file, std::uint8_t* baseline,
                                         std::uint8_t* current, std::uint8_t* priv, int number, std::uint8_t* out);

// The organise dialog's import and export buttons.
INT_PTR ImportFavouriteHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                            const void* extra);
INT_PTR ExportFavouriteHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                            const void* extra);
struct ButtonAction;
extern const ButtonAction kImportFavouriteAction;
extern const ButtonAction kExportFavouriteAction;

}  // namespace vorlui
