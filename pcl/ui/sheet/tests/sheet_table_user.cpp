/*
 * Turns the controls of a dialog or property page into test rows, plays a row as mouse clicks or
 * key presses, and reads back what the controls show. RowsOf lists the values a live window
 * offers, Choose carries one out, LeaveControl tabs away from the control, and Shown, ShownAll and
 * Differences give the state to compare. Rows hold pointers into the TableTarget they were made
 * from, so the target must outlive them and its controls must stay in place. Values travel as
 * text, and radio buttons are also known by their position in the group. Window handles are looked
 * up afresh by control id in each step, so the window must still exist.
 */
#include "sheet_table_user.h"

#include <algorithm>
#include <cstdlib>

#include "sheet_steps.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"

namespace vorlui_test {

namespace ui = vplat::ui;
using vorl::DDMID;
using vplat::testing::window_text;

std::string Utf8(const std::u16string& s) { return vplat::to_utf8(s); }
std::u16string Number(long long n) { return vplat::from_utf8(std::to_string(n)); }

namespace {

// The length is asked first, so the buffer fits whatever the row holds. A row that does not exist
// gives a negative length and so an empty string.
std::u16string ComboText(HWND combo, LRESULT row) {
  const LRESULT n = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0);
  if (n < 0) return {};
  // One character more than the length, for the terminator the control writes. The reported length
  // may exceed the real one, so the text is then cut at its first null.
  std::u16string text(static_cast<std::size_t>(n) + 1, u'\0');
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

// The same two steps as ComboText, with the messages of a list box, since the two classes number
// their messages differently.
std::u16string ListText(HWND list, LRESULT row) {
  const LRESULT n = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
  if (n < 0) return {};
  std::u16string text(static_cast<std::size_t>(n) + 1, u'\0');
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

// A combo box with an edit part keeps the focus in its child edit window, so a focused child
// counts as the control itself.
bool Focused(HWND control) { return GetFocus() == control || IsChild(control, GetFocus()); }

}  // namespace

// GetDlgItem gives null for an id the window lacks, and that counts as not usable. IsWindowVisible
// also looks at the parents, so a control on a hidden page is not usable either.
bool Usable(HWND control) { return control && IsWindowVisible(control) && IsWindowEnabled(control); }



// The flag must match the window's class, as it picks the message set. A count that fails is
// negative, so the loop does not run and the result is empty.
std::vector<std::u16string> Items(HWND control, bool combo) {
  std::vector<std::u16string> out;
  const LRESULT n = SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) out.push_back(combo ? ComboText(control, i) : ListText(control, i));
  return out;
}

// With equal entries the first one is found; -1 says there is none.
int IndexOf(const std::vector<std::u16string>& items, const std::u16string& text) {
  const auto at = std::find(items.begin(), items.end(), text);
  return at == items.end() ? -1 : static_cast<int>(at - items.begin());
}

// The part of a two-column row before its tab, and after it.
std::u16string BeforeTab(const std::u16string& row) { return row.substr(0, row.find(u'\t')); }
// For "Resolution\t600" this gives "600". A row without a tab has an empty second part, while
// BeforeTab gives the whole row.
std::u16string AfterTab(const std::u16string& row) {
  const auto tab = row.find(u'\t');
  return tab == std::u16string::npos ? std::u16string() : row.substr(tab + 1);
}


// The focus moved to a control as the Tab key moves it.
bool FocusOn(HWND control) {
  if (Focused(control)) return true;
  // TRUE says that the first parameter is a window handle and not a direction. The dialog then
  // moves the focus itself and keeps its default button in step, which a bare SetFocus would not
  // do.
  SendMessageW(GetParent(control), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
  ui::pump();
  return Focused(control);
}

// A decimal number as a user types it ("-4", "12.5"), times `scale`.
std::optional<long long> Parse(const std::u16string& text, int scale) {
  const std::string s = Utf8(text);
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // strtod stops at the first character it cannot use, so the whole text must have been read: "12
  // mm" and "abc" give no number.
  if (!end || *end) return std::nullopt;
  // Rounded and not cut off, since the product may fall just short: "0.29" times 100 is slightly
  // under 29 as a double and must still give 29.
  return std::llround(v * scale);
}

HWND BuddyOf(HWND spin) { return reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)); }

