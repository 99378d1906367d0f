// Which of its three callers opened a document sheet: an application, the
// printers folder's "Printing Preferences" (the user's defaults) or its
// printing defaults (the administrator's). The host says so only through a
// flag on newer systems, so the answer comes from the sheet's owner and its
// title.
#pragma once

#include "vplat/windows.h"

namespace tamsui {

enum class SheetOrigin : int {
  Application = 1,         // not opened from the shell
  PrintingDefaults = 2,    // also a shell sheet whose title is not recognised
  PrintingPreferences = 3,
};

// `window`: a window of the sheet (its page); `printer_name` may be null;
// `newer_system`: the host sets DM_USER_DEFAULT in `sheet_flags` for the
// shell's sheets.
SheetOrigin GetSheetOrigin(HWND window, const WCHAR* printer_name, bool newer_system, DWORD sheet_flags);

// True when `title` holds `pattern` (not overlapping) more often than the
// printer's name does, so a name that holds the words decides nothing.
bool TitleHoldsPattern(const WCHAR* pattern, const WCHAR* title, const WCHAR* printer_name);

// The printers folder's "Printing Preferences" title in the user's
// language, read from printui's string table (loaded as data only).
[[nodiscard]] bool GetPrintUiPreferencesTitle(WCHAR* buffer, std::size_t length);

}  // namespace tamsui
