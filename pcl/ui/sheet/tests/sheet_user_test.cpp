// The driver's property sheets as a user meets them: opened from the
// printers folder ("Printing Preferences", "Printing Defaults", the device
// sheet) and from an application (DocumentPropertiesW), every tab walked,
// controls clicked, pictures saved, and what OK leaves behind printed.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>

#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/fault.h"
#include "vplat/gdi_services.h"
#include "vplat/launch_services.h"
#include "vplat/machine.h"
#include "vplat/spooler.h"
#include "vplat/user/driver.h"
#include "xl_decoder.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;
using vplat::testing::tab_titles;

// Control ids of the pages the tests use.
constexpr int kPortrait = 3836;
constexpr int kLandscape = 3837;
constexpr int kCollate = 1031;
constexpr int kPageBorders = 3834;
constexpr int kSkipBlankPages = 3290;
constexpr int kDefaults = 1090;
constexpr int kInstalledOptionsLabel = 1050;

// The engine's own message: a page writes its page index at lParam.
constexpr UINT kAskPageIndex = 2529;

// What each page hears of the sheet, in order, by page index: the page
// notifications, each with what the page answered ("KILLACTIVE 0").
class NotificationLog {
 public:
  NotificationLog() { current_ = this; }
  ~NotificationLog() {
    for (const auto& [page, proc] : procs_)
      if (IsWindow(page)) SetWindowLongPtrW(page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    current_ = nullptr;
  }
  // Starts listening to a page; its index is asked of the page itself.
  int Watch(HWND page) {
    std::int32_t index = -1;
    SendMessageW(page, kAskPageIndex, 0, reinterpret_cast<LPARAM>(&index));
    if (!procs_.count(page)) {
      procs_[page] = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(page, GWLP_WNDPROC));
      indexes_[page] = index;
      SetWindowLongPtrW(page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Spy));
    }
    return index;
  }
  std::map<int, std::vector<std::string>> heard;

 private:
  static LRESULT CALLBACK Spy(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    NotificationLog* self = current_;
    const LRESULT result = CallWindowProcW(self->procs_[page], page, message, wParam, lParam);
    if (message == WM_NOTIFY && lParam) {
      const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
      const char* name = code == PSN_SETACTIVE    ? "SETACTIVE"
                         : code == PSN_KILLACTIVE ? "KILLACTIVE"
                         : code == PSN_APPLY      ? "APPLY"
                         : code == PSN_RESET      ? "RESET"
                                                  : nullptr;
      if (name) self->heard[self->indexes_[page]].push_back(std::string(name) + " " + std::to_string(result));
    }
    return result;
  }
  static inline NotificationLog* current_ = nullptr;
  std::map<HWND, WNDPROC> procs_;
  std::map<HWND, int> indexes_;
};

const std::vector<std::u16string> kDocumentTabs = {u"Basic", u"Paper Source", u"Color", u"Watermarks",
                                                   u"Other Settings"};

HWND Control(HWND frame, int id) { return GetDlgItem(current_page(frame), id); }


// dmOrientation of a DEVMODE's public part; 0 without one.
std::int16_t OrientationOf(const Bytes& devmode) {
  if (devmode.size() < offsetof(DEVMODEW, dmOrientation) + 2) return 0;
  return reinterpret_cast<const DEVMODEW*>(devmode.data())->dmOrientation;
}

class SheetUserTest : public SheetFixture {};

