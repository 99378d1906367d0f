// Every dialog template of the resource file as a user meets it: the pages
// of "Printing Preferences" and of the printer's properties, the nested
// pages and the dialogs their buttons open, for the sample printer and its
// black-and-white variant. No two visible controls may overlap (a group box
// and the controls inside it aside), none may run outside its window, no
// label may be wider or taller than its control, no box to choose from may
// show nothing to choose, and no closed drop-down list may cut an entry.
// Each window is kept as a picture.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "closed_lists.h"
#include "pclcommon/settings/settings_view.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "sheet_walk.h"
#include "vplat/driver_ui.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/resource_format.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"
#include "stream_read.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::current_page;
using vplat::testing::tab_titles;

// A check mark and the gap before its text.
constexpr int kCheckMarkRoom = 13 + 4;
// A push button's edges, a group box's caption inset on each side.
constexpr int kPushEdges = 2 * 4;
constexpr int kGroupCaptionInsets = 2 * 10;

std::string Utf8(const std::u16string& s) { return vplat::to_utf8(s); }

std::string Describe(const RECT& r) {
  std::ostringstream s;
  s << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
  return s.str();
}

std::string Name(HWND control) {
  std::ostringstream s;
  s << GetDlgCtrlID(control);
  const std::u16string text = vplat::testing::window_text(control);
  if (!text.empty()) s << " \"" << Utf8(text) << "\"";
  return s.str();
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}
bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The size a text takes in the control's font, laid out as `format` says
// within `width` (0: one line of any width).
SIZE TextSize(HWND control, const std::u16string& text, UINT format, int width) {
  HDC dc = GetDC(control);
  const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  RECT r{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), -1, &r, format | DT_CALCRECT);
  if (old) SelectObject(dc, old);
  ReleaseDC(control, dc);
  return {r.right - r.left, r.bottom - r.top};
}

// What cuts the control's own text, empty when it fits.
std::string CutText(HWND control) {
  const std::u16string text = vplat::testing::window_text(control);
  if (text.empty()) return {};
  RECT client{};
  GetClientRect(control, &client);
  const int w = client.right, h = client.bottom;
  const DWORD style = StyleOf(control);
  int room = w;
  SIZE need{};
  if (ClassOf(control) == u"static") {
    const DWORD type = style & SS_TYPEMASK;
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE)
      return {};
    const bool one_line = type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE || (style & SS_CENTERIMAGE);
    need = one_line ? TextSize(control, text, DT_SINGLELINE, 0) : TextSize(control, text, DT_WORDBREAK, w);
  } else if (ClassOf(control) == u"button") {
    const DWORD type = style & BS_TYPEMASK;
    if (type == BS_GROUPBOX) {
      room = w - kGroupCaptionInsets;
      need = TextSize(control, text, DT_SINGLELINE, 0);
      need.cy = 0;  // a caption sits on the frame
    } else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
      room = w - kPushEdges;
      need = TextSize(control, text, DT_SINGLELINE, 0);
    } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
               type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE) {
      room = w - kCheckMarkRoom;
      need = (style & BS_MULTILINE) ? TextSize(control, text, DT_WORDBREAK, room)
                                    : TextSize(control, text, DT_SINGLELINE, 0);
    } else {
      return {};
    }
  } else {
    return {};
  }
  if (need.cx <= room && need.cy <= h) return {};
  std::ostringstream s;
  s << "the text of " << Name(control) << " needs " << need.cx << "x" << need.cy << " pixels, its control gives "
    << room << "x" << h;
  return s.str();
}

