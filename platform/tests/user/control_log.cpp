// What the controls tell their parents, as readable log details: the
// notification codes by the sender's class, the records of WM_NOTIFY, the
// scroll codes and the owner-drawing messages.
#include <cctype>
#include <cstdio>

#include "user_fixture.h"

namespace usertest {
namespace {

// Anything outside ASCII becomes "?", one for each UTF-16 unit, so a character made of a surrogate
// pair gives two. The log lines stay plain text this way.
std::string narrow(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

// Window class names don't depend on case, while the lookups here do, so the name is put in lower
// case: "Button" finds the "button" table. The buffer takes 63 characters and the terminator.
std::string class_of(HWND hwnd) {
  WCHAR cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  std::string s = narrow(cls);
  // tolower is defined for values of unsigned char, hence the cast before the call.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Null stands for an unknown code, which or_number then turns into a number.
const char* name_in(const std::map<int, const char*>& names, int code) {
  auto it = names.find(code);
  return it == names.end() ? nullptr : it->second;
}

// Keeps unknown codes visible in the log: a null name with code 7 gives "code 7".
std::string or_number(const char* name, long long code) { return name ? name : "code " + std::to_string(code); }

// The sender's class has to be known because the controls reuse the same numbers: 1 is
// LBN_SELCHANGE from a list box, CBN_SELCHANGE from a combo box and STN_DBLCLK from a static.
std::string command_code(HWND from, WORD code) {
  static const std::map<std::string, std::map<int, const char*>> kByClass = {
      {"button", {{BN_CLICKED, "BN_CLICKED"}, {BN_DBLCLK, "BN_DBLCLK"}, {BN_SETFOCUS, "BN_SETFOCUS"},
                  {BN_KILLFOCUS, "BN_KILLFOCUS"}}},
      {"edit", {{EN_SETFOCUS, "EN_SETFOCUS"}, {EN_KILLFOCUS, "EN_KILLFOCUS"}, {EN_CHANGE, "EN_CHANGE"},
                {EN_UPDATE, "EN_UPDATE"}, {EN_MAXTEXT, "EN_MAXTEXT"}}},
      {"static", {{STN_CLICKED, "STN_CLICKED"}, {STN_DBLCLK, "STN_DBLCLK"}}},
      {"listbox", {{LBN_SELCHANGE, "LBN_SELCHANGE"}, {LBN_DBLCLK, "LBN_DBLCLK"}, {LBN_SELCANCEL, "LBN_SELCANCEL"},
                   {LBN_SETFOCUS, "LBN_SETFOCUS"}, {LBN_KILLFOCUS, "LBN_KILLFOCUS"}}},
      {"combobox", {{CBN_SELCHANGE, "CBN_SELCHANGE"}, {CBN_DBLCLK, "CBN_DBLCLK"}, {CBN_SETFOCUS, "CBN_SETFOCUS"},
                    {CBN_KILLFOCUS, "CBN_KILLFOCUS"}, {CBN_EDITCHANGE, "CBN_EDITCHANGE"},
                    {CBN_EDITUPDATE, "CBN_EDITUPDATE"}, {CBN_DROPDOWN, "CBN_DROPDOWN"}, {CBN_CLOSEUP, "CBN_CLOSEUP"},
                    {CBN_SELENDOK, "CBN_SELENDOK"}, {CBN_SELENDCANCEL, "CBN_SELENDCANCEL"}}},
  };
  // Without a window the code is read as a button's (a command from the dialog keys).
  auto it = kByClass.find(from ? class_of(from) : "button");
  // A class without a table and a code missing from its table both end up as a plain number.
  return or_number(it == kByClass.end() ? nullptr : name_in(it->second, code), code);
}

// Names the keys used for moving about and for dialogs; another key, such as the letter A, is
// logged by its number as "code 65".
std::string key_name(UINT vk) {
  static const std::map<int, const char*> kKeys = {
      {VK_SPACE, "VK_SPACE"}, {VK_PRIOR, "VK_PRIOR"}, {VK_NEXT, "VK_NEXT"}, {VK_END, "VK_END"},
      {VK_HOME, "VK_HOME"},   {VK_LEFT, "VK_LEFT"},   {VK_UP, "VK_UP"},     {VK_RIGHT, "VK_RIGHT"},
      {VK_DOWN, "VK_DOWN"},   {VK_RETURN, "VK_RETURN"}, {VK_ESCAPE, "VK_ESCAPE"}, {VK_TAB, "VK_TAB"},
  };
  return or_number(name_in(kKeys, static_cast<int>(vk)), vk);
}

// Joins the names of the set bits in the order of the list given, for example "SELECTED|FOCUS".
// Bits that are not in the list are dropped, so "0" can also mean that just unlisted bits were
// set.
std::string flags(UINT v, const std::vector<std::pair<UINT, const char*>>& names) {
  std::string s;
  for (const auto& [bit, name] : names)
    if (v & bit) s += (s.empty() ? "" : "|") + std::string(name);
  return s.empty() ? "0" : s;
}

// The code tells which larger record the header belongs to, and the casts rely on NMHDR being its
// first member. So h has to be the header inside the sender's record, not a copy of it. Codes
// without details give an empty string.
std::string notify_details(const NMHDR& h) {
  char buf[96];
  switch (h.code) {
    case UDN_DELTAPOS: {
      const auto& nm = reinterpret_cast<const NMUPDOWN&>(h);
      std::snprintf(buf, sizeof buf, " pos=%d delta=%d", nm.iPos, nm.iDelta);
      return buf;
    }
    case TVN_SELCHANGINGW:
    case TVN_SELCHANGEDW: {
      const auto& nm = reinterpret_cast<const NMTREEVIEWW&>(h);
      // An action that is neither mouse nor keyboard is logged as "program".
      const char* by = nm.action == TVC_BYMOUSE ? "mouse" : nm.action == TVC_BYKEYBOARD ? "keyboard" : "program";
      return std::string(" by=") + by + " old=" + tree_item_text(h.hwndFrom, nm.itemOld.hItem) +
             " new=" + tree_item_text(h.hwndFrom, nm.itemNew.hItem);
    }
    case TVN_ITEMEXPANDINGW:
    case TVN_ITEMEXPANDEDW: {
      const auto& nm = reinterpret_cast<const NMTREEVIEWW&>(h);
      // Actions other than TVE_EXPAND are logged as a collapse.
      return std::string(nm.action == TVE_EXPAND ? " expand " : " collapse ") + tree_item_text(h.hwndFrom, nm.itemNew.hItem);
    }
    case TVN_DELETEITEMW:
      // For a deletion the tree describes the item in itemOld, not in itemNew.
      return " " + tree_item_text(h.hwndFrom, reinterpret_cast<const NMTREEVIEWW&>(h).itemOld.hItem);
    case TVN_KEYDOWN:
      return " " + key_name(reinterpret_cast<const NMTVKEYDOWN&>(h).wVKey);
    case TCN_KEYDOWN:
      return " " + key_name(reinterpret_cast<const NMTCKEYDOWN&>(h).wVKey);
    case DTN_DATETIMECHANGE: {
      // Just the time of day is logged; the date in the record is left out.
      const SYSTEMTIME& t = reinterpret_cast<const NMDATETIMECHANGE&>(h).st;
      std::snprintf(buf, sizeof buf, " %02u:%02u:%02u", t.wHour, t.wMinute, t.wSecond);
      return buf;
    }
    case NM_CUSTOMDRAW: {
      const auto& nm = reinterpret_cast<const NMCUSTOMDRAW&>(h);
      static const std::map<int, const char*> kStages = {
          {CDDS_PREPAINT, "PREPAINT"}, {CDDS_POSTPAINT, "POSTPAINT"},
          {CDDS_ITEMPREPAINT, "ITEMPREPAINT"}, {CDDS_ITEMPOSTPAINT, "ITEMPOSTPAINT"}};
      static const std::map<int, const char*> kParts = {
          {TBCD_TICS, "tics"}, {TBCD_THUMB, "thumb"}, {TBCD_CHANNEL, "channel"}};
      std::string s = " " + or_number(name_in(kStages, static_cast<int>(nm.dwDrawStage)), nm.dwDrawStage);
      // The item number has a meaning in the item stages alone, which carry the CDDS_ITEM bit. The
      // names are those of a trackbar's parts.
      if (nm.dwDrawStage & CDDS_ITEM) s += " " + or_number(name_in(kParts, static_cast<int>(nm.dwItemSpec)), nm.dwItemSpec);
      return s + " " + flags(nm.uItemState, {{CDIS_SELECTED, "SELECTED"}, {CDIS_DISABLED, "DISABLED"}, {CDIS_FOCUS, "FOCUS"}});
    }
    case TTN_SHOW:
    case TTN_POP:
    case TTN_GETDISPINFOW: {
      // A tooltip's tool can be named by a window handle or by a plain number, and both arrive in
      // idFrom. IsWindow decides whether to log a label or the number.
      const auto tool = reinterpret_cast<HWND>(h.idFrom);
      return " tool=" + (IsWindow(tool) ? log().label(tool) : std::to_string(h.idFrom));
    }
  }
  return {};
}

// The common controls count their codes down from zero as unsigned values, so NM_CLICK is a huge
// UINT. The casts turn both the keys and the code into small negative numbers, -2 in this case,
// and an unknown code is logged as negative too.
std::string notify_code(UINT code) {
  static const std::map<int, const char*> kCodes = {
      {static_cast<int>(NM_CLICK), "NM_CLICK"},
      {static_cast<int>(NM_DBLCLK), "NM_DBLCLK"},
      {static_cast<int>(NM_SETFOCUS), "NM_SETFOCUS"},
      {static_cast<int>(NM_KILLFOCUS), "NM_KILLFOCUS"},
      {static_cast<int>(NM_CUSTOMDRAW), "NM_CUSTOMDRAW"},
      {static_cast<int>(UDN_DELTAPOS), "UDN_DELTAPOS"},
      {static_cast<int>(TTN_GETDISPINFOW), "TTN_GETDISPINFOW"},
      {static_cast<int>(TTN_SHOW), "TTN_SHOW"},
      {static_cast<int>(TTN_POP), "TTN_POP"},
      {static_cast<int>(TVN_SELCHANGINGW), "TVN_SELCHANGINGW"},
      {static_cast<int>(TVN_SELCHANGEDW), "TVN_SELCHANGEDW"},
      {static_cast<int>(TVN_GETDISPINFOW), "TVN_GETDISPINFOW"},
      {static_cast<int>(TVN_ITEMEXPANDINGW), "TVN_ITEMEXPANDINGW"},
      {static_cast<int>(TVN_ITEMEXPANDEDW), "TVN_ITEMEXPANDEDW"},
      {static_cast<int>(TVN_DELETEITEMW), "TVN_DELETEITEMW"},
      {static_cast<int>(TVN_KEYDOWN), "TVN_KEYDOWN"},
      {static_cast<int>(DTN_DATETIMECHANGE), "DTN_DATETIMECHANGE"},
      {static_cast<int>(TCN_KEYDOWN), "TCN_KEYDOWN"},
      {static_cast<int>(TCN_SELCHANGE), "TCN_SELCHANGE"},
      {static_cast<int>(TCN_SELCHANGING), "TCN_SELCHANGING"},
  };
  return or_number(name_in(kCodes, static_cast<int>(code)), static_cast<int>(code));
}

// Trackbars send the scroll messages with codes of their own whose numbers match the scroll bar's:
// 8 is TB_ENDTRACK from a trackbar and SB_ENDSCROLL otherwise. The sender's class picks the table.
std::string scroll_code(HWND from, WORD code) {
  static const std::map<int, const char*> kTrack = {
      {TB_LINEUP, "TB_LINEUP"},         {TB_LINEDOWN, "TB_LINEDOWN"}, {TB_PAGEUP, "TB_PAGEUP"},
      {TB_PAGEDOWN, "TB_PAGEDOWN"},     {TB_THUMBPOSITION, "TB_THUMBPOSITION"},
      {TB_THUMBTRACK, "TB_THUMBTRACK"}, {TB_TOP, "TB_TOP"},           {TB_BOTTOM, "TB_BOTTOM"},
      {TB_ENDTRACK, "TB_ENDTRACK"},
  };
  static const std::map<int, const char*> kScroll = {
      {SB_LINEUP, "SB_LINEUP"},         {SB_LINEDOWN, "SB_LINEDOWN"}, {SB_PAGEUP, "SB_PAGEUP"},
      {SB_PAGEDOWN, "SB_PAGEDOWN"},     {SB_THUMBPOSITION, "SB_THUMBPOSITION"},
      {SB_THUMBTRACK, "SB_THUMBTRACK"}, {SB_TOP, "SB_TOP"},           {SB_BOTTOM, "SB_BOTTOM"},
      {SB_ENDSCROLL, "SB_ENDSCROLL"},
  };
  return or_number(name_in(class_of(from) == "msctls_trackbar32" ? kTrack : kScroll, code), code);
}

}  // namespace

// Gives "none" for a null item, such as the old selection when there was none, and "gone" when the
// tree no longer answers for the item. Otherwise it gives the item's text, up to 127 characters.
std::string tree_item_text(HWND tree, HTREEITEM item) {
  if (!item) return "none";
  WCHAR text[128] = {};
  TVITEMW it{};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = text;
  it.cchTextMax = 128;
  if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return "gone";
  return narrow(text);
}

HTREEITEM insert_tree_item(HWND tree, HTREEITEM parent, HTREEITEM after, const char16_t* text, LPARAM param) {
  TVINSERTSTRUCTW is{};
  is.hParent = parent;
  is.hInsertAfter = after;
  // The mask tells the tree which fields are filled in; a field set without its bit would be
  // ignored.
  is.item.mask = TVIF_TEXT | TVIF_PARAM;
  is.item.pszText = const_cast<LPWSTR>(text);
  is.item.lParam = param;
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is)));
}

