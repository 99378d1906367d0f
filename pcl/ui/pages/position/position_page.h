// The position page of the paper sheet opened from the first document page:
// where a page smaller than its place on the sheet stands (a corner or the
// middle), shown on a portrait and a landscape sheet, and the switch of the
// edge shift with its two signed lengths.
#pragma once

#include <cstdint>

#include "controls/engine_records.h"

namespace vorlui {

inline constexpr PageIndex kPositionPageIndex = 29;

extern FeatureSlot kPositionPageSlot;

// The picture of control 1645 (portrait) or 1646 (landscape) for a position
// (0-4) and the half-turn setting's value: 0 with the icon id; 1 for no
// picture (another control or a position beyond the table).
int PositionPictureFor(std::int32_t control_id, std::int32_t position, std::int32_t half_turn,
                       std::int32_t* icon_id);

// The icon callback of the two pictures: 3 when a setting cannot be read, 6
// without the position's choice list, 1 for no picture.
int PositionPictureId(ControlEvent* event, const ControlItem* item, const void* descriptor, std::int32_t* icon_id);

// Page 29's first item: the unit controls of the edge shift shown and
// enabled only while the shift is switched on (setting value 1).
INT_PTR PositionModeHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                         const void* extra);
// The two pictures 1645 and 1646.
INT_PTR PositionPictureHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                            const void* extra);

INT_PTR CALLBACK PositionPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vorlui
