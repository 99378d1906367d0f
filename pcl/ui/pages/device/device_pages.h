// The pages of the device sheet: the job owner and administrator switches
// (page 5, or page 46 on models that keep the owner settings in a dialog),
// and the installed options with the trays (page 6).
#pragma once

#include "controls/engine_records.h"

namespace vorlui {

inline constexpr PageIndex kDevicePageIndex = 5;
inline constexpr PageIndex kDeviceOptionsPageIndex = 6;
inline constexpr PageIndex kDeviceOwnerButtonPageIndex = 46;

extern FeatureSlot kDevicePageSlot;
extern FeatureSlot kDeviceOptionsPageSlot;

INT_PTR CALLBACK DevicePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DeviceOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DeviceFeaturePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vorlui
