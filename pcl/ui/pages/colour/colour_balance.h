// The colour-balance page's level boxes: three rows of seven boxes (light,
// middle, dark), lit up to the level of the chosen colour's setting of each
// row, and the selectors that follow the chosen colour.
#pragma once

#include <cstdint>

#include "controls/engine_records.h"

namespace vorlui {

inline constexpr int kBalanceRows = 3;
inline constexpr int kBalanceBoxes = 7;
inline constexpr int kBalanceColours = 4;  // black, cyan, magenta, yellow

// The level setting of a row (0 light, 1 middle, 2 dark) and colour (the
// BalanceColor value 0-3).
vorl::DDMID BalanceLevelSetting(int row, int colour);
// The boxes lit by a level value of a row: one more than the position of
// the first of the row's seven bits that is set, 0 when none is.
int LitBoxes(int row, std::uint32_t value);
// The colour of a lit box (COLORREF) by colour and row.
COLORREF BalanceBoxColour(int colour, int row);
// The box controls of a row, first box first.
std::int32_t BalanceBoxControl(int row, int box);

// Fills the box control's place, mapped into the target control, black with
// the colour one pixel inside.
void DrawFramedBox(HWND page, HDC target, HWND target_control, HWND box, COLORREF colour);

// The level selectors 2600-2605: the level setting of the chosen colour
// selected, with the colour setting's display state.
INT_PTR ColourLevelSelectorHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlItem* item, const void* extra);
// The box picture 2607, painted at WM_PAINT and activation.
INT_PTR ColourBalanceBarsHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                              const void* extra);

}  // namespace vorlui
