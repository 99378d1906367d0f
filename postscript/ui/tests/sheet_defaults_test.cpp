// The advanced tab's Defaults button, met as a user meets it: every entry of
// the document tabs' closed lists chosen in turn, then the tree's "Réglages
// défaut" and its Defaults button. What every tab shows afterwards is what
// the sheet keeps (the tabs of the next sheet over the kept DEVMODE) and
// what the next job prints.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ps_host.h"
#include "ui_fixture.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/spooler.h"
#include "vplat/user/driver.h"

using namespace tamsui_test;

namespace {

namespace ui = vplat::ui;
using vplat::testing::choose_tab;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kDefaultsButton = 1008;
constexpr int kColorMode = 10935;
constexpr const char16_t* kTabs[] = {u"Papier/sortie", u"Graphique", u"Disposition"};

// Every other entry, each sheet taking a few hundred milliseconds; the
// sanitizer build, several times slower, every few.
#ifdef VORL_SANITIZED_BUILD
constexpr std::size_t kStride = 8;
#else
constexpr std::size_t kStride = 2;
#endif

bool IsClosedList(HWND control) {
  WCHAR name[32] = {};
  GetClassNameW(control, name, 32);
  const auto style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
  return std::u16string_view(name) == u"ComboBox" && (style & 0x3) == CBS_DROPDOWNLIST && IsWindowVisible(control);
}

std::u16string Text(HWND control) {
  WCHAR text[256] = {};
  GetWindowTextW(control, text, 255);
  return text;
}

// An entry of a closed list: its tab, its list and its text.
struct Entry {
  const char16_t* tab;
  int list;
  std::u16string text;
};

// What the tabs show: "tab/list" to the text in the closed box, "tree/N" to
// the advanced tab's line N.
using Shown = std::map<std::string, std::u16string>;

// Every closed list of the three tabs and every line of the advanced tab, as
// the current sheet shows them.
Shown LookAtTabs(HWND frame) {
  Shown shown;
  for (const char16_t* tab : kTabs) {
    choose_tab(tab)(frame);
    HWND page = current_page(frame);
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (IsClosedList(c)) shown[vplat::to_utf8(tab) + "/" + std::to_string(GetDlgCtrlID(c))] = Text(c);
  }
  // And the advanced tab's tree, line by line.
  choose_tab(u"Paramètres détaillés")(frame);
  const std::vector<std::string> lines = vplat::testing::tree_lines(current_page(frame));
  for (std::size_t i = 0; i < lines.size(); ++i) shown["tree/" + std::to_string(i)] = vplat::from_utf8(lines[i]);
  return shown;
}

std::string Differences(const Shown& at_ok, const Shown& kept) {
  std::string out;
  for (const auto& [list, text] : at_ok) {
    const auto found = kept.find(list);
    const std::u16string again = found == kept.end() ? u"(none)" : found->second;
    if (again != text) out += list + ": shown " + vplat::to_utf8(text) + ", kept " + vplat::to_utf8(again) + "\n";
  }
  return out;
}

// A printer with its hard disk installed, where every job type is offered.
class SheetDefaultsTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    InstallRenderingPlugIn();
    ASSERT_TRUE(InitializePrinter());
    using namespace std::string_literals;
    InstallOptions("Option2\0True\0\n\0"s);
  }

  // An application's sheet over `in` (the driver's defaults when empty);
  // its answer, and the DEVMODE it handed back in `out`.
  LONG Application(const std::vector<BYTE>& in, std::vector<BYTE>& out) {
    HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
    std::vector<BYTE> start = in;
    if (start.empty()) {
      start.assign(8192, 0);
      if (DocumentPropertiesW(nullptr, printer, w(kPrinter), reinterpret_cast<DEVMODEW*>(start.data()), nullptr,
                              DM_OUT_BUFFER) != IDOK)
        return -1;
    }
    out.assign(8192, 0);
    return DocumentPropertiesW(nullptr, printer, w(kPrinter), reinterpret_cast<DEVMODEW*>(out.data()),
                               reinterpret_cast<DEVMODEW*>(start.data()), DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
  }

  // The PostScript of the next job: with `devmode`, or the user's own when
  // it is null.
  std::string Print(const std::vector<BYTE>* devmode) {
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, devmode ? reinterpret_cast<const DEVMODEW*>(devmode->data()) : nullptr);
    EXPECT_NE(dc, nullptr);
    if (!dc) return {};
    const DWORD job = vplat::testing::PrintTwoPages(dc);
    DeleteDC(dc);
    const std::string spooled = vplat::testing::SpooledJob(job);
    const auto at = spooled.find("%!PS");
    return at == std::string::npos ? std::string() : spooled.substr(at);
  }
};

