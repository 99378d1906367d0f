// The watermark page of the document sheet.
#pragma once

#include "controls/engine_records.h"

namespace vorlui {

inline constexpr PageIndex kWatermarkPageIndex = 17;

extern FeatureSlot kWatermarkPageSlot;

INT_PTR CALLBACK WatermarkPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vorlui