TEST_F(SheetUserTest, PrintingPreferencesWalksEveryTabAndOkKeepsTheUsersChoices) {
  NotificationLog log;
  std::vector<std::u16string> tabs;
  std::vector<int> indexes;
  SheetSteps steps({
      [&](HWND frame) {
        tabs = tab_titles(frame);
        indexes.push_back(log.Watch(current_page(frame)));
        EXPECT_TRUE(Checked(current_page(frame), kPortrait));
        EXPECT_TRUE(ui::click(Control(frame, kLandscape)));
        // A check box is labelled by its setting's name in the model, with
        // the letter its mnemonic string names.
        EXPECT_EQ(window_text(Control(frame, kPageBorders)), u"Page &Borders");
        SavePicture(frame, "preferences_basic.png");
      },
      [&](HWND frame) {
        choose_tab(u"Paper Source")(frame);
        indexes.push_back(log.Watch(current_page(frame)));
        EXPECT_TRUE(Checked(current_page(frame), kCollate));
        EXPECT_EQ(window_text(Control(frame, kCollate)), u"C&ollate");
        SavePicture(frame, "preferences_paper_source.png");
      },
      [&](HWND frame) {
        choose_tab(u"Color")(frame);
        indexes.push_back(log.Watch(current_page(frame)));
        SavePicture(frame, "preferences_color.png");
      },
      [&](HWND frame) {
        choose_tab(u"Watermarks")(frame);
        indexes.push_back(log.Watch(current_page(frame)));
        SavePicture(frame, "preferences_watermarks.png");
      },
      [&](HWND frame) {
        choose_tab(u"Other Settings")(frame);
        indexes.push_back(log.Watch(current_page(frame)));
        EXPECT_FALSE(Checked(current_page(frame), kSkipBlankPages));
        EXPECT_TRUE(ui::click(Control(frame, kSkipBlankPages)));
        EXPECT_EQ(window_text(Control(frame, kSkipBlankPages)), u"S&kip Blank Pages");
        SavePicture(frame, "preferences_other_settings.png");
      },
      [&](HWND frame) {
        choose_tab(u"Basic")(frame);
        // The page shows the setting as the choice left it.
        EXPECT_TRUE(Checked(current_page(frame), kLandscape));
        EXPECT_FALSE(Checked(current_page(frame), kPortrait));
      },
      click_button(u"OK"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(steps.done(), 7u);
  EXPECT_EQ(tabs, kDocumentTabs);
  EXPECT_EQ(indexes, (std::vector<int>{1, 2, 3, 17, 13}));
  // From the moment each page was watched: leaving a page asks it first
  // (KILLACTIVE answered 0: it may be left), coming back activates it, and OK
  // applies every page made, in page order.
  const std::map<int, std::vector<std::string>> heard = {
      {1, {"KILLACTIVE 0", "SETACTIVE 0", "KILLACTIVE 0", "APPLY 0"}},
      {2, {"KILLACTIVE 0", "APPLY 0"}},
      {3, {"KILLACTIVE 0", "APPLY 0"}},
      {17, {"KILLACTIVE 0", "APPLY 0"}},
      {13, {"KILLACTIVE 0", "APPLY 0"}},
  };
  EXPECT_EQ(log.heard, heard);
  EXPECT_EQ(OrientationOf(StoredDevmode()), DMORIENT_LANDSCAPE);
}

TEST_F(SheetUserTest, CancelAfterApplyKeepsTheAppliedSettings) {
  SheetSteps steps({
      [&](HWND frame) { EXPECT_TRUE(ui::click(Control(frame, kLandscape))); },
      click_button(u"Apply"),
      [&](HWND frame) {
        EXPECT_TRUE(Checked(current_page(frame), kLandscape));
        EXPECT_TRUE(ui::click(Control(frame, kPortrait)));
      },
      click_button(u"Cancel"),
  });
  // Cancel after an Apply ends the sheet as OK: what was applied stays.
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(steps.done(), 4u);
  EXPECT_EQ(OrientationOf(StoredDevmode()), DMORIENT_LANDSCAPE);

  // Cancel alone leaves the settings as they were.
  SheetSteps again({
      [&](HWND frame) {
        EXPECT_TRUE(Checked(current_page(frame), kLandscape));
        EXPECT_TRUE(ui::click(Control(frame, kPortrait)));
      },
      click_button(u"Cancel"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
  EXPECT_EQ(again.done(), 2u);
  EXPECT_EQ(OrientationOf(StoredDevmode()), DMORIENT_LANDSCAPE);
}

// A dialog or nested sheet opened after an Apply and cancelled gives the
// page back what it held when the dialog opened, not what was applied.
TEST_F(SheetUserTest, CancelInANestedDialogAfterApplyKeepsWhatThePageHeld) {
  struct Case {
    const char* what;
    int button;
  };
  for (const Case c : {Case{"layout dialog", 1352}, Case{"paper sheet", 1354}}) {
    SCOPED_TRACE(c.what);
    int cancelled = 0;
    bool portrait_after = false;
    SheetSteps steps({
        [&](HWND frame) { EXPECT_TRUE(ui::click(Control(frame, kLandscape))); },
        click_button(u"Apply"),
        [&](HWND frame) {
          EXPECT_TRUE(ui::click(Control(frame, kPortrait)));
          ui::ScopedModalScript script([&](HWND dialog) {
            ++cancelled;
            return ui::click(ui::find_text(dialog, u"Cancel"));
          });
          EXPECT_TRUE(ui::click(Control(frame, c.button)));
          portrait_after = Checked(current_page(frame), kPortrait);
        },
        click_button(u"OK"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
    EXPECT_EQ(steps.done(), 4u);
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(portrait_after);
    EXPECT_EQ(OrientationOf(StoredDevmode()), DMORIENT_PORTRAIT);
  }
}

TEST_F(SheetUserTest, PrintingDefaultsOfAUserWhoMayNotAdministerThePrinterCannotChangeAValue) {
  const Bytes before = StoredDevmode();
  UseWithoutAdministering();
  SheetSteps steps({
      [&](HWND frame) {
        EXPECT_FALSE(IsWindowEnabled(Control(frame, kLandscape)));
        EXPECT_FALSE(ui::click(Control(frame, kLandscape)));
        EXPECT_FALSE(IsWindowEnabled(Control(frame, kDefaults)));
        SavePicture(frame, "defaults_read_only_basic.png");
      },
      [&](HWND frame) {
        choose_tab(u"Other Settings")(frame);
        EXPECT_FALSE(IsWindowEnabled(Control(frame, kSkipBlankPages)));
        EXPECT_FALSE(ui::click(Control(frame, kSkipBlankPages)));
        EXPECT_FALSE(Checked(current_page(frame), kSkipBlankPages));
      },
      click_button(u"OK"),
  });
  vplat::open_printing_defaults(nullptr, printer_);
  EXPECT_EQ(steps.done(), 3u);
  EXPECT_EQ(StoredDevmode(), before);
}

TEST_F(SheetUserTest, TheDeviceSheetShowsBothPagesAndStoresTheRecordWithOk) {
  NotificationLog log;
  std::vector<std::u16string> tabs;
  SheetSteps steps({
      [&](HWND frame) {
        tabs = tab_titles(frame);
        EXPECT_EQ(log.Watch(current_page(frame)), 5);
        SavePicture(frame, "device_settings.png");
      },
      [&](HWND frame) {
        choose_tab(u"Device Options")(frame);
        EXPECT_EQ(log.Watch(current_page(frame)), 6);
        EXPECT_TRUE(IsWindowEnabled(Control(frame, kDefaults)));
        SavePicture(frame, "device_options.png");
      },
      click_button(u"OK"),
  });
  HANDLE printer = OpenPrinter(PRINTER_ALL_ACCESS);
  ASSERT_NE(printer, nullptr);
  EXPECT_TRUE(PrinterPropertiesW(nullptr, printer));
  ClosePrinter(printer);
  EXPECT_EQ(tabs, (std::vector<std::u16string>{u"Device Settings", u"Device Options"}));
  EXPECT_EQ(log.heard[5], (std::vector<std::string>{"KILLACTIVE 0", "APPLY 0"}));
  EXPECT_EQ(log.heard[6], (std::vector<std::string>{"KILLACTIVE 0", "APPLY 0"}));
  // The record and what the directory service reads of it: the sample
  // printer has its duplex unit built in and no stapler.
  EXPECT_FALSE(PrinterData(u"PrinterDataSize").empty());
  HANDLE h = OpenPrinter(PRINTER_ACCESS_USE);
  BYTE duplex = 0xFF, stapling = 0xFF;
  DWORD type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataExW(h, u"DsDriver", u"printDuplexSupported", &type, &duplex, 1, &needed), ERROR_SUCCESS);
  EXPECT_EQ(GetPrinterDataExW(h, u"DsDriver", u"printStaplingSupported", &type, &stapling, 1, &needed), ERROR_SUCCESS);
  ClosePrinter(h);
  EXPECT_EQ(duplex, 1);
  EXPECT_EQ(stapling, 0);
}

TEST_F(SheetUserTest, WithoutAPromptDocumentPropertiesMergesTheCallersDevmodeSilently) {
  HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
  ASSERT_NE(printer, nullptr);
  std::u16string name = printer_;
  Bytes in(1532);
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<PDEVMODEW>(in.data()), nullptr,
                                DM_OUT_BUFFER),
            IDOK);
  auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
  EXPECT_EQ(dm->dmDriverExtra, 1312);
  dm->dmOrientation = DMORIENT_LANDSCAPE;
  dm->dmFields |= DM_ORIENTATION;
  Bytes out(1532, 0xEE);
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<PDEVMODEW>(out.data()), dm,
                                DM_IN_BUFFER | DM_OUT_BUFFER),
            IDOK);
  EXPECT_EQ(OrientationOf(out), DMORIENT_LANDSCAPE);
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmDriverExtra, 1312);

  // A caller's DEVMODE without driver data gets the public part only.
  dm->dmDriverExtra = 0;
  std::fill(out.begin(), out.end(), 0xEE);
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<PDEVMODEW>(out.data()), dm,
                                DM_IN_BUFFER | DM_OUT_BUFFER),
            IDOK);
  ClosePrinter(printer);
  EXPECT_EQ(OrientationOf(out), DMORIENT_LANDSCAPE);
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(out.data())->dmDriverExtra, 0);
  EXPECT_EQ(out[220], 0xEE);
}

