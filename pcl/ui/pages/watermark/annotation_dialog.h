// The annotation dialog, opened from the watermark page: the six texts
// printed on every page with their places, and their font.
#pragma once

#include "controls/engine_records.h"

namespace vorlui {

inline constexpr PageIndex kAnnotationIndex = 25;

// Whether the dialog's controls are locked for this user: 1 locked (the
// printer asks for it and the user is no administrator, or an application
// opened the sheet), 0 not, -1 for an administrator outside an application
// or when the printer's setting cannot be read. A device sheet never locks.
[[nodiscard]] int GetAnnotationLock(HWND page);

extern FeatureSlot kAnnotationSlot;

INT_PTR CALLBACK AnnotationDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vorlui
