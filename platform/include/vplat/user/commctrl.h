// The common controls: up-down controls ("msctls_updown32"), track bars
// ("msctls_trackbar32"), tooltips ("tooltips_class32"), tree views
// ("SysTreeView32"), date and time pickers ("SysDateTimePick32") and tab
// controls ("SysTabControl32"), with their styles, messages and the
// notifications they send in WM_NOTIFY (wParam: the control's id, lParam:
// an NMHDR or a record that starts with one).
//
// What the parent hears, for the user's actions (messages of the program
// tell nothing unless said):
// - up-down: a step (a click on an arrow, which first puts the focus in an
//   edit box buddy, or the buddy's Up or Down key) asks UDN_DELTAPOS (an
//   answer other than 0 keeps the position), sets the buddy's text
//   (UDS_SETBUDDYINT), then sends WM_VSCROLL (WM_HSCROLL with UDS_HORZ)
//   SB_THUMBPOSITION with the position in the high word in any case, also
//   when the position stays at the end of the range; releasing the button
//   or the key sends SB_ENDSCROLL;
// - track bar: WM_HSCROLL (WM_VSCROLL with TBS_VERT) with TB_LINEUP,
//   TB_LINEDOWN, TB_PAGEUP, TB_PAGEDOWN, TB_TOP, TB_BOTTOM when the thumb
//   moves, TB_THUMBTRACK while it is dragged and TB_THUMBPOSITION when it is
//   let go, then TB_ENDTRACK;
// - tooltips: TTN_GETDISPINFOW for a callback text, TTN_SHOW and TTN_POP,
//   to the tool's window;
// - tree view: TVN_SELCHANGINGW (non-zero refuses) and TVN_SELCHANGEDW,
//   TVN_ITEMEXPANDINGW (non-zero refuses) and TVN_ITEMEXPANDEDW, NM_CLICK
//   and NM_DBLCLK before the click acts (non-zero: nothing more),
//   TVN_KEYDOWN, TVN_DELETEITEMW for each item removed, an item before its
//   children (also by the program); TVM_SELECTITEM tells TVN_SELCHANGINGW
//   and TVN_SELCHANGEDW too, and the first TVM_EXPAND of an item tells
//   TVN_ITEMEXPANDINGW and TVN_ITEMEXPANDEDW. A selection inside an item
//   that collapses moves to the item; a selected item removed gives the
//   selection to its previous sibling, else its parent, else its next
//   sibling (both told as the program's selection);
// - date and time picker: DTN_DATETIMECHANGE for each change of a field;
// - tab control: TCN_KEYDOWN, TCN_SELCHANGING (non-zero refuses) and
//   TCN_SELCHANGE.
//
// Each of these controls but tooltips asks its parent WM_NOTIFYFORMAT
// (NF_QUERY) when it is made, and again when told NF_REQUERY; a track bar
// tells NM_CUSTOMDRAW as it paints: CDDS_PREPAINT, then with
// CDRF_NOTIFYITEMDRAW in the answer CDDS_ITEMPREPAINT for each part (and
// CDDS_ITEMPOSTPAINT when the item's answer asks), CDRF_SKIPDEFAULT leaving
// the control or part undrawn, and CDDS_POSTPAINT when the first answer
// asked for it.
#pragma once

#include "vplat/types.h"
#include "vplat/user/message.h"

// ---------------------------------------------------------------- common

// Notifications every common control may send.
constexpr UINT NM_CLICK = static_cast<UINT>(-2);
constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
constexpr UINT NM_RETURN = static_cast<UINT>(-4);
constexpr UINT NM_RCLICK = static_cast<UINT>(-5);
constexpr UINT NM_SETFOCUS = static_cast<UINT>(-7);
constexpr UINT NM_KILLFOCUS = static_cast<UINT>(-8);
constexpr UINT NM_CUSTOMDRAW = static_cast<UINT>(-12);