// The driver's help file as the printer's driver names it.
void UseHelpFile(const std::u16string& printer, const char16_t* file) {
  std::u16string name = printer;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, &all));
  DWORD needed = 0;
  GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed);
  std::vector<std::uint64_t> buffer(needed / 8 + 1);
  ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 3, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed));
  ClosePrinter(h);
  auto* info = reinterpret_cast<DRIVER_INFO_3W*>(buffer.data());
  std::u16string help = file;
  info->pHelpFile = help.data();
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(info)));
}

TEST_F(SheetUserTest, HelpGoesToTheDriversHelpFileOfAKnownExtensionWrittenAsItIs) {
  using Kind = vplat::LaunchRecord::Kind;
  struct Call {
    Kind kind;
    UINT command;
    ULONG_PTR data;  // the help id; for HELP_WM_HELP the pair of the control is looked for
  };
  // A path past the platform's limit whose first 259 characters would name
  // another help file: it is refused whole, never cut to that one. The
  // driver's help file lies in the driver directory.
  const std::size_t directory = std::u16string_view(vplat::kDriverDirectory).size() + 1;
  const std::u16string too_long = std::u16string(259 - directory - 4, u'a') + u".chm.hlp";
  struct Case {
    const char16_t* file;
    std::vector<Call> calls;  // F1 on the page borders box, then the Help button
  } cases[] = {
      {u"vorl.chm", {{Kind::kHtmlHelp, HH_HELP_CONTEXT, 10170}, {Kind::kHtmlHelp, HH_HELP_CONTEXT, 9999}}},
      {u"vorl.hlp", {{Kind::kWinHelp, HELP_WM_HELP, 10170}, {Kind::kWinHelp, HELP_CONTEXT, 9999}}},
      {u"VORL.CHM", {}},
      {u"vorl", {}},
      {too_long.c_str(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.file));
    UseHelpFile(printer_, c.file);
    vplat::clear_launches();
    SheetSteps steps({
        [&](HWND frame) {
          SetFocus(Control(frame, kPageBorders));
          EXPECT_TRUE(ui::press(VK_F1));
        },
        click_button(u"Help"),
        click_button(u"Cancel"),
    });
    vplat::open_printing_preferences(nullptr, printer_);
    const auto launches = vplat::launches();
    ASSERT_EQ(launches.size(), c.calls.size());
    for (std::size_t i = 0; i < launches.size(); ++i) {
      EXPECT_EQ(launches[i].kind, c.calls[i].kind);
      EXPECT_EQ(launches[i].command, c.calls[i].command);
      if (launches[i].command == HELP_WM_HELP) {
        const auto& pairs = launches[i].help_pairs;
        const auto at = std::find(pairs.begin(), pairs.end(), static_cast<DWORD>(kPageBorders));
        ASSERT_NE(at, pairs.end());
        EXPECT_EQ(*(at + 1), c.calls[i].data);
      } else {
        EXPECT_EQ(launches[i].data, c.calls[i].data);
      }
    }
  }
}

