// The colour page of the document sheet, in its two forms: colour models
// (template 505) and monochrome models (template 537, without sub-dialogs);
// and the pages of the colour sheet its buttons open: the adjustments
// (brightness, saturation, contrast), the colour balance and the colour
// profiles.
#pragma once

#include "controls/engine_records.h"

namespace vorlui {

inline constexpr PageIndex kColourPageIndex = 3;
inline constexpr PageIndex kColourAdjustPageIndex = 11;
inline constexpr PageIndex kColourBalancePageIndex = 26;
inline constexpr PageIndex kColourProfilePageIndex = 27;

extern FeatureSlot kColourPageSlot;
extern FeatureSlot kMonochromeColourPageSlot;
extern FeatureSlot kColourAdjustPageSlot;
extern FeatureSlot kColourBalancePageSlot;
extern FeatureSlot kColourProfilePageSlot;

INT_PTR CALLBACK ColourPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ColourAdjustPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ColourBalancePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ColourProfilePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vorlui