std::pair<int, int> BarRange(HWND bar, ControlKind kind) {
  // A track bar answers messages of its own. Any other kind is read as a scroll bar control.
  if (kind == ControlKind::kTrack)
    return {static_cast<int>(SendMessageW(bar, TBM_GETRANGEMIN, 0, 0)),
            static_cast<int>(SendMessageW(bar, TBM_GETRANGEMAX, 0, 0))};
  int low = 0, high = 0;
  GetScrollRange(bar, SB_CTL, &low, &high);
  return {low, high};
}

std::vector<std::u16string> BoxTexts() {
  std::vector<std::u16string> out;
  // A box with the text "Saved" closed with OK reads "Saved [1]", as IDOK is 1.
  for (const auto& box : vplat::message_boxes()) out.push_back(box.text + u" [" + Number(box.answer) + u"]");
  return out;
}

std::string Joined(const std::vector<std::u16string>& texts) {
  std::string out;
  // The texts a and b give "a" / "b". A single empty text still gives its two quotes, so it
  // differs from "none", which stands for no texts.
  for (const auto& t : texts) out += (out.empty() ? "\"" : " / \"") + Utf8(t) + "\"";
  return out.empty() ? "none" : out;
}


// The script has to be in place before the click, because a modal dialog runs its own message loop
// inside the click and returns only once it is closed.
void Apply(HWND frame) {
  // A held job mode chosen without its dialog: the sheet's Apply opens the
  // dialog, which the user fills in with what the table's needs say.
  const ui::ScopedModalScript fill([](HWND dialog) {
    const std::vector<const NeedRow*> needs = NeedsOf(ui::dialog_template_id(dialog), 0);
    // A dialog for which the table lists no needs is not filled in or closed here.
    if (needs.empty()) return false;
    for (const NeedRow* n : needs) {
      HWND h = GetDlgItem(dialog, n->control);
      // A field that already shows its value is not typed again, and one that is hidden or greyed
      // is passed over.
      if (!Usable(h) || window_text(h) == n->value) continue;
      FocusOn(h);
      // The old text is selected whole so that the typed value replaces it and is not added to it.
      SendMessageW(h, EM_SETSEL, 0, -1);
      ui::type(h, n->value);
      // Tab takes the focus off the field, so the dialog gets its focus-lost notification before
      // OK is pressed.
      ui::press(VK_TAB);
    }
    return LeaveWindow(dialog, Leave::kOk);
  });
  HWND apply = ui::find(frame, {std::nullopt, u"Button", std::u16string(u"Apply")});
  // A property sheet greys Apply while no page has reported a change, and then nothing is clicked.
  if (apply && IsWindowEnabled(apply)) ui::click(apply);
}

const char* KindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::kCombo: return "combo box";
    case ControlKind::kEditCombo: return "combo box with an edit part";
    case ControlKind::kList: return "list box";
    case ControlKind::kRows: return "list of settings";
    case ControlKind::kRadios: return "radio buttons";
    case ControlKind::kCheck: return "check box";
    case ControlKind::kEdit: return "edit box";
    case ControlKind::kSpin: return "up-down";
    case ControlKind::kTrack: return "track bar";
    case ControlKind::kScroll: return "scroll bar";
  }
  return "?";
}

std::string TableControl::Name() const {
  std::ostringstream s;
  s << KindName(kind) << " " << id;
  // The setting is named only for a control that has one; DDMID::None leaves that part out.
  if (setting != DDMID::None) s << " (setting " << vorl::to_u16(setting) << ")";
  return s.str();
}

