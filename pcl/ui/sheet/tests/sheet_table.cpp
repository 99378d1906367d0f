#include "sheet_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "controls/control_types.h"
#include "controls/engine_records.h"
#include "controls/option_lists.h"
#include "pages/colour/colour_page.h"
#include "pages/device/device_pages.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/papers/papers_forms.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "pclcommon/stores/settings_snapshot.h"
#include "pclcommon/stores/user_setting_info.h"
#include "pclcommon/stores/user_store.h"
#include "pclcommon/devmode/printer_data_upgrade.h"
#include "sheet/page_assembly.h"
#include "drivershared/base64.h"
#include "drivershared/scrambler.h"
#include "sheet_steps.h"
#include "vplat/registry.h"
#include "vplat/driver_ui.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/module_services.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"
#include "xl_decoder.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vorl::DDMID;
using vplat::testing::current_page;
using vplat::testing::window_text;

// The engine's own message: a page writes its page index at lParam.
constexpr UINT kAskPageIndex = 2529;

std::string Utf8(const std::u16string& s) { return vplat::to_utf8(s); }
std::u16string Utf16(const std::string& s) { return vplat::from_utf8(s); }
std::u16string Number(long long n) { return Utf16(std::to_string(n)); }

// The control rows of a page index as the driver's tables hold them (the
// colour page's variant by the template the page was made from).
const vorlui::FeatureSlot* SlotOf(int page_index, int template_id) {
  if (page_index == vorlui::kColourPageIndex && template_id == 537) return &vorlui::kMonochromeColourPageSlot;
  if (page_index == vorlui::kDeviceOwnerButtonPageIndex) return &vorlui::kDeviceFeaturePageSlot;
  if (page_index == vorlui::kOwnerDialogIndex) return &vorlui::kOwnerDialogSlot;
  for (const auto kind : {vorlui::PageListKind::kDocument, vorlui::PageListKind::kDevice})
    for (const vorlui::PageGroupEntry* e : vorlui::CollectSheetPages(kind, nullptr))
      if (e->page_index == page_index && e->slot) return e->slot;
  return nullptr;
}

bool Usable(HWND control) { return control && IsWindowVisible(control) && IsWindowEnabled(control); }

std::u16string ComboText(HWND combo, LRESULT row) {
  const LRESULT n = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0);
  if (n < 0) return {};
  std::u16string text(static_cast<std::size_t>(n) + 1, u'\0');
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

std::u16string ListText(HWND list, LRESULT row) {
  const LRESULT n = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
  if (n < 0) return {};
  std::u16string text(static_cast<std::size_t>(n) + 1, u'\0');
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

std::vector<std::u16string> Items(HWND control, bool combo) {
  std::vector<std::u16string> out;
  const LRESULT n = SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) out.push_back(combo ? ComboText(control, i) : ListText(control, i));
  return out;
}

int IndexOf(const std::vector<std::u16string>& items, const std::u16string& text) {
  const auto at = std::find(items.begin(), items.end(), text);
  return at == items.end() ? -1 : static_cast<int>(at - items.begin());
}

// The part of a two-column row before its tab, and after it.
std::u16string BeforeTab(const std::u16string& row) { return row.substr(0, row.find(u'\t')); }
std::u16string AfterTab(const std::u16string& row) {
  const auto tab = row.find(u'\t');
  return tab == std::u16string::npos ? std::u16string() : row.substr(tab + 1);
}

bool Focused(HWND control) { return GetFocus() == control || IsChild(control, GetFocus()); }

// The focus moved to a control as the Tab key moves it.
bool FocusOn(HWND control) {
  if (Focused(control)) return true;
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
  if (!end || *end) return std::nullopt;
  return std::llround(v * scale);
}

HWND BuddyOf(HWND spin) { return reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)); }

std::pair<int, int> BarRange(HWND bar, ControlKind kind) {
  if (kind == ControlKind::kTrack)
    return {static_cast<int>(SendMessageW(bar, TBM_GETRANGEMIN, 0, 0)),
            static_cast<int>(SendMessageW(bar, TBM_GETRANGEMAX, 0, 0))};
  int low = 0, high = 0;
  GetScrollRange(bar, SB_CTL, &low, &high);
  return {low, high};
}

std::vector<std::u16string> BoxTexts() {
  std::vector<std::u16string> out;
  for (const auto& box : vplat::message_boxes()) out.push_back(box.text + u" [" + Number(box.answer) + u"]");
  return out;
}

std::string Joined(const std::vector<std::u16string>& texts) {
  std::string out;
  for (const auto& t : texts) out += (out.empty() ? "\"" : " / \"") + Utf8(t) + "\"";
  return out.empty() ? "none" : out;
}

}  // namespace

void Apply(HWND frame) {
  HWND apply = ui::find(frame, {std::nullopt, u"Button", std::u16string(u"Apply")});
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
  if (setting != DDMID::None) s << " (setting " << vorl::to_u16(setting) << ")";
  return s.str();
}

std::string TableTarget::Name() const {
  std::ostringstream s;
  s << (dialog ? "dialog " : "page ") << template_id << " [" << way.Describe() << "]";
  return s.str();
}

std::string TableRow::Name() const {
  std::ostringstream s;
  s << target->Name() << ", " << control->Name() << ", " << (refused ? "refused " : "") << "\"" << Utf8(value)
    << "\" by " << (keyboard ? "keyboard" : "mouse");
  return s.str();
}

// ---------------------------------------------------------------- reading a window

std::u16string Shown(HWND window, const TableControl& control) {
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
      if (sel < 0) return {};
      HWND combo = GetDlgItem(window, control.companion);
      const LRESULT value = SendMessageW(combo, CB_GETCURSEL, 0, 0);
      return BeforeTab(ListText(h, sel)) + u"\t" + (value < 0 ? std::u16string() : ComboText(combo, value));
    }
    case ControlKind::kRadios:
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

