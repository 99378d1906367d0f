// A printer's document and device sheets opened as an application and the
// printers folder open them (through the driver's user-interface DLL and
// compstui), and the spooler's other calls of that DLL: what the driver is
// given and what comes back.
#include <fstream>
#include <functional>

#include "sheet_pages.h"
#include "system_modules.h"
#include "user_fixture.h"
#include "vplat/driver_ui.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"

namespace usertest {
namespace {

namespace ui = vplat::ui;

constexpr const char16_t* kPrinter = u"Orvo 7400";

LPWSTR w(const char16_t* s) { return const_cast<LPWSTR>(s); }

class SpoolerUiTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    std::string error;
    ASSERT_TRUE(vplat::system::install_system_modules(&error)) << error;
    const std::u16string dir(vplat::kDriverDirectory);
    ASSERT_TRUE(vplat::install_module(VPLAT_TEST_SHEET_UI_MODULE, dir + u"\\sheetui.dll", &error)) << error;
    for (const char16_t* f : {u"\\sheet.dll", u"\\sheet.dat"}) std::ofstream(*vplat::map_path(dir + f)) << "x";
    DRIVER_INFO_2W di{3, w(u"Orvo Sheet Driver"), w(u"Windows x64"), w(u"sheet.dll"), w(u"sheet.dat"),
                      w(u"sheetui.dll")};
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&di)));
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = w(kPrinter);
    pi.pPortName = w(u"FILE:");
    pi.pDriverName = w(u"Orvo Sheet Driver");
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    ASSERT_NE(nullptr, h);
    ClosePrinter(h);
  }

  HANDLE open(ACCESS_MASK access) {
    PRINTER_DEFAULTSW d{nullptr, nullptr, access};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(w(kPrinter), &h, &d));
    return h;
  }

  std::vector<std::string> log() const {
    std::vector<std::string> out;
    std::ifstream in(*vplat::map_path(u"c:\\sheetui.log"));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  void clear_log() { std::remove(vplat::map_path(u"c:\\sheetui.log")->c_str()); }

  // The copies of the DEVMODE of GetPrinterW's `level` (2: what the user's
  // documents start from, 8: the printer's, 9: the user's own); 0 for none.
  int printer_copies(HANDLE h, DWORD level = 2) {
    DWORD needed = 0;
    GetPrinterW(h, level, nullptr, 0, &needed);
    std::vector<BYTE> b(needed);
    if (!GetPrinterW(h, level, b.data(), needed, &needed)) return -1;
    const DEVMODEW* dm = level == 2 ? reinterpret_cast<PRINTER_INFO_2W*>(b.data())->pDevMode
                                    : reinterpret_cast<PRINTER_INFO_9W*>(b.data())->pDevMode;
    return dm ? dm->dmCopies : 0;
  }
  // Keeps a DEVMODE of `copies` at SetPrinterW's `level`; none for 0.
  void keep_copies(HANDLE h, DWORD level, short copies) {
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmCopies = copies;
    PRINTER_INFO_9W info{copies ? &dm : nullptr};
    ASSERT_TRUE(SetPrinterW(h, level, reinterpret_cast<LPBYTE>(&info), 0));
  }

  // A user who sets the copies on the sheet's page and presses OK (or
  // Cancel), checking the sheet's caption first.
  std::vector<SheetSteps::Step> user(const char16_t* caption, const char16_t* copies, const char16_t* button) {
    return {
        [caption](HWND frame) {
          char16_t text[96] = {};
          GetWindowTextW(frame, text, 96);
          EXPECT_EQ(std::u16string(caption), text);
        },
        type_into(101, copies),
        click_button(button),
    };
  }
};

