// The About dialog of the tree sheet (the printer's product name, the
// plug-in's and the host driver's versions, the maker's home page) and its
// version details dialog (every file of the driver with its version, size
// and date).
#pragma once

#include <string>

#include "vplat/pshost/oem_ui.h"
#include "vplat/windows.h"

namespace tamsui {

// lParam at WM_INITDIALOG: the sheet's OEMUIPSPARAM.
INT_PTR CALLBACK PluginAboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK VersionDetailsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The About text: the plug-in's name and version (a final full stop when the
// printers folder's defaults opened the sheet), the maker's lines and the
// host driver's version. False when a string or a version is missing.
[[nodiscard]] bool BuildAboutVersionText(const OEMUIPSPARAM& uips, HWND dialog, std::u16string& text);

// One line per file of the printer's driver, "version\tname\tsize\tdate\n",
// appended to `text` within 4096 characters.
void ListDriverFiles(HANDLE printer, std::u16string& text);

}  // namespace tamsui
