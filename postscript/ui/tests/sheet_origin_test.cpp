// Which caller opened a document sheet, told from the sheet's window chain,
// its title and the host's flag, as the printers folder and an application
// open it.
#include <string>

#include "core/sheet_origin.h"
#include "ui_fixture.h"
#include "vplat/driver_ui.h"
#include "vplat/machine.h"
#include "vplat/registry.h"
#include "vplat/spooler.h"

using namespace tamsui_test;
using tamsui::GetSheetOrigin;
using tamsui::SheetOrigin;
using tamsui::TitleHoldsPattern;

namespace {

// Both texts are searched for the pattern without overlap, and the title passes when its count is
// higher than the printer name's. For "aa", the title "aaa" counts 1 against 1 in the name and
// fails, while "aaaa" counts 2 against 1 and passes. A printer named after the pattern therefore
// does not make its sheets match by its name alone.
TEST(TitleHoldsPatternTest, TheTitleMustHoldThePatternMoreOftenThanThePrinterName) {
  struct Case {
    const char16_t* pattern;
    const char16_t* title;
    const char16_t* printer;
    bool holds;
  };
  // A null name counts no occurrences, so one in the title is enough. An empty pattern must give
  // false even then.
  const Case cases[] = {
      {u"Printing Preferences", u"Orvo Printing Preferences", u"Orvo", true},
      {u"Printing Preferences", u"Orvo Printing Preferences", nullptr, true},
      {u"Printing Preferences", u"Orvo Properties", u"Orvo", false},
      // The name holds the words once: the title must hold them twice.
      {u"Printing Preferences", u"Printing Preferences Printing Preferences", u"Printing Preferences", true},
      {u"Printing Preferences", u"Printing Preferences Setup", u"Printing Preferences", false},
      // Occurrences do not overlap.
      {u"aa", u"aaa", u"aa", false},
      {u"aa", u"aaaa", u"aa", true},
      {u"", u"anything", nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.holds, TitleHoldsPattern(c.pattern, c.title, c.printer))
        << vplat::to_utf8(c.title) << " / " << (c.printer ? vplat::to_utf8(c.printer) : "null");
  }
}

// Default processing stores the title given at creation, and the tests need no more from these
// windows than their titles and parent links.
LRESULT CALLBACK PlainWindow(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Builds the chain of owner, titled sheet and page. GetSheetOrigin receives only the page, so it
// has to reach the title and the owner through the parents.
class SheetOriginTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainWindow;
    wc.lpszClassName = u"SheetOriginTestWindow";
    RegisterClassW(&wc);
    // The class is the test's own, not the shell's, and the older-system case below depends on
    // that.
    owner_ = CreateWindowExW(0, wc.lpszClassName, u"Printers", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, owner_);
  }
  void TearDown() override {
    // Page() stores each page before its sheet, and the owner goes last. Destroying a parent also
    // destroys its children, so the opposite order would pass dead handles to DestroyWindow.
    for (HWND w : windows_) DestroyWindow(w);
    if (owner_) DestroyWindow(owner_);
    SheetTest::TearDown();
  }
  // A sheet titled `title` below the owner, and its page: the window the
  // plug-in is given.
  HWND Page(const char16_t* title) {
    HWND sheet = CreateWindowExW(0, u"SheetOriginTestWindow", title, WS_CHILD, 0, 0, 200, 100, owner_, nullptr,
                                 nullptr, nullptr);
    HWND page = CreateWindowExW(0, u"SheetOriginTestWindow", u"Page", WS_CHILD, 0, 0, 100, 50, sheet, nullptr,
                                nullptr, nullptr);
    windows_.push_back(page);
    windows_.push_back(sheet);
    return page;
  }

  HWND owner_ = nullptr;
  std::vector<HWND> windows_;
};