TEST_F(SpoolerUiTest, AnApplicationsDocumentSheetGivesItsDevmodeBack) {
  HANDLE h = open(PRINTER_ACCESS_USE);
  // The size of the driver's DEVMODE, asked without a sheet.
  EXPECT_EQ(static_cast<LONG>(sizeof(DEVMODEW)), DocumentPropertiesW(nullptr, h, w(kPrinter), nullptr, nullptr, 0));
  DEVMODEW in{};
  in.dmSize = sizeof in;
  in.dmCopies = 2;
  DEVMODEW out{};
  {
    SheetSteps steps(user(u"Orvo 7400 Document Properties", u"5", u"OK"));
    EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, h, w(kPrinter), &out, &in, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER));
    EXPECT_EQ(3u, steps.done());
  }
  EXPECT_EQ(5, out.dmCopies);
  DEVMODEW untouched{};
  {
    SheetSteps steps(user(u"Orvo 7400 Document Properties", u"9", u"Cancel"));
    EXPECT_EQ(IDCANCEL, DocumentPropertiesW(nullptr, h, w(kPrinter), &untouched, &in, DM_IN_BUFFER | DM_IN_PROMPT |
                                                                                        DM_OUT_BUFFER));
  }
  EXPECT_EQ(0, untouched.dmCopies);
  // Without a prompt the driver merges at once.
  EXPECT_EQ(1, DocumentPropertiesW(nullptr, h, w(kPrinter), &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER));
  EXPECT_EQ(2, out.dmCopies);
  expect_lines(
      {
          "document without a sheet fMode=0x00",
          "document without a sheet fMode=0x00",
          "document INIT fMode=0x0e cbOut=220 in=2",
          "document SET_RESULT 1",
          "document DESTROY",
          "document without a sheet fMode=0x00",
          "document INIT fMode=0x0e cbOut=220 in=2",
          "document DESTROY",
          "document without a sheet fMode=0x00",
          "document without a sheet fMode=0x0a",
      },
      log());
  ClosePrinter(h);
}

TEST_F(SpoolerUiTest, TheDeviceSheetKnowsWhetherTheUserMayChangeThePrinter) {
  struct Case {
    const char* what;
    ACCESS_MASK access;
    const char* flags;
  } cases[] = {
      {"an administrator", PRINTER_ALL_ACCESS, "0x00"},
      {"a user", PRINTER_ACCESS_USE, "0x01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_log();
    HANDLE h = open(c.access);
    SheetSteps steps({click_button(u"OK")});
    EXPECT_TRUE(PrinterPropertiesW(nullptr, h));
    expect_lines({std::string("device INIT Flags=") + c.flags + " printer=Orvo 7400", "device SET_RESULT 1",
                  "device DESTROY"},
                 log());
    ClosePrinter(h);
  }
}

// Printing Preferences are the user's own defaults (level 9), over the
// printer's (level 8) that Printing Defaults keep: each sheet opens on what
// it keeps, the preferences on the printer's while the user has none.
TEST_F(SpoolerUiTest, ThePrintersFolderKeepsTheDevmodeOfItsDocumentSheets) {
  HANDLE h = open(PRINTER_ALL_ACCESS);
  {
    SheetSteps steps(user(u"Orvo 7400 Printing Defaults", u"4", u"OK"));
    EXPECT_EQ(CPSUI_OK, vplat::open_printing_defaults(nullptr, kPrinter));
  }
  EXPECT_EQ(4, printer_copies(h, 8));
  EXPECT_EQ(0, printer_copies(h, 9));
  EXPECT_EQ(4, printer_copies(h));
  {
    SheetSteps steps(user(u"Orvo 7400 Printing Preferences", u"3", u"OK"));
    EXPECT_EQ(CPSUI_OK, vplat::open_printing_preferences(nullptr, kPrinter));
  }
  EXPECT_EQ(4, printer_copies(h, 8));
  EXPECT_EQ(3, printer_copies(h, 9));
  EXPECT_EQ(3, printer_copies(h));
  {
    SheetSteps steps(user(u"Orvo 7400 Printing Defaults", u"5", u"OK"));
    EXPECT_EQ(CPSUI_OK, vplat::open_printing_defaults(nullptr, kPrinter));
  }
  EXPECT_EQ(5, printer_copies(h, 8));
  EXPECT_EQ(3, printer_copies(h));
  {
    SheetSteps steps(user(u"Orvo 7400 Printing Preferences", u"8", u"Cancel"));
    EXPECT_EQ(CPSUI_CANCEL, vplat::open_printing_preferences(nullptr, kPrinter));
  }
  EXPECT_EQ(3, printer_copies(h));
  // The folder's sheets are the user's defaults (DM_USER_DEFAULT), from the
  // DEVMODE each keeps.
  std::vector<std::string> inits;
  for (const std::string& line : log())
    if (line.starts_with("document INIT")) inits.push_back(line);
  expect_lines(
      {
          "document INIT fMode=0x42 cbOut=220 no in",
          "document INIT fMode=0x4a cbOut=220 in=4",
          "document INIT fMode=0x4a cbOut=220 in=4",
          "document INIT fMode=0x4a cbOut=220 in=3",
      },
      inits);
  ClosePrinter(h);
}

// An application that gives no DEVMODE of its own, with its sheet or
// without, starts from the user's own defaults, else the printer's: the
// driver is given them as its input.
TEST_F(SpoolerUiTest, AnApplicationWithoutADevmodeStartsFromTheUsersDefaults) {
  HANDLE admin = open(PRINTER_ALL_ACCESS);
  HANDLE h = open(PRINTER_ACCESS_USE);
  struct Case {
    const char* what;
    short printers, users;  // the copies kept at levels 8 and 9, 0 for none
    short copies;           // what the application gets
    const char* silent;     // the driver's calls without and with the sheet
    const char* sheet;
  } cases[] = {
      {"neither", 0, 0, 1, "document without a sheet fMode=0x02", "document INIT fMode=0x06 cbOut=220 no in"},
      {"the printer's", 4, 0, 4, "document without a sheet fMode=0x0a", "document INIT fMode=0x0e cbOut=220 in=4"},
      {"the user's own", 4, 3, 3, "document without a sheet fMode=0x0a", "document INIT fMode=0x0e cbOut=220 in=3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    keep_copies(admin, 8, c.printers);
    keep_copies(h, 9, c.users);
    clear_log();
    DEVMODEW silent{}, shown{};
    EXPECT_EQ(1, DocumentPropertiesW(nullptr, h, w(kPrinter), &silent, nullptr, DM_OUT_BUFFER));
    // DM_IN_BUFFER without a DEVMODE is no input either.
    SheetSteps steps({click_button(u"OK")});
    EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, h, w(kPrinter), &shown, nullptr,
                                        DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER));
    EXPECT_EQ(c.copies, silent.dmCopies);
    EXPECT_EQ(c.copies, shown.dmCopies);
    std::vector<std::string> calls;
    for (const std::string& line : log())
      if (line != "document without a sheet fMode=0x00" && !line.starts_with("document SET_RESULT") &&
          line != "document DESTROY")
        calls.push_back(line);
    expect_lines({c.silent, c.sheet}, calls);
  }
  ClosePrinter(h);
  ClosePrinter(admin);
}

