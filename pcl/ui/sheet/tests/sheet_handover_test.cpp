// The hand-over of a job's settings between the document sheet and the job:
// where the sheet was opened from, told by its window tree and titles; the
// settings extension kept at OK in a temporary file (an application's
// sheet), the user's registry store (the printing preferences) or printer
// data (the printing defaults), with the DEVMODE saying which; a watermark
// chosen in each of those sheets printed on every page of the
// application's next job; and a DEVMODE that names a file the driver did
// not make.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "core/handover/settings_handover.h"
#include "pclcommon/fax/fax_temp_files.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "pclcommon/stores/settings_snapshot.h"
#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/fault.h"
#include "vplat/driver_ui.h"
#include "vplat/gdi_services.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"
#include "vplat/spooler.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"
#include "stream_read.h"

namespace vorlui_test {
namespace {

using vorl::DDMID;
using vorlui::SheetHost;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::click_control;
using vplat::testing::SheetSteps;

constexpr int kWatermarkList = 1361;
constexpr int kFirstPageOnly = 1362;

LRESULT CALLBACK PlainWindow(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// The snapshot's head: the tag "NDEV001", version 0x5010, 3836 bytes.
const Bytes kSnapshotHead = {'N', 0, 'D', 0, 'E', 0, 'V', 0, '0', 0, '0', 0, '1', 0, 0, 0,  // tag
                             0x10, 0x50, 0, 0,                                              // version
                             0xFC, 0x0E, 0, 0};                                             // size

Bytes FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return vtest::ReadAllBytes(in);
}

// The pixels of a page in a colour rather than grey or white.
int ColouredPixels(const vplat::DibPicture& page) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < page.bits.size(); i += 4) {
    const auto [lo, hi] = std::minmax({page.bits[i], page.bits[i + 1], page.bits[i + 2]});
    if (hi - lo > 100) ++n;
  }
  return n;
}