// NM_CUSTOMDRAW: a stage of the control's painting with its DC and area,
// and at an item's stage the part (dwItemSpec) and its state. The parent's
// answer (CDRF_) says what more it wants told and what it draws itself.
struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rc;
  DWORD_PTR dwItemSpec;
  UINT uItemState;
  LPARAM lItemlParam;
};
using LPNMCUSTOMDRAW = NMCUSTOMDRAW*;
static_assert(sizeof(NMCUSTOMDRAW) == 80);
constexpr DWORD CDDS_PREPAINT = 0x00000001;
constexpr DWORD CDDS_POSTPAINT = 0x00000002;
constexpr DWORD CDDS_ITEM = 0x00010000;
constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
constexpr DWORD CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
constexpr LRESULT CDRF_DODEFAULT = 0x00000000;
constexpr LRESULT CDRF_SKIPDEFAULT = 0x00000004;
constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x00000010;
constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x00000020;
constexpr UINT CDIS_SELECTED = 0x0001;
constexpr UINT CDIS_DISABLED = 0x0004;
constexpr UINT CDIS_FOCUS = 0x0010;

// Which classes InitCommonControlsEx is asked for (all of them are always there).
struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};
using LPINITCOMMONCONTROLSEX = INITCOMMONCONTROLSEX*;
static_assert(sizeof(INITCOMMONCONTROLSEX) == 8);
constexpr DWORD ICC_LISTVIEW_CLASSES = 0x00000001;
constexpr DWORD ICC_TREEVIEW_CLASSES = 0x00000002;
constexpr DWORD ICC_BAR_CLASSES = 0x00000004;
constexpr DWORD ICC_TAB_CLASSES = 0x00000008;
constexpr DWORD ICC_UPDOWN_CLASS = 0x00000010;
constexpr DWORD ICC_PROGRESS_CLASS = 0x00000020;
constexpr DWORD ICC_HOTKEY_CLASS = 0x00000040;
constexpr DWORD ICC_ANIMATE_CLASS = 0x00000080;
constexpr DWORD ICC_WIN95_CLASSES = 0x000000FF;
constexpr DWORD ICC_DATE_CLASSES = 0x00000100;
constexpr DWORD ICC_STANDARD_CLASSES = 0x00004000;

// The classes' names.
inline constexpr LPCWSTR UPDOWN_CLASSW = u"msctls_updown32";
inline constexpr LPCWSTR TRACKBAR_CLASSW = u"msctls_trackbar32";
inline constexpr LPCWSTR TOOLTIPS_CLASSW = u"tooltips_class32";
inline constexpr LPCWSTR WC_TREEVIEWW = u"SysTreeView32";
inline constexpr LPCWSTR DATETIMEPICK_CLASSW = u"SysDateTimePick32";
inline constexpr LPCWSTR WC_TABCONTROLW = u"SysTabControl32";

// ---------------------------------------------------------------- up-down controls

constexpr DWORD UDS_WRAP = 0x0001;
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ALIGNLEFT = 0x0008;
constexpr DWORD UDS_AUTOBUDDY = 0x0010;  // the window before it in z-order
constexpr DWORD UDS_ARROWKEYS = 0x0020;  // the buddy's Up and Down keys step
constexpr DWORD UDS_HORZ = 0x0040;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;

// The range is LOWORD maximum, HIWORD minimum (100 to 0 at first, so that
// the up arrow lowers the position until the program sets a range).
constexpr UINT UDM_SETRANGE = WM_USER + 101;
constexpr UINT UDM_GETRANGE = WM_USER + 102;
// LOWORD of lParam; kept within the range; answers the position before.
constexpr UINT UDM_SETPOS = WM_USER + 103;
// The position in the low word (read from the buddy's text with
// UDS_SETBUDDYINT); the high word is not 0 when that text is no number
// within the range.
constexpr UINT UDM_GETPOS = WM_USER + 104;
constexpr UINT UDM_SETBUDDY = WM_USER + 105;
constexpr UINT UDM_GETBUDDY = WM_USER + 106;
constexpr UINT UDM_SETBASE = WM_USER + 109;
constexpr UINT UDM_GETBASE = WM_USER + 110;
constexpr UINT UDM_SETRANGE32 = WM_USER + 111;  // wParam minimum, lParam maximum
constexpr UINT UDM_GETRANGE32 = WM_USER + 112;  // into the int* wParam and lParam
constexpr UINT UDM_SETPOS32 = WM_USER + 113;
constexpr UINT UDM_GETPOS32 = WM_USER + 114;  // lParam: BOOL* error, or null