std::vector<TableRow> RowsOf(const TableTarget& target, HWND window, const std::string& model) {
  std::vector<TableRow> rows;
  for (const TableControl& c : target.controls) {
    HWND h = GetDlgItem(window, c.id);
    auto add = [&](std::u16string value, int index, bool refused = false) {
      TableRow r;
      r.target = &target;
      r.control = &c;
      r.value = std::move(value);
      r.index = index;
      r.refused = refused;
      rows.push_back(r);
    };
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
        if (c.kind == ControlKind::kEditCombo) entries();
        break;
      case ControlKind::kList:
        for (const std::u16string& item : Items(h, false)) add(item, 0);
        break;
      case ControlKind::kRows: {
        // Each row of the list with each value its combo box then offers.
        HWND combo = GetDlgItem(window, c.companion);
        const LRESULT was = SendMessageW(h, LB_GETCURSEL, 0, 0);
        const std::vector<std::u16string> list_rows = Items(h, false);
        // Choosing a row of the list only chooses which setting the combo
        // box shows.
        for (const std::u16string& row : list_rows) {
          if (!ui::choose(h, row) || !Usable(combo)) continue;
          for (const std::u16string& value : Items(combo, true)) add(BeforeTab(row) + u"\t" + value, 0);
        }
        if (was >= 0) ui::choose(h, list_rows[static_cast<std::size_t>(was)]);
        break;
      }
      case ControlKind::kRadios:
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
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].keyboard = i % 2 == 1;
  return rows;
}

std::vector<std::string> BlankRadioGroups(HWND window, const TableTarget& target) {
  std::vector<std::string> out;
  for (const TableControl& c : target.controls) {
    if (c.kind != ControlKind::kRadios) continue;
    bool usable = false, checked = false;
    for (int id : c.buttons) {
      usable = usable || Usable(GetDlgItem(window, id));
      checked = checked || IsDlgButtonChecked(window, id) == BST_CHECKED;
    }
    if (usable && !checked) out.push_back(c.Name() + " shows no value chosen");
  }
  return out;
}

namespace {

// The settings the table of jobs speaks of.
constexpr DDMID kJobSettings[] = {DDMID::Orientation, DDMID::PaperSize,  DDMID::Duplex,
                                  DDMID::ColorMode,   DDMID::PrintColor, DDMID::JobType,
                                  DDMID::PageLayout,  DDMID::PagesPerSheet};

// ---------------------------------------------------------------- acting as a user

// Chooses a row's value in its control; why not, empty when done.
std::string Choose(HWND window, const TableRow& row) {
  const TableControl& c = *row.control;
  HWND h = GetDlgItem(window, c.id);
  if (!Usable(h) && c.kind != ControlKind::kRadios) return "the control cannot be used";
  auto choose_in_combo = [&](HWND combo, const std::u16string& text) -> std::string {
    const std::vector<std::u16string> items = Items(combo, true);
    const int to = IndexOf(items, text);
    if (to < 0) return "the control does not offer it";
    if (!row.keyboard) return ui::choose(combo, text) ? "" : "the mouse cannot choose it";
    // The list opened with F4, walked with the arrows, closed with Enter.
    if (!FocusOn(combo)) return "the focus does not go to the control";
    ui::press(VK_F4);
    int at = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    for (int guard = 0; at != to && guard < 200; ++guard) {
      ui::press(at < to ? VK_DOWN : VK_UP);
      at = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    }
    ui::press(VK_RETURN);
    return at == to ? "" : "the keyboard cannot reach it";
  };
  switch (c.kind) {
    case ControlKind::kCombo:
    case ControlKind::kEditCombo:
      if (c.kind == ControlKind::kEditCombo && IndexOf(Items(h, true), row.value) < 0) {
        if (!FocusOn(h)) return "the focus does not go to the box";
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
      const auto at = std::find_if(items.begin(), items.end(), [&](const auto& r) { return BeforeTab(r) == name; });
      if (at == items.end()) return "the list has no row " + Utf8(name);
      if (!ui::choose(h, *at)) return "the row cannot be chosen";
      return choose_in_combo(GetDlgItem(window, c.companion), AfterTab(row.value));
    }
    case ControlKind::kRadios: {
      HWND button = GetDlgItem(window, c.buttons[static_cast<std::size_t>(row.index)]);
      if (!Usable(button)) return "the button cannot be used";
      if (!row.keyboard) return ui::click(button) ? "" : "the button cannot be clicked";
      // The arrows move through the group from the button that has the
      // focus, checking each button on the way.
      HWND from = nullptr;
      for (int id : c.buttons)
        if (IsDlgButtonChecked(window, id) == BST_CHECKED) from = GetDlgItem(window, id);
      if (!from || !Usable(from)) from = GetDlgItem(window, c.buttons.front());
      SetFocus(from);
      for (int guard = 0; guard < 20 && IsDlgButtonChecked(window, c.buttons[static_cast<std::size_t>(row.index)]) != BST_CHECKED;
           ++guard) {
        const auto here = std::find(c.buttons.begin(), c.buttons.end(), GetDlgCtrlID(GetFocus()));
        const bool forward = here == c.buttons.end() || (here - c.buttons.begin()) < row.index;
        ui::press(forward ? VK_RIGHT : VK_LEFT);
      }
      return IsDlgButtonChecked(window, c.buttons[static_cast<std::size_t>(row.index)]) == BST_CHECKED
                 ? ""
                 : "the arrows do not reach the button";
    }
    case ControlKind::kCheck: {
      const bool want = row.value == u"checked";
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
      if (row.keyboard && BuddyOf(h)) {
        HWND buddy = BuddyOf(h);
        if (!buddy || !FocusOn(buddy)) return "the focus does not go to the buddy";
        ui::press(up ? VK_UP : VK_DOWN);
        return "";
      }
      RECT r{};
      GetClientRect(h, &r);
      return ui::click_at(h, {r.right / 2, up ? r.bottom / 4 : r.bottom * 3 / 4}) ? "" : "the arrow cannot be clicked";
    }
    case ControlKind::kTrack:
    case ControlKind::kScroll: {
      const bool high = row.value == u"high";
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
  if (c.kind == ControlKind::kRows) h = GetDlgItem(window, c.companion);
  if (c.kind == ControlKind::kSpin) h = BuddyOf(h);
  if (c.kind == ControlKind::kRadios && GetFocus() && IsChild(window, GetFocus())) h = GetFocus();
  if (!Focused(h) && !FocusOn(h)) return;
  ui::press(VK_TAB);
}

// What a control's rows need set first, set as a user sets it.
void Prefill(HWND window, const TableTarget& t, int playing) {
  for (const NeedRow* n : NeedsOf(t.template_id, playing)) {
    const auto c = std::find_if(t.controls.begin(), t.controls.end(), [&](const TableControl& c) { return c.id == n->control; });
    if (c == t.controls.end()) {
      // A box that takes text only after another choice (a name once it is
      // to be given) is typed into when it can be.
      HWND h = GetDlgItem(window, n->control);
      if (!Usable(h) || (StyleOf(h) & ES_READONLY) || window_text(h) == n->value) continue;
      FocusOn(h);
      SendMessageW(h, EM_SETSEL, 0, -1);
      ui::type(h, n->value);
      ui::press(VK_TAB);
      continue;
    }
    if (Shown(window, *c) == n->value) continue;
    TableRow r;
    r.target = &t;
    r.control = &*c;
    r.value = n->value;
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
  one.controls = {c};
  for (TableRow r : RowsOf(one, window, model)) {
    if (r.refused) continue;
    if (c.kind == ControlKind::kRadios ? Number(r.index) != shown : r.value != shown) {
      r.target = &target;
      r.control = &c;
      r.keyboard = false;
      return r;
    }
  }
  return std::nullopt;
}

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
    if (a == was.end() || b == now.end() || a->second == b->second) continue;
    if (FindFollower(target.template_id, c.id, a->second, was, now)) continue;
    out += "; " + c.Name() + " showed \"" + Utf8(a->second) + "\", now \"" + Utf8(b->second) + "\"";
  }
  return out.empty() ? out : out.substr(2);
}

}  // namespace

// ---------------------------------------------------------------- the fixture

// The scrambler's key, known here so that a scrambled code reads back.
constexpr std::array<std::uint8_t, 4> kKey = {1, 2, 3, 4};

void TableFixture::SetUp() {
  SheetFixture::SetUp();
  if (HasFatalFailure()) return;
  LoadDriverSettings();
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kScramblerKeyPath, 0, nullptr, 0, KEY_WRITE, nullptr,
                                           &key, nullptr));
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, kScramblerKeyValue, 0, REG_BINARY, kKey.data(), 4));
  RegCloseKey(key);
}

