// The host's user-interface entry points other than its sheets: the
// DEVMODE without a sheet, conversion, device capabilities, and the
// printer, driver and upgrade events, each handed on to the plug-in.
#include <cstring>

#include "host_fixture.h"
#include "pshost/core/settings.h"
#include "vplat/bytes.h"

using namespace pshost_test;

namespace {

constexpr std::size_t kPluginPart = 16;  // the test plug-in's header and value
constexpr std::uint32_t kPluginDefault = 7;  // its default value
// The three parts lie back to back: public DEVMODE, the host's part, the plug-in's. The tests use
// this sum both as the size the host must report and as the length of a buffer that just fits.
constexpr std::size_t kFullDevmode = sizeof(DEVMODEW) + vplat::pshost::kHostPartSize + kPluginPart;

// The value is the last 4 of the plug-in's 16 bytes, hence offset 12. Nothing is checked here, so
// `dm` must hold at least kFullDevmode bytes.
std::uint32_t plugin_value(const std::vector<BYTE>& dm) {
  return vbytes::load_u32(dm.data() + sizeof(DEVMODEW) + vplat::pshost::kHostPartSize + 12);
}

class EntryTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The base has to run first: it installs the driver and adds the printer opened here.
    printer_ = open_printer();
  }
  void TearDown() override {
    // The handle is closed before the base unloads the user-interface DLL.
    if (printer_) ClosePrinter(printer_);
    HostTest::TearDown();
  }
  // DocumentProperties without a sheet.
  LONG properties(const DEVMODEW* in, std::vector<BYTE>* out, DWORD mode) {
    // A null `out` becomes a null buffer of size 0, which is how a caller asks for the size alone.
    // The header is a local, valid only during the call below.
    DOCUMENTPROPERTYHEADER h{sizeof h, 0, printer_, w(kPrinter), const_cast<DEVMODEW*>(in),
                             out ? reinterpret_cast<PDEVMODEW>(out->data()) : nullptr,
                             out ? static_cast<DWORD>(out->size()) : 0, mode};
    return document_sheets_(nullptr, reinterpret_cast<LPARAM>(&h));
  }
  HANDLE printer_ = nullptr;
};

TEST_F(EntryTest, WithoutASheetTheHostAnswersTheSizeAndTheDefaults) {
  // With no mode and no buffer the result is a byte count, not a CPSUI code.
  EXPECT_EQ(static_cast<LONG>(kFullDevmode), properties(nullptr, nullptr, 0));
  std::vector<BYTE> dm(kFullDevmode);
  EXPECT_EQ(CPSUI_OK, properties(nullptr, &dm, DM_OUT_BUFFER));
  EXPECT_EQ(kPluginDefault, plugin_value(dm));
  const std::vector<std::string> expected = ui_plugin_made({});
  const auto lines = log();
  ASSERT_GE(lines.size(), expected.size());
  // The 7 is the number of lines ui_plugin_made({}) returns and must change with it; the check
  // above keeps the range inside the log. Later lines are not compared.
  EXPECT_EQ(expected, std::vector<std::string>(lines.begin(), lines.begin() + 7));
  // A buffer one byte short is refused.
  std::vector<BYTE> small(kFullDevmode - 1);
  EXPECT_EQ(-1, properties(nullptr, &small, DM_OUT_BUFFER));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
}

TEST_F(EntryTest, ACallersDevmodeIsMergedWithItsPlugInPart) {
  std::vector<BYTE> in(kFullDevmode);
  ASSERT_EQ(CPSUI_OK, properties(nullptr, &in, DM_OUT_BUFFER));
  auto* pub = reinterpret_cast<DEVMODEW*>(in.data());
  // Assigned, not or-ed: duplex is the one public member marked as set.
  pub->dmFields = DM_DUPLEX;
  pub->dmDuplex = DMDUP_VERTICAL;
  // 5 differs from the default 7, so finding it in the output proves that it came from this input.
  vbytes::store_u32(in.data() + sizeof(DEVMODEW) + vplat::pshost::kHostPartSize + 12, 5);
  // Cleared so that the line looked for below can only come from the merging call.
  clear_log();
  std::vector<BYTE> out(kFullDevmode);
  ASSERT_EQ(CPSUI_OK, properties(pub, &out, DM_IN_BUFFER | DM_OUT_BUFFER));
  EXPECT_TRUE(logged("ui.DevMode 4"));
  EXPECT_EQ(5u, plugin_value(out));
  DEVMODEW merged{};
  std::memcpy(&merged, out.data(), sizeof merged);
  EXPECT_EQ(DMDUP_VERTICAL, merged.dmDuplex);
  // Without DM_IN_BUFFER the caller's DEVMODE is not read.
  clear_log();
  // `out` still holds 5 from the merge and `pub` still carries it, so reading 7 afterwards shows
  // that the defaults were written afresh.
  ASSERT_EQ(CPSUI_OK, properties(pub, &out, DM_OUT_BUFFER));
  EXPECT_FALSE(logged("ui.DevMode 4"));
  EXPECT_EQ(kPluginDefault, plugin_value(out));
}