class HandoverTest : public SheetFixture {
 protected:
  void SetUp() override {
    SheetFixture::SetUp();
    if (HasFatalFailure()) return;
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainWindow;
    wc.lpszClassName = u"HandoverTestWindow";
    RegisterClassW(&wc);
    printer_handle_ = OpenPrinter(PRINTER_ACCESS_USE);
    ASSERT_NE(printer_handle_, nullptr);
    LoadDriverSettings();
  }
  void TearDown() override {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) DestroyWindow(*it);
    if (printer_handle_) ClosePrinter(printer_handle_);
    vplat::clear_all_failures();
    SheetFixture::TearDown();
  }

  HWND Window(const char16_t* title, DWORD style, HWND parent) {
    HWND w = CreateWindowExW(0, u"HandoverTestWindow", title, style, 0, 0, 400, 300, parent, nullptr, nullptr, nullptr);
    windows_.push_back(w);
    return w;
  }
  // An application's main window and its print dialog, which the
  // preferences' sheet is opened over.
  HWND PrintDialog() {
    HWND main = Window(u"Report - Writer", WS_OVERLAPPEDWINDOW, nullptr);
    return Window(u"Print", WS_POPUP, main);
  }
  // The printers folder's window.
  HWND PrintersFolder() { return Window(u"Printers", WS_OVERLAPPEDWINDOW, nullptr); }

  // The DEVMODE an application starts from: the driver's, without a
  // watermark.
  Bytes ApplicationDevmode() {
    Bytes dm = DriverDevmode(printer_handle_);
    EXPECT_EQ(dm.size(), 1532u);
    if (!dm.empty()) EXPECT_EQ(SettingsView::OfDevmode(dm.data(), nullptr).Text(DDMID::WatermarkName).value_or(u"?"), u"");
    return dm;
  }
  // Keeps the DEVMODE as the user's (level 9) or the printer's (level 8).
  void KeepDevmode(Bytes dm, DWORD level) {
    HANDLE admin = OpenPrinter(PRINTER_ALL_ACCESS);
    ASSERT_NE(admin, nullptr);
    PRINTER_INFO_9W info{reinterpret_cast<PDEVMODEW>(dm.data())};
    EXPECT_TRUE(SetPrinterW(admin, level, reinterpret_cast<LPBYTE>(&info), 0));
    ClosePrinter(admin);
  }

  // The steps of a user who chooses the watermark "Draft" for every page
  // and presses OK.
  static std::vector<SheetSteps::Step> ChooseWatermark(const std::string& picture) {
    return {choose_tab(u"Watermarks"),
            [picture](HWND frame) {
              HWND page = vplat::testing::current_page(frame);
              EXPECT_TRUE(vplat::ui::choose(GetDlgItem(page, kWatermarkList), u"Draft"));
              if (Checked(page, kFirstPageOnly)) EXPECT_TRUE(vplat::ui::click(GetDlgItem(page, kFirstPageOnly)));
              SavePicture(frame, picture);
            },
            click_button(u"OK")};
  }

  // The application's sheet over its print dialog.
  LONG ApplicationSheet(HWND dialog, Bytes& dm) { return SheetFixture::ApplicationSheet(printer_handle_, dialog, dm); }
  // The same sheet closed with OK at once.
  LONG PressOk(HWND dialog, Bytes& dm) {
    SheetSteps steps({click_button(u"OK")});
    return ApplicationSheet(dialog, dm);
  }

  static std::u16string SnapshotFile(const Bytes& dm) {
    auto copy = dm;
    return std::u16string(SettingsView::OfDevmode(copy.data(), nullptr).Text(DDMID::SnapshotFilePath).value_or(u"?"));
  }
  static std::int32_t InUserStore(const Bytes& dm) {
    auto copy = dm;
    return SettingsView::OfDevmode(copy.data(), nullptr).Int(DDMID::SettingsInUserStore).value_or(-1);
  }
  // Where a path of the machine lies on this host.
  std::filesystem::path HostPath(std::u16string_view path) const {
    std::string rest = vplat::to_utf8(path.substr(3));
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return machine_.drive_c() / rest;
  }
  static std::u16string TempDirectory() {
    WCHAR dir[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, dir);
    return dir;
  }

  // Prints the three pages with the DEVMODE and renders them: the red
  // pixels of each page (each with a black rectangle, the second empty),
  // the first page kept as `picture`. Empty when the interpreter is absent.
  std::vector<int> PrintedRed(const Bytes& dm, const std::string& picture) {
    SIZE printable{};
    const Bytes stream = PrintThreePages(dm, printable);
    EXPECT_FALSE(stream.empty());
    if (stream.empty() || !std::filesystem::exists(RenderTool())) return {};
    std::filesystem::path out;
    const std::string failure = Render(stream, 50, 3, out);
    EXPECT_TRUE(failure.empty()) << failure;
    std::vector<int> red;
    for (const char* name : {"page-1.png", "page-2.png", "page-3.png"}) {
      vplat::DibPicture page;
      EXPECT_TRUE(vplat::read_png(out / name, page)) << name;
      red.push_back(ColouredPixels(page));
    }
    std::filesystem::copy_file(out / "page-1.png", Picture(picture), std::filesystem::copy_options::overwrite_existing);
    return red;
  }
  // The chosen watermark is on every page the document draws on.
  void ExpectWatermarkPrinted(const Bytes& dm, const std::string& picture) {
    const std::vector<int> red = PrintedRed(dm, picture);
    if (red.empty()) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
    EXPECT_GT(red[0], 200);
    EXPECT_GT(red[2], 200);
  }

  HANDLE printer_handle_ = nullptr;
  std::vector<HWND> windows_;
};