std::u16string TableFixture::Unscrambled(std::u16string_view stored) {
  const std::string encoded = Utf8(std::u16string(stored));
  std::vector<std::uint8_t> bytes(3 * ((encoded.size() + 3) / 4) + 3);
  std::int32_t length = 0;
  if (Base64Decode(encoded.data(), static_cast<std::int32_t>(encoded.size()), bytes.data(), &length,
                   static_cast<std::int32_t>(bytes.size())) != 0)
    return u"?";
  std::u16string text;
  for (std::size_t i = 0; i < static_cast<std::size_t>(length); ++i)
    text.push_back(static_cast<char16_t>(bytes[i] ^ kKey[i % 4]));
  return text;
}

void TableFixture::TearDown() {
  model_.reset();
  SheetFixture::TearDown();
}

void TableFixture::UseMonochromeModel() {
  std::string error;
  const std::u16string dir(vplat::kDriverDirectory);
  ASSERT_TRUE(vplat::install_module(std::filesystem::path(VORLUI_TEST_MODEL_DIR) / "VORLMONB.DDD",
                                    dir + u"\\VORLMONB.DDD", &error))
      << error;
  ASSERT_TRUE(vplat::install_module(std::filesystem::path(VORLUI_TEST_MODEL_DIR) / "VORLC35M.DDD",
                                    dir + u"\\VORLC35.DDD", &error))
      << error;
}

void TableFixture::Discover(const std::string& model) {
  model_name_ = model;
  targets_.clear();
  // The sheets are walked once a process per model: every test starts from
  // the same machine.
  static std::map<std::string, std::vector<TableTarget>> walked;
  if (const auto known = walked.find(model); known != walked.end()) targets_ = known->second;
  if (targets_.empty()) WalkSheets(printer_, [&](const WalkVisit& v) {
    std::int32_t index = -1;
    SendMessageW(v.window, kAskPageIndex, 0, reinterpret_cast<LPARAM>(&index));
    const vorlui::FeatureSlot* slot = index >= 0 ? SlotOf(index, v.template_id) : nullptr;
    if (!slot) return;
    TableTarget t;
    t.template_id = v.template_id;
    t.page_index = index;
    t.dialog = v.dialog;
    t.way = v.way;
    std::set<const void*> groups;  // value buttons by their descriptor
    for (std::uint16_t i = 0; i < slot->item_count; ++i) {
      const vorlui::ControlItem& item = slot->items[i];
      if (item.control_id == vorlui::kNone || item.option_count <= 0 || !item.options) continue;
      const HWND control = GetDlgItem(v.window, item.control_id);
      if (!Usable(control)) continue;
      // A box that only shows a value takes none.
      if (item.control_type == vorlui::kTypeEdit && (StyleOf(control) & ES_READONLY)) continue;
      TableControl c;
      c.template_id = v.template_id;
      c.id = item.control_id;
      for (std::int32_t k = 0; k < item.option_count; ++k) c.settings.push_back(item.options[k].id);
      c.setting = c.settings.front();
      switch (item.control_type) {
        case vorlui::kTypeCombo:
          c.kind = (StyleOf(control) & 0x3) == CBS_DROPDOWN ? ControlKind::kEditCombo : ControlKind::kCombo;
          break;
        case vorlui::kTypeList: {
          const auto* list = static_cast<const vorlui::ListDescriptor*>(item.extra);
          c.kind = list && list->kind == vorlui::kListSettings ? ControlKind::kRows : ControlKind::kList;
          if (c.kind == ControlKind::kRows) {
            c.setting = DDMID::None;
            // The combo box over the same settings shows the chosen row's values.
            for (std::uint16_t j = 0; j < slot->item_count; ++j)
              if (j != i && slot->items[j].options == item.options && slot->items[j].control_type == vorlui::kTypeCombo)
                c.companion = slot->items[j].control_id;
            if (!c.companion) continue;
          }
          break;
        }
        case vorlui::kTypeValueButtons: {
          const auto* buttons = static_cast<const vorlui::ValueButtons*>(item.extra);
          if (!buttons || !groups.insert(buttons).second) continue;
          c.kind = ControlKind::kRadios;
          c.buttons.assign(buttons->control_ids, buttons->control_ids + buttons->count);
          c.id = c.buttons.front();
          break;
        }
        case vorlui::kTypeCheckBox: c.kind = ControlKind::kCheck; break;
        case vorlui::kTypeEdit: c.kind = ControlKind::kEdit; break;
        case vorlui::kTypeSpin: c.kind = ControlKind::kSpin; break;
        case vorlui::kTypeTrackBar: c.kind = ControlKind::kTrack; break;
        case vorlui::kTypeScrollBar: c.kind = ControlKind::kScroll; break;
        default: continue;
      }
      t.controls.push_back(c);
    }
    // A combo box that shows what a list of settings chose is played
    // through that list.
    std::set<int> companions;
    for (const TableControl& c : t.controls)
      if (c.kind == ControlKind::kRows) companions.insert(c.companion);
    std::erase_if(t.controls,
                  [&](const TableControl& c) { return c.kind != ControlKind::kRows && companions.count(c.id); });
    targets_.push_back(std::move(t));
  });
  walked[model] = targets_;
  // What OK keeps of an untouched sheet is the state each control's rows
  // start from.
  OpenAt(printer_, WalkWay{WalkSheet::kPreferences, {{}}}, [](HWND, HWND) { return Leave::kOk; });
  model_.reset();
  HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
  model_.reset(OpenModelDatabase(printer));
  ClosePrinter(printer);
  ASSERT_NE(model_, nullptr);
  base_ = ReadStored();
  base_.record = Record();
}

