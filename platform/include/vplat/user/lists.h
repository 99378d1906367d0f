// List boxes ("ListBox") and combo boxes ("ComboBox", whose drop-down list
// is a "ComboLBox" pop-up), owner-drawn ones included: their styles,
// messages, notifications and the records of owner drawing.
//
// What the parent hears. A list box with LBS_NOTIFY tells LBN_SELCHANGE
// when the user moves the selection (a mouse click tells it on release,
// even on the item already selected) and LBN_DBLCLK; LBN_SETFOCUS and
// LBN_KILLFOCUS always. A combo box tells, for the user's actions:
// - opening the list: CBN_DROPDOWN;
// - a mouse pick in the open list: CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE;
// - the arrow keys in the open list: CBN_SELCHANGE per move; Enter then
//   CBN_SELENDOK, CBN_CLOSEUP;
// - cancelling the open list (Escape, a click outside, the focus leaving):
//   the selection goes back to what it was when the list opened, then
//   CBN_SELENDCANCEL, CBN_CLOSEUP, CBN_SELCHANGE;
// - the arrow keys on the closed box: CBN_SELENDOK, CBN_SELCHANGE;
// - the focus: CBN_SETFOCUS; on leaving CBN_SELENDCANCEL (the list closed
//   as above when open), then CBN_KILLFOCUS;
// - typing in the edit part (the combo box's "Edit" child with id 1001):
//   CBN_EDITUPDATE, CBN_EDITCHANGE.
// Messages of the program (LB_SETCURSEL, CB_SETCURSEL, WM_SETTEXT) tell
// nothing.
//
// Owner drawing: an owner-drawn fixed list or combo box asks its parent
// WM_MEASUREITEM while it is made (a combo box for its selection field,
// item -1, then for its list items, item 0), and draws every item through
// WM_DRAWITEM with a DC on its own pixels: ODA_DRAWENTIRE when painted,
// ODA_SELECT for the items whose selection changed, ODA_FOCUS when the
// focus comes or goes. Removed items with item data other than 0 are told
// with WM_DELETEITEM.
#pragma once

#include "vplat/types.h"

// ---------------------------------------------------------------- list boxes

constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_NOREDRAW = 0x0004;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_USETABSTOPS = 0x0080;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400;
constexpr DWORD LBS_DISABLENOSCROLL = 0x1000;
constexpr DWORD LBS_NOSEL = 0x4000;
constexpr DWORD LBS_COMBOBOX = 0x8000;
constexpr DWORD LBS_STANDARD = 0x00A00003;  // LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER

constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;  // wParam -1: at the end
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186;  // -1: no selection (answers LB_ERR)
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
// The first item after wParam (-1: from the start, wrapping round) whose
// text starts with lParam, without regard to case; selected.
constexpr UINT LB_SELECTSTRING = 0x018C;
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_FINDSTRING = 0x018F;
// Tab stops in dialog units (wParam 0: every 32 units; 1: every lParam[0]).
constexpr UINT LB_SETTABSTOPS = 0x0192;
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMRECT = 0x0198;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_SETCARETINDEX = 0x019E;
constexpr UINT LB_GETCARETINDEX = 0x019F;
constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
// MAKELONG(item, 1 when the point lies outside every item).
constexpr UINT LB_ITEMFROMPOINT = 0x01A9;

constexpr LRESULT LB_OKAY = 0;
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;

// Notifications in WM_COMMAND.
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD LBN_SELCANCEL = 3;
constexpr WORD LBN_SETFOCUS = 4;
constexpr WORD LBN_KILLFOCUS = 5;

// ---------------------------------------------------------------- combo boxes

constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;      // an edit part and a list
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;  // a selection field and a list
constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_HASSTRINGS = 0x0200;
constexpr DWORD CBS_NOINTEGRALHEIGHT = 0x0400;

constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr UINT CB_LIMITTEXT = 0x0141;  // of the edit part
constexpr UINT CB_SETEDITSEL = 0x0142;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;
// wParam -1: the selection field; 0: the list items. Heights of 256 and
// more are refused (CB_ERR).
constexpr UINT CB_SETITEMHEIGHT = 0x0153;
constexpr UINT CB_GETITEMHEIGHT = 0x0154;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr UINT CB_GETTOPINDEX = 0x015B;
constexpr UINT CB_SETTOPINDEX = 0x015C;
// The fewest items the open list shows without scrolling (30 at first).
constexpr UINT CB_SETMINVISIBLE = 0x1701;
constexpr UINT CB_GETMINVISIBLE = 0x1702;

constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;

// Notifications in WM_COMMAND.
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DBLCLK = 2;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_EDITCHANGE = 5;
constexpr WORD CBN_EDITUPDATE = 6;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
constexpr WORD CBN_SELENDOK = 9;
constexpr WORD CBN_SELENDCANCEL = 10;

// ---------------------------------------------------------------- owner drawing

// Control types.
constexpr UINT ODT_MENU = 1;
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_COMBOBOX = 3;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODT_STATIC = 5;

// What to draw.
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODA_FOCUS = 0x0004;

// The item's state.
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_CHECKED = 0x0008;
constexpr UINT ODS_FOCUS = 0x0010;
constexpr UINT ODS_DEFAULT = 0x0020;
constexpr UINT ODS_COMBOBOXEDIT = 0x1000;  // the selection field of a combo box

// WM_MEASUREITEM's lParam (wParam: the control's id); the parent sets the height.
struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;
static_assert(sizeof(MEASUREITEMSTRUCT) == 32);

// WM_DRAWITEM's lParam: hwndItem is the list or combo box, hDC draws on
// the pixels of the window that shows the item, within rcItem. itemID is
// -1 for an empty selection field or an empty list with the focus.
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;
static_assert(sizeof(DRAWITEMSTRUCT) == 64);

// WM_DELETEITEM's lParam.
struct DELETEITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  HWND hwndItem;
  ULONG_PTR itemData;
};
using LPDELETEITEMSTRUCT = DELETEITEMSTRUCT*;
static_assert(sizeof(DELETEITEMSTRUCT) == 32);

// WM_COMPAREITEM's lParam: a sorted owner-drawn list without strings asks
// its parent where a new item goes (-1: item 1 first, 0: equal, 1: item 2
// first).
struct COMPAREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  HWND hwndItem;
  UINT itemID1;
  ULONG_PTR itemData1;
  UINT itemID2;
  ULONG_PTR itemData2;
  DWORD dwLocaleId;
};
using LPCOMPAREITEMSTRUCT = COMPAREITEMSTRUCT*;
static_assert(sizeof(COMPAREITEMSTRUCT) == 56);