std::string TableTarget::Name() const {
  std::ostringstream s;
  // The state may be null, and adding a null pointer to a string is undefined, so it is tested
  // first.
  s << (dialog ? "dialog " : "page ") << template_id << (state ? std::string(" with ") + state : "") << " ["
    << way.Describe() << "]";
  return s.str();
}

std::string TableRow::Name() const {
  std::ostringstream s;
  // The row's target and control must both be set, as their names are part of this one.
  s << target->Name() << ", " << control->Name() << ", " << (refused ? "refused " : "") << "\"" << Utf8(value)
    << "\" by " << (keyboard ? "keyboard" : "mouse");
  return s.str();
}

// ---------------------------------------------------------------- reading a window

std::u16string Shown(HWND window, const TableControl& control) {
  // The text has the same form as a row's value for combo boxes, list boxes, settings lists, check
  // boxes and edit boxes, so the two can be compared directly. Radio buttons give a position, and
  // up-downs and bars give their present value, not "up" or "high".
  HWND h = GetDlgItem(window, control.id);
  switch (control.kind) {
    case ControlKind::kCombo: {
      const LRESULT sel = SendMessageW(h, CB_GETCURSEL, 0, 0);
      return sel < 0 ? std::u16string() : ComboText(h, sel);
    }
    case ControlKind::kEditCombo:
      return window_text(h);
    case ControlKind::kList: {
      const LRESULT sel = SendMessageW(h, LB_GETCURSEL, 0, 0);
      return sel < 0 ? std::u16string() : ListText(h, sel);
    }
    case ControlKind::kRows: {
      const LRESULT sel = SendMessageW(h, LB_GETCURSEL, 0, 0);
      // Without a chosen row the companion's value belongs to no setting, so nothing is given.
      if (sel < 0) return {};
      HWND combo = GetDlgItem(window, control.companion);
      const LRESULT value = SendMessageW(combo, CB_GETCURSEL, 0, 0);
      // The setting's name comes from the list and its value from the companion combo box, joined
      // by a tab as RowsOf joins them.
      return BeforeTab(ListText(h, sel)) + u"\t" + (value < 0 ? std::u16string() : ComboText(combo, value));
    }
    case ControlKind::kRadios:
      // The position in the group, counted from 0, and not the button's label: the second of three
      // buttons checked gives "1".
      for (std::size_t i = 0; i < control.buttons.size(); ++i)
        if (IsDlgButtonChecked(window, control.buttons[i]) == BST_CHECKED) return Number(static_cast<long long>(i));
      return {};
    case ControlKind::kCheck:
      return IsDlgButtonChecked(window, control.id) == BST_CHECKED ? u"checked" : u"clear";
    case ControlKind::kEdit:
      return window_text(h);
    case ControlKind::kSpin:
      if (HWND buddy = BuddyOf(h)) return window_text(buddy);
      // An up-down without a buddy steps the value its page shows beside it.
      return Number(SendMessageW(h, UDM_GETPOS32, 0, 0));
    case ControlKind::kTrack:
      return Number(SendMessageW(h, TBM_GETPOS, 0, 0));
    case ControlKind::kScroll:
      return Number(GetScrollPos(h, SB_CTL));
  }
  return {};
}

