// The choice dialog: one of two byte settings, picked by a third, shown by
// its availability and two value buttons.
#pragma once

#include "controls/engine_records.h"

namespace vorlui {

inline constexpr PageIndex kSettingChoiceIndex = 38;

// The setting the dialog shows: 449 while 448 is below 2, 450 while it is
// 2 to 4. False (and `out` left) when 448 cannot be read or is above 4.
bool SelectChoiceSetting(const ControlEvent* event, vorl::DDMID* out);

extern FeatureSlot kSettingChoiceSlot;

INT_PTR CALLBACK SettingChoiceDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vorlui