// vorlui's own PrinterProperties, as an old caller reaches it.
using PrinterPropertiesFn = BOOL(WINAPI*)(HWND, HANDLE);

TEST_F(SheetUserTest, PrinterPropertiesAsksForPermissionWithoutWritingIt) {
  HMODULE vorlui = LoadLibraryW((std::u16string(vplat::kDriverDirectory) + u"\\vorlui.dll").c_str());
  ASSERT_NE(vorlui, nullptr);
  const auto properties = reinterpret_cast<PrinterPropertiesFn>(GetProcAddress(vorlui, "PrinterProperties"));
  ASSERT_NE(properties, nullptr);
  struct Case {
    bool administrator;
    bool defaults_enabled;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.administrator);
    if (!c.administrator) UseWithoutAdministering();
    bool saw_options = false;
    SheetSteps steps({
        [&](HWND frame) {
          choose_tab(u"Device Options")(frame);
          saw_options = true;
          EXPECT_EQ(IsWindowEnabled(Control(frame, kDefaults)) != FALSE, c.defaults_enabled);
          // A read-only sheet shows the page's own extra controls disabled.
          EXPECT_EQ(IsWindowEnabled(Control(frame, kInstalledOptionsLabel)) != FALSE, c.defaults_enabled);
          if (!c.administrator) SavePicture(frame, "device_options_read_only.png");
        },
        click_button(u"OK"),
    });
    HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
    ASSERT_NE(printer, nullptr);
    EXPECT_TRUE(properties(nullptr, printer));
    ClosePrinter(printer);
    EXPECT_TRUE(saw_options);
    EXPECT_TRUE(PrinterData(u"Permission").empty());
  }
  FreeLibrary(vorlui);
}