// The window is read live, so the rows depend on what it offers at the moment of the call. The
// control's present state decides which combo entries and radio buttons become rows.
std::vector<TableRow> RowsOf(const TableTarget& target, HWND window, const std::string& model) {
  std::vector<TableRow> rows;
  for (const TableControl& c : target.controls) {
    HWND h = GetDlgItem(window, c.id);
    auto add = [&](std::u16string value, int index, bool refused = false) {
      TableRow r;
      // These point at the caller's target and at an element of its controls, not at copies.
      r.target = &target;
      r.control = &c;
      r.value = std::move(value);
      r.index = index;
      r.refused = refused;
      rows.push_back(r);
    };
    // For boxes that take free text the values come from the entry table: one that is taken and,
    // where the table has one, one that is refused.
    auto entries = [&] {
      if (const EntryRow* e = FindEntry(c.setting, c.template_id, model)) {
        add(e->taken, 0);
        if (e->refused) add(e->refused, 0, true);
      } else {
        add(u"", 0);  // no entry in the table: the row fails and says so
      }
    };
    switch (c.kind) {
      case ControlKind::kCombo:
      case ControlKind::kEditCombo:
        for (const std::u16string& item : Items(h, true)) add(item, 0);
        // The typed entries follow the listed ones, so an edit combo is tried both ways.
        if (c.kind == ControlKind::kEditCombo) entries();
        break;
      case ControlKind::kList:
        for (const std::u16string& item : Items(h, false)) add(item, 0);
        break;
      case ControlKind::kRows: {
        // Each row of the list with each value its combo box then offers.
        HWND combo = GetDlgItem(window, c.companion);
        // Going through the rows moves the selection, so the old one is kept to be put back
        // afterwards.
        const LRESULT was = SendMessageW(h, LB_GETCURSEL, 0, 0);
        const std::vector<std::u16string> list_rows = Items(h, false);
        // Choosing a row of the list only chooses which setting the combo
        // box shows.
        for (const std::u16string& row : list_rows) {
          // The combo box is read only after the row is chosen, as its items then belong to that
          // row. Rows that leave it hidden or greyed give no values.
          if (!ui::choose(h, row) || !Usable(combo)) continue;
          for (const std::u16string& value : Items(combo, true)) add(BeforeTab(row) + u"\t" + value, 0);
        }
        if (was >= 0) ui::choose(h, list_rows[static_cast<std::size_t>(was)]);
        break;
      }
      case ControlKind::kRadios:
        // The index is the position among all the buttons, including those that cannot be used: if
        // the middle one of three is greyed, the rows have indices 0 and 2.
        for (std::size_t i = 0; i < c.buttons.size(); ++i)
          if (Usable(GetDlgItem(window, c.buttons[i])))
            add(window_text(GetDlgItem(window, c.buttons[i])), static_cast<int>(i));
        break;
      case ControlKind::kCheck:
        add(u"checked", 0);
        add(u"clear", 1);
        break;
      case ControlKind::kEdit:
        entries();
        break;
      case ControlKind::kSpin:
        add(u"up", 0);
        add(u"down", 1);
        break;
      case ControlKind::kTrack:
      case ControlKind::kScroll:
        add(u"high", 0);
        add(u"low", 1);
        break;
    }
  }
  // Mouse and keyboard take turns over the whole list, not per control: rows 0 and 2 go by mouse,
  // 1 and 3 by keyboard. Adding or removing a row therefore changes how the later ones are played.
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].keyboard = i % 2 == 1;
  return rows;
}

std::vector<std::string> BlankRadioGroups(HWND window, const TableTarget& target) {
  std::vector<std::string> out;
  for (const TableControl& c : target.controls) {
    if (c.kind != ControlKind::kRadios) continue;
    bool usable = false, checked = false;
    for (int id : c.buttons) {
      // One usable button makes the group count, while a checked button counts even when it is
      // greyed. A group with no usable button is not reported.
      usable = usable || Usable(GetDlgItem(window, id));
      checked = checked || IsDlgButtonChecked(window, id) == BST_CHECKED;
    }
    if (usable && !checked) out.push_back(c.Name() + " shows no value chosen");
  }
  return out;
}


