// vorlui's module entry: the system account's trace log from the first line
// to the last, and a module without vorldata that still loads.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vorlui_test
