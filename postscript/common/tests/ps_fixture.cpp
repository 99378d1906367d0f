/*
 * Prepares an emulated Windows machine for tests of the PostScript library and cleans up after
 * them. Start installs a built module in the driver directory, loads it and hands its instance to
 * the library; StartLogging stores the debug level in the registry before doing so. The printer
 * fixture builds on that: its SetUp starts the module, writes placeholder driver files, registers
 * the driver and adds one printer. Handles from AddPrinter and Open gather in one list, which is
 * closed before the library is terminated and the module freed.
 */
#include "ps_fixture.h"

#include <fstream>
#include <sstream>

#include "pscommon/module/module.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"

namespace pstest {

// The low byte of each unit goes first, whatever the host's byte order: u"A" gives 41 00, then 00
// 00 as its terminator.
std::vector<std::uint8_t> Utf16Bytes(std::u16string_view text, bool terminated) {
  std::vector<std::uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  if (terminated) bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

// The library was started with host_, so it is terminated before that module is unloaded. A test
// that never called Start has a null host_ and nothing to free.
void PsModuleTest::TearDown() {
  pscommon::TerminateModule();
  if (host_) FreeLibrary(host_);
  host_ = nullptr;
}

std::u16string PsModuleTest::DriverPath(std::u16string_view name) {
  return std::u16string(vplat::kDriverDirectory) + u"\\" + std::u16string(name);
}

// A failed ASSERT leaves this function only, so Start still goes on to load the module.
void PsModuleTest::Install(const char* built, std::u16string_view name) {
  std::string error;
  ASSERT_TRUE(vplat::install_module(built, DriverPath(name), &error)) << error;
}

void PsModuleTest::SetDriverValue(const char16_t* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // EXPECT rather than ASSERT, so that a failed store still reaches RegCloseKey.
  EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  RegCloseKey(key);
}

bool PsModuleTest::Start(const char* built) {
  Install(built, kHostName);
  // A second Start in one test keeps the module already loaded, so the single FreeLibrary in
  // TearDown balances the one load.
  if (!host_) host_ = LoadLibraryW(DriverPath(kHostName).c_str());
  EXPECT_NE(host_, nullptr);
  return pscommon::InitializeModule(host_);
}

void PsModuleTest::StartLogging(DWORD debug_level) {
  SetDriverDword(u"DebugLevel", debug_level);
  ASSERT_TRUE(Start());
}

std::string PsModuleTest::ReadMachineFile(std::u16string_view windows_path) {
  const auto path = vplat::map_path(windows_path);
  if (!path) return {};
  std::ifstream in(*path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void PsPrinterTest::SetUp() {
  ASSERT_TRUE(Start());
  for (const char16_t* file : {u"pscript5.dll", u"ps5ui.dll", u"laser.ppd"}) {
    const auto path = vplat::map_path(DriverPath(file));
    ASSERT_TRUE(path.has_value());
    std::ofstream(*path) << "placeholder\n";
  }
  // AddPrinter names this driver by the same text, so the two literals must stay equal.
  DRIVER_INFO_2W driver{3, const_cast<LPWSTR>(u"Laser Printer 7400qe PS"), const_cast<LPWSTR>(u"Windows x64"),
                        const_cast<LPWSTR>(u"pscript5.dll"), const_cast<LPWSTR>(u"laser.ppd"),
                        const_cast<LPWSTR>(u"ps5ui.dll")};
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver))) << GetLastError();
  printer_ = AddPrinter(u"Laser");
  ASSERT_NE(printer_, nullptr);
}

void PsPrinterTest::TearDown() {
  for (HANDLE handle : handles_) ClosePrinter(handle);
  handles_.clear();
  PsModuleTest::TearDown();
}

HANDLE PsPrinterTest::AddPrinter(std::u16string_view name, std::u16string_view port) {
  // The structure takes writable, NUL-terminated strings, which a view does not promise; these
  // copies live until the call is over.
  std::u16string printer_name(name);
  std::u16string port_name(port);
  PRINTER_INFO_2W info{};
  info.pPrinterName = printer_name.data();
  info.pPortName = port_name.data();
  info.pDriverName = const_cast<LPWSTR>(u"Laser Printer 7400qe PS");
  HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  EXPECT_NE(printer, nullptr) << GetLastError();
  if (printer) handles_.push_back(printer);
  return printer;
}

HANDLE PsPrinterTest::Open(std::u16string_view name, ACCESS_MASK access) {
  std::u16string printer_name(name);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  HANDLE printer = nullptr;
  EXPECT_TRUE(OpenPrinterW(printer_name.data(), &printer, access ? &defaults : nullptr)) << GetLastError();
  if (printer) handles_.push_back(printer);
  return printer;
}

std::pair<DWORD, std::vector<std::uint8_t>> PsPrinterTest::StoredValue(HANDLE printer, const char16_t* name) {
  DWORD type = 0;
  DWORD needed = 0;
  // A value of more than 4096 bytes makes the call fail and so looks missing.
  std::vector<std::uint8_t> bytes(4096);
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, bytes.data(), static_cast<DWORD>(bytes.size()),
                      &needed) != ERROR_SUCCESS)
    return {0, {}};
  bytes.resize(needed);
  return {type, bytes};
}

}  // namespace pstest