// Chooses a row's value in its control; why not, empty when done.
std::string Choose(HWND window, const TableRow& row) {
  const TableControl& c = *row.control;
  HWND h = GetDlgItem(window, c.id);
  // Radio buttons are exempt because their own case tests the button that the row names.
  if (!Usable(h) && c.kind != ControlKind::kRadios) return "the control cannot be used";
  auto choose_in_combo = [&](HWND combo, const std::u16string& text) -> std::string {
    const std::vector<std::u16string> items = Items(combo, true);
    const int to = IndexOf(items, text);
    if (to < 0) return "the control does not offer it";
    if (!row.keyboard) return ui::choose(combo, text) ? "" : "the mouse cannot choose it";
    // The list opened with F4, walked with the arrows, closed with Enter.
    if (!FocusOn(combo)) return "the focus does not go to the control";
    // The selection is read again after each key, so the walk follows what the combo box really
    // did. With nothing selected it reads -1, which is below any target and so starts downwards.
    ui::press(VK_F4);
    int at = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    // The guard ends the walk after 200 keys if the selection stops moving, so a stuck list gives
    // a message and not an endless loop.
    for (int guard = 0; at != to && guard < 200; ++guard) {
      ui::press(at < to ? VK_DOWN : VK_UP);
      at = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    }
    // Pressed even when the walk failed, so that the list is not left open for the next step.
    ui::press(VK_RETURN);
    return at == to ? "" : "the keyboard cannot reach it";
  };
  switch (c.kind) {
    case ControlKind::kCombo:
    case ControlKind::kEditCombo:
      // A text the list does not hold can only be typed; one that it holds is picked from the list
      // like that of a plain combo box.
      if (c.kind == ControlKind::kEditCombo && IndexOf(Items(h, true), row.value) < 0) {
        if (!FocusOn(h)) return "the focus does not go to the box";
        // The focus is in the edit part by now, and that child window, not the combo box, takes
        // the selection message.
        SendMessageW(GetFocus(), EM_SETSEL, 0, -1);
        return ui::type(h, row.value) ? "" : "the text cannot be typed";
      }
      return choose_in_combo(h, row.value);
    case ControlKind::kList: {
      const std::vector<std::u16string> items = Items(h, false);
      const int to = IndexOf(items, row.value);
      if (to < 0) return "the control does not offer it";
      if (!row.keyboard) return ui::choose(h, row.value) ? "" : "the mouse cannot choose it";
      if (!FocusOn(h)) return "the focus does not go to the control";
      int at = static_cast<int>(SendMessageW(h, LB_GETCURSEL, 0, 0));
      // Home puts the selection on the first entry when there is none yet, giving the arrows a
      // known start.
      if (at < 0) {
        ui::press(VK_HOME);
        at = static_cast<int>(SendMessageW(h, LB_GETCURSEL, 0, 0));
      }
      for (int guard = 0; at != to && guard < 200; ++guard) {
        ui::press(at < to ? VK_DOWN : VK_UP);
        at = static_cast<int>(SendMessageW(h, LB_GETCURSEL, 0, 0));
      }
      return at == to ? "" : "the keyboard cannot reach it";
    }
    case ControlKind::kRows: {
      const std::vector<std::u16string> items = Items(h, false);
      const std::u16string name = BeforeTab(row.value);
      // Only the part before the tab is compared, so the row is found whatever its second column
      // shows. The row's full present text is then used to choose it.
      const auto at = std::find_if(items.begin(), items.end(), [&](const auto& r) { return BeforeTab(r) == name; });
      if (at == items.end()) return "the list has no row " + Utf8(name);
      if (!ui::choose(h, *at)) return "the row cannot be chosen";
      // The row must be chosen first, because the combo box offers the values of the row that is
      // selected.
      return choose_in_combo(GetDlgItem(window, c.companion), AfterTab(row.value));
    }
    case ControlKind::kRadios: {
      // The index must be a valid position in the group, as RowsOf sets it.
      HWND button = GetDlgItem(window, c.buttons[static_cast<std::size_t>(row.index)]);
      if (!Usable(button)) return "the button cannot be used";
      if (!row.keyboard) return ui::click(button) ? "" : "the button cannot be clicked";
      // The arrows move through the group from the button that has the
      // focus, checking each button on the way.
      HWND from = nullptr;
      for (int id : c.buttons)
        if (IsDlgButtonChecked(window, id) == BST_CHECKED) from = GetDlgItem(window, id);
      // With no button checked, or a checked one that cannot be used, the walk starts at the first
      // button.
      if (!from || !Usable(from)) from = GetDlgItem(window, c.buttons.front());
      SetFocus(from);
      for (int guard = 0; guard < 20 && IsDlgButtonChecked(window, c.buttons[static_cast<std::size_t>(row.index)]) != BST_CHECKED;
           ++guard) {
        const auto here = std::find(c.buttons.begin(), c.buttons.end(), GetDlgCtrlID(GetFocus()));
        // With the focus on button 3 and button 1 wanted, 3 is not below 1, so Left is pressed. A
        // focus outside the group counts as before it and gives Right.
        const bool forward = here == c.buttons.end() || (here - c.buttons.begin()) < row.index;
        ui::press(forward ? VK_RIGHT : VK_LEFT);
      }
      return IsDlgButtonChecked(window, c.buttons[static_cast<std::size_t>(row.index)]) == BST_CHECKED
                 ? ""
                 : "the arrows do not reach the button";
    }
    case ControlKind::kCheck: {
      const bool want = row.value == u"checked";
      // A click or Space toggles the box, so one that already has the wanted state must not be
      // touched.
      if ((IsDlgButtonChecked(window, c.id) == BST_CHECKED) == want) return "";
      if (!row.keyboard) return ui::click(h) ? "" : "the box cannot be clicked";
      if (!FocusOn(h)) return "the focus does not go to the control";
      ui::press(VK_SPACE);
      return "";
    }
    case ControlKind::kEdit:
      // The box's text chosen whole, so that typing replaces it.
      if (!FocusOn(h)) return "the focus does not go to the box";
      SendMessageW(h, EM_SETSEL, 0, -1);
      return ui::type(h, row.value) ? "" : "the text cannot be typed";
    case ControlKind::kSpin: {
      const bool up = row.value == u"up";
      // The arrow keys go to the buddy box, which holds the focus for the pair. Without a buddy a
      // keyboard row is clicked like a mouse row.
      if (row.keyboard && BuddyOf(h)) {
        HWND buddy = BuddyOf(h);
        if (!buddy || !FocusOn(buddy)) return "the focus does not go to the buddy";
        ui::press(up ? VK_UP : VK_DOWN);
        return "";
      }
      RECT r{};
      GetClientRect(h, &r);
      // The upper half of the control steps up and the lower half down, so the click goes to the
      // middle of a half: at a height of 20 to y 5 or y 15.
      return ui::click_at(h, {r.right / 2, up ? r.bottom / 4 : r.bottom * 3 / 4}) ? "" : "the arrow cannot be clicked";
    }
    case ControlKind::kTrack:
    case ControlKind::kScroll: {
      const bool high = row.value == u"high";
      // End and Home are used for both kinds of row here; the keyboard flag makes no difference.
      if (!FocusOn(h)) return "the focus does not go to the control";
      ui::press(high ? VK_END : VK_HOME);
      return "";
    }
  }
  return "?";
}

