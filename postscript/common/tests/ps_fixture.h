// A fresh machine with a stand-in PostScript module in its driver directory
// (the string table the common library reads of its own module, and a
// version resource), whose instance starts the library as a module's DLL
// entry would.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "temp_machine.h"
#include "vplat/spooler.h"
#include "vplat/windows.h"

namespace pstest {

// The UTF-16LE bytes of a text, with its terminator when asked.
std::vector<std::uint8_t> Utf16Bytes(std::u16string_view text, bool terminated = true);

// The driver's machine-wide key, as the stand-in module's string 1 names it.
inline constexpr const char16_t* kDriverKey = u"Software\\Orvo\\Orvo PostScript Printer Driver\\";
// The stand-in module's file, and its log file.
inline constexpr std::u16string_view kHostName = u"tamstest.dll";
inline constexpr std::u16string_view kLogPath = u"c:\\windows\\temp\\tamstest.dll.log";

class PsModuleTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // The Windows path of `name` in the driver directory.
  static std::u16string DriverPath(std::u16string_view name);
  // Copies the built file `built` into the driver directory as `name`.
  static void Install(const char* built, std::u16string_view name);
  // Stores a value under the driver's machine-wide key.
  static void SetDriverValue(const char16_t* name, DWORD type, const void* data, DWORD size);
  static void SetDriverDword(const char16_t* name, DWORD value) {
    SetDriverValue(name, REG_DWORD, &value, sizeof value);
  }
  // Installs the stand-in module (or `built`) as tamstest.dll, loads it and
  // starts the library with its instance: InitializeModule's answer.
  bool Start(const char* built = PS_TEST_HOST);
  // Start with the log on at `debug_level`.
  void StartLogging(DWORD debug_level);

  // The whole content of a file of the machine; empty when it is missing.
  static std::string ReadMachineFile(std::u16string_view windows_path);
  static std::string ReadLog() { return ReadMachineFile(kLogPath); }

  vplat::testing::TempMachine machine_;
  HMODULE host_ = nullptr;
};

// The same with local printers of a PostScript driver (placeholder driver
// files) on a started module.
class PsPrinterTest : public PsModuleTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds a printer on `port`; its handle has full access and is closed at
  // the end.
  HANDLE AddPrinter(std::u16string_view name, std::u16string_view port = u"FILE:");
  // Opens a printer with the given access (0: without defaults).
  HANDLE Open(std::u16string_view name, ACCESS_MASK access = 0);
  // A value of the printer's data as stored: its type and bytes; type 0 when
  // it is missing.
  static std::pair<DWORD, std::vector<std::uint8_t>> StoredValue(HANDLE printer, const char16_t* name);

  HANDLE printer_ = nullptr;

 private:
  std::vector<HANDLE> handles_;
};

}  // namespace pstest