constexpr int UD_MAXVAL = 0x7FFF;
constexpr int UD_MINVAL = -UD_MAXVAL;

constexpr UINT UDN_DELTAPOS = static_cast<UINT>(-722);

// UDN_DELTAPOS: the position and the proposed change.
struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};
using LPNMUPDOWN = NMUPDOWN*;
static_assert(sizeof(NMUPDOWN) == 32);

// ---------------------------------------------------------------- track bars

constexpr DWORD TBS_AUTOTICKS = 0x0001;
constexpr DWORD TBS_VERT = 0x0002;
constexpr DWORD TBS_HORZ = 0x0000;
constexpr DWORD TBS_TOP = 0x0004;
constexpr DWORD TBS_BOTTOM = 0x0000;
constexpr DWORD TBS_LEFT = 0x0004;
constexpr DWORD TBS_RIGHT = 0x0000;
constexpr DWORD TBS_BOTH = 0x0008;
constexpr DWORD TBS_NOTICKS = 0x0010;

constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
constexpr UINT TBM_SETPOS = WM_USER + 5;    // wParam: redraw; lParam: the position, kept within the range
constexpr UINT TBM_SETRANGE = WM_USER + 6;  // lParam: LOWORD minimum, HIWORD maximum
constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
constexpr UINT TBM_GETNUMTICS = WM_USER + 16;
// A tick every wParam positions (TBS_AUTOTICKS only).
constexpr UINT TBM_SETTICFREQ = WM_USER + 20;
// The step of Page Up, Page Down and clicks beside the thumb (a fifth of
// the range until set); answers the one before.
constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
constexpr UINT TBM_GETLINESIZE = WM_USER + 24;
constexpr UINT TBM_GETTHUMBRECT = WM_USER + 25;
constexpr UINT TBM_GETCHANNELRECT = WM_USER + 26;

constexpr WORD TB_LINEUP = 0;
constexpr WORD TB_LINEDOWN = 1;
constexpr WORD TB_PAGEUP = 2;
constexpr WORD TB_PAGEDOWN = 3;
constexpr WORD TB_THUMBPOSITION = 4;
constexpr WORD TB_THUMBTRACK = 5;
constexpr WORD TB_TOP = 6;
constexpr WORD TB_BOTTOM = 7;
constexpr WORD TB_ENDTRACK = 8;

// The parts of a track bar its NM_CUSTOMDRAW names (dwItemSpec), told in
// this order: the channel, the ticks, the thumb (CDIS_SELECTED while dragged).
constexpr DWORD_PTR TBCD_TICS = 0x0001;
constexpr DWORD_PTR TBCD_THUMB = 0x0002;
constexpr DWORD_PTR TBCD_CHANNEL = 0x0003;

// ---------------------------------------------------------------- tooltips

constexpr DWORD TTS_ALWAYSTIP = 0x01;  // also while the tool's window is inactive
constexpr DWORD TTS_NOPREFIX = 0x02;

constexpr UINT TTF_IDISHWND = 0x0001;  // uId is a window: the tool is that window
constexpr UINT TTF_CENTERTIP = 0x0002;
constexpr UINT TTF_SUBCLASS = 0x0010;  // the tooltip watches the tool window's mouse messages
constexpr UINT TTF_TRANSPARENT = 0x0100;

