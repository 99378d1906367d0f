// Dialogs of the headless window manager, made from templates (RT_DIALOG
// resources written by the resource compiler), with their items and the
// platform's keyboard handling.
//
// Making a dialog: the dialog window (class "#32770" unless the template
// names one), WM_SETFONT to the dialog procedure when the template has a
// font, the controls in template order (each gets the font), then
// WM_INITDIALOG with the first tab stop in wParam; an answer other than FALSE
// puts the focus there. A modal dialog (DialogBoxParamW) is shown when its
// loop first has nothing to do, disables its owner and runs the queue until
// EndDialog; headless, a test acts on it through a modal script (driver.h).
//
// The dialog procedure's result rule: the procedure answers TRUE when it
// handled a message and FALSE to leave it to the dialog manager. For a
// handled message the message's result is DWLP_MSGRESULT, which is cleared
// before each message, except for WM_INITDIALOG, WM_CTLCOLOR*,
// WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM and WM_QUERYDRAGICON, whose
// result is the procedure's own answer.
#pragma once

#include "vplat/types.h"
#include "vplat/user/message.h"
#include "vplat/user/window.h"

using DLGPROC = INT_PTR(CALLBACK*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Dialog window longs (extra bytes of the dialog class).
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = DWLP_MSGRESULT + static_cast<int>(sizeof(LRESULT));
constexpr int DWLP_USER = DWLP_DLGPROC + static_cast<int>(sizeof(DLGPROC));
constexpr int DLGWINDOWEXTRA = 30;

// Dialog styles.
constexpr DWORD DS_ABSALIGN = 0x0001;
constexpr DWORD DS_SYSMODAL = 0x0002;
constexpr DWORD DS_3DLOOK = 0x0004;
constexpr DWORD DS_FIXEDSYS = 0x0008;
constexpr DWORD DS_NOFAILCREATE = 0x0010;
constexpr DWORD DS_LOCALEDIT = 0x0020;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_NOIDLEMSG = 0x0100;
constexpr DWORD DS_SETFOREGROUND = 0x0200;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD DS_CENTERMOUSE = 0x1000;
constexpr DWORD DS_CONTEXTHELP = 0x2000;
constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

// Dialog messages.
constexpr UINT DM_GETDEFID = 0x0400;
constexpr UINT DM_SETDEFID = 0x0401;
constexpr WORD DC_HASDEFID = 0x534B;

// What a control answers to WM_GETDLGCODE.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// WM_ENTERIDLE source.
constexpr WPARAM MSGF_DIALOGBOX = 0;

extern "C" {

// A modal dialog from the template `name` (MAKEINTRESOURCEW or a name) of
// `instance`, owned by the top-level window of `parent`. Answers the
// EndDialog value, or -1 when the dialog cannot be made.
VPLAT_API INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc,
                                         LPARAM param);
// A modeless dialog: shown at once when the template says WS_VISIBLE; the
// test's pump runs its queue. Null when it cannot be made.
VPLAT_API HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc,
                                         LPARAM param);
// Ends a modal dialog with `result`: the owner is enabled and activated
// again (getting its focus back) and the dialog hidden at once; the loop
// then destroys it and DialogBoxParamW answers `result`.
VPLAT_API BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
// The window procedure of dialogs: the dialog procedure first, then the
// dialog manager's own handling (see the result rule above).
VPLAT_API LRESULT WINAPI DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog's direct child with this id; null with ERROR_CONTROL_ID_NOT_FOUND.
VPLAT_API HWND WINAPI GetDlgItem(HWND dialog, int id);
VPLAT_API int WINAPI GetDlgCtrlID(HWND hwnd);
VPLAT_API LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
VPLAT_API BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
// The text in the machine's ANSI code page.
VPLAT_API BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
VPLAT_API UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int max_count);
// BM_SETCHECK to every button from `first` to `last`: checked for `check`,
// unchecked for the others.
VPLAT_API BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check);
VPLAT_API BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check);
VPLAT_API UINT WINAPI IsDlgButtonChecked(HWND dialog, int id);
// Dialog units to pixels, by the dialog's font.
VPLAT_API BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect);
// The item's text as a number (signed or not): leading blanks are skipped
// and the text must end after the digits; *translated (may be null) tells
// whether it was one that fits, else the answer is 0.
VPLAT_API UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed);
// The number, signed or not, as the item's text.
VPLAT_API BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed);
// The next (or previous) control with WS_TABSTOP after `control` (null:
// from the start), and the next (or previous) control of its group, as the
// dialog keys move; null with the last error for a window that is no dialog.
VPLAT_API HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
VPLAT_API HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// A message the loop took for a modeless dialog (or a window inside it): the
// dialog keys act on it, any other message is delivered as the loop would
// deliver it; TRUE in both cases. FALSE for a message of another window,
// which is left to the caller.
VPLAT_API BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg);

}  // extern "C"
