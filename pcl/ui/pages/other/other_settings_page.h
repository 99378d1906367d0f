// The last page of the document sheet: the settings that have no place
// elsewhere.
#pragma once

#include "controls/engine_records.h"

namespace vorlui {

inline constexpr PageIndex kOtherSettingsPageIndex = 13;

extern FeatureSlot kOtherSettingsPageSlot;

INT_PTR CALLBACK OtherSettingsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vorlui
