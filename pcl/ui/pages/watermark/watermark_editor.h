// The watermark editor: one control table for the dialog that makes a new
// watermark and the one that changes the chosen watermark.
#pragma once

#include "controls/engine_records.h"

namespace vorlui {

inline constexpr PageIndex kNewWatermarkIndex = 18;
inline constexpr PageIndex kEditWatermarkIndex = 19;

extern FeatureSlot kWatermarkEditorSlot;

INT_PTR CALLBACK NewWatermarkDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK EditWatermarkDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vorlui
