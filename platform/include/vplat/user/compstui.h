// The records of the common property sheet UI (compstui) that a printer
// driver's sheet code fills: the property-sheet function a driver gets
// (PROPSHEETUI_INFO with compstui's pfnComPropSheet), and the item tree of a
// sheet (COMPROPSHEETUI with OPTITEM, OPTTYPE, OPTPARAM, EXTCHKBOX, EXTPUSH,
// DLGPAGE) with its callback record CPSUICBPARAM.
//
// The records hold addresses and live only in memory inside one process, so
// they have their native 64-bit layout; their member order is the
// platform's. compstui itself is the module "compstui.dll" of the system
// directory (CommonPropertySheetUIW, below), built over the window
// manager's property sheets (prsht.h).
#pragma once

#include "vplat/types.h"

// ---------------------------------------------------------------- property-sheet functions

// compstui's function that a sheet function calls to add pages and sheets.
using PFNCOMPROPSHEET = LONG_PTR(CALLBACK*)(HANDLE hComPropSheet, UINT Function, LPARAM lParam1, LPARAM lParam2);

// Functions of pfnComPropSheet.
constexpr UINT CPSFUNC_ADD_HPROPSHEETPAGE = 0;
constexpr UINT CPSFUNC_ADD_PROPSHEETPAGEW = 1;
constexpr UINT CPSFUNC_ADD_PCOMPROPSHEETUIW = 3;
constexpr UINT CPSFUNC_ADD_PFNPROPSHEETUIW = 5;
constexpr UINT CPSFUNC_DELETE_HCOMPROPSHEET = 6;
constexpr UINT CPSFUNC_SET_HSTARTPAGE = 7;
constexpr UINT CPSFUNC_GET_PAGECOUNT = 8;
constexpr UINT CPSFUNC_SET_RESULT = 9;

// What compstui tells a sheet function.
struct PROPSHEETUI_INFO {
  WORD cbSize;
  WORD Version;
  WORD Flags;
  WORD Reason;
  HANDLE hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  LPARAM lParamInit;
  ULONG_PTR UserData;
  ULONG_PTR Result;
};
using PPROPSHEETUI_INFO = PROPSHEETUI_INFO*;

constexpr WORD PROPSHEETUI_INFO_VERSION = 0x0100;

// PROPSHEETUI_INFO.Reason.
constexpr WORD PROPSHEETUI_REASON_INIT = 0;
constexpr WORD PROPSHEETUI_REASON_GET_INFO_HEADER = 1;
constexpr WORD PROPSHEETUI_REASON_DESTROY = 2;
constexpr WORD PROPSHEETUI_REASON_SET_RESULT = 3;

// The lParam of PROPSHEETUI_REASON_SET_RESULT.
struct SETRESULT_INFO {
  WORD cbSize;
  WORD wReserved;
  HANDLE hSetResult;
  LRESULT Result;
};
using PSETRESULT_INFO = SETRESULT_INFO*;

// Results a sheet ends with.
constexpr LONG CPSUI_CANCEL = 0;
constexpr LONG CPSUI_OK = 1;

// What a sheet function tells of the sheet at PROPSHEETUI_REASON_GET_INFO_HEADER
// (the lParam): its title (a text, or a string id of hInst), its icon and
// how the title is made.
struct PROPSHEETUI_INFO_HEADER {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  HWND hWndParent;
  HINSTANCE hInst;
  union {
    HICON hIcon;
    ULONG_PTR IconID;
  };
};
using PPROPSHEETUI_INFO_HEADER = PROPSHEETUI_INFO_HEADER*;

// PROPSHEETUI_INFO_HEADER.Flags.
constexpr WORD PSUIHDRF_NOAPPLYNOW = 0x0002;   // no Apply button
constexpr WORD PSUIHDRF_PROPTITLE = 0x0004;    // the title followed by " Properties"
constexpr WORD PSUIHDRF_EXACT_PTITLE = 0x0020;  // the title as it is