TableFixture::Stored TableFixture::ReadStored() {
  Stored s;
  // The record as a job reads it: the printer's with the user's own
  // settings over it.
  s.record.assign(kPrinterDataRecordBytes, 0);
  {
    HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
    if (!model_ || !UpgradePrinterData(printer, s.record.data(), model_.get())) s.record = Record();
    // The user's own settings as the per-user store holds them, raw.
    s.user.assign(kUserSettingInfoBytes * 2, 0);
    DWORD size = 0;
    if (ReadPrinterUserValueEx(printer, s.user.data(), static_cast<DWORD>(s.user.size()), nullptr,
                               kUserSettingInfoValue, &size, nullptr) == 0)
      s.user.resize(size);
    else
      s.user.clear();
    ClosePrinter(printer);
  }
  const Bytes dm = StoredDevmode();
  s.block.assign(kDriverDevmodeBytes + kSnapshotDeviceBlockBytes, 0);
  std::memcpy(s.block.data(), dm.data(), std::min(dm.size(), static_cast<std::size_t>(kDriverDevmodeBytes)));
  HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
  const SettingsView devmode = SettingsView::OfDevmode(s.block.data(), nullptr);
  const std::u16string path(devmode.Text(DDMID::SnapshotFilePath).value_or(u""));
  const std::int32_t store = devmode.Int(DDMID::SettingsInUserStore).value_or(0) == 1 ? kSnapshotInUserRegistry
                                                                                       : kSnapshotInPrinterData;
  if (!LoadSettingsSnapshot(printer, path.empty() ? nullptr : path.c_str(), store, nullptr,
                            s.block.data() + kDriverDevmodeBytes, nullptr, nullptr))
    ADD_FAILURE() << "the settings extension cannot be read";
  ClosePrinter(printer);
  if (s.record.size() < kPrinterDataRecordBytes) s.record.resize(kPrinterDataRecordBytes);
  return s;
}

void TableFixture::RestoreBase() {
  HANDLE admin = OpenPrinter(PRINTER_ALL_ACCESS);
  ASSERT_NE(admin, nullptr);
  Bytes dm(base_.block.begin(), base_.block.begin() + kDriverDevmodeBytes);
  PRINTER_INFO_9W info{reinterpret_cast<PDEVMODEW>(dm.data())};
  EXPECT_TRUE(SetPrinterW(admin, 9, reinterpret_cast<LPBYTE>(&info), 0));
  EXPECT_EQ(SaveSettingsSnapshot(admin, nullptr, kSnapshotInUserRegistry, nullptr, 0,
                                 base_.block.data() + kDriverDevmodeBytes, nullptr, 0),
            1);
  Bytes record = base_.record;
  EXPECT_TRUE(WriteChunkedPrinterData(admin, record.data(), static_cast<std::int32_t>(record.size()),
                                      static_cast<std::int32_t>(PrinterDataBlob::kPrinterData)));
  if (!base_.user.empty()) {
    EXPECT_EQ(WritePrinterUserValue(admin, base_.user.data(), static_cast<DWORD>(base_.user.size()), REG_BINARY, nullptr,
                                    kUserSettingInfoValue),
              1);
  } else {
    HKEY key = nullptr;
    if (OpenPrinterUserKey(admin, nullptr, &key) == 1) {
      RegDeleteValueW(key, kUserSettingInfoValue);
      RegCloseKey(key);
    }
  }
  ClosePrinter(admin);
}

std::u16string TableFixture::ValueText(DDMID id, const SettingValue& value) {
  if (!model_) return {};
  ModelText text;
  alignas(8) std::uint8_t slot[8] = {};
  const void* v = slot;
  if (value.IsNumber()) {
    const std::uint64_t bits = value.Bits();
    std::memcpy(slot, &bits, sizeof bits);
  } else {
    v = value.Address();
  }
  if (GetModelRecordText(model_->model, model_->base, id, v, text) != kPclOk || !text.present()) {
    // A paper size is a form index: the model names the paper it stands for.
    std::uint16_t paper = 0;
    if (id != DDMID::PaperSize || !value.IsNumber()) return {};
    HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
    const int mapped = FormIndexToPaperId(model_.get(), printer, value.Unsigned(), &paper);
    ClosePrinter(printer);
    alignas(8) std::uint8_t paper_slot[8] = {};
    std::memcpy(paper_slot, &paper, sizeof paper);
    if (!mapped || GetModelRecordText(model_->model, model_->base, id, paper_slot, text) != kPclOk || !text.present())
      return {};
  }
  std::u16string s(text.view());
  if (const auto cr = s.rfind(u'\r'); cr != std::u16string::npos) s.resize(cr);
  return s;
}

std::vector<TableFixture::ModelOption> TableFixture::ModelOptions(DDMID id) {
  std::vector<ModelOption> out;
  std::uint8_t kind = 0;
  std::uint16_t count = 0;
  const WCHAR* name = nullptr;
  ModelRecordPtr record;
  if (!model_ || !GetFeatureInfo(model_.get(), id, kind, count, name, record, nullptr)) return out;
  for (std::uint16_t i = 1; i <= count; ++i) {
    std::unique_ptr<ModelOptionValueCopy> copy;
    if (!GetFeatureOption(model_.get(), id, i, copy, nullptr)) continue;
    const void* value = nullptr;
    const WCHAR* text = nullptr;
    std::uint16_t type = 0;
    const ModelBlobCopy* blob = nullptr;
    if (!GetFeatureOptionFields(copy.get(), value, text, type, blob)) continue;
    ModelOption o;
    if (value && type != model_type::kText) {
      const auto* b = static_cast<const std::uint8_t*>(value);
      switch (type) {
        case model_type::kByte: o.value = b[0]; break;
        case model_type::kInt16: o.value = static_cast<std::int16_t>(b[0] | b[1] << 8); break;
        case model_type::kUInt16: o.value = static_cast<std::uint16_t>(b[0] | b[1] << 8); break;
        default: {
          std::int32_t v = 0;
          std::memcpy(&v, value, 4);
          o.value = v;
        }
      }
    }
    if (text) {
      o.text = text;
      if (const auto cr = o.text.rfind(u'\r'); cr != std::u16string::npos) o.text.resize(cr);
    }
    out.push_back(o);
  }
  (void)ReleaseModelRecord(record);
  return out;
}

