// Help, the shell's "open" and the process's window layout.
//
// Nothing is shown or started on this machine: WinHelpW, HtmlHelpW and
// ShellExecuteW record what they were asked (launch_services.h) and answer
// as the platform does when it succeeds. SetProcessDefaultLayout keeps the
// layout, which GetProcessDefaultLayout answers and top-level windows made
// after it take (WS_EX_LAYOUTRTL); windows are flagged, not mirrored.
#pragma once

#include "vplat/gdi_types.h"
#include "vplat/types.h"

// WinHelpW commands; the data of HELP_CONTEXTMENU and HELP_WM_HELP is an
// array of {control id, help id} pairs ended by a 0 id.
constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_CONTEXTMENU = 0x000A;
constexpr UINT HELP_FINDER = 0x000B;
constexpr UINT HELP_WM_HELP = 0x000C;

// HtmlHelpW commands; the data of the HH_TP_ commands is such an array too.
constexpr UINT HH_DISPLAY_TOPIC = 0x0000;
constexpr UINT HH_HELP_CONTEXT = 0x000F;
constexpr UINT HH_TP_HELP_CONTEXTMENU = 0x0010;
constexpr UINT HH_TP_HELP_WM_HELP = 0x0011;
constexpr UINT HH_CLOSE_ALL = 0x0012;

// What ShellExecuteW answers when it cannot open the file (above 32 is
// success).
constexpr INT_PTR SE_ERR_FNF = 2;

extern "C" {

VPLAT_API BOOL WINAPI WinHelpW(HWND window, LPCWSTR help_file, UINT command, ULONG_PTR data);
// Answers the help window, which headless there is none of: null.
VPLAT_API HWND WINAPI HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data);
// Opens a file or an address with its program; answers a value above 32.
VPLAT_API HINSTANCE WINAPI ShellExecuteW(HWND window, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                                         LPCWSTR directory, INT show);
// The same in the machine's ANSI code page.
VPLAT_API HINSTANCE WINAPI ShellExecuteA(HWND window, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                                         LPCSTR directory, INT show);

// The layout (0 or LAYOUT_RTL) of windows the process makes after it;
// ERROR_INVALID_PARAMETER for another value.
VPLAT_API BOOL WINAPI SetProcessDefaultLayout(DWORD layout);
VPLAT_API BOOL WINAPI GetProcessDefaultLayout(DWORD* layout);

}  // extern "C"
