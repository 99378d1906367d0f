// The hooks of the colour page and of the colour adjustment page: the
// detail list and its label that follow the colour management, the note of
// one colour combination, the adjustment controls that edit the chosen
// object kind, and the defaults that bring the resolution along.
#pragma once

#include "controls/engine_records.h"

namespace vorlui {

// List 1224: the setting that ColorManagement selects (390 at 2, 23 at 3,
// none otherwise).
INT_PTR ColourDetailListHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                             const ControlItem* item, const void* extra);
// Label 1086: the description of that setting; nothing for a colour
// management it has no setting for.
INT_PTR ColourDetailLabelHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                              const ControlItem* item, const void* extra);
// Text 1092: shown only for the one combination it explains.
INT_PTR ColourNoteHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                       const void* extra);
// The adjustment controls: the setting of the object kind chosen in list
// 1098 while the adjustments are separate, else the common one (the item's
// last option).
INT_PTR ColourAdjustHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                         const void* extra);
// The option of an adjustment item that the two settings choose: the kind's
// while `separate` is non-zero, else the last; -1 when the kind is past the
// item's options.
std::int32_t AdjustmentOptionIndex(std::int32_t separate, std::int32_t kind, std::int32_t option_count);
// Defaults: the page's, then the resolution that follows the colour
// settings, and the resolution's own default after the choice 1032.
INT_PTR ColourDefaultsHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                           const void* extra);

}  // namespace vorlui
