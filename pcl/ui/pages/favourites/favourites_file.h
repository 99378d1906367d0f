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

#include "controls/engine_records.h"

namespace vorlui {

// The organise dialog's import and export buttons.
INT_PTR ImportFavouriteHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                            const void* extra);
INT_PTR ExportFavouriteHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                            const void* extra);
struct ButtonAction;
extern const ButtonAction kImportFavouriteAction;
extern const ButtonAction kExportFavouriteAction;

}  // namespace vorlui