TEST_F(SheetDefaultsTest, AfterTheAdvancedDefaultsEveryTabShowsWhatIsKeptAndPrinted) {
  // The tabs' states are looked at, not their pixels.
  const ui::ScopedPaintOnDemand unpainted;
  // The entries, from a sheet as it first opens.
  std::vector<Entry> entries;
  {
    SheetSteps look({[&](HWND frame) {
                       for (const char16_t* tab : kTabs) {
                         choose_tab(tab)(frame);
                         HWND page = current_page(frame);
                         for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                           if (!IsClosedList(c)) continue;
                           const LRESULT count = SendMessageW(c, CB_GETCOUNT, 0, 0);
                           for (LRESULT i = 0; i < count; ++i) {
                             WCHAR text[256] = {};
                             if (SendMessageW(c, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) < 255)
                               SendMessageW(c, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                             entries.push_back({tab, GetDlgCtrlID(c), text});
                           }
                         }
                       }
                     },
                     vplat::testing::click_button(u"Cancel")});
    std::vector<BYTE> out;
    ASSERT_EQ(Application({}, out), IDCANCEL);
  }
  ASSERT_GT(entries.size(), 100u);
  const auto colour = std::find_if(entries.begin(), entries.end(), [](const Entry& e) {
    return e.list == kColorMode && e.text == u"Black and White";
  });
  ASSERT_NE(colour, entries.end());

  std::size_t checked = 0;
  for (std::size_t n = 0; n < entries.size(); ++n) {
    const Entry& entry = entries[n];
    // The entry the fault was first seen on is taken in every build.
    if (n % kStride != 0 && &entry != &*colour) continue;
    SCOPED_TRACE(vplat::to_utf8(entry.tab) + " " + std::to_string(entry.list) + " " + vplat::to_utf8(entry.text));
    // The printers folder's sheet and an application's in turn.
    const bool folder = checked % 2 == 0;
    vplat::clear_message_boxes();
    Shown at_ok, kept;
    std::vector<BYTE> chosen;
    {
      SheetSteps user({[&](HWND frame) {
                         choose_tab(entry.tab)(frame);
                         (void)ui::choose(GetDlgItem(current_page(frame), entry.list), entry.text);
                         ui::pump();
                       },
                       choose_tab(u"Paramètres détaillés"), ChooseItem(u"Réglages défaut"),
                       [&](HWND frame) { EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), kDefaultsButton))); },
                       [&](HWND frame) {
                         at_ok = LookAtTabs(frame);
                         EXPECT_TRUE(ui::click(GetDlgItem(frame, IDOK)));
                       }},
                      {});
      if (folder) {
        ASSERT_EQ(vplat::open_printing_preferences(nullptr, kPrinter), CPSUI_OK);
      } else {
        ASSERT_EQ(Application({}, chosen), IDOK);
      }
      ASSERT_EQ(user.done(), 5u);
    }
    {
      SheetSteps again({[&](HWND frame) {
                          kept = LookAtTabs(frame);
                          EXPECT_TRUE(ui::click(GetDlgItem(frame, IDCANCEL)));
                        }},
                       {});
      std::vector<BYTE> ignored;
      if (folder) {
        ASSERT_EQ(vplat::open_printing_preferences(nullptr, kPrinter), CPSUI_CANCEL);
      } else {
        ASSERT_EQ(Application(chosen, ignored), IDCANCEL);
      }
    }
    EXPECT_EQ(Differences(at_ok, kept), "");
    // The colour the tab shows is the colour printed.
    const std::string ps = Print(folder ? nullptr : &chosen);
    const bool grey = at_ok["Papier/sortie/" + std::to_string(kColorMode)] == u"Black and White";
    EXPECT_NE(ps.find(std::string("%%BeginFeature: *ORColorMode ") + (grey ? "Black" : "Color") + "\n"),
              std::string::npos);
    ++checked;
  }
  EXPECT_GT(checked, 0u);
}

}  // namespace
