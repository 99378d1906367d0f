// Combo boxes and list boxes of a feature's options.
#include <cstring>

#include "core/resource_ids.h"
#include "features/feature_model.h"
#include "pages/controls.h"
#include "pscommon/module/printer_functions.h"

namespace tamsui {
namespace {

// Shows a feature's options in combo boxes and list boxes and turns the chosen row back into an
// option. Both kinds fill through one helper that takes the messages to send from a table. Hidden
// options get no row, so a row number is not an option number: a choice is read as text and looked
// up by its display name. The binding decides whether the choice is taken; if it refuses, the row
// selected before is put back.
constexpr int kListTextChars = 256;

// The icon every combo box of the process shares, loaded by the first combo
// made and destroyed with the last.
HICON g_warning_icon = nullptr;
LONG g_combo_users = 0;

// The messages of a combo box or a list box.
struct ListMessages {
  UINT text_length;
  UINT reset;
  UINT add;
  UINT select;
  LRESULT error;
};
constexpr ListMessages kComboMessages{CB_GETLBTEXTLEN, CB_RESETCONTENT, CB_ADDSTRING, CB_SETCURSEL, CB_ERR};
constexpr ListMessages kListMessages{LB_GETTEXTLEN, LB_RESETCONTENT, LB_ADDSTRING, LB_SETCURSEL, LB_ERR};

// Fills the list with the options not hidden when it is empty (or always,
// with `refill`) and selects the feature's option; false without options.
bool FillAndSelect(HWND list, const FeatureBinding& binding, bool refill, const ListMessages& m) {
  // The length of row 0 tells whether the list is filled: an empty list answers with the error
  // value. Without `refill` a filled list keeps its rows, even if options have been hidden or
  // shown since.
  const LRESULT first = SendMessageW(list, m.text_length, 0, 0);
  if (first == m.error || first == 0 || refill) {
    SendMessageW(list, m.reset, 0, 0);
    const int count = binding.GetOptionCount();
    // The list has already been emptied here, so a feature without options does not go on showing
    // old rows.
    if (count == -1) return false;
    for (int i = 0; i < count; ++i) {
      const WCHAR* name = binding.GetOptionDisplayName(i);
      if (name && binding.GetOptionState(i) != feature_state::kHidden)
        SendMessageW(list, m.add, 0, reinterpret_cast<LPARAM>(name));
    }
  }
  // The index counts visible options, so the rows must stay in option order; a sorting list style
  // would select the wrong one. With options A, B and C and B hidden, C is option 2 but row 1.
  const int visible = binding.GetVisibleSelectedIndex();
  if (visible != -1) SendMessageW(list, m.select, visible, 0);
  return true;
}

}  // namespace

HICON ComboControl::SharedWarningIcon() { return g_warning_icon; }

ComboControl::ComboControl(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic, bool refill)
    : Control(descriptor, dialog, help_topic), refill_(refill) {
  if (InterlockedIncrement(&g_combo_users) == 1)
    g_warning_icon = LoadIconW(pscommon::GetPrinterFunctionModule(), MAKEINTRESOURCEW(res::kWarningIcon));
}

ComboControl::~ComboControl() {
  if (InterlockedDecrement(&g_combo_users) == 0 && g_warning_icon) {
    DestroyIcon(g_warning_icon);
    g_warning_icon = nullptr;
  }
}

INT_PTR ComboControl::Initialize() {
  HDC dc = GetDC(control_);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  // The height follows the screen's resolution: a font height of 16 gives 13 at 96 dots per inch,
  // and one of 24 gives 32 at 144 (21 * 144 / 96 = 31.5, rounded by MulDiv).
  const int height = MulDiv(metrics.tmHeight - 3, GetDeviceCaps(dc, LOGPIXELSY), 96);
  ReleaseDC(control_, dc);
  // Index -1 sets the height of the closed combo's field, index 0 that of the list's rows.
  SendMessageW(control_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
  SendMessageW(control_, CB_SETITEMHEIGHT, 0, height);
  // Emptied so that the Refresh below fills the list anew even without `refill_`.
  SendMessageW(control_, CB_RESETCONTENT, 0, 0);
  return Refresh();
}

INT_PTR ComboControl::Refresh() {
  if (!FillAndSelect(control_, *binding_, refill_, kComboMessages)) return 0;
  RefreshState();
  RefreshLabelState();
  return 1;
}

INT_PTR ComboControl::OnCommand(MessageRecord& record) {
  switch (HIWORD(record.wParam)) {
    // A row the user moved to and then gave up is replaced by the feature's own option when the
    // list closes.
    case CBN_CLOSEUP: return Refresh();
    case CBN_SELENDOK: return OnSelChange(record);
    default: return 0;
  }
}

INT_PTR ComboControl::OnDrawItem(const DRAWITEMSTRUCT& draw) {
  // Focus changes alone draw nothing, and an item number of -1 means there is no row to draw.
  if ((draw.itemAction != ODA_DRAWENTIRE && draw.itemAction != ODA_SELECT) || static_cast<int>(draw.itemID) < 0)
    return 0;
  int background = COLOR_WINDOW;
  int foreground = COLOR_WINDOWTEXT;
  if (draw.itemState & ODS_DISABLED) {
    background = COLOR_BTNFACE;
    foreground = COLOR_GRAYTEXT;
  } else if (draw.itemState & ODS_SELECTED) {
    background = COLOR_HIGHLIGHT;
    foreground = COLOR_HIGHLIGHTTEXT;
  }
  const COLORREF old_text = SetTextColor(draw.hDC, GetSysColor(foreground));
  const COLORREF old_back = SetBkColor(draw.hDC, GetSysColor(background));
  HBRUSH brush = CreateSolidBrush(GetSysColor(background));
  FillRect(draw.hDC, &draw.rcItem, brush);
  DeleteObject(brush);

  bool drawn = false;
  const LRESULT length = SendMessageW(control_, CB_GETLBTEXTLEN, draw.itemID, 0);
  // The buffer holds 127 characters and the terminator. For a longer name the background is filled
  // but no text is drawn, and the answer is 0.
  if (length != CB_ERR && length <= 127) {
    WCHAR text[128] = {};
    SendMessageW(control_, CB_GETLBTEXT, draw.itemID, reinterpret_cast<LPARAM>(text));
    TEXTMETRICW metrics{};
    GetTextMetricsW(draw.hDC, &metrics);
    const int option = binding_->FindOptionByName(text);
    if (binding_->GetOptionState(option) == feature_state::kConstrained && g_warning_icon)
      DrawIconEx(draw.hDC, draw.rcItem.left + 1, draw.rcItem.top, g_warning_icon, 0, 0, 0, nullptr, DI_NORMAL);
    const int item_height = draw.rcItem.bottom - draw.rcItem.top;
    // The text starts to the right of the icon's place whether or not an icon is drawn, so names
    // line up. With a font height of 16 and no external leading, that is 22 pixels from the left
    // edge.
    const int x = draw.rcItem.left + metrics.tmHeight + metrics.tmExternalLeading + 6;
    const int y = draw.rcItem.top + (item_height - metrics.tmHeight - metrics.tmExternalLeading) / 2;
    TextOutW(draw.hDC, x, y, text, static_cast<int>(std::char_traits<char16_t>::length(text)));
    drawn = true;
  }
  // The device context belongs to the caller, so its colours are put back.
  SetTextColor(draw.hDC, old_text);
  SetBkColor(draw.hDC, old_back);
  return drawn ? 1 : 0;
}

INT_PTR ComboControl::OnSelChange(MessageRecord& record) {
  const LRESULT chosen = SendMessageW(control_, CB_GETCURSEL, 0, 0);
  const LRESULT length = chosen == CB_ERR ? CB_ERR : SendMessageW(control_, CB_GETLBTEXTLEN, chosen, 0);
  if (length == CB_ERR || length >= kListTextChars) return 1;
  WCHAR text[kListTextChars] = {};
  SendMessageW(control_, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(text));
  const int option = binding_->FindOptionByName(text);
  if (option == binding_->GetSelectedIndex()) return 1;
  // Read before SelectIndex, which may move the selection; a refused choice needs the old row.
  const int previous = binding_->GetVisibleSelectedIndex();
  if (binding_->SelectIndex(option)) {
    PostChanged(record);
  } else {
    SendMessageW(control_, CB_SETCURSEL, previous, 0);
  }
  return 1;
}

// Steps to the next option in normal state, going round past the end. With 4 options and option 2
// selected it looks at 3, 0, 1 and then 2 again, so coming back to the start means there is no
// other choice. The state is tested once more after the loop, since the loop can also end without
// finding one.
INT_PTR ComboControl::OnControlNotify(MessageRecord& record) {
  const int count = binding_->GetOptionCount();
  const int selected = binding_->GetSelectedIndex();
  if (count <= 0) return 0;
  int next = selected;
  for (int looked = 0; looked < count; ++looked) {
    next = (next + 1) % count;
    if (binding_->GetOptionState(next) == feature_state::kNormal) break;
  }
  if (next == selected || binding_->GetOptionState(next) != feature_state::kNormal || !binding_->SelectIndex(next))
    return 0;
  PostChanged(record);
  return 1;
}

// ---------------------------------------------------------------- list boxes

ListBoxControl::ListBoxControl(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic, bool refill)
    : Control(descriptor, dialog, help_topic), refill_(refill) {}

INT_PTR ListBoxControl::Initialize() { return Refresh(); }

INT_PTR ListBoxControl::Refresh() {
  if (!FillAndSelect(control_, *binding_, refill_, kListMessages)) return 0;
  RefreshState();
  RefreshLabelState();
  return 1;
}

INT_PTR ListBoxControl::OnCommand(MessageRecord& record) {
  return HIWORD(record.wParam) == LBN_SELCHANGE ? OnSelChange(record) : 0;
}

INT_PTR ListBoxControl::OnSelChange(MessageRecord& record) {
  const LRESULT chosen = SendMessageW(control_, LB_GETCURSEL, 0, 0);
  const LRESULT length = chosen == LB_ERR ? LB_ERR : SendMessageW(control_, LB_GETTEXTLEN, chosen, 0);
  // The terminator needs the last place, so a name of 256 characters or more is not read.
  if (length == LB_ERR || length >= kListTextChars) return 0;
  WCHAR text[kListTextChars] = {};
  SendMessageW(control_, LB_GETTEXT, chosen, reinterpret_cast<LPARAM>(text));
  const int previous = binding_->GetVisibleSelectedIndex();
  if (binding_->SelectIndex(binding_->FindOptionByName(text))) {
    // Choosing the row that was already selected succeeds but posts no change.
    if (binding_->GetVisibleSelectedIndex() != previous) PostChanged(record);
  } else {
    SendMessageW(control_, LB_SETCURSEL, previous, 0);
  }
  return 1;
}

}  // namespace tamsui
