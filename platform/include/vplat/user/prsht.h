// Property sheets of the headless window manager: pages made from dialog
// templates (CreatePropertySheetPageW), and the sheet that shows them under
// a tab control with OK, Cancel, Apply and Help (PropertySheetW).
//
// A sheet makes a page's dialog the first time the page is shown (the start
// page when the sheet opens, the others when they are first chosen), as a
// child of the sheet's frame, with WM_INITDIALOG carrying the page's
// PROPSHEETPAGEW (the sheet's own copy, extra bytes of a larger dwSize
// included). The pages hear of the sheet in WM_NOTIFY (idFrom 0, hwndFrom
// the frame), and answer as a dialog procedure does: TRUE with the answer in
// DWLP_MSGRESULT.
//
// - A page becomes current: PSN_SETACTIVE, then it is shown.
// - The user leaves it (another tab, OK, Apply): PSN_KILLACTIVE; an answer
//   of TRUE keeps it current and ends what the user did.
// - OK and Apply: PSN_APPLY to every page made so far, in page order, with
//   PSHNOTIFY.lParam TRUE for OK and FALSE for Apply. PSNRET_INVALID stops
//   it and makes that page current, PSNRET_INVALID_NOCHANGEPAGE stops it
//   where it is. After Apply the current page hears PSN_SETACTIVE again and
//   Apply is disabled until the next PSM_CHANGED; after OK the sheet ends.
// - Cancel (and closing the frame): PSN_QUERYCANCEL to the current page (TRUE
//   keeps the sheet open), then PSN_RESET to every page made so far.
// - Help: PSN_HELP to the current page; the Help button shows when a page
//   or the header asks for help and is enabled while the current page has
//   PSP_HASHELP.
// - PSM_CHANGED from a page enables Apply; PSM_UNCHANGED takes the page back
//   and disables Apply when no page is left changed.
//
// When the sheet ends, the pages' dialogs are destroyed in page order and
// the pages with them (PSPCB_RELEASE). PropertySheetW answers 1 when OK
// ended the sheet, and after Cancel 1 when an Apply went through before
// (the changes were kept), else 0; -1 when the sheet cannot be made.
#pragma once

#include "vplat/types.h"
#include "vplat/user/dialog.h"
#include "vplat/user/message.h"

struct PROPSHEETPAGEW;

// A page's callback (PSP_USECALLBACK): PSPCB_ADDREF when the page is made,
// PSPCB_CREATE before its dialog is made (0 keeps it from being made),
// PSPCB_RELEASE when the page goes.
using LPFNPSPCALLBACKW = UINT(CALLBACK*)(HWND hwnd, UINT message, PROPSHEETPAGEW* page);

// A page, in its third form (with hActCtx); the first form ends before
// pszHeaderTitle. A caller may append data of its own behind it (dwSize says
// how much), which the page's copy keeps.
struct PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  LPCWSTR pszTemplate;  // MAKEINTRESOURCEW(id) or a name, of hInstance's dialog templates
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszTitle;  // with PSP_USETITLE: MAKEINTRESOURCEW(string id of hInstance) or a text
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;
  UINT* pcRefParent;
  LPCWSTR pszHeaderTitle;
  LPCWSTR pszHeaderSubTitle;
  HANDLE hActCtx;  // with PSP_USEFUSIONCONTEXT: active while the page's dialog is made
};
using LPPROPSHEETPAGEW = PROPSHEETPAGEW*;
using LPCPROPSHEETPAGEW = const PROPSHEETPAGEW*;
static_assert(sizeof(PROPSHEETPAGEW) == 96);
constexpr DWORD PROPSHEETPAGEW_V1_SIZE = 72;
constexpr DWORD PROPSHEETPAGEW_V2_SIZE = 88;
constexpr DWORD PROPSHEETPAGEW_V3_SIZE = 96;

// PROPSHEETPAGEW.dwFlags.
constexpr DWORD PSP_DEFAULT = 0x00000000;
constexpr DWORD PSP_DLGINDIRECT = 0x00000001;
constexpr DWORD PSP_USEHICON = 0x00000002;
constexpr DWORD PSP_USEICONID = 0x00000004;
constexpr DWORD PSP_USETITLE = 0x00000008;
constexpr DWORD PSP_RTLREADING = 0x00000010;
constexpr DWORD PSP_HASHELP = 0x00000020;
constexpr DWORD PSP_USEREFPARENT = 0x00000040;
constexpr DWORD PSP_USECALLBACK = 0x00000080;
constexpr DWORD PSP_USEFUSIONCONTEXT = 0x00004000;

// Messages of a page's callback.
constexpr UINT PSPCB_ADDREF = 0;
constexpr UINT PSPCB_RELEASE = 1;
constexpr UINT PSPCB_CREATE = 2;