// The visible boxes to choose from that show nothing to choose: a user
// cannot tell why they are there. A box the user types into may start
// empty.
std::vector<std::string> EmptyChoices(HWND window) {
  std::vector<std::string> out;
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const std::u16string kind = ClassOf(c);
    const DWORD style = StyleOf(c);
    LRESULT count = -1;
    if (kind == u"combobox" && (style & 0x3) == CBS_DROPDOWNLIST) count = SendMessageW(c, CB_GETCOUNT, 0, 0);
    if (kind == u"combobox" && (style & 0x3) == CBS_DROPDOWN && !IsWindowEnabled(c))
      count = SendMessageW(c, CB_GETCOUNT, 0, 0);
    if (kind == u"listbox") count = SendMessageW(c, LB_GETCOUNT, 0, 0);
    if (count != 0 || !IsWindowVisible(c)) continue;
    out.push_back("the " + Utf8(kind) + " " + Name(c) + (IsWindowEnabled(c) ? "" : ", greyed,") +
                  " has nothing to choose");
  }
  return out;
}

// The paper-source lists, which lay a tray's paper and media out in
// columns fitted to the box and shorten a column's text with an ellipsis:
// their pictures are looked at instead of their closed boxes measured.
constexpr int kFittedColumnLists[] = {1016, 1210};

// What is wrong with the layout of a page or dialog as it shows now.
std::vector<std::string> LayoutFaults(HWND window) {
  struct Control {
    HWND hwnd;
    RECT rect;  // in the window's client coordinates
    bool group;
  };
  std::vector<Control> controls;
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c)) continue;
    RECT r{};
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    if (r.right <= r.left || r.bottom <= r.top) continue;
    controls.push_back({c, r, IsGroupBox(c)});
  }
  RECT client{};
  GetClientRect(window, &client);
  std::vector<std::string> faults;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const Control& a = controls[i];
    if (!Inside(a.rect, client))
      faults.push_back(Name(a.hwnd) + " " + Describe(a.rect) + " runs outside its window " + Describe(client));
    if (std::string cut = CutText(a.hwnd); !cut.empty()) faults.push_back(cut);
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      const Control& b = controls[j];
      if (!Overlap(a.rect, b.rect)) continue;
      if ((a.group && Inside(b.rect, a.rect)) || (b.group && Inside(a.rect, b.rect))) continue;
      faults.push_back(Name(a.hwnd) + " " + Describe(a.rect) + " and " + Name(b.hwnd) + " " + Describe(b.rect) +
                       " overlap");
    }
  }
  return faults;
}

// The dialog templates of the installed resource file.
std::set<int> ResourceTemplates() {
  const auto path = vplat::map_path(std::u16string(vplat::kDriverDirectory) + u"\\vorlres.vrs");
  std::set<int> out;
  if (!path) return out;
  std::ifstream in(*path, std::ios::binary);
  const auto image = vtest::ReadAllBytes(in);
  std::string error;
  const auto entries = vplat::rsrc::parse_image(image, &error);
  EXPECT_TRUE(entries) << error;
  if (!entries) return out;
  for (const auto& e : *entries)
    if (e.type.id == static_cast<std::uint16_t>(vplat::rsrc::ResourceType::kDialog) && e.name.is_id())
      out.insert(e.name.id);
  return out;
}

INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

class TemplateLayoutTest : public SheetFixture {
 protected:
  // Walks both sheets as a user does and every dialog their buttons open,
  // checking each template the first time it shows.
  void Crawl(const std::string& model) {
    model_ = model;
    WalkSheets(printer_, [this](const WalkVisit& v) { Look(v.window, v.picture_of); });
  }

  // Checks a page or dialog the first time its template shows.
  void Look(HWND window, HWND picture_of) {
    const int id = ui::dialog_template_id(window);
    if (!checked_.insert(id).second) return;
    reached_.insert(id);
    SavePicture(picture_of, "layout_" + model_ + "_" + std::to_string(id) + ".png");
    for (const std::string& fault : LayoutFaults(window))
      ADD_FAILURE() << "template " << id << " of the " << model_ << " model: " << fault;
    for (const std::string& fault : EmptyChoices(window))
      ADD_FAILURE() << "template " << id << " of the " << model_ << " model: " << fault;
    std::set<int> cutting;
    const auto look = [&](HWND combo, const std::u16string&, bool cut) {
      if (cut && cutting.insert(GetDlgCtrlID(combo)).second)
        SavePicture(combo, "layout_" + model_ + "_" + std::to_string(id) + "_" + std::to_string(GetDlgCtrlID(combo)) +
                               "_cut.png");
    };
    for (const std::string& fault : vplat::testing::cut_entries(window, look, kFittedColumnLists))
      ADD_FAILURE() << "template " << id << " of the " << model_ << " model: " << fault;
  }