DDMID TableFixture::RowSetting(const TableControl& control, const std::u16string& name) {
  for (const DDMID id : control.settings) {
    std::uint8_t kind = 0;
    std::uint16_t count = 0;
    const WCHAR* text = nullptr;
    ModelRecordPtr record;
    if (!GetFeatureInfo(model_.get(), id, kind, count, text, record, nullptr) || !text) continue;
    std::u16string n(text);
    (void)ReleaseModelRecord(record);
    std::erase(n, u'\n');
    if (n == name) return id;
  }
  return DDMID::None;
}

std::string TableFixture::StoreDisagrees(const TableControl& c, const std::u16string& shown, Stored& stored) {
  const SettingsView view = stored.View();
  auto number = [&](DDMID id) -> std::optional<long long> {
    const auto v = view.Int(id);
    return v ? std::optional<long long>(*v) : std::nullopt;
  };
  const bool listed = c.kind == ControlKind::kCombo || c.kind == ControlKind::kEditCombo ||
                      c.kind == ControlKind::kList || c.kind == ControlKind::kRows || c.kind == ControlKind::kRadios ||
                      c.kind == ControlKind::kCheck;
  auto stored_text = [&](DDMID id) {
    const auto v = view.Read(id);
    if (!v) return std::string("(unreadable)");
    const std::u16string t = ValueText(id, *v);
    if (listed && !t.empty() && v->IsNumber()) return "\"" + Utf8(t) + "\"";
    return v->IsNumber() ? std::to_string(v->Int()) : "\"" + Utf8(std::u16string(v->Text())) + "\"";
  };
  auto says = [&](DDMID id) {
    return "it shows \"" + Utf8(shown) + "\" and stores setting " + std::to_string(vorl::to_u16(id)) + " as " +
           stored_text(id);
  };
  switch (c.kind) {
    case ControlKind::kCombo:
    case ControlKind::kList:
    case ControlKind::kEditCombo: {
      if (const ShownAs* as = FindShownAs(c.template_id, c.id, shown)) {
        for (const auto& [id, value] : as->stores)
          if (number(id) != value) return says(id) + " (" + as->why + ")";
        for (const auto& [id, text] : as->stores_text)
          if (const auto t = view.Text(id); !t || *t != std::u16string_view(text)) return says(id) + " (" + as->why + ")";
        return {};
      }
      for (const DDMID id : c.settings) {
        const auto v = view.Read(id);
        if (v && (ValueText(id, *v) == shown || (!v->IsNumber() && v->Text() == shown))) return {};
      }
      if (c.kind == ControlKind::kEditCombo)
        if (const EntryRow* e = FindEntry(c.setting, c.template_id, model_name_); e && e->scale) {
          const auto p = Parse(shown, e->scale);
          if (p && *p + e->offset == number(c.setting)) return {};
        }
      // A paper of the user's own size shows its size after its name.
      if (c.setting == DDMID::PaperSize)
        if (const auto v = view.Read(c.setting)) {
          const std::u16string name = ValueText(c.setting, *v);
          if (!name.empty() && shown.starts_with(name + u" ") && shown.ends_with(u" mm")) return {};
        }
      return says(c.setting);
    }
    case ControlKind::kRows: {
      const DDMID id = RowSetting(c, BeforeTab(shown));
      if (id == DDMID::None) return "no setting of the list is named \"" + Utf8(BeforeTab(shown)) + "\"";
      const auto v = view.Read(id);
      if (v && ValueText(id, *v) == AfterTab(shown)) return {};
      return says(id);
    }
    case ControlKind::kRadios:
    case ControlKind::kCheck: {
      const std::vector<ModelOption> options = ModelOptions(c.setting);
      std::size_t k = 0;
      if (c.kind == ControlKind::kCheck) k = shown == u"checked" ? 0 : 1;
      else if (auto p = Parse(shown, 1)) k = static_cast<std::size_t>(*p);
      else return "it shows no value (setting " + std::to_string(vorl::to_u16(c.setting)) + " is stored as " +
                  stored_text(c.setting) + ")";
      if (k >= options.size())
        return "the model has no value " + std::to_string(k) + " for setting " + std::to_string(vorl::to_u16(c.setting));
      if (number(c.setting) == options[k].value) return {};
      return "it shows \"" + Utf8(options[k].text) + "\" and stores setting " +
             std::to_string(vorl::to_u16(c.setting)) + " as " + stored_text(c.setting);
    }
    case ControlKind::kEdit:
    case ControlKind::kSpin: {
      const EntryRow* e = FindEntry(c.setting, c.template_id, model_name_);
      if (!e) return "the table of entries has no row for setting " + std::to_string(vorl::to_u16(c.setting));
      if (e->scale == 0) {
        for (const DDMID id : c.settings) {
          const auto t = view.Text(id);
          if (!t) continue;
          if (std::u16string(*t) == shown) return {};
          // A code kept scrambled is read as the printer reads it.
          if (e->scrambled && Unscrambled(*t) == shown) return {};
        }
        return says(c.setting);
      }
      for (const DDMID id : c.settings) {
        const auto p = Parse(shown, e->scale);
        if (!p) continue;
        const long long expected = e->doubling ? (*p >= 0 ? e->offset << *p : e->offset >> -*p) : *p + e->offset;
        const auto held = number(id);
        if (held && expected == (*held >> e->shift)) return {};
      }
      return says(c.setting);
    }
    case ControlKind::kTrack:
    case ControlKind::kScroll: {
      const BarRow* b = FindBar(c.setting);
      if (!b) return "the table of bars has no row for setting " + std::to_string(vorl::to_u16(c.setting));
      const auto p = Parse(shown, 1);
      for (const DDMID id : c.settings)
        if (p && *p * b->scale + b->offset == number(id)) return {};
      return says(c.setting);
    }
  }
  return "?";
}