// The focus moved on from the control, as the Tab key moves it.
void LeaveControl(HWND window, const TableControl& c) {
  HWND h = GetDlgItem(window, c.kind == ControlKind::kRadios ? c.buttons.front() : c.id);
  // Choosing such a row ends in the companion combo box, so that is the control to leave.
  if (c.kind == ControlKind::kRows) h = GetDlgItem(window, c.companion);
  if (c.kind == ControlKind::kSpin) h = BuddyOf(h);
  // The arrows may have stopped at any button of the group, so Tab is pressed from where the focus
  // is and not from the first button.
  if (c.kind == ControlKind::kRadios && GetFocus() && IsChild(window, GetFocus())) h = GetFocus();
  // If the focus cannot be brought to the control, Tab would leave some other one, so it is not
  // pressed.
  if (!Focused(h) && !FocusOn(h)) return;
  ui::press(VK_TAB);
}

// What a control's rows need set first, set as a user sets it.
void Prefill(HWND window, const TableTarget& t, int playing) {
  // The needs are met in the order NeedsOf gives them, and the window is read again for each, so
  // an earlier need can make a later box usable.
  for (const NeedRow* n : NeedsOf(t.template_id, playing)) {
    const auto c = std::find_if(t.controls.begin(), t.controls.end(), [&](const TableControl& c) { return c.id == n->control; });
    if (c == t.controls.end()) {
      // A box that takes text only after another choice (a name once it is
      // to be given) is typed into when it can be.
      HWND h = GetDlgItem(window, n->control);
      // A box that is greyed, read-only or already right is left as it is, without a report.
      if (!Usable(h) || (StyleOf(h) & ES_READONLY) || window_text(h) == n->value) continue;
      FocusOn(h);
      SendMessageW(h, EM_SETSEL, 0, -1);
      ui::type(h, n->value);
      ui::press(VK_TAB);
      continue;
    }
    // A control that already shows the value is not touched, so no change is reported to the page
    // without cause.
    if (Shown(window, *c) == n->value) continue;
    TableRow r;
    r.target = &t;
    r.control = &*c;
    r.value = n->value;
    // A need that cannot be chosen is skipped, and the remaining ones are still tried.
    if (!Choose(window, r).empty()) continue;
    LeaveControl(window, *c);
  }
}