// Failures of CommonPropertySheetUIW and of CPSFUNC_ADD_PCOMPROPSHEETUIW.
constexpr LONG ERR_CPSUI_GETLASTERROR = -1;
constexpr LONG ERR_CPSUI_INVALID_PDATA = -3;
constexpr LONG ERR_CPSUI_NULL_HINST = -5;
constexpr LONG ERR_CPSUI_NULL_CALLERNAME = -6;
constexpr LONG ERR_CPSUI_NULL_OPTITEMNAME = -7;
constexpr LONG ERR_CPSUI_NO_PROPSHEETPAGE = -8;
constexpr LONG ERR_CPSUI_INVALID_PDLGPAGE = -13;
constexpr LONG ERR_CPSUI_INVALID_DLGPAGE_CBSIZE = -14;
constexpr LONG ERR_CPSUI_NULL_POPTITEM = -18;
constexpr LONG ERR_CPSUI_INVALID_OPTITEM_CBSIZE = -19;
constexpr LONG ERR_CPSUI_INVALID_OPTTYPE_CBSIZE = -20;
constexpr LONG ERR_CPSUI_INVALID_OPTTYPE_COUNT = -21;
constexpr LONG ERR_CPSUI_NULL_POPTPARAM = -22;

// A sheet function: compstui calls it with a reason.
using PFNPROPSHEETUI = LONG(CALLBACK*)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);

// compstui's entry, exported by "compstui.dll" under the name
// "CommonPropertySheetUIW" and looked up when the module is loaded:
//
//   LONG CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI,
//                               LPARAM lParam, LPDWORD pResult);
//
// It calls pfnPropSheetUI with PROPSHEETUI_REASON_INIT (lParamInit =
// lParam), where the function adds its pages and sheets through
// pfnComPropSheet, then PROPSHEETUI_REASON_GET_INFO_HEADER for the title,
// shows the sheet modally over hWndOwner, and ends with
// PROPSHEETUI_REASON_DESTROY (the functions added inside first). It answers
// CPSUI_OK when the sheet ended with OK (or Cancel after an Apply), CPSUI_CANCEL
// otherwise, an ERR_CPSUI_ code when the sheet could not be shown; *pResult
// gets the Result the function left in its PROPSHEETUI_INFO.
//
// CPSFUNC_SET_RESULT (lParam1: a handle an ADD function answered, lParam2:
// the result) calls the function that added it with
// PROPSHEETUI_REASON_SET_RESULT, and that function's own Result goes on to
// the function that added it in turn. An item sheet's pages set CPSUI_OK
// that way when they are applied.
using PFN_CommonPropertySheetUIW = LONG(WINAPI*)(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                                 LPDWORD pResult);

// ---------------------------------------------------------------- the item tree

using DLGPROC = INT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

// One choice of an item.
struct OPTPARAM {
  WORD cbSize;
  BYTE Flags;
  BYTE Style;
  LPWSTR pData;
  ULONG_PTR IconID;
  LPARAM lParam;
  ULONG_PTR dwReserved[2];
};
using POPTPARAM = OPTPARAM*;

// OPTPARAM.Flags.
constexpr BYTE OPTPF_HIDE = 0x01;
constexpr BYTE OPTPF_DISABLED = 0x02;
constexpr BYTE OPTPF_ICONID_AS_HICON = 0x04;
constexpr BYTE OPTPF_OVERLAY_WARNING_ICON = 0x08;

// The kind of an item and its choices.
struct OPTTYPE {
  WORD cbSize;
  BYTE Type;
  BYTE Flags;
  WORD Count;
  WORD BegCtrlID;
  POPTPARAM pOptParam;
  WORD Style;
  WORD wReserved[3];
  ULONG_PTR dwReserved[3];
};
using POPTTYPE = OPTTYPE*;

