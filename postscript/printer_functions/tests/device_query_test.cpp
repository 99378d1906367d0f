// The device option query of the built tamsfr.kpl against a real SNMP agent
// (snmpd on the loopback address) playing the sample printer: the test opens
// and selects the device through the device-communication module as tamsui
// does, and asks tamsfr for the options with the module's path and the device.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ps_fixture.h"
#include "pscommon/module/module.h"
#include "pscommon/module/printer_functions.h"
#include "pscommon/outside/device_comm.h"
#include "sample_printer.h"
#include "snmp_agent.h"

namespace {

using pscommon::PrinterFunctionId;
constexpr WORD kModel = 9007;

class DeviceQueryTest : public pstest::PsModuleTest {
 protected:
  void SetUp() override {
    Install(PS_TEST_TAMSFR, u"tamsfr.kpl");
    Install(PS_TEST_QELDCM, u"qeldcm.dll");
    ASSERT_TRUE(Start());
    char directory[MAX_PATH] = {};
    ASSERT_TRUE(pscommon::GetDriverDirectoryA(directory, sizeof directory));
    module_path_ = std::string(directory) + "qeldcm.dll";
    ASSERT_TRUE(pscommon::SetDeviceCommModuleName(module_path_.c_str()));
  }
  void TearDown() override {
    if (device_) (void)pscommon::DeviceCommCloseDevice(device_);
    PsModuleTest::TearDown();
  }

  // Opens and selects the agent's device, as the printer page does.
  void Open(const tlx_testing::AgentConfig& config) {
    const std::string why = agent_.start(config);
    ASSERT_TRUE(why.empty()) << "the test agent (snmpd) could not be started: " << why;
    pscommon::DeviceCommParams params{};
    params.size = sizeof params;
    ASSERT_TRUE(pscommon::CallPrinterFunction(PrinterFunctionId::DeviceCommParams, kModel, nullptr, &params));
    device_ = pscommon::DeviceCommOpenDevice("qelaux32.dll", params.probe_module, 0);
    ASSERT_NE(device_, 0u);
    const WORD language = 1036;
    const WORD mode = 1;
    ASSERT_EQ(pscommon::DeviceCommSetAttribute(device_, kvzadc::kLangId, &language), 0u);
    ASSERT_EQ(pscommon::DeviceCommSetAttribute(device_, kvzadc::kMode, &mode), 0u);
    const std::string port = "IP_127.0.0.1:" + std::to_string(agent_.port());
    ASSERT_EQ(pscommon::DeviceCommSelectDevice(device_, nullptr, port.c_str(), "Laser Printer 7400qe",
                                               params.device_identity),
              0u);
  }

  // Function 1003: the pairs as "keyword=value" texts.
  std::vector<std::string> Query(const std::string& path, DWORD* count_out = nullptr) {
    pscommon::DeviceQueryInput input{sizeof input, path.c_str(), device_, 0};
    std::array<const char*, 6> pairs{};
    pscommon::DeviceOptionAnswer answer{0xEEEE, pairs.data(), {}};
    EXPECT_TRUE(pscommon::CallPrinterFunction(PrinterFunctionId::DeviceOptionQuery, kModel, &input, &answer));
    if (count_out) *count_out = answer.pair_count;
    address_ = answer.network_address;
    std::vector<std::string> out;
    for (DWORD i = 0; i < answer.pair_count && i < 3; ++i) out.push_back(std::string(pairs[2 * i]) + "=" + pairs[2 * i + 1]);
    return out;
  }

  tlx_testing::SnmpAgent agent_;
  pscommon::DeviceCommHandle device_ = 0;
  std::string module_path_;
  std::string address_;
};

TEST_F(DeviceQueryTest, TheSamplePrinterAnswersTraysStorageAndMemory) {
  ASSERT_NO_FATAL_FAILURE(Open(probe_testing::sample_printer()));
  // Four input trays, a hard disk, 512 MB less a kilobyte of memory.
  EXPECT_EQ(Query(module_path_), (std::vector<std::string>{"Option1=2TrayModule", "Option2=True", "InstalledMemory=640Meg"}));
  EXPECT_EQ(address_, "127.0.0.1");
}

TEST_F(DeviceQueryTest, APrinterWithoutDisksAnswersNoStorage) {
  // Without the storage table the probe answers both disks as absent.
  ASSERT_NO_FATAL_FAILURE(Open(probe_testing::sample_printer_without("1.3.6.1.2.1.25.2.3")));
  EXPECT_EQ(Query(module_path_),
            (std::vector<std::string>{"Option1=2TrayModule", "Option2=False", "InstalledMemory=640Meg"}));
}

TEST_F(DeviceQueryTest, MemoryBeyondTheLargestOptionAnswersTheSmallest) {
  tlx_testing::AgentConfig config = probe_testing::sample_printer();
  for (auto& object : config.objects)
    if (object.oid == "1.3.6.1.2.1.25.2.2.0") object.value = "1048576";  // 1024 MB in kilobytes
  ASSERT_NO_FATAL_FAILURE(Open(config));
  EXPECT_EQ(Query(module_path_), (std::vector<std::string>{"Option1=2TrayModule", "Option2=True", "InstalledMemory=128Meg"}));
}

TEST_F(DeviceQueryTest, AnotherModulePathIsRefusedAndAnswersNoPairs) {
  ASSERT_NO_FATAL_FAILURE(Open(probe_testing::sample_printer()));
  ASSERT_EQ(Query(module_path_).size(), 3u);
  DWORD count = 0xEEEE;
  const std::string other = module_path_.substr(0, module_path_.size() - 10) + "other.dll";
  EXPECT_TRUE(Query(other, &count).empty());
  EXPECT_EQ(count, 0u);
}

// A caller cannot make tamsfr load a module from elsewhere: its first path
// must name a file in tamsfr's own directory.
TEST_F(DeviceQueryTest, AModuleOutsideTheDriverDirectoryIsNeverLoaded) {
  ASSERT_NO_FATAL_FAILURE(Open(probe_testing::sample_printer()));
  // tamsfr's copy of the library has no path yet; these are its first.
  for (const std::string& path : {std::string("c:\\windows\\temp\\qeldcm.dll"),
                                  module_path_.substr(0, module_path_.size() - 10) + "..\\qeldcm.dll"}) {
    DWORD count = 0xEEEE;
    EXPECT_TRUE(Query(path, &count).empty()) << path;
    EXPECT_EQ(count, 0u);
  }
  EXPECT_EQ(Query(module_path_).size(), 3u);
}

TEST_F(DeviceQueryTest, WithoutTheModuleEveryDeviceCallAnswersMissing) {
  pscommon::ResetDeviceCommModuleName();
  EXPECT_EQ(pscommon::DeviceCommOpenDevice("a", "b", 0), 0u);
  WORD value = 0;
  EXPECT_EQ(pscommon::DeviceCommGetValueBoolean(1, "HardDisk", 0, &value), pscommon::kDeviceCommMissing);
  EXPECT_TRUE(pscommon::SetDeviceCommModuleName(module_path_.c_str()));
  EXPECT_TRUE(pscommon::SetDeviceCommModuleName(module_path_.c_str()));
  EXPECT_FALSE(pscommon::SetDeviceCommModuleName((module_path_ + "x").c_str()));
  EXPECT_FALSE(pscommon::SetDeviceCommModuleName(nullptr));
}

}  // namespace