// A sheet, in its second form; the first form ends before hbmWatermark.
struct PROPSHEETHEADERW {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;  // the owner: disabled while the sheet is up
  HINSTANCE hInstance;
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszCaption;  // MAKEINTRESOURCEW(string id of hInstance) or a text
  UINT nPages;
  union {
    UINT nStartPage;
    LPCWSTR pStartPage;
  };
  union {
    LPCPROPSHEETPAGEW ppsp;  // with PSH_PROPSHEETPAGE: nPages records, each dwSize long
    HPROPSHEETPAGE* phpage;  // else: nPages pages, which the sheet destroys when it ends
  };
  void* pfnCallback;
  union {
    HBITMAP hbmWatermark;
    LPCWSTR pszbmWatermark;
  };
  HPALETTE hplWatermark;
  union {
    HBITMAP hbmHeader;
    LPCWSTR pszbmHeader;
  };
};
using LPCPROPSHEETHEADERW = const PROPSHEETHEADERW*;
static_assert(sizeof(PROPSHEETHEADERW) == 96);
constexpr DWORD PROPSHEETHEADERW_V1_SIZE = 72;
constexpr DWORD PROPSHEETHEADERW_V2_SIZE = 96;

// PROPSHEETHEADERW.dwFlags.
constexpr DWORD PSH_DEFAULT = 0x00000000;
constexpr DWORD PSH_PROPTITLE = 0x00000001;  // the caption followed by " Properties"
constexpr DWORD PSH_USEHICON = 0x00000002;
constexpr DWORD PSH_USEICONID = 0x00000004;
constexpr DWORD PSH_PROPSHEETPAGE = 0x00000008;
constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;  // no Apply button
constexpr DWORD PSH_HASHELP = 0x00000200;
constexpr DWORD PSH_NOCONTEXTHELP = 0x02000000;

// Notifications to the pages (WM_NOTIFY; PSHNOTIFY for those with a flag).
constexpr UINT PSN_FIRST = static_cast<UINT>(-200);
constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;
constexpr UINT PSN_KILLACTIVE = PSN_FIRST - 1;
constexpr UINT PSN_APPLY = PSN_FIRST - 2;
constexpr UINT PSN_RESET = PSN_FIRST - 3;
constexpr UINT PSN_HELP = PSN_FIRST - 5;
constexpr UINT PSN_QUERYCANCEL = PSN_FIRST - 9;

struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;  // PSN_APPLY: TRUE for OK, FALSE for Apply
};
using LPPSHNOTIFY = PSHNOTIFY*;
static_assert(sizeof(PSHNOTIFY) == 32);

// A page's answers to PSN_APPLY.
constexpr LRESULT PSNRET_NOERROR = 0;
constexpr LRESULT PSNRET_INVALID = 1;
constexpr LRESULT PSNRET_INVALID_NOCHANGEPAGE = 2;

// Messages to the sheet's frame.
constexpr UINT PSM_SETCURSEL = WM_USER + 101;  // wParam: page index; answers TRUE when it became current
constexpr UINT PSM_CHANGED = WM_USER + 104;    // wParam: the page window
// Changes that cannot be undone: Cancel is disabled and OK reads "Close".
constexpr UINT PSM_CANCELTOCLOSE = WM_USER + 107;
// Goes on to every page made so far, in page order, with its wParam and
// lParam, until one answers non-zero; answers that value (0 when none did).
constexpr UINT PSM_QUERYSIBLINGS = WM_USER + 108;
constexpr UINT PSM_UNCHANGED = WM_USER + 109;  // wParam: the page window
// As a press of Apply (also without the button); TRUE when every page took it.
constexpr UINT PSM_APPLY = WM_USER + 110;
constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;  // wParam: PSBTN_; the button acts once the queue runs
constexpr UINT PSM_GETTABCONTROL = WM_USER + 116;
constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
// The frame's caption: lParam a text or MAKEINTRESOURCEW(string id of the
// sheet's module), followed by " Properties" when wParam is PSH_PROPTITLE.
constexpr UINT PSM_SETTITLEW = WM_USER + 120;

// PSM_PRESSBUTTON's buttons.
constexpr WPARAM PSBTN_OK = 3;
constexpr WPARAM PSBTN_APPLYNOW = 4;
constexpr WPARAM PSBTN_CANCEL = 5;
constexpr WPARAM PSBTN_HELP = 6;

// The frame's controls.
constexpr int IDHELP = 9;
constexpr int IDC_PROPSHEET_TAB = 0x3020;
constexpr int IDC_PROPSHEET_APPLY = 0x3021;

extern "C" {

// A page from its record; null (ERROR_INVALID_PARAMETER) for a record
// shorter than the first form or one whose dialog is given in memory
// (PSP_DLGINDIRECT).
VPLAT_API HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page);
// Destroys a page that no sheet holds (PSPCB_RELEASE); FALSE for a handle
// that names no page.
VPLAT_API BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page);
// Shows a sheet modally and answers as said above.
VPLAT_API INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header);

}  // extern "C"
