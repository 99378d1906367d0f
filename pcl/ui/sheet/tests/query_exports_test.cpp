// The exports of vorlui that answer without a sheet of their own, or by
// opening the document sheet, reached by name as the spooler and
// applications reach them: the DEVMODE size and silent merge, the document
// sheet over a caller's DEVMODE, the device capabilities, the colour profile
// the check of a job's DEVMODE before it prints, and the upgrade of a
// printer whose driver was replaced.
#include <algorithm>
#include <cstddef>
#include <string>

#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/fault.h"
#include "vplat/launch_services.h"
#include "vplat/registry.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/spooler.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kLandscape = 3837;

class QueryExportsTest : public SheetFixture {
 protected:
  void SetUp() override {
    SheetFixture::SetUp();
    if (HasFatalFailure()) return;
    vorlui_ = LoadLibraryW((std::u16string(vplat::kDriverDirectory) + u"\\vorlui.dll").c_str());
    ASSERT_NE(vorlui_, nullptr);
    printer_handle_ = OpenPrinter(PRINTER_ACCESS_USE);
    ASSERT_NE(printer_handle_, nullptr);
  }
  void TearDown() override {
    if (printer_handle_) ClosePrinter(printer_handle_);
    if (vorlui_) FreeLibrary(vorlui_);
    SheetFixture::TearDown();
  }
  template <typename Fn>
  Fn Entry(const char* name) const {
    return reinterpret_cast<Fn>(GetProcAddress(vorlui_, name));
  }

  HMODULE vorlui_ = nullptr;
  HANDLE printer_handle_ = nullptr;
};

std::int16_t OrientationOf(const Bytes& devmode) { return reinterpret_cast<const DEVMODEW*>(devmode.data())->dmOrientation; }

TEST_F(QueryExportsTest, DocumentPropertiesAnswersTheSizeAndMergesSilently) {
  const auto properties = Entry<PFN_DrvDocumentProperties>("DrvDocumentProperties");
  ASSERT_NE(properties, nullptr);
  std::u16string name = printer_;
  Bytes out(1532, 0xEE);
  auto* dm = reinterpret_cast<PDEVMODEW>(out.data());
  // A size query touches nothing.
  EXPECT_EQ(properties(nullptr, printer_handle_, name.data(), dm, nullptr, 0), 1532);
  EXPECT_EQ(properties(nullptr, printer_handle_, name.data(), nullptr, nullptr, DM_OUT_BUFFER), 1532);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0xEE; }));
  // Neither DM_UPDATE nor DM_COPY: nothing to do, a failure.
  EXPECT_EQ(properties(nullptr, printer_handle_, name.data(), dm, nullptr, DM_IN_BUFFER), -1);

  ASSERT_EQ(properties(nullptr, printer_handle_, name.data(), dm, nullptr, DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(dm->dmDriverExtra, 1312);
  // A caller's DEVMODE without driver data: the public part alone, and no driver data said.
  Bytes in(out.begin(), out.begin() + 220);
  auto* public_part = reinterpret_cast<DEVMODEW*>(in.data());
  public_part->dmDriverExtra = 0;
  public_part->dmOrientation = DMORIENT_LANDSCAPE;
  public_part->dmFields |= DM_ORIENTATION;
  std::fill(out.begin(), out.end(), 0xEE);
  EXPECT_EQ(properties(nullptr, printer_handle_, name.data(), dm, public_part, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(OrientationOf(out), DMORIENT_LANDSCAPE);
  EXPECT_EQ(dm->dmDriverExtra, 0);
  EXPECT_EQ(out[220], 0xEE);
}

// The silent merge as the spooler calls it, with the size of the caller's
// buffer in the header: a buffer too small for what would be written gets
// nothing, and the size needed.
TEST_F(QueryExportsTest, TheSilentMergeWritesNoMoreThanTheCallersBufferHolds) {
  const auto sheets = Entry<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets");
  const auto properties = Entry<PFN_DrvDocumentProperties>("DrvDocumentProperties");
  ASSERT_NE(sheets, nullptr);
  ASSERT_NE(properties, nullptr);
  std::u16string name = printer_;
  Bytes whole(1532);
  ASSERT_EQ(properties(nullptr, printer_handle_, name.data(), reinterpret_cast<PDEVMODEW>(whole.data()), nullptr,
                       DM_OUT_BUFFER),
            IDOK);
  Bytes public_part(whole.begin(), whole.begin() + 220);
  reinterpret_cast<DEVMODEW*>(public_part.data())->dmDriverExtra = 0;
  const struct {
    const char* what;
    Bytes* in;
    DWORD room;
    LONG answer;
    std::size_t written;  // bytes from the start that may change
  } cases[] = {
      {"room for the DEVMODE", &whole, 1532, 1, 1532},
      {"one byte short of the DEVMODE", &whole, 1531, -1, 0},
      {"no DEVMODE in and room for the public part", nullptr, 220, -1, 0},
      {"the public part into room for it", &public_part, 220, 1, 220},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes out(1532, 0xEE);
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer_handle_;
    header.pszPrinterName = name.data();
    header.pdmIn = c.in ? reinterpret_cast<PDEVMODEW>(c.in->data()) : nullptr;
    header.pdmOut = reinterpret_cast<PDEVMODEW>(out.data());
    header.cbOut = c.room;
    header.fMode = DM_OUT_BUFFER | (c.in ? DM_IN_BUFFER : 0);
    SetLastError(0);
    EXPECT_EQ(sheets(nullptr, reinterpret_cast<LPARAM>(&header)), c.answer);
    EXPECT_EQ(header.cbOut, 1532u);
    if (c.answer < 0) EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(c.written), out.end(),
                            [](std::uint8_t b) { return b == 0xEE; }));
    if (c.answer > 0) EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmSize, 220);
  }
}