  // Prints a page on a printer that asks for the job's owner: the dialog
  // that asks at print time is looked at and cancelled.
  void PrintAskingForTheOwner() {
    LoadDriverSettings();
    HANDLE printer = OpenPrinter(PRINTER_ALL_ACCESS);
    ASSERT_NE(printer, nullptr);
    std::int32_t size = 0;
    void* record = nullptr;
    const auto kind = static_cast<std::int32_t>(PrinterDataBlob::kPrinterData);
    ASSERT_TRUE(ReadChunkedPrinterData(printer, &size, kind, &record, 0));
    EXPECT_EQ(SettingsView::OfBlock(nullptr, record).SetNumber(vorl::DDMID::OwnerPrompt, 1), SettingStatus::Ok);
    EXPECT_TRUE(WriteChunkedPrinterData(printer, record, size, kind));
    GlobalFree(record);
    ClosePrinter(printer);
    // The dialog that asks at print time is looked at and cancelled.
    std::set<HWND> handled;
    ui::ScopedModalScript script([&](HWND w) {
      if (ui::dialog_template_id(w) == 0 || !handled.insert(w).second) return false;
      Look(w, w);
      for (HWND b : OpeningButtons(w, true))
        if (IsWindowVisible(b) && IsWindowEnabled(b)) ui::click(b);
      HWND cancel = GetDlgItem(w, kCancelButton) ? GetDlgItem(w, kCancelButton) : GetDlgItem(w, IDCANCEL);
      if (cancel && IsWindowEnabled(cancel) && ui::click(cancel)) return true;
      EndDialog(w, IDCANCEL);
      return true;
    });
    PrintOnePage(StoredDevmode(), u"Owner asked", [](HDC) { return true; });
  }


