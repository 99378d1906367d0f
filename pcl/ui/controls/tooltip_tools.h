// The tooltip windows of the pages and their tools: one window per sheet
// for the printer sheet's pages and one for nested pages and dialogs (made
// when a page is built, kept in the SheetState), each tool a rectangle of a
// page named by a tool id, watched by the tooltip itself (TTF_SUBCLASS).
#pragma once

#include <cstdint>

#include "vplat/windows.h"

namespace vorlui {

inline constexpr int kTooltipWidth = 256;

// A tooltip window owned by the page; with a width not 0 its tips wrap at
// it. Null on failure.
HWND CreateTooltipWindow(HWND page, int max_width);
// Adds a tool of the page with an empty rectangle: 1; 0 for a null text or
// when the tooltip refuses it.
int AddTooltipTool(HWND page, HWND tooltip, UINT_PTR tool_id, UINT flags, const WCHAR* text);
// The tool's text: 1; 0 for a null text.
int SetTooltipText(HWND page, HWND tooltip, UINT_PTR tool_id, UINT flags, const WCHAR* text);
// The tool's rectangle in page coordinates (an empty one: the tip never shows): 1.
int SetTooltipRect(HWND page, HWND tooltip, UINT_PTR tool_id, UINT flags, const RECT& rect);
// A control's rectangle in the coordinates of its page.
RECT ControlRectOnPage(HWND page, HWND control);

}  // namespace vorlui