// The advanced document properties open the document sheet over the
// caller's DEVMODE and answer the user's choice with OK; Cancel leaves the
// output alone.
TEST_F(QueryExportsTest, AdvancedDocumentPropertiesOpenTheSheetOverTheCallersDevmode) {
  const auto advanced = Entry<PFN_DrvAdvancedDocumentProperties>("DrvAdvancedDocumentProperties");
  const auto properties = Entry<PFN_DrvDocumentProperties>("DrvDocumentProperties");
  ASSERT_NE(advanced, nullptr);
  ASSERT_NE(properties, nullptr);
  std::u16string name = printer_;
  Bytes in(1532);
  ASSERT_EQ(properties(nullptr, printer_handle_, name.data(), reinterpret_cast<PDEVMODEW>(in.data()), nullptr,
                       DM_OUT_BUFFER),
            IDOK);
  ASSERT_EQ(OrientationOf(in), DMORIENT_PORTRAIT);
  EXPECT_EQ(advanced(nullptr, printer_handle_, name.data(), nullptr, reinterpret_cast<PDEVMODEW>(in.data())), TRUE);

  Bytes out(1532, 0);
  {
    SheetSteps steps({[&](HWND frame) { EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), kLandscape))); },
                      click_button(u"OK")});
    EXPECT_EQ(advanced(nullptr, printer_handle_, name.data(), reinterpret_cast<PDEVMODEW>(out.data()),
                       reinterpret_cast<PDEVMODEW>(in.data())),
              TRUE);
  }
  EXPECT_EQ(OrientationOf(out), DMORIENT_LANDSCAPE);
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmDriverExtra, 1312);

  Bytes untouched(1532, 0);
  {
    SheetSteps steps({[&](HWND frame) { EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), kLandscape))); },
                      click_button(u"Cancel")});
    EXPECT_EQ(advanced(nullptr, printer_handle_, name.data(), reinterpret_cast<PDEVMODEW>(untouched.data()),
                       reinterpret_cast<PDEVMODEW>(in.data())),
              FALSE);
  }
  EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(QueryExportsTest, DeviceCapabilitiesAnswerForThePrinterWithAndWithoutADevmode) {
  const auto caps = Entry<PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities");
  ASSERT_NE(caps, nullptr);
  std::u16string name = printer_;
  Bytes devmode = StoredDevmode();
  ASSERT_FALSE(devmode.empty());
  for (PDEVMODEW dm : {static_cast<PDEVMODEW>(nullptr), reinterpret_cast<PDEVMODEW>(devmode.data())}) {
    SCOPED_TRACE(dm ? "with a DEVMODE" : "without");
    EXPECT_EQ(caps(printer_handle_, name.data(), DC_COPIES, nullptr, dm), 999u);
    EXPECT_EQ(caps(printer_handle_, name.data(), DC_COLORDEVICE, nullptr, dm), 1u);
  }
}

