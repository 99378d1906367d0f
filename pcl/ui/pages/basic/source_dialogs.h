// The dialogs the paper source page's buttons open: the manual feed's media
// and the edge it takes first (page 40), the media the automatic source
// looks for (page 41), and the second paper source with the media of the
// manual feed (page 10).
#pragma once

#include "controls/engine_records.h"
#include "controls/option_lists.h"

namespace vorlui {

inline constexpr PageIndex kSourceOptionsDialogIndex = 10;
inline constexpr PageIndex kManualSourceDialogIndex = 40;
inline constexpr PageIndex kAutoSourceDialogIndex = 41;

// A list of paper sources: each row the source with the paper, feed and
// media it holds, and the states of the values.
extern const ListDescriptor kPaperSourceValues;

extern FeatureSlot kSourceOptionsDialogSlot;
extern FeatureSlot kManualSourceDialogSlot;
extern FeatureSlot kAutoSourceDialogSlot;

INT_PTR CALLBACK SourceOptionsDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ManualSourceDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AutoSourceDialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace vorlui
