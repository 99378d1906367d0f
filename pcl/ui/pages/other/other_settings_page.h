// The last page of the document sheet: the settings that have no place
// elsewhere, listed with their values, and the font options dialog it opens.
#pragma once

#include "controls/engine_records.h"

namespace vorlui {

inline constexpr PageIndex kOtherSettingsPageIndex = 13;
inline constexpr PageIndex kFontOptionsDialogIndex = 4;

extern FeatureSlot kOtherSettingsPageSlot;
extern FeatureSlot kFontOptionsDialogSlot;

// The setting of the row selected in the page's list: 1 with it, 0 when no
// row is selected.
int GetSelectedRowSetting(const ControlEvent* event, vorl::DDMID* out);

INT_PTR CALLBACK OtherSettingsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FontOptionsDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vorlui
