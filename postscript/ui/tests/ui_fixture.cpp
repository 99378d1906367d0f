/*
 * Builds the simulated machine on which the plug-in's dialogs are tested, and drives them through
 * the host driver. Setting up installs the driver's files, registers the driver and a printer, and
 * loads the host's user-interface module, whose entry points the tests then call. The sheet
 * fixture adds compstui and plays a list of steps on the sheet while it is open. Printer handles
 * opened on the way are collected in one list and closed at teardown. The host's call log is
 * cleared once setup is done, so that a test reads only what came after.
 */
#include "ui_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "pscommon/module/module.h"
#include "sample_printer.h"
#include "snmp_agent.h"
#include "vplat/launch_services.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "system_modules.h"
#include "vplat/user/driver.h"

namespace tamsui_test {

// The order matters: a printer can only be added for a driver that is already registered, and the
// driver's registration names the files copied just before it.
void UiTest::SetUpMachine(const char* functions) {
  const std::u16string dir(vplat::kDriverDirectory);
  Install(TAMSUI_TEST_PSCRIPT5, u"PSCRIPT5.DLL");
  Install(TAMSUI_TEST_PS5UI, u"PS5UI.DLL");
  Install(TAMSUI_TEST_TAMSUI, u"tamsui.dll");
  Install(functions, u"tamsfr.kpl");
  std::filesystem::copy_file(TAMSUI_TEST_PPD, *vplat::map_path(dir + u"\\OR7400QE.PPD"));
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // driver is registered. The INI file is what names tamsui.dll to the host as its user-interface
  // plug-in.
  std::ofstream(*vplat::map_path(dir + u"\\OR7400QE.INI")) << "[OEMFiles]\nOEMConfigFile1=tamsui.dll\n";
  ASSERT_TRUE(vplat::set_machine_fact("pshost.record", "1"));

  std::u16string deps = u"OR7400QE.INI";
  // Dependent files are a list of strings closed by an empty one. The NUL added here ends the
  // name, and the string's own terminator ends the list.
  deps += u'\0';
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = w(kDriver);
  di.pEnvironment = w(u"Windows x64");
  di.pDriverPath = w(u"PSCRIPT5.DLL");
  di.pDataFile = w(u"OR7400QE.PPD");
  di.pConfigFile = w(u"PS5UI.DLL");
  di.pDependentFiles = deps.data();
  di.pDefaultDataType = w(u"RAW");
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) << GetLastError();
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = w(kPrinter);
  // The port names an address reserved for documentation, so no real device is expected behind it;
  // tests that need one to answer call MovePrinterToAgent.
  pi.pPortName = w(u"IP_192.0.2.7");
  pi.pDriverName = w(kDriver);
  pi.pPrintProcessor = w(u"winprint");
  pi.pDatatype = w(u"RAW");
  pi.Attributes = PRINTER_ATTRIBUTE_QUEUED;
  HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  ASSERT_NE(nullptr, added) << GetLastError();
  ClosePrinter(added);

  host_ui_ = LoadLibraryW((dir + u"\\PS5UI.DLL").c_str());
  ASSERT_NE(nullptr, host_ui_);
  ASSERT_TRUE(Start(TAMSUI_TEST_TAMSUI));
  ClearCalls();
}

// Handles and windows go first and the host module last, so that its code is still loaded while
// they are being closed.
void UiTest::TearDown() {
  for (HANDLE h : printers_) ClosePrinter(h);
  printers_.clear();
  for (HWND h : vplat::ui::top_level_windows()) DestroyWindow(h);
  PsModuleTest::TearDown();
  if (host_ui_) FreeLibrary(host_ui_);
  host_ui_ = nullptr;
}

// The fixture owns the handle and closes it in TearDown, so callers must not close it. A failed
// open is recorded as a test failure and returns null.
HANDLE UiTest::OpenPrinter(ACCESS_MASK access) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  HANDLE h = nullptr;
  EXPECT_TRUE(OpenPrinterW(w(kPrinter), &h, &defaults)) << GetLastError();
  if (h) printers_.push_back(h);
  return h;
}