TEST(SheetTitles, APatternInThePrintersNameMustBeInTheTitleTwice) {
  const struct {
    const char16_t* title;
    const char16_t* pattern;
    const char16_t* printer;
    bool matches;
  } cases[] = {
      {u"Vimla C35 Printing Preferences", u"Printing Preferences", u"Vimla C35", true},
      {u"Vimla C35 Properties", u"Printing Preferences", u"Vimla C35", false},
      {u"Printing Preferences Printing Preferences", u"Printing Preferences", u"Printing Preferences", true},
      {u"Printing Preferences Document Properties", u"Printing Preferences", u"Printing Preferences", false},
      // The second must begin after the end of the first.
      {u"aaa", u"aa", u"aa", false},
      {u"aaaa", u"aa", u"aa", true},
      {u"anything", u"", u"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.title));
    EXPECT_EQ(vorlui::TitleMatches(c.title, c.pattern, c.printer), c.matches);
  }
}

// The host of a sheet by its window tree: the title read is the sheet's,
// the window just below the top when a window owns the sheet, the top
// itself when none does, and only sheets of the printers folder look at it.
TEST_F(HandoverTest, TheWindowTreeAndItsTitlesTellWhereASheetWasOpened) {
  const struct {
    const char16_t* title;
    std::int16_t kind;
    SheetHost host;
  } cases[] = {
      {u"Vimla Printing Preferences", 33, SheetHost::kApplication},  // an application's document
      {u"Vimla Printing Preferences", 17, SheetHost::kBuiltinTitle},
      {u"Vimla Druckeinstellungen", 17, SheetHost::kBuiltinTitle},
      {u"Vimla KV Printing Preferences", 17, SheetHost::kDriverTitle},
      {u"Vimla Printing Defaults", 17, SheetHost::kPrintersFolder},
      {u"Vimla Properties", 18, SheetHost::kPrintersFolder},
  };
  HWND folder = PrintersFolder();
  for (const auto& c : cases) {
    for (HWND owner : {folder, static_cast<HWND>(nullptr)}) {
      SCOPED_TRACE(vplat::to_utf8(c.title) + (owner ? " over the folder" : " over no window"));
      HWND frame = Window(c.title, WS_POPUP, owner);
      HWND page = Window(u"Watermarks", WS_CHILD, frame);
      EXPECT_EQ(vorlui::IdentifySheetHost(page, u"Vimla", c.kind), c.host);
      EXPECT_EQ(vorlui::IdentifySheetHost(frame, u"Vimla", c.kind), c.host);
    }
  }
  EXPECT_EQ(vorlui::IdentifySheetHost(nullptr, u"Vimla", 33), SheetHost::kApplication);
  WCHAR system[64] = {};
  ASSERT_EQ(vorlui::LoadPrintuiPreferencesTitle(system, 64), 1);
  EXPECT_EQ(std::u16string(system), u"Printing Preferences");
  ASSERT_EQ(vorlui::LoadPrintuiPreferencesTitle(system, 9), 1);
  EXPECT_EQ(std::u16string(system), u"Printing");
}

// An application's print dialog opens the preferences: the settings
// extension goes to a new temporary file of the driver's, the DEVMODE names
// it, and the watermark the user turned on prints on the application's job.
TEST_F(HandoverTest, AnApplicationsSheetKeepsTheSettingsInATemporaryFile) {
  Bytes dm = ApplicationDevmode();
  EXPECT_EQ(SnapshotFile(dm), u"");
  // Before the user's choice the pages carry no watermark.
  if (const std::vector<int> red = PrintedRed(dm, "handover_before_choice_page-1.png"); !red.empty())
    EXPECT_EQ(red, (std::vector<int>{0, 0, 0}));
  {
    SheetSteps steps(ChooseWatermark("handover_application_sheet.png"));
    ASSERT_EQ(ApplicationSheet(PrintDialog(), dm), IDOK);
    EXPECT_EQ(steps.done(), 3u);
  }
  EXPECT_EQ(SettingsView::OfDevmode(dm.data(), nullptr).Text(DDMID::WatermarkName).value_or(u""), u"Draft");
  EXPECT_EQ(InUserStore(dm), 1);
  const std::u16string file = SnapshotFile(dm);
  const std::u16string temp = TempDirectory();
  ASSERT_TRUE(file.starts_with(temp + u"KVF")) << vplat::to_utf8(file);
  EXPECT_TRUE(file.ends_with(u".TMP"));
  const Bytes bytes = FileBytes(HostPath(file));
  ASSERT_GE(bytes.size(), 24u + 3836u + 20u);
  EXPECT_TRUE(vtest::BytesEqual(kSnapshotHead, std::span(bytes).first(24)));
  // The file is in the user's register of the driver's temporary files.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kDriverDataTempFileKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  Bytes record(kTempFileRecordBytes);
  DWORD size = static_cast<DWORD>(record.size()), type = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"DFaxInfo_1", nullptr, &type, record.data(), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(record.data())), file);

  ExpectWatermarkPrinted(dm, "handover_application_job_page-1.png");
}