constexpr UINT TTM_ACTIVATE = WM_USER + 1;
constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
constexpr UINT TTM_RELAYEVENT = WM_USER + 7;  // lParam: the MSG of a tool window
constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
constexpr UINT TTM_GETDELAYTIME = WM_USER + 21;
// Answers the width before (-1: none).
constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
constexpr UINT TTM_GETMAXTIPWIDTH = WM_USER + 25;
constexpr UINT TTM_POP = WM_USER + 28;
constexpr UINT TTM_ADDTOOLW = WM_USER + 50;
constexpr UINT TTM_DELTOOLW = WM_USER + 51;
constexpr UINT TTM_NEWTOOLRECTW = WM_USER + 52;
constexpr UINT TTM_GETTOOLINFOW = WM_USER + 53;
constexpr UINT TTM_GETTEXTW = WM_USER + 56;  // wParam: the buffer's characters
constexpr UINT TTM_UPDATETIPTEXTW = WM_USER + 57;
constexpr UINT TTM_ENUMTOOLSW = WM_USER + 58;
constexpr UINT TTM_GETCURRENTTOOLW = WM_USER + 59;

// TTM_SETDELAYTIME's wParam.
constexpr WPARAM TTDT_AUTOMATIC = 0;
constexpr WPARAM TTDT_RESHOW = 1;
constexpr WPARAM TTDT_AUTOPOP = 2;
constexpr WPARAM TTDT_INITIAL = 3;

constexpr UINT TTN_GETDISPINFOW = static_cast<UINT>(-530);
constexpr UINT TTN_SHOW = static_cast<UINT>(-521);
constexpr UINT TTN_POP = static_cast<UINT>(-522);

// A text asked of the tool's window with TTN_GETDISPINFOW when shown.
inline const LPWSTR LPSTR_TEXTCALLBACKW = reinterpret_cast<LPWSTR>(static_cast<LONG_PTR>(-1));

// A tool: a window (TTF_IDISHWND) or a rectangle of one, and its text (a
// text, LPSTR_TEXTCALLBACKW, or a string id of hinst). cbSize: 56 without
// lParam, 64 with it, 72 with lpReserved.
struct TOOLINFOW {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPWSTR lpszText;
  LPARAM lParam;
  void* lpReserved;
};
using LPTOOLINFOW = TOOLINFOW*;
static_assert(sizeof(TOOLINFOW) == 72);
constexpr UINT TTTOOLINFOW_V1_SIZE = 56;
constexpr UINT TTTOOLINFOW_V2_SIZE = 64;

// TTN_GETDISPINFOW: the window puts a text into szText or points lpszText at one.
struct NMTTDISPINFOW {
  NMHDR hdr;
  LPWSTR lpszText;
  WCHAR szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
using LPNMTTDISPINFOW = NMTTDISPINFOW*;
static_assert(sizeof(NMTTDISPINFOW) == 216);

// ---------------------------------------------------------------- tree views

VPLAT_DECLARE_HANDLE(HTREEITEM);

constexpr DWORD TVS_HASBUTTONS = 0x0001;
constexpr DWORD TVS_HASLINES = 0x0002;
constexpr DWORD TVS_LINESATROOT = 0x0004;
constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;

// Places of TVM_INSERTITEMW, and the root of TVM_DELETEITEM.
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<LONG_PTR>(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<LONG_PTR>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<LONG_PTR>(-0x0FFFE));
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<LONG_PTR>(-0x0FFFD));

constexpr UINT TV_FIRST = 0x1100;
constexpr UINT TVM_DELETEITEM = TV_FIRST + 1;  // lParam: an item, or TVI_ROOT for all
constexpr UINT TVM_EXPAND = TV_FIRST + 2;      // wParam: TVE_; lParam: the item
constexpr UINT TVM_GETITEMRECT = TV_FIRST + 4;  // wParam: text only; lParam: in the item, out its RECT
constexpr UINT TVM_GETCOUNT = TV_FIRST + 5;
constexpr UINT TVM_GETINDENT = TV_FIRST + 6;
constexpr UINT TVM_GETNEXTITEM = TV_FIRST + 10;  // wParam: TVGN_; lParam: the item
constexpr UINT TVM_SELECTITEM = TV_FIRST + 11;   // wParam: TVGN_CARET or TVGN_FIRSTVISIBLE
constexpr UINT TVM_GETVISIBLECOUNT = TV_FIRST + 16;
constexpr UINT TVM_HITTEST = TV_FIRST + 17;
constexpr UINT TVM_ENSUREVISIBLE = TV_FIRST + 20;
constexpr UINT TVM_GETITEMHEIGHT = TV_FIRST + 28;
constexpr UINT TVM_GETITEMSTATE = TV_FIRST + 39;
constexpr UINT TVM_INSERTITEMW = TV_FIRST + 50;
constexpr UINT TVM_GETITEMW = TV_FIRST + 62;
constexpr UINT TVM_SETITEMW = TV_FIRST + 63;

constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVE_TOGGLE = 0x0003;
constexpr UINT TVE_COLLAPSERESET = 0x8000;

constexpr UINT TVGN_ROOT = 0x0000;
constexpr UINT TVGN_NEXT = 0x0001;
constexpr UINT TVGN_PREVIOUS = 0x0002;
constexpr UINT TVGN_PARENT = 0x0003;
constexpr UINT TVGN_CHILD = 0x0004;
constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
constexpr UINT TVGN_PREVIOUSVISIBLE = 0x0007;
constexpr UINT TVGN_DROPHILITE = 0x0008;
constexpr UINT TVGN_CARET = 0x0009;
constexpr UINT TVGN_LASTVISIBLE = 0x000A;

constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_HANDLE = 0x0010;
constexpr UINT TVIF_CHILDREN = 0x0040;

constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_BOLD = 0x0010;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_EXPANDEDONCE = 0x0040;

// TVN_SELCHANGING and TVN_SELCHANGED: how the selection moved.
constexpr UINT TVC_UNKNOWN = 0x0000;
constexpr UINT TVC_BYMOUSE = 0x0001;
constexpr UINT TVC_BYKEYBOARD = 0x0002;

// TVM_HITTEST: where the point lies.
constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;

// A text of LPSTR_TEXTCALLBACKW is asked with TVN_GETDISPINFOW.
struct TVITEMW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};
using LPTVITEMW = TVITEMW*;
static_assert(sizeof(TVITEMW) == 56);

struct TVITEMEXW {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
  int iIntegral;
  UINT uStateEx;
  HWND hwnd;
  int iExpandedImage;
  int iReserved;
};
static_assert(sizeof(TVITEMEXW) == 80);

// TVM_INSERTITEMW's lParam: under hParent (TVI_ROOT), after hInsertAfter
// (an item, TVI_FIRST, TVI_LAST or TVI_SORT). Answers the new item.
struct TVINSERTSTRUCTW {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  union {
    TVITEMEXW itemex;
    TVITEMW item;
  };
};
using LPTVINSERTSTRUCTW = TVINSERTSTRUCTW*;
static_assert(sizeof(TVINSERTSTRUCTW) == 96);

struct TVHITTESTINFO {
  POINT pt;
  UINT flags;
  HTREEITEM hItem;
};
static_assert(sizeof(TVHITTESTINFO) == 24);

constexpr UINT TVN_SELCHANGINGW = static_cast<UINT>(-450);
constexpr UINT TVN_SELCHANGEDW = static_cast<UINT>(-451);
constexpr UINT TVN_GETDISPINFOW = static_cast<UINT>(-452);
constexpr UINT TVN_ITEMEXPANDINGW = static_cast<UINT>(-454);
constexpr UINT TVN_ITEMEXPANDEDW = static_cast<UINT>(-455);
constexpr UINT TVN_DELETEITEMW = static_cast<UINT>(-458);
constexpr UINT TVN_KEYDOWN = static_cast<UINT>(-412);

// The tree view's notifications: action is a TVC_ (selection) or TVE_
// (expansion); the items carry handle, state and lParam.
struct NMTREEVIEWW {
  NMHDR hdr;
  UINT action;
  TVITEMW itemOld;
  TVITEMW itemNew;
  POINT ptDrag;
};
using LPNMTREEVIEWW = NMTREEVIEWW*;
static_assert(sizeof(NMTREEVIEWW) == 152);

struct NMTVDISPINFOW {
  NMHDR hdr;
  TVITEMW item;
};
static_assert(sizeof(NMTVDISPINFOW) == 80);

