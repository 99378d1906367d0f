// The colour page of the document sheet, in its two forms: colour models
// (template 505) and monochrome models (template 537, without sub-dialogs).
#pragma once

#include "controls/engine_records.h"

namespace vorlui {

inline constexpr PageIndex kColourPageIndex = 3;

extern FeatureSlot kColourPageSlot;
extern FeatureSlot kMonochromeColourPageSlot;

INT_PTR CALLBACK ColourPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vorlui
