// A machine with the sample printer model installed as a PCL driver, one
// printer of it, the common library set up as in vorlui (module paths,
// resource file, vorldata loaded) and the hooks a store needs from parts
// built apart (default settings, settings conversion) standing in.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "byte_compare.h"
#include "common_fixture.h"
#include "pclcommon/stores/printer_identity.h"
#include "vplat/windows.h"

class StoreTest : public DriverDirectoryTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds a printer of the sample driver; the handle has all access and is
  // closed at the end of the test.
  HANDLE AddPrinter(std::u16string_view name);

  // The per-user base path of the sample model (header item 33), and its
  // machine-wide base path (item 30).
  static constexpr std::u16string_view kUserBase = u"Software\\Hako Vimla\\KV RMQ Printer Driver\\";
  static constexpr std::u16string_view kMachineBase = u"Software\\Hako Vimla\\KV RMQ Printer Driver\\";

  // The per-user key path of a printer, written out from its stored "PRNID"
  // (made first when missing).
  static std::u16string UserKey(HANDLE printer, std::u16string_view subkey = {});

  // A registry value's bytes and type; empty with type REG_NONE when missing.
  static vtest::Bytes RegValue(HKEY root, std::u16string_view key, std::u16string_view name, DWORD* type = nullptr);
  static bool RegKeyExists(HKEY root, std::u16string_view key);
  static void RegSet(HKEY root, std::u16string_view key, std::u16string_view name, DWORD type,
                     const vtest::Bytes& bytes);
  // The names of a key's values in registry order.
  static std::vector<std::u16string> RegValueNames(HKEY root, std::u16string_view key);

  // A printer-data value's bytes; empty when missing.
  static vtest::Bytes PrinterValue(HANDLE printer, std::u16string_view name, DWORD* type = nullptr);
  static void SetPrinterValue(HANDLE printer, std::u16string_view name, DWORD type, const vtest::Bytes& bytes);
  static bool PrinterValueExists(HANDLE printer, std::u16string_view name);

  // Little-endian UTF-16 bytes of a text, without a terminator.
  static vtest::Bytes Utf16(std::u16string_view text);

  HANDLE printer_ = nullptr;
  std::vector<HANDLE> printers_;
  int data_access_loads_ = 0;
};