// OPTTYPE.Type.
constexpr BYTE TVOT_2STATES = 0;
constexpr BYTE TVOT_3STATES = 1;
constexpr BYTE TVOT_UDARROW = 2;
constexpr BYTE TVOT_TRACKBAR = 3;
constexpr BYTE TVOT_SCROLLBAR = 4;
constexpr BYTE TVOT_LISTBOX = 5;
constexpr BYTE TVOT_COMBOBOX = 6;
constexpr BYTE TVOT_EDITBOX = 7;
constexpr BYTE TVOT_PUSHBUTTON = 8;
constexpr BYTE TVOT_CHKBOX = 9;
constexpr BYTE TVOT_NSTATES_EX = 10;

// OPTTYPE.Style.
constexpr WORD OTS_LBCB_SORT = 0x0001;

// A check box beside an item.
struct EXTCHKBOX {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  LPWSTR pSeparator;
  LPWSTR pCheckedName;
  ULONG_PTR IconID;
  WORD wReserved[4];
  ULONG_PTR dwReserved[2];
};
using PEXTCHKBOX = EXTCHKBOX*;

// A push button beside an item.
struct EXTPUSH {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  union {
    DLGPROC DlgProc;
    FARPROC pfnCallBack;
  };
  ULONG_PTR IconID;
  union {
    WORD DlgTemplateID;
    HANDLE hDlgTemplate;
  };
  ULONG_PTR dwReserved[3];
};
using PEXTPUSH = EXTPUSH*;

// One item of the tree.
struct OPTITEM {
  WORD cbSize;
  BYTE Level;
  BYTE DlgPageIdx;
  DWORD Flags;
  ULONG_PTR UserData;
  LPWSTR pName;
  union {
    LONG Sel;
    LPWSTR pSel;
  };
  union {
    PEXTCHKBOX pExtChkBox;
    PEXTPUSH pExtPush;
  };
  POPTTYPE pOptType;
  DWORD HelpIndex;
  BYTE DMPubID;
  BYTE UserItemID;
  WORD wReserved;
  LPVOID pOIExt;
  ULONG_PTR dwReserved[3];
};
using POPTITEM = OPTITEM*;

// OPTITEM.Flags.
constexpr DWORD OPTIF_COLLAPSE = 0x00000001;
constexpr DWORD OPTIF_HIDE = 0x00000002;
constexpr DWORD OPTIF_CALLBACK = 0x00000004;
constexpr DWORD OPTIF_CHANGED = 0x00000008;
constexpr DWORD OPTIF_CHANGEONCE = 0x00000010;
constexpr DWORD OPTIF_DISABLED = 0x00000020;
constexpr DWORD OPTIF_ECB_CHECKED = 0x00000040;
constexpr DWORD OPTIF_EXT_HIDE = 0x00000080;
constexpr DWORD OPTIF_EXT_DISABLED = 0x00000100;
constexpr DWORD OPTIF_SEL_AS_HICON = 0x00000200;
constexpr DWORD OPTIF_EXT_IS_EXTPUSH = 0x00000400;
constexpr DWORD OPTIF_NO_GROUPBOX_NAME = 0x00000800;
constexpr DWORD OPTIF_OVERLAY_WARNING_ICON = 0x00001000;

// OPTITEM.DMPubID: items that stand for public DEVMODE fields.
constexpr BYTE DMPUB_NONE = 0;
constexpr BYTE DMPUB_ORIENTATION = 2;
constexpr BYTE DMPUB_SCALE = 3;
constexpr BYTE DMPUB_COPIES_COLLATE = 4;
constexpr BYTE DMPUB_DEFSOURCE = 5;
constexpr BYTE DMPUB_PRINTQUALITY = 6;
constexpr BYTE DMPUB_COLOR = 7;
constexpr BYTE DMPUB_DUPLEX = 8;
constexpr BYTE DMPUB_FORMNAME = 9;
constexpr BYTE DMPUB_MEDIATYPE = 15;
constexpr BYTE DMPUB_NUP = 18;
constexpr BYTE DMPUB_USER = 100;