// The driver's temporary files of applications' sheets, as the user's
// register lists them, each with the window that owned its sheet: a file
// and its entry stay while that window is open, or while the file is at
// most seven days old; the next sheet opened after that removes both.
TEST_F(HandoverTest, ASheetsTemporaryFileGoesAWeekAfterItsWindowClosed) {
  const auto registered = [] {
    std::vector<std::u16string> paths;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kDriverDataTempFileKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return paths;
    for (DWORD i = 0;; ++i) {
      WCHAR name[64] = {};
      DWORD chars = 64, type = 0, size = kTempFileRecordBytes;
      Bytes record(kTempFileRecordBytes);
      if (RegEnumValueW(key, i, name, &chars, nullptr, &type, record.data(), &size) != ERROR_SUCCESS) break;
      paths.emplace_back(reinterpret_cast<const char16_t*>(record.data()));
    }
    RegCloseKey(key);
    std::sort(paths.begin(), paths.end());
    return paths;
  };
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const ULONGLONG start = (ULONGLONG{now.dwHighDateTime} << 32) | now.dwLowDateTime;
  const auto days_later = [start](int days) {
    const ULONGLONG t = start + static_cast<ULONGLONG>(days) * 24 * 3600 * 10000000ULL;
    const FILETIME ft{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
    SYSTEMTIME st{};
    EXPECT_TRUE(FileTimeToSystemTime(&ft, &st));
    return st;
  };
  // Two applications keep their sheets' settings in files of their own;
  // the first then closes.
  HWND closing = Window(u"Report - Writer", WS_OVERLAPPEDWINDOW, nullptr);
  HWND closing_print = Window(u"Print", WS_POPUP, closing);
  Bytes closing_dm = ApplicationDevmode();
  ASSERT_EQ(PressOk(closing_print, closing_dm), IDOK);
  HWND staying = Window(u"Ledger - Sheets", WS_OVERLAPPEDWINDOW, nullptr);
  Bytes staying_dm = ApplicationDevmode();
  ASSERT_EQ(PressOk(Window(u"Print", WS_POPUP, staying), staying_dm), IDOK);
  const std::u16string old_file = SnapshotFile(closing_dm), open_file = SnapshotFile(staying_dm);
  ASSERT_TRUE(old_file.starts_with(TempDirectory() + u"KVF")) << vplat::to_utf8(old_file);
  ASSERT_NE(old_file, open_file);
  EXPECT_EQ(registered(), (std::vector<std::u16string>{std::min(old_file, open_file), std::max(old_file, open_file)}));
  for (HWND w : {closing_print, closing}) DestroyWindow(w);
  ASSERT_FALSE(IsWindow(closing));

  // Six days on, the next sheet leaves both.
  {
    const vplat::ScopedClock clock(days_later(6));
    Bytes dm = ApplicationDevmode();
    ASSERT_EQ(PressOk(Window(u"Notes", WS_OVERLAPPEDWINDOW, nullptr), dm), IDOK);
  }
  EXPECT_TRUE(std::filesystem::exists(HostPath(old_file)));
  const auto after_six = registered();
  EXPECT_NE(std::find(after_six.begin(), after_six.end(), old_file), after_six.end());

  // Eight days on, the file of the closed window goes with its entry; the
  // open window's stays.
  {
    const vplat::ScopedClock clock(days_later(8));
    Bytes dm = ApplicationDevmode();
    ASSERT_EQ(PressOk(Window(u"Notes", WS_OVERLAPPEDWINDOW, nullptr), dm), IDOK);
  }
  EXPECT_FALSE(std::filesystem::exists(HostPath(old_file)));
  EXPECT_TRUE(std::filesystem::exists(HostPath(open_file)));
  const auto after_eight = registered();
  EXPECT_EQ(std::find(after_eight.begin(), after_eight.end(), old_file), after_eight.end());
  EXPECT_NE(std::find(after_eight.begin(), after_eight.end(), open_file), after_eight.end());
}

// "Printing Preferences" of the printers folder: the user's registry store,
// the DEVMODE naming no file.
TEST_F(HandoverTest, ThePrintingPreferencesKeepTheSettingsInTheUsersStore) {
  Bytes kept = ApplicationDevmode();
  // A file an application's sheet named before is not the place now.
  auto* k = kept.data();
  ASSERT_EQ(SettingsView::OfDevmode(k, nullptr).SetText(DDMID::SnapshotFilePath, TempDirectory() + u"KVF1.TMP"),
            SettingStatus::Ok);
  KeepDevmode(kept, 9);
  Bytes extension(kSnapshotDeviceBlockBytes);
  ASSERT_EQ(LoadSettingsSnapshot(printer_handle_, nullptr, kSnapshotInUserRegistry, nullptr, extension.data(),
                                 nullptr, nullptr),
            0);
  {
    SheetSteps steps(ChooseWatermark("handover_preferences_sheet.png"));
    ASSERT_EQ(vplat::open_printing_preferences(PrintersFolder(), printer_), CPSUI_OK);
    EXPECT_EQ(steps.done(), 3u);
  }
  const Bytes dm = StoredDevmode();
  ASSERT_EQ(dm.size(), 1532u);
  EXPECT_EQ(InUserStore(dm), 1);
  EXPECT_EQ(SnapshotFile(dm), u"");
  EXPECT_EQ(LoadSettingsSnapshot(printer_handle_, nullptr, kSnapshotInUserRegistry, nullptr, extension.data(),
                                 nullptr, nullptr),
            1);
  ExpectWatermarkPrinted(dm, "handover_preferences_job_page-1.png");
}

// "Printing Defaults" of the printers folder: printer data.
TEST_F(HandoverTest, ThePrintingDefaultsKeepTheSettingsInPrinterData) {
  KeepDevmode(ApplicationDevmode(), 8);
  // The snapshot the printer got when it was made goes, so that the one the
  // sheet keeps shows.
  HANDLE admin = OpenPrinter(PRINTER_ALL_ACCESS);
  ASSERT_NE(admin, nullptr);
  std::u16string size_value = u"N_DevSize";
  DeletePrinterDataW(admin, size_value.data());
  ClosePrinter(admin);
  ASSERT_TRUE(PrinterData(u"N_DevSize").empty());
  {
    SheetSteps steps(ChooseWatermark("handover_defaults_sheet.png"));
    ASSERT_EQ(vplat::open_printing_defaults(PrintersFolder(), printer_), CPSUI_OK);
    EXPECT_EQ(steps.done(), 3u);
  }
  const Bytes dm = StoredDevmode();
  ASSERT_EQ(dm.size(), 1532u);
  EXPECT_EQ(InUserStore(dm), 0);
  EXPECT_EQ(SnapshotFile(dm), u"");
  EXPECT_EQ(PrinterData(u"N_DevSize"), (Bytes{0x14, 0x0F, 0, 0}));
  ExpectWatermarkPrinted(dm, "handover_defaults_job_page-1.png");
}

// The settings extension the sheet opens with (here from printer data, as
// the DEVMODE says) is what OK keeps in the file; a second sheet over the
// same DEVMODE writes the same file again; a file that is gone is
// forgotten and a new one made.
TEST_F(HandoverTest, TheExtensionASheetOpensWithIsKeptAndItsFileWrittenAgain) {
  HANDLE admin = OpenPrinter(PRINTER_ALL_ACCESS);
  ASSERT_NE(admin, nullptr);
  Bytes block(kDriverDevmodeBytes + kSnapshotDeviceBlockBytes);
  ASSERT_EQ(ReadDefaultDeviceSettings(admin, block.data() + kDriverDevmodeBytes), 1);
  ASSERT_EQ(SettingsView::OfBlock(block.data(), nullptr).SetNumber(DDMID::WatermarkCustomColor, 0x123456),
            SettingStatus::Ok);
  ASSERT_EQ(SaveSettingsSnapshot(admin, nullptr, kSnapshotInPrinterData, nullptr, 0,
                                 block.data() + kDriverDevmodeBytes, nullptr, 0),
            1);
  ClosePrinter(admin);
  // The colour of the extension a file holds.
  const auto colour_in = [&](const std::u16string& file) {
    const Bytes bytes = FileBytes(HostPath(file));
    if (bytes.size() < 24 + kSnapshotDeviceBlockBytes) return 0u;
    Bytes b(kDriverDevmodeBytes);
    b.insert(b.end(), bytes.begin() + 24, bytes.begin() + 24 + kSnapshotDeviceBlockBytes);
    return SettingsView::OfBlock(b.data(), nullptr).Unsigned(DDMID::WatermarkCustomColor).value_or(0);
  };

  Bytes dm = ApplicationDevmode();
  ASSERT_EQ(InUserStore(dm), 0);
  HWND dialog = PrintDialog();
  ASSERT_EQ(PressOk(dialog, dm), IDOK);
  const std::u16string file = SnapshotFile(dm);
  EXPECT_EQ(colour_in(file), 0x123456u);
  ASSERT_EQ(PressOk(dialog, dm), IDOK);
  EXPECT_EQ(SnapshotFile(dm), file);
  EXPECT_EQ(colour_in(file), 0x123456u);

  std::filesystem::remove(HostPath(file));
  ASSERT_EQ(PressOk(dialog, dm), IDOK);
  const std::u16string made = SnapshotFile(dm);
  EXPECT_TRUE(made.starts_with(TempDirectory() + u"KVF")) << vplat::to_utf8(made);
  const Bytes bytes = FileBytes(HostPath(made));
  ASSERT_GE(bytes.size(), 24u);
  EXPECT_TRUE(vtest::BytesEqual(kSnapshotHead, std::span(bytes).first(24)));
}

// A DEVMODE that names a file the driver did not make (another file, a
// pipe, a file of the temporary directory with another name) gets a new
// file of the driver's; the named one is neither read nor written. Without
// a temporary file the settings go to the user's store, never to a fixed
// file.
TEST_F(HandoverTest, ASheetKeepsSettingsOnlyInAFileItMade) {
  std::ofstream(machine_.drive_c() / "victim.txt") << "keep";
  const std::u16string temp = TempDirectory();
  std::filesystem::create_directories(HostPath(temp));
  std::ofstream(HostPath(temp + u"report.tmp")) << "keep";
  const struct {
    const char* what;
    std::u16string named;
    std::filesystem::path left_alone;
  } cases[] = {
      {"another file", u"c:\\victim.txt", machine_.drive_c() / "victim.txt"},
      {"a pipe", u"\\\\.\\pipe\\vorl", {}},
      {"another temporary file", temp + u"report.tmp", HostPath(temp + u"report.tmp")},
  };
  HWND dialog = PrintDialog();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes dm = ApplicationDevmode();
    auto* p = dm.data();
    ASSERT_EQ(SettingsView::OfDevmode(p, nullptr).SetText(DDMID::SnapshotFilePath, c.named), SettingStatus::Ok);
    ASSERT_EQ(PressOk(dialog, dm), IDOK);
    const std::u16string file = SnapshotFile(dm);
    EXPECT_TRUE(file.starts_with(temp + u"KVF")) << vplat::to_utf8(file);
    if (!c.left_alone.empty()) {
      std::ifstream in(c.left_alone);
      EXPECT_EQ(vtest::ReadAllText(in), "keep");
    }
  }

  vplat::ScopedFailure no_temp_file("GetTempFileNameW");
  Bytes dm = ApplicationDevmode();
  ASSERT_EQ(PressOk(dialog, dm), IDOK);
  EXPECT_EQ(SnapshotFile(dm), u"");
  EXPECT_EQ(InUserStore(dm), 1);
  Bytes extension(kSnapshotDeviceBlockBytes);
  EXPECT_EQ(LoadSettingsSnapshot(printer_handle_, nullptr, kSnapshotInUserRegistry, nullptr, extension.data(),
                                 nullptr, nullptr),
            1);
  EXPECT_FALSE(std::filesystem::exists(machine_.drive_c() / "kvfdp.tmp"));
}

}  // namespace
}  // namespace vorlui_test