// The profile's name is the model's ("VORLC35.ICM", 12 characters with the
// terminator, 24 bytes).
TEST_F(QueryExportsTest, TheColourProfileIsTheModelsProfileFile) {
  const auto query = Entry<PFN_DrvQueryColorProfile>("DrvQueryColorProfile");
  ASSERT_NE(query, nullptr);
  Bytes devmode = StoredDevmode();
  ASSERT_FALSE(devmode.empty());
  auto* dm = reinterpret_cast<PDEVMODEW>(devmode.data());
  const struct {
    const char* what;
    ULONG mode;
    ULONG size;
    BOOL answer;
    ULONG size_after;
    DWORD error;  // 0: not looked at
  } cases[] = {
      {"room for the name", QCP_DEVICEPROFILE, 64, TRUE, 64, 0},
      {"room for the name exactly", QCP_DEVICEPROFILE, 24, TRUE, 24, 0},
      {"one byte too few", QCP_DEVICEPROFILE, 23, FALSE, 24, ERROR_INSUFFICIENT_BUFFER},
      {"another query", 1, 64, FALSE, 64, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    char16_t buffer[32];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    ULONG size = c.size, flags = 0;
    SetLastError(0);
    EXPECT_EQ(query(printer_handle_, dm, c.mode, buffer, &size, &flags), c.answer);
    EXPECT_EQ(size, c.size_after);
    if (c.error) EXPECT_EQ(GetLastError(), c.error);
    if (c.answer) {
      EXPECT_EQ(std::u16string(buffer), u"VORLC35.ICM");
      EXPECT_EQ(flags, QCP_PROFILEDISK);
    } else {
      EXPECT_EQ(buffer[0], u'#');
      EXPECT_EQ(flags, 0u);
    }
  }
  char16_t buffer[32];
  ULONG size = sizeof buffer, flags = 0;
  EXPECT_EQ(query(printer_handle_, nullptr, QCP_DEVICEPROFILE, buffer, &size, &flags), FALSE);
  EXPECT_EQ(query(printer_handle_, dm, QCP_DEVICEPROFILE, buffer, &size, nullptr), FALSE);
}

// The spooler asks before a job prints: the printer's DEVMODE passes; one
// whose private part has another version is refused with the reason, cut
// to the room the spooler gives.
TEST_F(QueryExportsTest, AJobsDevmodeOfAnotherVersionIsRefusedWithItsReason) {
  Bytes devmode = StoredDevmode();
  ASSERT_EQ(devmode.size(), 1532u);
  std::u16string reason;
  EXPECT_TRUE(vplat::query_print(printer_, reinterpret_cast<const DEVMODEW*>(devmode.data()), &reason));
  EXPECT_TRUE(reason.empty());
  EXPECT_TRUE(vplat::query_print(printer_, nullptr, &reason));

  // The private part's version word, at byte 222 of the DEVMODE.
  ASSERT_EQ(devmode[222] | devmode[223] << 8, 0x1010);
  devmode[222] = 0x34;
  devmode[223] = 0x12;
  EXPECT_FALSE(vplat::query_print(printer_, reinterpret_cast<const DEVMODEW*>(devmode.data()), &reason));
  EXPECT_EQ(reason, u"Invalid DEVMODE structure.");

  const auto query = Entry<PFN_DevQueryPrintEx>("DevQueryPrintEx");
  ASSERT_NE(query, nullptr);
  char16_t text[8];
  std::fill(std::begin(text), std::end(text), u'#');
  DEVQUERYPRINT_INFO info{sizeof info, 1, printer_handle_, reinterpret_cast<PDEVMODEW>(devmode.data()), text, 5, 0};
  EXPECT_FALSE(query(&info));
  EXPECT_EQ(std::u16string(text), u"Inva");
  EXPECT_EQ(info.cchNeeded, 27u);
  EXPECT_EQ(text[5], u'#');
  EXPECT_FALSE(query(nullptr));
}

// A value of the printer's data of up to 8 KiB; empty when there is none.
Bytes LargePrinterData(HANDLE printer, const char16_t* name) {
  DWORD type = 0, needed = 0;
  Bytes out(8192);
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, out.data(), static_cast<DWORD>(out.size()),
                      &needed) != ERROR_SUCCESS)
    needed = 0;
  out.resize(needed);
  return out;
}