// The user's defaults that cannot be read fail the call with the cause:
// neither an application nor Printing Preferences go on from the driver's
// defaults in their place, and the user's are kept.
TEST_F(SpoolerUiTest, DefaultsThatCannotBeReadFailTheCallAndAreKept) {
  HANDLE h = open(PRINTER_ACCESS_USE);
  keep_copies(h, 9, 3);
  for (int skip : {0, 1}) {
    SCOPED_TRACE("the spooler's answer " + std::to_string(skip + 1) + " fails");
    {
      vplat::ScopedFailure fails("GetPrinterW", ERROR_NOT_ENOUGH_MEMORY, 1, skip);
      DEVMODEW out{};
      EXPECT_EQ(-1, DocumentPropertiesW(nullptr, h, w(kPrinter), &out, nullptr, DM_OUT_BUFFER));
      EXPECT_EQ(ERROR_NOT_ENOUGH_MEMORY, GetLastError());
      EXPECT_EQ(0, out.dmCopies);
    }
    {
      vplat::ScopedFailure fails("GetPrinterW", ERROR_NOT_ENOUGH_MEMORY, 1, skip);
      SheetSteps steps(user(u"Orvo 7400 Printing Preferences", u"5", u"OK"));
      EXPECT_GT(0, vplat::open_printing_preferences(nullptr, kPrinter));
      EXPECT_EQ(0u, steps.done());
    }
    EXPECT_EQ(3, printer_copies(h, 9));
  }
  ClosePrinter(h);
}

TEST_F(SpoolerUiTest, TheDefaultsOfAUserWhoMayNotAdministerArePermissionlessAndNotKept) {
  ASSERT_TRUE(vplat::set_printer_access(kPrinter, vplat::current_user_name(), PRINTER_ACCESS_USE));
  SheetSteps steps(user(u"Orvo 7400 Printing Defaults", u"6", u"OK"));
  EXPECT_EQ(CPSUI_OK, vplat::open_printing_defaults(nullptr, kPrinter));
  EXPECT_EQ("document INIT fMode=0x62 cbOut=220 no in", log().at(1));
  HANDLE h = open(PRINTER_ACCESS_USE);
  EXPECT_EQ(0, printer_copies(h));
  ClosePrinter(h);
}

