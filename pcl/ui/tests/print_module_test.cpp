// vorlui's module entry: the system account's trace log from the first line
// to the last, a module without vorldata that still loads, and the printer's
// upgraded settings record asked of the DLL by its exported name.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "print_fixture.h"
#include "vplat/machine.h"

namespace vorlui_test {
namespace {

class ModuleEntryTest : public PrintFixture {
 protected:
  std::u16string Driver(const char16_t* name) const { return std::u16string(vplat::kDriverDirectory) + u"\\" + name; }
  static std::string Read(const char16_t* windows_path) { return ReadMachineFile(windows_path); }
};

TEST_F(ModuleEntryTest, TheSystemAccountKeepsItsLogFromAttachToDetach) {
  ASSERT_TRUE(vplat::set_machine_fact("UserName", "SYSTEM"));
  TraceOn();
  HMODULE ui = LoadLibraryW(Driver(u"vorlui.dll").c_str());
  ASSERT_NE(ui, nullptr);
  FreeLibrary(ui);
  const std::string log = Read(u"c:\\DEBUG_LOG\\WIN2000\\DDI_PRNUI_SYSTEM_TRACE_LOG.txt");
  const std::size_t first_line_end = log.find("\r\n");
  ASSERT_NE(first_line_end, std::string::npos) << log;
  EXPECT_NE(log.substr(0, first_line_end).find("IN <<DllInitialize_ATTACH"), std::string::npos) << log;
  EXPECT_NE(log.find("OUT>>DllInitialize_DETACH"), std::string::npos) << log;
  EXPECT_EQ(Read(u"c:\\DEBUG_LOG\\WIN2000\\DDI_PRNUI_TRACE_LOG.txt"), "");
}

TEST_F(ModuleEntryTest, AnOrdinaryUserOpensNoSystemLog) {
  TraceOn();
  HMODULE ui = LoadLibraryW(Driver(u"vorlui.dll").c_str());
  ASSERT_NE(ui, nullptr);
  FreeLibrary(ui);
  EXPECT_NE(Read(u"c:\\DEBUG_LOG\\WIN2000\\DDI_PRNUI_TRACE_LOG.txt").find("IN <<DllInitialize_ATTACH"),
            std::string::npos);
  EXPECT_EQ(Read(u"c:\\DEBUG_LOG\\WIN2000\\DDI_PRNUI_SYSTEM_TRACE_LOG.txt"), "");
}

TEST_F(ModuleEntryTest, WithoutVorldataTheModuleLoadsButMakesNoJob) {
  ASSERT_TRUE(DeleteFileW(Driver(u"vorldata.dll").c_str()));
  HMODULE ui = LoadLibraryW(Driver(u"vorlui.dll").c_str());
  ASSERT_NE(ui, nullptr);
  // A printer DC needs the job's settings: its creation fails.
  EXPECT_EQ(MakeDc(), nullptr);
  FreeLibrary(ui);
}

// GetUpgradedPrinterData found by name in the DLL loaded by its file name:
// the size asked without a buffer, a buffer one byte short refused, and a
// buffer of the size filled with the printer's record.
TEST_F(ModuleEntryTest, TheUpgradedRecordIsExportedByNameWithItsSizeQueries) {
  HMODULE ui = LoadLibraryW(Driver(u"vorlui.dll").c_str());
  ASSERT_NE(ui, nullptr);
  using Upgraded = BOOL(WINAPI*)(HANDLE, PVOID, PDWORD);
  const auto upgraded = reinterpret_cast<Upgraded>(GetProcAddress(ui, "GetUpgradedPrinterData"));
  ASSERT_NE(upgraded, nullptr);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(printer_.data(), &printer, nullptr));

  DWORD size = 0;
  EXPECT_TRUE(upgraded(printer, nullptr, &size));
  EXPECT_EQ(size, 4472u);
  std::vector<std::uint8_t> record(4472, 0xCC);
  size = 4471;
  EXPECT_FALSE(upgraded(printer, record.data(), &size));
  EXPECT_EQ(size, 4471u);
  // Without a buffer only the size query of 0 is answered; nothing without a size.
  size = 10;
  EXPECT_FALSE(upgraded(printer, nullptr, &size));
  EXPECT_FALSE(upgraded(printer, record.data(), nullptr));
  EXPECT_EQ(std::count(record.begin(), record.end(), 0xCC), 4472);

  size = 4472;
  ASSERT_TRUE(upgraded(printer, record.data(), &size));
  // The record's head, little-endian: its size 4472 (78 11), then the
  // versions 0x5010 (10 50) and 0x1010 (10 10).
  EXPECT_EQ(std::vector<std::uint8_t>(record.begin(), record.begin() + 6),
            (std::vector<std::uint8_t>{0x78, 0x11, 0x10, 0x50, 0x10, 0x10}));
  ClosePrinter(printer);
  FreeLibrary(ui);
}

}  // namespace
}  // namespace vorlui_test
