// The first two pages of the document sheet: the basic page (paper, output
// size, zoom, copies, orientation, layout, colour mode, favourites, job
// mode) and the paper source page.
#pragma once

#include "controls/engine_records.h"

namespace vorlui {

inline constexpr PageIndex kBasicPageIndex = 1;
inline constexpr PageIndex kPaperSourcePageIndex = 2;

extern FeatureSlot kBasicPageSlot;
extern FeatureSlot kPaperSourcePageSlot;

INT_PTR CALLBACK BasicPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PaperSourcePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// The settings dialogs of the job modes.
INT_PTR CALLBACK CodeJobDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK PlainJobDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK TimedJobDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CountJobDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vorlui