std::string TableFixture::JobDisagrees(Stored& stored, const Bytes& job) {
  if (job.empty()) return "no job was printed";
  ++jobs_printed_;
  const vtest::xl::JobResult decoded = vtest::xl::DecodeJob(job);
  if (!decoded.ok) return "the job does not decode: " + decoded.error;
  std::string text;
  for (const auto& line : decoded.job.header) text += line.text + "\n";
  for (const std::string& line : vtest::xl::Listing(decoded.job.ops)) text += line + "\n";
  const SettingsView view = stored.View();
  std::string out;
  for (const DDMID id : kJobSettings) {
    if (!ReachesJob(id)) continue;
    const auto v = view.Read(id);
    if (!v) continue;
    const std::u16string value = ValueText(id, *v);
    if (value.empty()) continue;  // the model does not have the setting
    const std::vector<const JobRow*> rows = JobRowsOf(id);
    auto row = std::find_if(rows.begin(), rows.end(), [&](const JobRow* r) { return r->value && value == r->value; });
    if (row == rows.end()) row = std::find_if(rows.begin(), rows.end(), [&](const JobRow* r) { return !r->value; });
    if (row == rows.end()) {
      out += "; the table of jobs has no row for setting " + std::to_string(vorl::to_u16(id)) + " \"" + Utf8(value) +
             "\"";
      continue;
    }
    const bool applies = std::all_of((*row)->when.begin(), (*row)->when.end(), [&](const auto& w) {
      const auto other = view.Read(w.first);
      return other && ValueText(w.first, *other) == w.second;
    });
    if (!applies) continue;
    for (const char* carried : (*row)->carries) {
      const bool absent = carried[0] == '!';
      const bool found = text.find(absent ? carried + 1 : carried) != std::string::npos;
      if (found == absent)
        out += std::string("; setting ") + std::to_string(vorl::to_u16(id)) + " \"" + Utf8(value) + "\": the job " +
               (absent ? "holds " : "lacks ") + (absent ? carried + 1 : carried);
    }
  }
  return out.empty() ? out : out.substr(2);
}

bool TableFixture::Sampled(const TableTarget& target, const TableControl& control) const {
#ifdef VORL_SANITIZED_BUILD
  // The sanitizer build plays a fixed share: the controls of the items
  // where faults were found, and every third control by its place.
  (void)target;
  static const std::set<int> kFound = {1006, 1012, 1615, 1351, 1513, 1190, 1036, 1437, 1557, 1558};
  return kFound.count(control.id) || control.id % 3 == 0;
#else
  (void)target;
  (void)control;
  return true;
#endif
}

// ---------------------------------------------------------------- playing a control's rows

void TableFixture::PlayTargets(const std::function<bool(const TableTarget&)>& pick) {
  for (const TableTarget& t : targets_) {
    if (!pick(t)) continue;
    for (const TableControl& c : t.controls)
      if (Sampled(t, c)) PlayControl(t, c, nullptr);
  }
}

void TableFixture::PlaySettingsUp() {
  for (const SettingUp& up : SettingsUp())
    for (const TableTarget& t : targets_) {
      if (t.template_id != up.template_id) continue;
      for (const TableControl& c : t.controls)
        if (c.id == up.row_control) PlayControl(t, c, &up);
    }
}