TEST_F(EntryTest, APlugInPartShorterThanThePlugInsIsNotReadPastItsEnd) {
  std::vector<BYTE> in(kFullDevmode);
  ASSERT_EQ(CPSUI_OK, properties(nullptr, &in, DM_OUT_BUFFER));
  // Only 4 bytes of the plug-in's 16 are left; the buffer ends there.
  in.resize(kFullDevmode - 12);
  auto* pub = reinterpret_cast<DEVMODEW*>(in.data());
  // The declared extra size shrinks with the buffer: the host's part plus 16 - 12 = 4 bytes. The
  // DEVMODE thus ends exactly where the vector does.
  pub->dmDriverExtra = static_cast<WORD>(vplat::pshost::kHostPartSize + 4);
  std::vector<BYTE> out(kFullDevmode);
  ASSERT_EQ(CPSUI_OK, properties(pub, &out, DM_IN_BUFFER | DM_OUT_BUFFER));
  EXPECT_TRUE(logged("ui.DevMode 4"));
  // The value would start at byte 12 of a part that has only 4, so the default 7 stays although
  // the plug-in was asked to merge.
  EXPECT_EQ(kPluginDefault, plugin_value(out));
}

TEST_F(EntryTest, ConversionGivesTheDefaultsOrConvertsThePlugInsPart) {
  auto convert = entry<PFN_DrvConvertDevMode>("DrvConvertDevMode");
  std::vector<BYTE> out(kFullDevmode);
  // The size goes in and out: 10 is too small, so the first call fails but leaves the needed size
  // here, and the second succeeds with it.
  LONG size = 10;
  EXPECT_FALSE(convert(w(kPrinter), nullptr, reinterpret_cast<PDEVMODEW>(out.data()), &size, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(static_cast<LONG>(kFullDevmode), size);
  ASSERT_TRUE(convert(w(kPrinter), nullptr, reinterpret_cast<PDEVMODEW>(out.data()), &size, CDM_DRIVER_DEFAULT));
  std::vector<BYTE> in = out;
  // `out` keeps the default 7 while the input gets 9, so a 9 in the output must have been carried
  // over by the conversion.
  vbytes::store_u32(in.data() + sizeof(DEVMODEW) + vplat::pshost::kHostPartSize + 12, 9);
  clear_log();
  ASSERT_TRUE(convert(w(kPrinter), reinterpret_cast<PDEVMODEW>(in.data()), reinterpret_cast<PDEVMODEW>(out.data()),
                      &size, CDM_CONVERT));
  EXPECT_TRUE(logged("ui.DevMode 3"));
  EXPECT_EQ(9u, plugin_value(out));
  // A mode that is neither of the two used above is refused.
  EXPECT_FALSE(convert(w(kPrinter), nullptr, nullptr, &size, 0x40));
}

TEST_F(EntryTest, DeviceCapabilitiesAreTheHostsUnlessThePlugInAnswers) {
  auto caps = entry<PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities");
  // The plug-in's answer wins: the log shows it was handed the host's 9999, yet the caller gets
  // 99.
  EXPECT_EQ(99u, caps(printer_, w(kPrinter), DC_COPIES, nullptr, nullptr));
  EXPECT_TRUE(logged("ui.DeviceCapabilities 18 host 9999"));
  EXPECT_EQ(1u, caps(printer_, w(kPrinter), DC_DUPLEX, nullptr, nullptr));
  // The public paper codes of the PPD's sizes that have one.
  WORD papers[32] = {};
  // A null buffer asks for the count alone. The call that fills the array is told no length, so
  // `papers` must have room for all n codes; 8 are expected.
  const DWORD n = caps(printer_, w(kPrinter), DC_PAPERS, nullptr, nullptr);
  ASSERT_EQ(n, caps(printer_, w(kPrinter), DC_PAPERS, papers, nullptr));
  const std::vector<WORD> expected = {DMPAPER_A3, DMPAPER_A4, DMPAPER_A5, DMPAPER_B4, DMPAPER_B5,
                                      DMPAPER_LETTER, DMPAPER_LEGAL, 3 /* tabloid */};
  // The order of the codes is compared too, not just which ones are present.
  EXPECT_EQ(expected, std::vector<WORD>(papers, papers + n));
}

TEST_F(EntryTest, PrinterDriverAndUpgradeEventsReachThePlugIn) {
  auto printer_event = entry<PFN_DrvPrinterEvent>("DrvPrinterEvent");
  auto driver_event = entry<PFN_DrvDriverEvent>("DrvDriverEvent");
  auto upgrade = entry<PFN_DrvUpgradePrinter>("DrvUpgradePrinter");
  EXPECT_TRUE(printer_event(w(kPrinter), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_TRUE(logged("ui.PrinterEvent 3"));
  // A new printer gets its installable options in printer data.
  std::u16string name = u"FeatureKeywordSize";
  DWORD type = 0, size = 0, needed = 0;
  // The 4 is the room in `size`; success means the value exists and fits. What it holds is not
  // checked.
  EXPECT_EQ(ERROR_SUCCESS, GetPrinterDataW(printer_, name.data(), &type, reinterpret_cast<LPBYTE>(&size), 4, &needed));

  std::vector<BYTE> info(4096);
  ASSERT_TRUE(GetPrinterDriverW(printer_, nullptr, 3, info.data(), static_cast<DWORD>(info.size()), &needed));
  EXPECT_TRUE(driver_event(DRIVER_EVENT_INITIALIZE, 3, info.data(), 0));
  EXPECT_TRUE(logged("ui.DriverEvent 1 level 3"));
  // Event and buffer are those of the accepted call; the level alone differs, so it is the level
  // that is refused.
  EXPECT_FALSE(driver_event(DRIVER_EVENT_INITIALIZE, 2, info.data(), 0));

  DRIVER_UPGRADE_INFO_1 up{w(kPrinter), nullptr};
  EXPECT_TRUE(upgrade(1, reinterpret_cast<LPBYTE>(&up)));
  EXPECT_TRUE(logged("ui.UpgradePrinter 1"));
}

}  // namespace

namespace {

// The host's version as a plug-in reads it: the configuration file of the
// printer's driver, its first translation, its product version.
TEST_F(EntryTest, TheHostsUserInterfaceModuleTellsItsProductVersion) {
  HANDLE printer = open_printer(PRINTER_ACCESS_USE);
  DWORD needed = 0;
  // A first call without a buffer only fetches the needed size; its result is ignored because it
  // is bound to fail.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> driver(needed);
  ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 2, driver.data(), needed, &needed));
  // The path points into `driver`, which must stay alive and unchanged while `config` is in use.
  const LPWSTR config = reinterpret_cast<DRIVER_INFO_2W*>(driver.data())->pConfigFile;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(config, &handle);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(config, handle, size, info.data()));
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), u"\\VarFileInfo\\Translation", &value, &length));
  // The translation is a list of WORD pairs, language then code page, and the first pair is used.
  // `value` points into `info`.
  const auto* pair = static_cast<const WORD*>(value);
  char16_t path[64];
  // Each WORD gives four hex digits: 0x0409 and 0x04b0 make "040904b0". The path is then 16 + 8 +
  // 15 = 39 characters and a terminator, within the 64.
  wsprintfW(path, u"\\StringFileInfo\\%04x%04x\\ProductVersion", pair[0], pair[1]);
  ASSERT_TRUE(VerQueryValueW(info.data(), path, &value, &length));
  const std::u16string version(static_cast<const char16_t*>(value));
  // Only the first character is compared; at() throws on an empty string, which fails the test
  // instead of reading past it.
  EXPECT_EQ(u'5', version.at(0)) << vplat::to_utf8(version);
  ClosePrinter(printer);
}

}  // namespace