// A record that could not be stored is not reported as kept: PrinterProperties
// answers FALSE although the user pressed OK, whether the write is refused
// or the printer's information to store it with cannot be read.
TEST_F(SheetUserTest, PrinterPropertiesAnswersFalseWhenTheRecordCannotBeStored) {
  HMODULE vorlui = LoadLibraryW((std::u16string(vplat::kDriverDirectory) + u"\\vorlui.dll").c_str());
  ASSERT_NE(vorlui, nullptr);
  const auto properties = reinterpret_cast<PrinterPropertiesFn>(GetProcAddress(vorlui, "PrinterProperties"));
  ASSERT_NE(properties, nullptr);
  const struct {
    const char* failing;
    DWORD error;
  } cases[] = {{"SetPrinterDataW", ERROR_ACCESS_DENIED}, {"GetPrinterW", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    // The record the printer got when it was made goes, so that a record
    // written by the refused OK would show.
    HANDLE admin = OpenPrinter(PRINTER_ALL_ACCESS);
    ASSERT_NE(admin, nullptr);
    std::u16string size_value = u"PrinterDataSize";
    DeletePrinterDataW(admin, size_value.data());
    ClosePrinter(admin);
    ASSERT_TRUE(PrinterData(u"PrinterDataSize").empty());
    std::optional<vplat::ScopedFailure> refused;
    SheetSteps steps({
        [&](HWND) { refused.emplace(c.failing, c.error); },
        click_button(u"OK"),
    });
    HANDLE printer = OpenPrinter(PRINTER_ALL_ACCESS);
    ASSERT_NE(printer, nullptr);
    EXPECT_FALSE(properties(nullptr, printer));
    refused.reset();
    ClosePrinter(printer);
    EXPECT_EQ(steps.done(), 2u);
    EXPECT_TRUE(PrinterData(u"PrinterDataSize").empty());
  }
  FreeLibrary(vorlui);
}

TEST_F(SheetUserTest, AnApplicationsDocumentPropertiesAnswersTheUsersDevmodeAndItsJobCarriesTheChoices) {
  HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
  ASSERT_NE(printer, nullptr);
  std::u16string name = printer_;
  const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
  ASSERT_EQ(size, 1532);
  Bytes chosen(static_cast<std::size_t>(size));
  SheetSteps steps({
      [&](HWND frame) { EXPECT_TRUE(ui::click(Control(frame, kLandscape))); },
      [&](HWND frame) {
        choose_tab(u"Other Settings")(frame);
        EXPECT_TRUE(ui::click(Control(frame, kSkipBlankPages)));
        EXPECT_TRUE(Checked(current_page(frame), kSkipBlankPages));
      },
      click_button(u"OK"),
  });
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<PDEVMODEW>(chosen.data()), nullptr,
                                DM_IN_PROMPT | DM_OUT_BUFFER),
            IDOK);
  ClosePrinter(printer);
  EXPECT_EQ(OrientationOf(chosen), DMORIENT_LANDSCAPE);

  // The job made with that DEVMODE: the DC is wider than tall, the empty
  // second page is skipped, and the printer gets the pages turned onto its
  // portrait sheets.
  SIZE printable{};
  const Bytes stream = PrintThreePages(chosen, printable);
  ASSERT_FALSE(stream.empty());
  EXPECT_GT(printable.cx, printable.cy);
  const auto decoded = vtest::xl::DecodeJob(stream);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  int pages = 0;
  for (const auto& op : decoded.job.ops) pages += op.op() == vorlgfx::XLOperator::BeginPage ? 1 : 0;
  EXPECT_EQ(pages, 2);

  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  std::filesystem::path out;
  const std::string failure = Render(stream, 50, 2, out);
  ASSERT_TRUE(failure.empty()) << failure;
  for (const char* name : {"page-1.png", "page-2.png"}) {
    SCOPED_TRACE(name);
    vplat::DibPicture page;
    ASSERT_TRUE(vplat::read_png(out / name, page));
    // The rectangle, twice as wide as tall on the landscape page, stands on
    // the portrait sheet twice as tall as wide.
    const Box box = DarkBox(page);
    ASSERT_GT(box.right, box.left);
    EXPECT_GT(box.bottom - box.top, box.right - box.left);
    std::filesystem::copy_file(out / name, Picture(std::string("application_job_") + name),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace
}  // namespace vorlui_test