// A page of a sheet; DP_STD_TREEVIEWPAGE is the standard tree page.
struct DLGPAGE {
  WORD cbSize;
  WORD Flags;
  DLGPROC DlgProc;
  LPWSTR pTabName;
  ULONG_PTR IconID;
  union {
    WORD DlgTemplateID;
    HANDLE hDlgTemplate;
  };
};
using PDLGPAGE = DLGPAGE*;

// Standard pages: the tree of every item, and the two document pages
// (layout, paper and quality) of a printer driver's document sheet.
constexpr WORD DP_STD_TREEVIEWPAGE = 0xFFFF;
constexpr WORD DP_STD_DOCPROPPAGE2 = 0xFFFE;
constexpr WORD DP_STD_DOCPROPPAGE1 = 0xFFFD;

struct CPSUICBPARAM;
// The callback of a sheet's items.
using _CPSUICALLBACK = LONG(CALLBACK*)(CPSUICBPARAM* pCPSUICBParam);

// A sheet of items.
struct COMPROPSHEETUI {
  WORD cbSize;
  WORD Flags;
  HINSTANCE hInstCaller;
  LPWSTR pCallerName;
  ULONG_PTR UserData;
  LPWSTR pHelpFile;
  _CPSUICALLBACK pfnCallBack;
  POPTITEM pOptItem;
  PDLGPAGE pDlgPage;
  WORD cOptItem;
  WORD cDlgPage;
  ULONG_PTR IconID;
  LPWSTR pOptItemName;
  WORD CallerVersion;
  WORD OptItemVersion;
  ULONG_PTR dwReserved[4];
};
using PCOMPROPSHEETUI = COMPROPSHEETUI*;

// COMPROPSHEETUI.Flags.
constexpr WORD CPSUIF_UPDATE_PERMISSION = 0x0001;
constexpr WORD CPSUIF_ICONID_AS_HICON = 0x0002;
constexpr WORD CPSUIF_ABOUT_CALLBACK = 0x0004;

// What compstui tells the item callback.
struct CPSUICBPARAM {
  WORD cbSize;
  WORD Reason;
  HWND hDlg;
  POPTITEM pOptItem;
  WORD cOptItem;
  WORD Flags;
  POPTITEM pCurItem;
  union {
    LONG OldSel;
    LPWSTR pOldSel;
  };
  ULONG_PTR UserData;
  ULONG_PTR Result;
};
using PCPSUICBPARAM = CPSUICBPARAM*;

// CPSUICBPARAM.Reason.
constexpr WORD CPSUICB_REASON_SEL_CHANGED = 0;
constexpr WORD CPSUICB_REASON_PUSHBUTTON = 1;
constexpr WORD CPSUICB_REASON_ECB_CHANGED = 2;
constexpr WORD CPSUICB_REASON_DLGPROC = 3;
constexpr WORD CPSUICB_REASON_UNDO_CHANGES = 4;
constexpr WORD CPSUICB_REASON_EXTPUSH = 5;
constexpr WORD CPSUICB_REASON_APPLYNOW = 6;
constexpr WORD CPSUICB_REASON_OPTITEM_SETFOCUS = 7;
constexpr WORD CPSUICB_REASON_ITEMS_REVERTED = 8;
constexpr WORD CPSUICB_REASON_ABOUT = 9;
constexpr WORD CPSUICB_REASON_SETACTIVE = 10;
constexpr WORD CPSUICB_REASON_KILLACTIVE = 11;

// Answers of the item callback.
constexpr LONG CPSUICB_ACTION_NONE = 0;
constexpr LONG CPSUICB_ACTION_OPTIF_CHANGED = 1;
constexpr LONG CPSUICB_ACTION_REINIT_ITEMS = 2;
constexpr LONG CPSUICB_ACTION_NO_APPLY_EXIT = 3;
constexpr LONG CPSUICB_ACTION_ITEMS_APPLIED = 4;
