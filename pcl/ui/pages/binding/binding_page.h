// The binding page, first page of the paper sheet opened from the first
// document page: the edge of the sheet that is bound, the room left there on
// the front and the back of a sheet, and whether the printed area shrinks to
// make that room instead of moving; portrait and landscape sheets show the
// bound edge.
#pragma once

#include "controls/engine_records.h"

namespace vorlui {

inline constexpr PageIndex kBindingPageIndex = 14;

extern FeatureSlot kBindingPageSlot;

INT_PTR CALLBACK SizeEntryPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vorlui