// An upgraded printer gets an identity and its settings in the current
// layout: the settings extension's snapshot with its tag "NDEV001", the
// version 0x5010 and the block size 3836.
TEST_F(QueryExportsTest, AnUpgradedPrinterHasItsSettingsWrittenInTheCurrentLayout) {
  const auto upgrade = Entry<PFN_DrvUpgradePrinter>("DrvUpgradePrinter");
  ASSERT_NE(upgrade, nullptr);
  std::u16string name = printer_, directory = u"C:\\old";
  DRIVER_UPGRADE_INFO_1 info{name.data(), directory.data()};
  ASSERT_TRUE(vplat::upgrade_printer(printer_, directory));
  // The snapshot is kept in chunks of 768 bytes behind its size, 24 + 3836.
  EXPECT_EQ(LargePrinterData(printer_handle_, u"N_DevSize"), (Bytes{0x14, 0x0F, 0, 0}));
  const Bytes first = LargePrinterData(printer_handle_, u"N_Dev1");
  ASSERT_EQ(first.size(), 768u);
  const Bytes head = {'N', 0, 'D', 0, 'E', 0, 'V', 0, '0', 0, '0', 0, '1', 0, 0, 0,
                      0x10, 0x50, 0, 0, 0xFC, 0x0E, 0, 0};
  EXPECT_EQ(Bytes(first.begin(), first.begin() + 24), head);
  const Bytes identity = LargePrinterData(printer_handle_, u"PRNID");
  EXPECT_EQ(identity.size(), 16u);
  // A second upgrade keeps the identity.
  EXPECT_TRUE(upgrade(1, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(LargePrinterData(printer_handle_, u"PRNID"), identity);

  const struct {
    const char* what;
    DWORD level;
    LPBYTE record;
  } refused[] = {{"level 2", 2, reinterpret_cast<LPBYTE>(&info)}, {"no record", 1, nullptr}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    SetLastError(0);
    EXPECT_FALSE(upgrade(r.level, r.record));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // Who may only print cannot upgrade the printer.
  UseWithoutAdministering();
  SetLastError(0);
  EXPECT_FALSE(upgrade(1, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The model's machine-wide key and its "CreateProcess" value of `type`,
// holding `text` (with its terminator) in `root`.
void SetCreateProcess(HKEY root, std::u16string_view text, DWORD type = REG_SZ) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, u"Software\\Hako Vimla\\KV RMQ Printer Driver", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string value(text);
  ASSERT_EQ(RegSetValueExW(key, u"CreateProcess", 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// A printer made gets its identity and settings, and the program the
// model's machine-wide key names is started (the machine records it):
// named as the application, in a console of its own, shown, inheriting no
// handle.
TEST_F(QueryExportsTest, APrinterMadeStartsTheProgramOfTheMachinesKey) {
  const auto event = Entry<PFN_DrvPrinterEvent>("DrvPrinterEvent");
  ASSERT_NE(event, nullptr);
  SetCreateProcess(HKEY_LOCAL_MACHINE, u"\"C:\\Program Files\\Vimla\\setup.exe\" /printer");
  std::u16string name = printer_;
  vplat::clear_launches();
  EXPECT_TRUE(event(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
  const auto launches = vplat::launches();
  ASSERT_EQ(launches.size(), 1u);
  const vplat::LaunchRecord& start = launches[0];
  EXPECT_EQ(start.kind, vplat::LaunchRecord::Kind::kProcess);
  EXPECT_EQ(start.file, u"C:\\Program Files\\Vimla\\setup.exe");
  EXPECT_EQ(start.parameters, u"\"C:\\Program Files\\Vimla\\setup.exe\" /printer");
  EXPECT_EQ(start.creation_flags, static_cast<DWORD>(CREATE_NEW_CONSOLE));
  EXPECT_EQ(start.startup_size, 104u);
  EXPECT_EQ(start.startup_flags, static_cast<DWORD>(STARTF_USESHOWWINDOW));
  EXPECT_EQ(start.command, static_cast<UINT>(SW_SHOW));
  EXPECT_FALSE(start.inherit_handles);
  EXPECT_EQ(LargePrinterData(printer_handle_, u"PRNID").size(), 16u);
  EXPECT_EQ(LargePrinterData(printer_handle_, u"N_DevSize"), (Bytes{0x14, 0x0F, 0, 0}));
}

// A printer whose settings cannot be stored is made all the same (the event
// answers TRUE), but the error of the step that failed stays the last
// error, for whoever made the printer to name.
TEST_F(QueryExportsTest, APrinterMadeWithoutItsSettingsKeepsTheFailedCallsError) {
  const auto event = Entry<PFN_DrvPrinterEvent>("DrvPrinterEvent");
  ASSERT_NE(event, nullptr);
  std::u16string name = printer_;
  {
    vplat::ScopedFailure full("SetPrinterDataW", ERROR_DISK_FULL);
    SetLastError(ERROR_SUCCESS);
    EXPECT_TRUE(event(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  }
  {
    vplat::ScopedFailure lost("OpenPrinterW", ERROR_INVALID_PRINTER_NAME);
    SetLastError(ERROR_SUCCESS);
    EXPECT_TRUE(event(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  }
}

// What starts nothing, each answering TRUE: a command longer than its 260
// bytes, one in the user's part of the registry only, of another type, one
// whose program is not named by full path (a search would pick it), an
// unclosed quote, and the other events.
TEST_F(QueryExportsTest, APrinterEventStartsNoProgramFromElsewhere) {
  const auto event = Entry<PFN_DrvPrinterEvent>("DrvPrinterEvent");
  ASSERT_NE(event, nullptr);
  // 129 characters and the terminator: 260 bytes, the longest taken.
  const std::u16string longest = u"C:\\t.exe " + std::u16string(129 - 9, u'x');
  const struct {
    const char* what;
    HKEY root;
    std::u16string value;
    DWORD type;
    int event;
    std::size_t started;
  } cases[] = {
      {"260 bytes", HKEY_LOCAL_MACHINE, longest, REG_SZ, PRINTER_EVENT_INITIALIZE, 1},
      {"262 bytes", HKEY_LOCAL_MACHINE, longest + u"x", REG_SZ, PRINTER_EVENT_INITIALIZE, 0},
      {"the user's key", HKEY_CURRENT_USER, u"C:\\t.exe", REG_SZ, PRINTER_EVENT_INITIALIZE, 0},
      {"an expanded text", HKEY_LOCAL_MACHINE, u"C:\\t.exe", REG_EXPAND_SZ, PRINTER_EVENT_INITIALIZE, 0},
      {"a program by name", HKEY_LOCAL_MACHINE, u"setup.exe /printer", REG_SZ, PRINTER_EVENT_INITIALIZE, 0},
      {"an unclosed quote", HKEY_LOCAL_MACHINE, u"\"C:\\t.exe /printer", REG_SZ, PRINTER_EVENT_INITIALIZE, 0},
      {"a connection added", HKEY_LOCAL_MACHINE, u"C:\\t.exe", REG_SZ, PRINTER_EVENT_ADD_CONNECTION, 0},
      {"a printer deleted", HKEY_LOCAL_MACHINE, u"C:\\t.exe", REG_SZ, PRINTER_EVENT_DELETE, 0},
  };
  std::u16string name = printer_;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      HKEY key = nullptr;
      if (RegOpenKeyExW(root, u"Software\\Hako Vimla\\KV RMQ Printer Driver", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        continue;
      RegDeleteValueW(key, u"CreateProcess");
      RegCloseKey(key);
    }
    SetCreateProcess(c.root, c.value, c.type);
    vplat::clear_launches();
    EXPECT_TRUE(event(name.data(), c.event, 0, 0));
    EXPECT_EQ(vplat::launches().size(), c.started);
  }
  vplat::clear_launches();
  std::u16string unknown = u"No such printer";
  EXPECT_TRUE(event(unknown.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_TRUE(vplat::launches().empty());
}

}  // namespace
}  // namespace vorlui_test
