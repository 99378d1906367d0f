// The pages of the device sheet: the job owner and administrator switches
// (page 5, or page 46 on models that keep the owner settings in a dialog),
// and the installed options with the trays (page 6); the dialogs they open
// for the printer's custom paper sizes and its font substitution table.
#pragma once

#include "controls/engine_records.h"

namespace vorlui {

inline constexpr PageIndex kDevicePageIndex = 5;
inline constexpr PageIndex kDeviceOptionsPageIndex = 6;
inline constexpr PageIndex kDeviceOwnerButtonPageIndex = 46;
inline constexpr PageIndex kFontSubstitutionDialogIndex = 23;
inline constexpr PageIndex kCustomPaperDialogIndex = 24;

extern FeatureSlot kDevicePageSlot;
extern FeatureSlot kDeviceOptionsPageSlot;
extern FeatureSlot kCustomPaperSlot;
extern FeatureSlot kFontSubstitutionSlot;

INT_PTR CALLBACK DevicePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DeviceOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DeviceFeaturePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// The custom paper sizes (page 24) and font substitution (page 23) dialogs,
// opened from the first device page.
INT_PTR CALLBACK CustomPaperDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FontSubstitutionDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vorlui
