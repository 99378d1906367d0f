// The favourites on the first document page (the combo box and its two
// buttons) and their two dialogs: adding a favourite and organising them.
#pragma once

#include "controls/engine_records.h"

namespace vorlui {

// The hooks of the first page's rows.
INT_PTR FavouriteComboHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                           const void* extra);
INT_PTR AddFavouriteButtonHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlItem* item, const void* extra);
INT_PTR OrganiseFavouritesButtonHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                                     const ControlItem* item, const void* extra);

// The button actions that open the two dialogs.
struct ButtonAction;
extern const ButtonAction kAddFavouriteAction;
extern const ButtonAction kOrganiseFavouritesAction;

extern FeatureSlot kAddFavouriteSlot;
extern FeatureSlot kOrganiseFavouritesSlot;

}  // namespace vorlui