// A log that does not exist reads as no calls, which is also the state right after ClearCalls.
std::vector<std::string> UiTest::Calls() const {
  std::vector<std::string> lines;
  std::ifstream in(*vplat::map_path(u"c:\\pshost-calls.log"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void UiTest::ClearCalls() const { std::filesystem::remove(*vplat::map_path(u"c:\\pshost-calls.log")); }

void UiTest::InstallRenderingPlugIn() {
  Install(TAMSUI_TEST_TAMSREND, u"tamsrend.dll");
  // Opening the stream empties the old file, so the line for the user-interface plug-in has to be
  // written again beside the new one.
  std::ofstream(*vplat::map_path(std::u16string(vplat::kDriverDirectory) + u"\\OR7400QE.INI"))
      << "[OEMFiles]\nOEMConfigFile1=tamsui.dll\nOEMDriverFile1=tamsrend.dll\n";
}

BOOL UiTest::InitializePrinter() {
  const auto event = HostEntry<PFN_DrvPrinterEvent>("DrvPrinterEvent");
  return event ? event(w(kPrinter), PRINTER_EVENT_INITIALIZE, 0, 0) : FALSE;
}

// The first call passes no buffer and only learns the size, 4 for a DWORD; the second fetches the
// bytes. If that one fails, as for a missing name, the answer is type 0 and no bytes.
std::pair<DWORD, std::vector<std::uint8_t>> UiTest::PrinterData(const char16_t* name) {
  HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
  DWORD type = 0;
  DWORD needed = 0;
  GetPrinterDataW(printer, w(name), &type, nullptr, 0, &needed);
  std::vector<std::uint8_t> bytes(needed);
  if (GetPrinterDataW(printer, w(name), &type, bytes.data(), needed, &needed) != ERROR_SUCCESS) return {0, {}};
  return {type, bytes};
}

// A missing or too short value reads as 0; a test that must tell that from a stored 0 uses
// PrinterData.
DWORD UiTest::PrinterDword(const char16_t* name) {
  const auto [type, bytes] = PrinterData(name);
  DWORD value = 0;
  if (bytes.size() >= sizeof value) std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

// The size counts NULs inside the string but not its own terminator, so the closing NUL has to be
// part of `records`. The same size is stored as a second value beside the data.
void UiTest::InstallOptions(std::string records) {
  DWORD size = static_cast<DWORD>(records.size());
  HANDLE printer = OpenPrinter();
  ASSERT_EQ(SetPrinterDataW(printer, w(u"FeatureKeyword"), REG_BINARY, reinterpret_cast<LPBYTE>(records.data()), size),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_EQ(SetPrinterDataW(printer, w(u"FeatureKeywordSize"), REG_DWORD, reinterpret_cast<LPBYTE>(&size), sizeof size),
            static_cast<DWORD>(ERROR_SUCCESS));
}

void SheetTest::SetUpMachine(const char* functions) {
  UiTest::SetUpMachine(functions);
  std::string error;
  ASSERT_TRUE(vplat::system::install_system_modules(&error)) << error;
  compstui_module_ = LoadLibraryW(u"compstui.dll");
  compstui_ = reinterpret_cast<PFN_CommonPropertySheetUIW>(GetProcAddress(compstui_module_, "CommonPropertySheetUIW"));
  ASSERT_NE(nullptr, compstui_);
}

// The agent is started first because its port number is needed for the port's name. The printer is
// then deleted and added again under the same name, so OpenPrinter finds the new one, and
// initialised as after a normal installation.
void SheetTest::MovePrinterToAgent(tlx_testing::SnmpAgent& agent, std::u16string& port) {
  const std::string why = agent.start(probe_testing::sample_printer());
  ASSERT_TRUE(why.empty()) << "the test agent (snmpd) could not be started: " << why;
  HANDLE old = OpenPrinter();
  ASSERT_TRUE(DeletePrinter(old)) << GetLastError();
  const std::string ascii = "IP_127.0.0.1:" + std::to_string(agent.port());
  port.assign(ascii.begin(), ascii.end());
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = w(kPrinter);
  pi.pPortName = port.data();
  pi.pDriverName = w(kDriver);
  pi.pPrintProcessor = w(u"winprint");
  pi.pDatatype = w(u"RAW");
  pi.Attributes = PRINTER_ATTRIBUTE_QUEUED;
  HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  ASSERT_NE(nullptr, added) << GetLastError();
  ClosePrinter(added);
  ASSERT_TRUE(InitializePrinter());
}

void SheetTest::TearDown() {
  if (compstui_module_) FreeLibrary(compstui_module_);
  compstui_module_ = nullptr;
  UiTest::TearDown();
}

// The output buffer is cleared on each call, so devmode_ holds the result of the latest sheet
// only. The return value is compstui's answer; the separate result word is dropped.
LONG SheetTest::Document(std::vector<Step> steps, const std::vector<BYTE>* in) {
  devmode_.assign(8192, 0);
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = OpenPrinter();
  header.pszPrinterName = w(kPrinter);
  header.pdmOut = reinterpret_cast<PDEVMODEW>(devmode_.data());
  header.cbOut = static_cast<DWORD>(devmode_.size());
  header.fMode = DM_OUT_BUFFER;
  if (in) {
    header.pdmIn = reinterpret_cast<PDEVMODEW>(const_cast<BYTE*>(in->data()));
    header.fMode |= DM_IN_BUFFER;
  }
  // This object must stay alive until compstui returns, because the steps are played while the
  // sheet is open.
  vplat::testing::SheetSteps s(std::move(steps));
  DWORD result = 0;
  return compstui_(nullptr, HostEntry<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets"),
                   reinterpret_cast<LPARAM>(&header), &result);
}

LONG SheetTest::Device(std::vector<Step> steps, DWORD flags) {
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = OpenPrinter();
  header.pszPrinterName = w(kPrinter);
  header.Flags = static_cast<WORD>(flags);
  vplat::testing::SheetSteps s(std::move(steps));
  DWORD result = 0;
  return compstui_(nullptr, HostEntry<PFN_DrvDevicePropertySheets>("DrvDevicePropertySheets"),
                   reinterpret_cast<LPARAM>(&header), &result);
}

// The step keeps the pointer and not a copy of the text, so the text must live until the step has
// run; a string literal does. A failed choice is recorded and the later steps still run.
Step ChooseItem(const char16_t* text) {
  return [text](HWND frame) {
    using namespace vplat::testing;
    EXPECT_TRUE(vplat::ui::choose(tree_view(current_page(frame)), text)) << vplat::to_utf8(text);
  };
}

Step ChooseOption(const char16_t* text) {
  return [text](HWND frame) {
    EXPECT_TRUE(vplat::ui::choose(GetDlgItem(vplat::testing::current_page(frame), 1002), text))
        << vplat::to_utf8(text);
  };
}

Step ExpandItem(const char16_t* text) {
  return [text](HWND frame) {
    // The item is chosen first because the arrow key acts on the selected branch.
    ChooseItem(text)(frame);
    EXPECT_TRUE(vplat::ui::press(VK_RIGHT));
  };
}

Step SavePicture(const char* file) {
  return [file](HWND frame) {
    const std::filesystem::path pictures(TAMSUI_TEST_PICTURES);
    std::filesystem::create_directories(pictures);
    std::string error;
    EXPECT_TRUE(vplat::ui::save_png(frame, pictures / file, &error)) << error;
  };
}

HANDLE PluginActivationContext() {
  HANDLE plugin_context = nullptr;
  // The loop does not stop at the first match, so when the plug-in's module has created several
  // contexts the latest one is returned.
  for (const auto& record : vplat::activation_records())
    if (record.event == vplat::ActivationRecord::Event::kCreate && record.source.ends_with(u"tamsui.dll"))
      plugin_context = record.context;
  return plugin_context;
}

}  // namespace tamsui_test
