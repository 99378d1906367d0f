// What installing, upgrading and removing a printer writes into its data,
// through the host's printer and driver events as the spooler calls them.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pscommon/printerdata/printer_values.h"
#include "ui_fixture.h"
#include "vplat/fault.h"
#include "vplat/machine.h"

using namespace tamsui_test;

namespace {

// Trailing NULs are dropped so that a terminator stored with the value does not count: the eight
// bytes of "abc" and its NUL give three characters. An odd last byte falls away in the division.
std::u16string Text(const std::vector<std::uint8_t>& bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * 2);
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

class PrinterSetupTest : public UiTest {
 protected:
  // The installed printer's values tamsui writes: name, type, and the
  // DWORD or text it holds.
  std::string Values() {
    std::ostringstream out;
    for (const char16_t* name :
         {u"SPLUserModePrinterDriver", u"OEMSupportCapability", u"SupportJobOwnerTool", u"OEMSupportJCL",
          u"OEMSupportPagestack", u"OEMSupportSecurePrint", u"OEMNetAddress", u"OEMLastCheckedPort", u"Protocol"}) {
      // Type 0 prints as missing, so an absent value still takes its line and each expected text
      // has nine lines in the order of the list above. The quotes round text tell a value written
      // empty from one not written.
      const auto [type, bytes] = PrinterData(name);
      out << vplat::to_utf8(name) << " ";
      if (type == 0) out << "missing";
      else if (type == REG_SZ) out << "\"" << vplat::to_utf8(Text(bytes)) << "\"";
      else if (type == REG_BINARY) out << "binary " << bytes.size() << " 0x" << std::hex << PrinterDword(name) << std::dec;
      else out << "dword " << PrinterDword(name);
      out << "\n";
    }
    return out.str();
  }
};

TEST_F(PrinterSetupTest, InstallingWritesTheModelsSupportAndThePortsProtocol) {
  ASSERT_TRUE(InitializePrinter());
  EXPECT_EQ(
      "SPLUserModePrinterDriver \"tamsmon.dll\"\n"
      "OEMSupportCapability binary 16 0x33a70\n"
      "SupportJobOwnerTool dword 0\n"
      "OEMSupportJCL dword 3\n"
      "OEMSupportPagestack dword 0\n"
      "OEMSupportSecurePrint dword 4\n"
      "OEMNetAddress \"\"\n"
      "OEMLastCheckedPort \"IP_192.0.2.7\"\n"
      "Protocol dword 16\n",
      Values());
  const auto [type, id] = PrinterData(u"OEMPrinterID");
  // The identifier is checked by type and length alone, so the test does not depend on which one
  // was written.
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  EXPECT_EQ(36u, Text(id).size());
}

TEST_F(PrinterSetupTest, AnUpgradeLeavesTheAddressAndTheProtocolAlone) {
  const auto upgrade = HostEntry<PFN_DrvUpgradePrinter>("DrvUpgradePrinter");
  // The entry receives a bare byte pointer, so the level passed in the call has to match this
  // structure. InitializePrinter is not called first: the three missing values at the end show
  // that the upgrade did not write them.
  DRIVER_UPGRADE_INFO_1 info{w(kPrinter), nullptr};
  ASSERT_TRUE(upgrade(1, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(
      "SPLUserModePrinterDriver \"tamsmon.dll\"\n"
      "OEMSupportCapability binary 16 0x33a70\n"
      "SupportJobOwnerTool dword 0\n"
      "OEMSupportJCL dword 3\n"
      "OEMSupportPagestack dword 0\n"
      "OEMSupportSecurePrint dword 4\n"
      "OEMNetAddress missing\n"
      "OEMLastCheckedPort missing\n"
      "Protocol missing\n",
      Values());
}

TEST_F(PrinterSetupTest, DeletingThePrinterRemovesItsPerUserSettings) {
  ASSERT_TRUE(InitializePrinter());
  WCHAR key[MAX_PATH] = {};
  ASSERT_TRUE(pscommon::PerUserKeyPath(OpenPrinter(), key, MAX_PATH));
  HKEY created = nullptr;
  // The key is made here so that finding it gone means the event removed it; without this step the
  // last check would pass even if the event did nothing.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created,
                                           nullptr));
  // The test gives up its own handle before the event, so it does not hold open the key that is to
  // be deleted.
  RegCloseKey(created);
  const auto event = HostEntry<PFN_DrvPrinterEvent>("DrvPrinterEvent");
  ASSERT_TRUE(event(w(kPrinter), PRINTER_EVENT_DELETE, 0, 0));
  HKEY opened = nullptr;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened));
}

// A set-up that fails answers FALSE with the error of its own step, not one
// of the sweep of other printers' settings that follows it.
TEST_F(PrinterSetupTest, AFailedSetUpNamesItsOwnError) {
  vplat::ScopedFailure denied("SetPrinterDataW", ERROR_ACCESS_DENIED);
  // The last error is cleared first, so the code read below cannot be left over from the fixture's
  // own set-up.
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(InitializePrinter());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// A model that answers the job-control type but neither the archive support
// nor whether it has archive functions.
class RefusingModelTest : public PrinterSetupTest {
 protected:
  // The refused functions and the log level are set before the test installs the printer, because
  // the installation is what asks the model and writes the log.
  void SetUp() override {
    SetUpMachine(TAMSUI_TEST_FUNCTIONS);
    ASSERT_TRUE(vplat::set_machine_fact("tamsuitest.refuse", "103,101"));
    SetDriverDword(u"DebugLevel", 4);
  }
};

TEST_F(RefusingModelTest, InstallingFailsAfterTheJobControlTypeAndLogsWhy) {
  EXPECT_FALSE(InitializePrinter());
  // The four values written before the refusal stay in place, and the five after it are missing: a
  // failed installation stops where it is and does not take back what it wrote.
  EXPECT_EQ(
      "SPLUserModePrinterDriver \"tamsmon.dll\"\n"
      "OEMSupportCapability binary 16 0x33a70\n"
      "SupportJobOwnerTool dword 0\n"
      "OEMSupportJCL dword 3\n"
      "OEMSupportPagestack missing\n"
      "OEMSupportSecurePrint missing\n"
      "OEMNetAddress missing\n"
      "OEMLastCheckedPort missing\n"
      "Protocol missing\n",
      Values());
  const std::string log = ReadMachineFile(u"c:\\windows\\temp\\tamsui.dll.log");
  EXPECT_NE(std::string::npos, log.find("Not support OUPF_FUNCID_GETSUPPORTTYPE_PAGESTACK. wPrnType=[9007]")) << log;
  EXPECT_NE(std::string::npos, log.find("Not support OUPF_FUNCID_ISSUPPORTPKFUNC. wPrnType=[9007]")) << log;
}

}  // namespace