// Builds the part of a log line that follows the message's name, starting with a space so that it
// can be appended directly. Messages not handled here give an empty string.
std::string control_details(UINT message, WPARAM wParam, LPARAM lParam) {
  char buf[128];
  switch (message) {
    case WM_COMMAND: {
      // lParam is null when the command doesn't come from a control, as with the dialog keys; the
      // line then shows the command id in place of a label.
      const auto from = reinterpret_cast<HWND>(lParam);
      const WORD code = HIWORD(wParam);
      const std::string name = command_code(from, code);
      std::string s = " " + (from ? log().label(from) : "id=" + std::to_string(LOWORD(wParam))) + " " + name;
      // Matches the names for gaining and losing the focus, such as EN_SETFOCUS and BN_KILLFOCUS,
      // and adds which window has the focus while the notification is being handled.
      if (name.find("FOCUS") != std::string::npos) s += " focus=" + log().label(GetFocus());
      return s;
    }
    case WM_NOTIFY: {
      const auto& h = *reinterpret_cast<const NMHDR*>(lParam);
      return " " + log().label(h.hwndFrom) + " " + notify_code(h.code) + notify_details(h);
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      const auto from = reinterpret_cast<HWND>(lParam);
      const WORD code = LOWORD(wParam);
      std::string s = " " + log().label(from) + " " + scroll_code(from, code);
      // The high word holds a position for the two thumb codes alone. The trackbar's thumb codes
      // have the same values, so this serves both kinds. The cast to SHORT keeps negative
      // positions: 0xFFFB is logged as -5.
      if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK) s += " " + std::to_string(static_cast<SHORT>(HIWORD(wParam)));
      return s;
    }
    case WM_DRAWITEM: {
      const auto& d = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // The item number is unsigned in the record; the cast shows the value that stands for no
      // item as -1.
      std::snprintf(buf, sizeof buf, " id=%u item=%d ", d.CtlID, static_cast<int>(d.itemID));
      return buf + flags(d.itemAction, {{ODA_DRAWENTIRE, "DRAWENTIRE"}, {ODA_SELECT, "SELECT"}, {ODA_FOCUS, "FOCUS"}}) +
             " " +
             flags(d.itemState, {{ODS_SELECTED, "SELECTED"},
                                 {ODS_DISABLED, "DISABLED"},
                                 {ODS_FOCUS, "FOCUS"},
                                 {ODS_COMBOBOXEDIT, "COMBOBOXEDIT"}});
    }
    case WM_MEASUREITEM: {
      const auto& m = *reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
      // Control types other than a combo box are logged as "list".
      std::snprintf(buf, sizeof buf, " id=%u %s item=%d", m.CtlID, m.CtlType == ODT_COMBOBOX ? "combo" : "list",
                    static_cast<int>(m.itemID));
      return buf;
    }
    case WM_DELETEITEM: {
      const auto& d = *reinterpret_cast<const DELETEITEMSTRUCT*>(lParam);
      std::snprintf(buf, sizeof buf, " id=%u item=%d data=%llu", d.CtlID, static_cast<int>(d.itemID),
                    static_cast<unsigned long long>(d.itemData));
      return buf;
    }
    case WM_VKEYTOITEM:
      // The key is in the low word and the caret's item in the high word.
      return " " + log().label(reinterpret_cast<HWND>(lParam)) + " " + key_name(LOWORD(wParam)) +
             " caret=" + std::to_string(HIWORD(wParam));
  }
  return {};
}

}  // namespace usertest