// A value other than the one a control shows, for leaving a page changed.
std::optional<TableRow> OtherValue(HWND window, const TableTarget& target, const TableControl& c,
                                   const std::string& model) {
  const std::u16string shown = Shown(window, c);
  TableRow only;
  TableTarget one = target;
  // A copy of the target with this control alone makes RowsOf give only its rows.
  one.controls = {c};
  for (TableRow r : RowsOf(one, window, model)) {
    if (r.refused) continue;
    // Shown gives a radio group's position while the row's value is the button's label, so radio
    // buttons are compared by index. An up-down shows a number, which never equals "up", so its
    // first row is taken.
    if (c.kind == ControlKind::kRadios ? Number(r.index) != shown : r.value != shown) {
      // The row still points into the local copy, which ends with this function, so both pointers
      // are set to the caller's objects before it is returned.
      r.target = &target;
      r.control = &c;
      r.keyboard = false;
      return r;
    }
  }
  // Reached when nothing else is on offer, as with a combo box whose only entry is the one shown.
  return std::nullopt;
}

// Settings lists are left out: what they show depends on the row that happens to be selected, so
// it would differ without any setting having changed.
std::map<int, std::u16string> ShownAll(HWND window, const TableTarget& target) {
  std::map<int, std::u16string> out;
  for (const TableControl& c : target.controls)
    if (c.kind != ControlKind::kRows) out[c.id] = Shown(window, c);
  return out;
}

std::string Differences(const std::map<int, std::u16string>& was, const std::map<int, std::u16string>& now,
                        const TableTarget& target) {
  std::string out;
  for (const TableControl& c : target.controls) {
    const auto a = was.find(c.id), b = now.find(c.id);
    // A control missing from either map is passed over, which covers the settings lists that
    // ShownAll leaves out.
    if (a == was.end() || b == now.end() || a->second == b->second) continue;
    // A change that the follower table explains by another control's change is expected and not
    // reported.
    if (FindFollower(target.template_id, c.id, a->second, was, now)) continue;
    out += "; " + c.Name() + " showed \"" + Utf8(a->second) + "\", now \"" + Utf8(b->second) + "\"";
  }
  // Each part begins with "; ", so the first two characters are dropped; an empty result is
  // returned as it is, since substr(2) would throw on it.
  return out.empty() ? out : out.substr(2);
}

}  // namespace vorlui_test