void TableFixture::PlayControl(const TableTarget& t, const TableControl& c, const SettingUp* up) {
  {
    {
      SCOPED_TRACE(model_name_ + " model, " + t.Name() + ", " + c.Name() + (up ? std::string(", after ") + up->name : ""));
      RestoreBase();
      vplat::clear_message_boxes();
      std::vector<TableRow> rows;
      bool rows_read = false;
      std::optional<std::map<int, std::u16string>> expect_on_entry;
      std::map<int, std::u16string> last_shown;
      std::u16string last_job_key;
      std::size_t next = 0;
      std::string way_failure;
      OpenAt(printer_, WalkWay{t.way.sheet, {{}}}, [&](HWND, HWND frame) -> std::optional<Leave> {
        if (up) {
          // The setting up is chosen first, and kept.
          std::string failure;
          FollowFrom(frame, up->way, 0, [&](HWND target, HWND window) -> std::optional<Leave> {
            vplat::answer_message_boxes(std::vector<int>(8, IDYES));
            HWND h = GetDlgItem(target, up->control);
            if (!h || window_text(h) != up->value || !ui::click(h) || IsDlgButtonChecked(target, up->control) != BST_CHECKED)
              ADD_FAILURE() << "the setting up " << up->name << " cannot be chosen";
            return window == frame ? std::nullopt : std::optional<Leave>(Leave::kOk);
          }, &failure);
          if (!failure.empty()) ADD_FAILURE() << failure;
          Apply(frame);
        }
        while (true) {
          struct Seen {
            std::string choose_failure;
            std::u16string before, shown;
            std::map<int, std::u16string> all;
            std::vector<std::string> blanks;
            bool left = true;
            bool refused_at_ok = true;
          } seen;
          bool done = false;
          TableRow row;
          vplat::clear_message_boxes();
          const bool followed = FollowFrom(frame, t.way, 0, [&](HWND target, HWND window) -> std::optional<Leave> {
            if (!rows_read) {
              rows_read = true;
              TableTarget one = t;
              one.controls = {c};
              for (TableRow r : RowsOf(one, target, model_name_)) {
                r.target = &t;
                r.control = &c;
                rows.push_back(r);
              }
            }
            // Opened again, the page or dialog shows what the last row left.
            if (expect_on_entry) {
              const std::string moved = Differences(*expect_on_entry, ShownAll(target, t), t);
              if (!moved.empty()) ADD_FAILURE() << "opened again after \"" << Utf8(rows[next - 1].value) << "\": " << moved;
            }
            for (const std::string& blank : BlankRadioGroups(target, t)) ADD_FAILURE() << "opened: " << blank;
            if (next >= rows.size()) {
              done = true;
              return window == frame ? std::nullopt : std::optional<Leave>(Leave::kCancel);
            }
            row = rows[next];
            Prefill(target, t, c.id);
            // A question the choice asks is answered as the user who chose
            // wants it: yes.
            vplat::clear_message_boxes();
            vplat::answer_message_boxes(std::vector<int>(8, IDYES));
            seen.before = Shown(target, c);
            seen.choose_failure = Choose(target, row);
            LeaveControl(target, c);
            // A box the choice opens for entry, and that must not stay empty,
            // is filled as a user fills it.
            Prefill(target, t, c.id);
            const EntryRow* entry = FindEntry(c.setting, c.template_id, model_name_);
            if (row.refused && entry && entry->refused_at_ok && window != frame) {
              // Refused when the dialog's OK is pressed: the dialog stays.
              seen.refused_at_ok = !LeaveWindow(window, Leave::kOk);
            }
            if (row.refused) {
              // The refused entry is taken back by the user: the text that
              // was there typed again.
              HWND h = GetDlgItem(target, c.id);
              FocusOn(h);
              SendMessageW(GetFocus(), EM_SETSEL, 0, -1);
              if (seen.before.empty())
                ui::press(VK_DELETE);
              else
                ui::type(h, seen.before);
              LeaveControl(target, c);
            }
            seen.shown = Shown(target, c);
            seen.all = ShownAll(target, t);
            seen.blanks = BlankRadioGroups(target, t);
            // A radio group's last choice is kept as a picture of its window.
            if (c.kind == ControlKind::kRadios && next + 1 == rows.size() && !up)
              SavePicture(window, "radios_" + model_name_ + "_" + std::to_string(t.template_id) + "_" +
                                      std::to_string(c.id) + ".png");
            if (window == frame) return std::nullopt;
            seen.left = LeaveWindow(window, Leave::kOk);
            if (!seen.left) {
              LeaveWindow(window, Leave::kCancel);
              if (StillOpen(window)) EndDialog(window, IDCANCEL);
            }
            return std::nullopt;
          }, &way_failure);
          if (!followed || done) break;
          const std::vector<std::u16string> notices = BoxTexts();
          Apply(frame);
          Stored stored = ReadStored();
          SCOPED_TRACE(row.Name());
          ++next;
          if (!seen.choose_failure.empty()) {
            ADD_FAILURE() << "the value cannot be chosen: " << seen.choose_failure;
            continue;
          }
          for (const std::string& blank : seen.blanks) ADD_FAILURE() << blank;
          if (!seen.left) ADD_FAILURE() << "the dialog's OK does not close it; notices " << Joined(notices);
          const RuleRow* rule = FindRule(model_name_, row, up ? up->name : nullptr);
          std::u16string expected = row.value;
          if (c.kind == ControlKind::kRadios) expected = Number(row.index);
          if (row.refused) expected = seen.before;
          if (const EntryRow* e = FindEntry(c.setting, c.template_id, model_name_);
              e && e->shows && !row.refused && (c.kind == ControlKind::kEdit || c.kind == ControlKind::kEditCombo))
            if (row.value == e->taken) expected = e->shows;
          if (rule && rule->shows) expected = rule->shows;
          const bool checks_text = c.kind != ControlKind::kSpin && c.kind != ControlKind::kTrack &&
                                   c.kind != ControlKind::kScroll;
          if (checks_text && seen.shown != expected)
            ADD_FAILURE() << "it shows \"" << Utf8(seen.shown) << "\", not \"" << Utf8(expected) << "\""
                          << (rule ? std::string(" (") + rule->why + ")" : "") << "; notices " << Joined(notices);
          if (c.kind == ControlKind::kSpin && seen.shown == seen.before && !(rule && rule->shows))
            ADD_FAILURE() << "stepping leaves \"" << Utf8(seen.shown) << "\"";
          if (row.refused) {
            if (notices.empty()) ADD_FAILURE() << "the refused entry is taken without a word";
            if (!seen.refused_at_ok) ADD_FAILURE() << "the dialog's OK takes the refused entry";
          } else if (rule && rule->notice) {
            const auto says_it = [&](const std::u16string& n) { return n.find(rule->notice) != std::u16string::npos; };
            if (!rule->may && !std::any_of(notices.begin(), notices.end(), says_it))
              ADD_FAILURE() << "no notice says \"" << Utf8(rule->notice) << "\"; notices " << Joined(notices);
            if (!std::all_of(notices.begin(), notices.end(), says_it))
              ADD_FAILURE() << "notices other than \"" << Utf8(rule->notice) << "\": " << Joined(notices);
          } else if (!notices.empty()) {
            ADD_FAILURE() << "unexpected notices " << Joined(notices);
          }
          if (const std::string why = StoreDisagrees(c, seen.shown, stored); !why.empty())
            ADD_FAILURE() << "Apply: " << why;
          // A job is printed when what reaches the job changed since the
          // last one printed here.
          std::u16string job_key;
          for (const DDMID id : kJobSettings)
            if (const auto v = stored.View().Read(id)) job_key += ValueText(id, *v) + u"|";
          const bool job_row = job_key != last_job_key;
          last_job_key = job_key;
          if (job_row) {
            const Bytes job = PrintOnePage(StoredDevmode(), u"Table row", [](HDC dc) {
              HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
              HGDIOBJ old = SelectObject(dc, red);
              const bool drawn = Rectangle(dc, 100, 100, 600, 600) != 0;
              SelectObject(dc, old);
              DeleteObject(red);
              return drawn;
            });
            if (const std::string why = JobDisagrees(stored, job); !why.empty()) ADD_FAILURE() << "the job: " << why;
          }
          expect_on_entry = seen.all;
          last_shown = seen.all;
        }
        return Leave::kOk;
      });
      if (!way_failure.empty()) ADD_FAILURE() << way_failure;
      // The sheet opened again shows what the last row stored.
      std::string failure;
      OpenAt(printer_, t.way, [&](HWND target, HWND) -> std::optional<Leave> {
        const std::string moved = Differences(last_shown, ShownAll(target, t), t);
        if (!moved.empty()) ADD_FAILURE() << "the sheet opened again: " << moved;
        return Leave::kCancel;
      }, &failure);
      if (!failure.empty()) ADD_FAILURE() << failure;
    }
  }
}

// ---------------------------------------------------------------- Defaults