// TVN_KEYDOWN: the key (the platform packs this record without padding).
#pragma pack(push, 1)
struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
#pragma pack(pop)
static_assert(sizeof(NMTVKEYDOWN) == 30);

// ---------------------------------------------------------------- date and time pickers

constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
constexpr DWORD DTS_UPDOWN = 0x0001;  // arrows that step the chosen field
constexpr DWORD DTS_SHOWNONE = 0x0002;
constexpr DWORD DTS_LONGDATEFORMAT = 0x0004;
constexpr DWORD DTS_TIMEFORMAT = 0x0009;
constexpr DWORD DTS_SHORTDATECENTURYFORMAT = 0x000C;

constexpr UINT DTM_FIRST = 0x1000;
constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1;  // lParam: SYSTEMTIME*; answers GDT_
constexpr UINT DTM_SETSYSTEMTIME = DTM_FIRST + 2;  // wParam: GDT_VALID or GDT_NONE
// The format: quoted literals, d dd ddd dddd, M MM MMM MMMM, y yy yyyy,
// h hh H HH, m mm, s ss, t tt; null: the style's own.
constexpr UINT DTM_SETFORMATW = DTM_FIRST + 50;

constexpr LRESULT GDT_ERROR = -1;
constexpr DWORD GDT_VALID = 0;
constexpr DWORD GDT_NONE = 1;

constexpr UINT DTN_DATETIMECHANGE = static_cast<UINT>(-759);

struct NMDATETIMECHANGE {
  NMHDR nmhdr;
  DWORD dwFlags;
  SYSTEMTIME st;
};
using LPNMDATETIMECHANGE = NMDATETIMECHANGE*;
static_assert(sizeof(NMDATETIMECHANGE) == 48);

// ---------------------------------------------------------------- tab controls

constexpr DWORD TCS_MULTILINE = 0x0200;  // tabs that do not fit wrap into rows
constexpr DWORD TCS_FOCUSONBUTTONDOWN = 0x1000;
constexpr DWORD TCS_FOCUSNEVER = 0x8000;

constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
// Answers the tab selected before, -1 for none or a bad index.
constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
constexpr UINT TCM_HITTEST = TCM_FIRST + 13;
// wParam FALSE: the display area within the window rectangle lParam;
// TRUE: the window rectangle around the display area lParam.
constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
constexpr UINT TCM_GETROWCOUNT = TCM_FIRST + 44;
constexpr UINT TCM_GETCURFOCUS = TCM_FIRST + 47;
constexpr UINT TCM_GETITEMW = TCM_FIRST + 60;
constexpr UINT TCM_SETITEMW = TCM_FIRST + 61;
constexpr UINT TCM_INSERTITEMW = TCM_FIRST + 62;  // answers the new tab's index, -1 on failure

constexpr UINT TCIF_TEXT = 0x0001;
constexpr UINT TCIF_IMAGE = 0x0002;
constexpr UINT TCIF_PARAM = 0x0008;
constexpr UINT TCIF_STATE = 0x0010;

struct TCITEMW {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
using LPTCITEMW = TCITEMW*;
static_assert(sizeof(TCITEMW) == 40);

struct TCHITTESTINFO {
  POINT pt;
  UINT flags;
};
static_assert(sizeof(TCHITTESTINFO) == 12);
constexpr UINT TCHT_NOWHERE = 0x0001;
constexpr UINT TCHT_ONITEM = 0x0006;

// TCN_KEYDOWN: the key (packed as NMTVKEYDOWN).
#pragma pack(push, 1)
struct NMTCKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
#pragma pack(pop)
static_assert(sizeof(NMTCKEYDOWN) == 30);

constexpr UINT TCN_KEYDOWN = static_cast<UINT>(-550);
constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);
constexpr UINT TCN_SELCHANGING = static_cast<UINT>(-552);

extern "C" {

// FALSE for a record of another size.
VPLAT_API BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
VPLAT_API void WINAPI InitCommonControls();

}  // extern "C"