// The flag is weighed first: the same preferences title gives Application without DM_USER_DEFAULT
// and PrintingPreferences with it. Once the flag is set, a title that matches nothing counts as
// PrintingDefaults, as "Printing Preferences Setup" does when the printer's name already accounts
// for its one match.
TEST_F(SheetOriginTest, TheTitleAndTheHostsFlagTellTheCallers) {
  struct Case {
    const char16_t* title;
    const char16_t* printer;
    DWORD flags;
    SheetOrigin origin;
  };
  const Case cases[] = {
      {u"Orvo Printing Preferences", u"Orvo", 0, SheetOrigin::Application},
      {u"Orvo Printing Preferences", u"Orvo", DM_USER_DEFAULT, SheetOrigin::PrintingPreferences},
      {u"Orvo Druckeinstellungen", u"Orvo", DM_USER_DEFAULT, SheetOrigin::PrintingPreferences},
      {u"Orvo Impression par défaut", u"Orvo", DM_USER_DEFAULT, SheetOrigin::PrintingDefaults},
      // The defaults' title wins even where the name holds the preferences.
      {u"Printing Preferences Impression par défaut", u"Printing Preferences", DM_USER_DEFAULT,
       SheetOrigin::PrintingDefaults},
      {u"Printing Preferences Printing Preferences", u"Printing Preferences", DM_USER_DEFAULT,
       SheetOrigin::PrintingPreferences},
      {u"Printing Preferences Setup", u"Printing Preferences", DM_USER_DEFAULT, SheetOrigin::PrintingDefaults},
      {u"Orvo Printing Defaults", u"Orvo", DM_USER_DEFAULT, SheetOrigin::PrintingDefaults},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.origin, GetSheetOrigin(Page(c.title), c.printer, true, c.flags)) << vplat::to_utf8(c.title);
  }
  // Without a page there is no chain to climb, so the answer is Application even though the flag
  // is set.
  EXPECT_EQ(SheetOrigin::Application, GetSheetOrigin(nullptr, u"Orvo", true, DM_USER_DEFAULT));
  // On an older system the owner must be the shell's: the test's is not.
  EXPECT_EQ(SheetOrigin::Application, GetSheetOrigin(Page(u"Orvo Printing Preferences"), u"Orvo", false, 0));
}

TEST_F(SheetOriginTest, ATitleOutsideTheTableIsMatchedOnlyThroughPrintUi) {
  // The user's language has no printui texts installed: nothing matches.
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", 0, nullptr, 0, KEY_WRITE,
                                           nullptr, &key, nullptr));
  const std::u16string language = u"0425";
  // A REG_SZ size is in bytes and includes the terminating NUL: four characters and the NUL make
  // 10 bytes.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"MultiUILanguageID", 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>(language.c_str()),
                                          static_cast<DWORD>((language.size() + 1) * sizeof(WCHAR))));
  RegCloseKey(key);
  WCHAR title[64] = {};
  EXPECT_FALSE(tamsui::GetPrintUiPreferencesTitle(title, 64));
  EXPECT_EQ(SheetOrigin::PrintingDefaults,
            GetSheetOrigin(Page(u"Orvo Prindi eelistused"), u"Orvo", true, DM_USER_DEFAULT));
  // Without the value, the system's printui gives the title.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", 0, KEY_WRITE, &key));
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueW(key, u"MultiUILanguageID"));
  RegCloseKey(key);
  ASSERT_TRUE(tamsui::GetPrintUiPreferencesTitle(title, 64));
  EXPECT_EQ(std::u16string(u"Printing Preferences"), std::u16string(title));
}

TEST_F(SheetOriginTest, ThePrintersFolderSheetsAreToldFromAnApplicationsSheet) {
  SheetOrigin origin{};
  // The step reads the origin while the sheet is still open, then cancels it so that the opening
  // call can return. `flags` is captured by value because it is a parameter of `read` and is gone
  // before the step runs; `origin` outlives the steps and is captured by reference.
  auto read = [&](DWORD flags) {
    return [&origin, flags](HWND frame) {
      origin = GetSheetOrigin(vplat::testing::current_page(frame), kPrinter, true, flags);
      vplat::testing::click_button(u"Cancel")(frame);
    };
  };
  {
    // The steps must be in place before the sheet opens, and the braces retire them before the
    // next sheet gets its own.
    vplat::testing::SheetSteps steps({read(DM_USER_DEFAULT)});
    vplat::open_printing_preferences(owner_, kPrinter);
  }
  EXPECT_EQ(SheetOrigin::PrintingPreferences, origin);
  {
    vplat::testing::SheetSteps steps({read(DM_USER_DEFAULT)});
    vplat::open_printing_defaults(owner_, kPrinter);
  }
  EXPECT_EQ(SheetOrigin::PrintingDefaults, origin);
  // An application's document properties carry no shell flag.
  Document({read(0)});
  EXPECT_EQ(SheetOrigin::Application, origin);
}

}  // namespace