void TableFixture::CheckDefaults(const TableTarget& t) {
  SCOPED_TRACE(model_name_ + " model, " + t.Name() + ", Defaults");
  RestoreBase();
  std::map<int, std::u16string> shown;
  bool pressed = false, left = true;
  std::string failure;
  OpenAt(printer_, WalkWay{t.way.sheet, {{}}}, [&](HWND, HWND frame) -> std::optional<Leave> {
    FollowFrom(frame, t.way, 0, [&](HWND target, HWND window) -> std::optional<Leave> {
      HWND defaults = ButtonNamed(target, u"Defaults");
      if (!Usable(defaults)) return window == frame ? std::nullopt : std::optional<Leave>(Leave::kCancel);
      Prefill(target, t, 0);
      vplat::answer_message_boxes(std::vector<int>(8, IDYES));
      for (const TableControl& c : t.controls) {
        if (c.kind == ControlKind::kSpin || c.kind == ControlKind::kTrack || c.kind == ControlKind::kScroll) continue;
        if (const std::optional<TableRow> other = OtherValue(target, t, c, model_name_)) {
          Choose(target, *other);
          LeaveControl(target, c);
        }
      }
      vplat::clear_message_boxes();
      vplat::answer_message_boxes(std::vector<int>(8, IDYES));
      pressed = ui::click(defaults);
      shown = ShownAll(target, t);
      for (const std::string& blank : BlankRadioGroups(target, t)) ADD_FAILURE() << "after Defaults: " << blank;
      if (t.template_id == 520 || t.template_id == 869 || t.template_id == 507)
        SavePicture(window, "defaults_" + model_name_ + "_" + std::to_string(t.template_id) + ".png");
      if (window == frame) return std::nullopt;
      left = LeaveWindow(window, Leave::kOk);
      if (!left) {
        LeaveWindow(window, Leave::kCancel);
        if (StillOpen(window)) EndDialog(window, IDCANCEL);
      }
      return std::nullopt;
    }, &failure);
    Apply(frame);
    return Leave::kOk;
  });
  if (!failure.empty()) ADD_FAILURE() << failure;
  if (!pressed) return;
  if (!left) ADD_FAILURE() << "OK does not close the dialog after Defaults";
  Stored stored = ReadStored();
  for (const TableControl& c : t.controls) {
    if (c.kind == ControlKind::kRows || !shown.count(c.id)) continue;
    if (const std::string why = StoreDisagrees(c, shown[c.id], stored); !why.empty())
      ADD_FAILURE() << "after Defaults " << c.Name() << ": " << why;
  }
}

// ---------------------------------------------------------------- leaving

void TableFixture::CheckLeaving(const TableTarget& t) {
  SCOPED_TRACE(model_name_ + " model, leaving " + t.Name());
  RestoreBase();
  // What the settings are with the dialog's way taken and the dialog left
  // untouched by OK... is not asked of a dialog that may refuse its OK: the
  // way to its opener is taken and kept instead.
  WalkWay opener = t.way;
  opener.levels.pop_back();
  opener.levels.back().pop_back();
  std::set<DDMID> settings;
  for (const TableControl& c : t.controls) settings.insert(c.settings.begin(), c.settings.end());
  OpenAt(printer_, WalkWay{t.way.sheet, {{}}}, [&](HWND, HWND frame) -> std::optional<Leave> {
    FollowFrom(frame, opener, 0, [&](HWND, HWND window) -> std::optional<Leave> {
      return window == frame ? std::nullopt : std::optional<Leave>(Leave::kOk);
    });
    Apply(frame);
    Stored before = ReadStored();
    for (const Leave how : {Leave::kCancel, Leave::kClose, Leave::kSysClose, Leave::kEscape}) {
      SCOPED_TRACE(LeaveName(how));
      vplat::clear_message_boxes();
      bool left = true;
      std::string failure;
      FollowFrom(frame, t.way, 0, [&](HWND target, HWND window) -> std::optional<Leave> {
        vplat::answer_message_boxes(std::vector<int>(8, IDYES));
        for (const TableControl& c : t.controls) {
          if (c.kind == ControlKind::kSpin || c.kind == ControlKind::kTrack || c.kind == ControlKind::kScroll) continue;
          if (const std::optional<TableRow> other = OtherValue(target, t, c, model_name_)) {
            Choose(target, *other);
            LeaveControl(target, c);
          }
        }
        left = LeaveWindow(window, how);
        if (!left) {
          for (const Leave force : {Leave::kCancel, Leave::kSysClose})
            if (StillOpen(window)) LeaveWindow(window, force);
          if (StillOpen(window)) EndDialog(window, IDCANCEL);
        }
        return std::nullopt;
      }, &failure);
      if (!failure.empty()) ADD_FAILURE() << failure;
      if (!left) ADD_FAILURE() << "the window is not left by " << LeaveName(how) << "; notices " << Joined(BoxTexts());
      Apply(frame);
      Stored after = ReadStored();
      for (const DDMID id : settings) {
        const auto a = before.View().Read(id), b = after.View().Read(id);
        if (!a || !b) continue;
        const bool same = a->IsNumber() ? a->Int() == b->Int() : a->Text() == b->Text();
        if (!same)
          ADD_FAILURE() << "leaving by " << LeaveName(how) << " changes setting " << vorl::to_u16(id) << " from "
                        << Utf8(ValueText(id, *a)) << " to " << Utf8(ValueText(id, *b)) << "; notices "
                        << Joined(BoxTexts());
      }
    }
    return Leave::kOk;
  });
}

void TableFixture::CheckLeavingSheet(WalkSheet sheet) {
  const TableTarget* first = nullptr;
  for (const TableTarget& t : targets_)
    if (t.way.sheet == sheet && t.way.levels.size() == 1) {
      first = &t;
      break;
    }
  if (!first) return;
  SCOPED_TRACE(model_name_ + " model, leaving the sheet at " + first->Name());
  for (const Leave how : {Leave::kCancel, Leave::kClose, Leave::kSysClose, Leave::kEscape}) {
    RestoreBase();
    bool left = true;
    OpenAt(printer_, first->way, [&](HWND target, HWND frame) -> std::optional<Leave> {
      for (const TableControl& c : first->controls) {
        if (c.kind == ControlKind::kSpin || c.kind == ControlKind::kTrack || c.kind == ControlKind::kScroll ||
            c.kind == ControlKind::kEdit)
          continue;
        if (const std::optional<TableRow> other = OtherValue(target, *first, c, model_name_)) {
          Choose(target, *other);
          LeaveControl(target, c);
        }
      }
      left = LeaveWindow(frame, how);
      return std::nullopt;
    });
    if (!left) ADD_FAILURE() << "the sheet is not left by " << LeaveName(how);
    Stored after = ReadStored();
    for (const TableControl& c : first->controls)
      for (const DDMID id : c.settings) {
        const auto a = base_.View().Read(id), b = after.View().Read(id);
        if (a && b && a->IsNumber() && a->Int() != b->Int())
          ADD_FAILURE() << "leaving the sheet by " << LeaveName(how) << " changes setting " << vorl::to_u16(id);
      }
  }
}


}  // namespace vorlui_test
