// The test dialog that holds every control.
#include "every_control.h"

namespace usertest {
namespace {

// Draws one item of the colour list or the colour combo: background, a 12 by 12 square in the
// item's colour, then its name. The colour comes from the item data that fill_every_control sets.
void draw_swatch_item(const DRAWITEMSTRUCT& d) {
  // An item id of -1 means an empty control, with no item to read. A change of focus alone is
  // skipped too, because no focus mark is drawn here.
  if (d.itemID == static_cast<UINT>(-1) || !(d.itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
  const bool selected = (d.itemState & ODS_SELECTED) != 0;
  // This brush belongs to the system and must not be deleted, unlike the solid one made below.
  HBRUSH back = GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  FillRect(d.hDC, &d.rcItem, back);
  HBRUSH swatch = CreateSolidBrush(static_cast<COLORREF>(d.itemData));
  const RECT square{d.rcItem.left + 2, d.rcItem.top + 2, d.rcItem.left + 14, d.rcItem.top + 14};
  FillRect(d.hDC, &square, swatch);
  DeleteObject(swatch);
  // The messages that fetch the text take no buffer size, so an item's name must stay within 63
  // characters plus the terminator.
  WCHAR text[64] = {};
  const bool combo = d.CtlType == ODT_COMBOBOX;
  SendMessageW(d.hwndItem, combo ? CB_GETLBTEXT : LB_GETTEXT, d.itemID, reinterpret_cast<LPARAM>(text));
  SetBkMode(d.hDC, TRANSPARENT);
  SetTextColor(d.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  TextOutW(d.hDC, d.rcItem.left + 18, d.rcItem.top + 2, text, lstrlenW(text));
}

// For these messages the dialog manager takes the procedure's own return value as the answer.
// Other results have to go through DWLP_MSGRESULT.
bool answers_directly(UINT message) { return message == WM_VKEYTOITEM || message == WM_INITDIALOG; }

}  // namespace

INT_PTR CALLBACK every_control_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_SETFONT comes before WM_INITDIALOG, so the dialog has its name in the log early. The naming
  // stands before log().add so that this very message is already logged under it.
  if (message == WM_SETFONT) log().name(dialog, "dlg");
  // Logged before the hook runs, so a message that a hook answers still appears in the log.
  log().add(dialog, message, wParam, lParam);
  if (auto r = run_hook(dialog, message, wParam, lParam)) {
    if (answers_directly(message)) return *r;
    // TRUE tells the dialog manager to pass on the stored result. Returning *r itself would lose
    // its value, and a result of 0 would look like an unhandled message.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, *r);
    return TRUE;
  }
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_MEASUREITEM:
      // The controls ask for this while they are being created, before WM_INITDIALOG, so
      // fill_every_control would be too late to set it.
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = kSwatchItemHeight;
      return TRUE;
    case WM_DRAWITEM:
      draw_swatch_item(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
      return TRUE;
  }
  return FALSE;
}

void fill_every_control(HWND dialog) {
  const std::pair<int, const char*> names[] = {
      {kName, "name"},       {kCopies, "copies"},   {kCopiesSpin, "spin"},      {kPassword, "password"},
      {kPortrait, "portrait"}, {kLandscape, "landscape"}, {kCollate, "collate"}, {kStaple, "staple"},
      {kTrays, "trays"},     {kColours, "colours"}, {kSource, "source"},        {kForm, "form"},
      {kColourCombo, "colour"}, {kTabs, "tabs"},    {kDensity, "density"},      {kShift, "shift"},
      {kTree, "tree"},       {kIcon, "icon"},       {kBitmap, "bitmap"},        {kStartTime, "time"},
      {kFinisher, "finisher"}, {IDOK, "ok"},        {IDCANCEL, "cancel"}};
  log().name(dialog, "dlg");
  // The controls are named before they are filled, so messages caused by the filling can be logged
  // under these names.
  for (const auto& [id, name] : names) log().name(GetDlgItem(dialog, id), name);

  for (const char16_t* t : {u"Tray 1\tA4", u"Tray 2\tLetter", u"Tray 3\tA3", u"Manual feed\tEnvelope", u"Tray 4\tB5",
                            u"Tray 5\tA5"})
    SendDlgItemMessageW(dialog, kTrays, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  SendDlgItemMessageW(dialog, kTrays, LB_SETCURSEL, 1, 0);
  for (const Swatch& s : kSwatches) {
    // The index returned by the add is used for the colour, rather than a running count, because a
    // sorting control may put the string elsewhere.
    const LRESULT i = SendDlgItemMessageW(dialog, kColours, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.name));
    SendDlgItemMessageW(dialog, kColours, LB_SETITEMDATA, static_cast<WPARAM>(i), s.colour);
    const LRESULT j = SendDlgItemMessageW(dialog, kColourCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.name));
    SendDlgItemMessageW(dialog, kColourCombo, CB_SETITEMDATA, static_cast<WPARAM>(j), s.colour);
  }
  SendDlgItemMessageW(dialog, kColours, LB_SETCURSEL, 2, 0);
  SendDlgItemMessageW(dialog, kColourCombo, CB_SETCURSEL, 1, 0);
  for (const char16_t* t : {u"Automatic", u"Tray 1", u"Tray 2", u"Manual feed"})
    SendDlgItemMessageW(dialog, kSource, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  SendDlgItemMessageW(dialog, kSource, CB_SETCURSEL, 0, 0);
  for (const char16_t* t : {u"A4", u"Letter", u"Legal", u"A3"})
    SendDlgItemMessageW(dialog, kForm, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  SendDlgItemMessageW(dialog, kForm, CB_SETCURSEL, 1, 0);

  TCITEMW tab{};
  tab.mask = TCIF_TEXT;
  for (const char16_t* t : {u"General", u"Paper", u"Finishing"}) {
    tab.pszText = const_cast<LPWSTR>(t);
    // An index past the last tab appends, so 99 keeps the tabs in the order of the list.
    SendDlgItemMessageW(dialog, kTabs, TCM_INSERTITEMW, 99, reinterpret_cast<LPARAM>(&tab));
  }
  SendDlgItemMessageW(dialog, kTabs, TCM_SETCURSEL, 1, 0);

  // The range is set before the position, which would otherwise be held to the old range. No
  // redraw is asked for here, since TBM_SETPOS redraws.
  SendDlgItemMessageW(dialog, kDensity, TBM_SETRANGE, FALSE, MAKELPARAM(0, 8));
  SendDlgItemMessageW(dialog, kDensity, TBM_SETPOS, TRUE, 5);
  SetScrollRange(GetDlgItem(dialog, kShift), SB_CTL, -4, 4, FALSE);
  SetScrollPos(GetDlgItem(dialog, kShift), SB_CTL, 1, TRUE);
  // UDM_SETRANGE takes the upper end in the low word and the lower end in the high word, so this
  // is 1 to 99.
  SendDlgItemMessageW(dialog, kCopiesSpin, UDM_SETRANGE, 0, MAKELPARAM(99, 1));
  SendDlgItemMessageW(dialog, kCopiesSpin, UDM_SETPOS, 0, MAKELPARAM(2, 0));

  HWND tree = GetDlgItem(dialog, kTree);
  HTREEITEM paper = insert_tree_item(tree, TVI_ROOT, TVI_LAST, u"Paper");
  insert_tree_item(tree, paper, TVI_LAST, u"Size : A4");
  insert_tree_item(tree, paper, TVI_LAST, u"*Source : Tray 2");
  HTREEITEM finishing = insert_tree_item(tree, TVI_ROOT, TVI_LAST, u"Finishing");
  insert_tree_item(tree, finishing, TVI_LAST, u"Staple : Off");
  insert_tree_item(tree, TVI_ROOT, TVI_LAST, u"Colour");
  // Expanding needs children to show, so it waits until both items under "Paper" exist.
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(paper));

  SendDlgItemMessageW(dialog, kStartTime, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(u"' 'HH' : 'mm"));
  // The third field is the day of the week, so 14 is the day and the time is 21:30. With the
  // format above, the control shows " 21 : 30".
  SYSTEMTIME t{2024, 3, 0, 14, 21, 30, 0, 0};
  SendDlgItemMessageW(dialog, kStartTime, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
  CheckDlgButton(dialog, kLandscape, BST_CHECKED);
  CheckDlgButton(dialog, kCollate, BST_CHECKED);
  CheckDlgButton(dialog, kStaple, BST_INDETERMINATE);
}

// Returns null when the dialog cannot be created. It is filled before it is shown, so its first
// painting already has the full content, and pump handles the waiting messages before the caller
// gets the window.
HWND open_every_control(HMODULE module) {
  HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(110), nullptr, every_control_proc, 0);
  if (!dialog) return nullptr;
  fill_every_control(dialog);
  ShowWindow(dialog, SW_SHOW);
  vplat::ui::pump();
  return dialog;
}

}  // namespace usertest