  // A template no sheet opened, made from the resource file alone with
  // every control shown.
  void LookAtUnopened(int id) {
    HMODULE resources = LoadLibraryExW((std::u16string(vplat::kDriverDirectory) + u"\\vorlres.vrs").c_str(), nullptr,
                                       DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(resources, nullptr);
    // A page is a child window: it is made in a window of its own.
    HWND parent = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPED, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    HWND window = CreateDialogParamW(resources, MAKEINTRESOURCEW(id), parent, QuietDialog, 0);
    ASSERT_NE(window, nullptr) << id;
    ShowWindow(window, SW_SHOW);
    model_ = "template";
    SavePicture(window, "layout_template_" + std::to_string(id) + ".png");
    for (const std::string& fault : LayoutFaults(window))
      ADD_FAILURE() << "template " << id << " as the resource file lays it out: " << fault;
    DestroyWindow(window);
    DestroyWindow(parent);
    FreeLibrary(resources);
  }

  std::string model_;
  std::set<int> checked_;
  std::set<int> reached_;
};

TEST_F(TemplateLayoutTest, NoControlOverlapsAnotherOrLeavesItsWindowAndNoLabelIsCut) {
  Crawl("sample");
  PrintAskingForTheOwner();
  // The black-and-white printer shows its own colour page and device page.
  checked_.clear();
  UseMonochromeModel();
  Crawl("monochrome");
  // Templates no button of the sheets opens are checked as the resource
  // file lays them out.
  for (const int id : ResourceTemplates())
    if (!reached_.count(id)) LookAtUnopened(id);
  // The sheets' own pages, of both printers, were opened as a user opens them.
  for (const int page : {520, 521, 505, 537, 524, 504, 501, 3580, 503}) EXPECT_TRUE(reached_.count(page)) << page;
}

// The document sheet an application opens with a size of its own shows
// that size in its paper list, beside the model's user-defined papers:
// every closed list shows each of its entries whole there too (the walk of
// the printers folder's sheets above looks at their lists).
TEST_F(TemplateLayoutTest, NoClosedListCutsAnEntryOfTheApplicationsSheet) {
  LoadDriverSettings();
  Bytes devmode = DriverDevmode();
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  dm->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
  dm->dmPaperSize = DMPAPER_USER, dm->dmPaperWidth = 1230, dm->dmPaperLength = 2340;
  HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
  ASSERT_NE(printer, nullptr);
  std::set<int> seen;
  bool own_size = false;
  const auto visit = [&](const WalkVisit& v) {
    if (!seen.insert(v.template_id).second) return;
    // Pictures of each box that cuts, of the paper-source lists with each
    // source, and of the paper list with the longest papers.
    std::set<int> cutting;
    const auto look = [&](HWND combo, const std::u16string& entry, bool cut) {
      const int id = GetDlgCtrlID(combo);
      // Named by the entry without its size.
      const std::size_t by = entry.find(u" x ");
      std::string name = "closed_" + std::to_string(v.template_id) + "_" + std::to_string(id) + "_";
      for (const char c : Utf8(by == std::u16string::npos ? entry : entry.substr(0, entry.rfind(u' ', by - 1))))
        name += c == ' ' ? '_' : c;
      if (cut && cutting.insert(id).second) SavePicture(combo, name + "_cut.png");
      if (std::ranges::find(kFittedColumnLists, id) != std::end(kFittedColumnLists)) SavePicture(combo, name + ".png");
      if (id == 1006 && (entry.starts_with(u"Custom Size") || entry.starts_with(u"User Defined 20")))
        SavePicture(v.picture_of, name + ".png");
      own_size = own_size || (id == 1006 && entry == u"Custom Size 123 x 234 mm");
    };
    for (const std::string& cut : vplat::testing::cut_entries(v.window, look, kFittedColumnLists))
      ADD_FAILURE() << "template " << v.template_id << " (" << v.way.Describe() << "): " << cut;
  };
  WalkUntouched([&] { EXPECT_EQ(ApplicationSheet(printer, nullptr, devmode), IDOK); }, visit);
  ClosePrinter(printer);
  EXPECT_TRUE(own_size) << "the paper list offers the application's size";
}

// The colour page's detail list follows the colour matching: the
// rendering intents for the system's matching, nothing at all (not an empty
// box) for the methods without a list of their own.
TEST_F(TemplateLayoutTest, TheColourDetailListShowsOnlyWithSomethingToChoose) {
  struct Method {
    const char16_t* name;
    bool listed;
  } methods[] = {{u"System Color Matching", true}, {u"None", false}, {u"Driver Color Matching", false},
                 {u"Adjustments Only", false}, {u"System Color Matching", true}};
  std::vector<std::pair<bool, LRESULT>> seen;
  vplat::testing::SheetSteps steps({
      vplat::testing::choose_tab(u"Color"),
      [&](HWND frame) {
        HWND page = current_page(frame);
        for (const Method& m : methods) {
          EXPECT_TRUE(ui::choose(GetDlgItem(page, 1093), m.name));
          HWND list = GetDlgItem(page, 1224);
          seen.emplace_back(IsWindowVisible(list) != FALSE, SendMessageW(list, LB_GETCOUNT, 0, 0));
        }
        SavePicture(frame, "colour_page_system_matching.png");
      },
      vplat::testing::click_button(u"Cancel"),
  });
  vplat::open_printing_preferences(nullptr, printer_);
  ASSERT_EQ(seen.size(), std::size(methods));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(vplat::to_utf8(methods[i].name));
    EXPECT_EQ(seen[i].first, methods[i].listed);
    if (methods[i].listed) EXPECT_EQ(seen[i].second, 3);  // Graphics, Pictures, Proof
  }
}

}  // namespace
}  // namespace vorlui_test
