// The layout dialog opened from the first document page: the page layout
// (normal, poster or booklet), the poster's size and cut lines, and the
// booklet's binding, sets and creep, with the pictures that follow them.
#pragma once

#include <cstdint>

#include "controls/engine_records.h"

namespace vorlui {

inline constexpr PageIndex kLayoutDialogIndex = 16;

extern FeatureSlot kLayoutDialogSlot;

// Which layout a value of the page layout setting shows controls for: 1
// poster, 2 booklet, 0 any other value.
int LayoutModeOf(std::int32_t page_layout);
// The mode mask of a control that belongs to a layout (1 poster, 2 booklet,
// 3 both), 0 for a control that stays as the engine left it.
std::int32_t LayoutModeMask(std::int32_t control_id);

// The dialog's first item, without a control: shows the controls of the
// chosen layout and hides the others, and sets the layout's note and the
// booklet's sets text. Answers 0.
INT_PTR LayoutModeHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                       const void* extra);

INT_PTR CALLBACK LayoutDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vorlui