// However the sheet opens, compstui calls the spooler's function first and
// the driver's is added by it: the driver sees one order of calls, and the
// sheet is named by the spooler, never by asking the driver.
TEST_F(SpoolerUiTest, TheDriverSeesOneOrderOfCallsInEveryWayItsSheetsOpen) {
  HANDLE h = open(PRINTER_ALL_ACCESS);
  DEVMODEW out{};
  struct Case {
    const char* way;
    const char16_t* caption;
    std::function<void()> open;
    const char* sheet;  // the driver's function the log names
  };
  const Case cases[] = {
      {"an application's DocumentPropertiesW", u"Orvo 7400 Document Properties",
       [&] { EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, h, w(kPrinter), &out, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER)); },
       "document"},
      {"the folder's Printing Preferences", u"Orvo 7400 Printing Preferences",
       [] { EXPECT_EQ(CPSUI_OK, vplat::open_printing_preferences(nullptr, kPrinter)); }, "document"},
      {"the folder's Printing Defaults", u"Orvo 7400 Printing Defaults",
       [] { EXPECT_EQ(CPSUI_OK, vplat::open_printing_defaults(nullptr, kPrinter)); }, "document"},
      {"PrinterPropertiesW", u"Orvo 7400 Properties", [&] { EXPECT_TRUE(PrinterPropertiesW(nullptr, h)); }, "device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    clear_log();
    {
      SheetSteps steps({[&](HWND frame) {
                          char16_t text[96] = {};
                          GetWindowTextW(frame, text, 96);
                          EXPECT_EQ(std::u16string(c.caption), text);
                        },
                        click_button(u"OK")});
      c.open();
      EXPECT_EQ(2u, steps.done());
    }
    // The calls with a sheet, without what INIT was given.
    std::vector<std::string> reasons;
    for (const std::string& line : log())
      if (line.find("without a sheet") == std::string::npos)
        reasons.push_back(line.substr(0, std::min(line.find(" Flags="), line.find(" fMode="))));
    const std::string sheet = c.sheet;
    expect_lines({sheet + " INIT", sheet + " SET_RESULT 1", sheet + " DESTROY"}, reasons);
  }
  ClosePrinter(h);
}

TEST_F(SpoolerUiTest, TheSpoolersOtherCallsReachTheDriver) {
  DEVMODEW in{};
  in.dmSize = sizeof in;
  in.dmCopies = 150;
  DEVMODEW out{};
  LONG needed = 0;
  EXPECT_FALSE(vplat::convert_devmode(kPrinter, nullptr, &out, &needed, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(static_cast<LONG>(sizeof(DEVMODEW)), needed);
  EXPECT_TRUE(vplat::convert_devmode(kPrinter, &in, &out, &needed, CDM_CONVERT));
  EXPECT_EQ(150, out.dmCopies);

  std::u16string reason;
  EXPECT_FALSE(vplat::query_print(kPrinter, &in, &reason));
  EXPECT_EQ(u"Too many copies.", reason);
  in.dmCopies = 1;
  EXPECT_TRUE(vplat::query_print(kPrinter, &in, &reason));
  EXPECT_TRUE(vplat::upgrade_printer(kPrinter, u"c:\\old"));
  expect_lines(
      {
          "DrvConvertDevMode Orvo 7400 mode=4 room=0",
          "DrvConvertDevMode Orvo 7400 mode=1 room=220",
          "DevQueryPrintEx copies=150 room=256",
          "DevQueryPrintEx copies=1 room=256",
          "DrvUpgradePrinter level=1 printer=Orvo 7400 old=c:\\old",
      },
      log());
  // A printer that is not there.
  EXPECT_FALSE(vplat::upgrade_printer(u"Nobody", u"c:\\old"));
}

TEST_F(SpoolerUiTest, WithoutCompstuiNoSheetOpens) {
  ASSERT_TRUE(DeleteFileW(u"c:\\windows\\system32\\compstui.dll"));
  HANDLE h = open(PRINTER_ACCESS_USE);
  DEVMODEW out{};
  EXPECT_EQ(-1, DocumentPropertiesW(nullptr, h, w(kPrinter), &out, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER));
  EXPECT_FALSE(PrinterPropertiesW(nullptr, h));
  EXPECT_GT(0, vplat::open_printing_preferences(nullptr, kPrinter));
  ClosePrinter(h);
}

}  // namespace
}  // namespace usertest
