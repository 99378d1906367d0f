// The C API's handle, arguments and commands, without a device.
#include <gtest/gtest.h>

#include <string>

#include "qelprobe3/dsq_api.h"
#include "vplat/fault.h"

namespace {

class ProbeApi : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DSQInit(&h_), NTlxResult::eSuccess); }
  void TearDown() override { EXPECT_EQ(DSQUnInit(h_), NTlxResult::eSuccess); }
  CDSQHandle* h_ = nullptr;
};

TEST(ProbeApiHandle, InitNeedsItsOutPointerAndUnInitTakesNull) {
  EXPECT_EQ(DSQInit(nullptr), NTlxResult::eInvalidArgument);
  EXPECT_EQ(DSQUnInit(nullptr), NTlxResult::eSuccess);
}

TEST_F(ProbeApi, NullArgumentsAreBadArguments) {
  char buf[256];
  LONG l = 0;
  DSQPrinterInfo printer;
  const struct {
    const char* what;
    NTlxResult::ECode got;
  } cases[] = {
      {"CommandString handle", DSQCommandString(nullptr, "CmdSetCommunityFind", "x")},
      {"CommandString command", DSQCommandString(h_, nullptr, "x")},
      {"CommandString text", DSQCommandString(h_, "CmdSetCommunityFind", nullptr)},
      {"FindDeviceSNMP handle", DSQFindDeviceSNMP(nullptr, "127.0.0.1", 1, 0, 0, &l)},
      {"FindDeviceSNMP count", DSQFindDeviceSNMP(h_, "127.0.0.1", 1, 0, 0, nullptr)},
      {"FindAddFilter text", DSQFindAddFilter(h_, nullptr)},
      {"InitDevice address", DSQInitDevice(h_, nullptr, 1, 0, 0)},
      {"InitDevice handle", DSQInitDevice(nullptr, "127.0.0.1", 1, 0, 0)},
      {"RefreshOptions handle", DSQRefreshOptions(nullptr)},
      {"Boolean out", DSQGetOptionValueBoolean(h_, "HardDisk", 0, nullptr)},
      {"Integer out", DSQGetOptionValueInteger(h_, "NumberOfInputTray", 0, nullptr)},
      {"UInteger out", DSQGetOptionValueUInteger(h_, "NumberOfInputTray", 0, nullptr)},
      {"String buffer", DSQGetOptionValueString(h_, "SysName", 0, nullptr)},
      {"String handle", DSQGetOptionValueString(nullptr, "SysName", 0, buf)},
      {"NumberOfStorageInfo count", DSQGetNumberOfStorageInfo(h_, nullptr)},
      {"StorageInfo row", DSQGetStorageInfo(h_, 0, nullptr)},
      {"PrinterInfo handle", DSQGetPrinterInfo(nullptr, &printer)},
      {"JobInfo kind 3", DSQGetNumberOfJobInfo(h_, 3, &l)},
      {"CharSet which 2", DSQGetCharSet(h_, 2, &l)},
      {"CommandInteger value 0", DSQCommandInteger(h_, "Anything", 0)},
      {"CommandInteger handle", DSQCommandInteger(nullptr, "Anything", 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got, NTlxResult::eInvalidArgument);
  }
  EXPECT_EQ(DSQIsSupportedOID(nullptr, "1.3"), -2);
  EXPECT_EQ(DSQGetDeviceNext(h_, nullptr, buf, buf, buf), 0);
}

TEST_F(ProbeApi, CommandsAreComparedExactly) {
  EXPECT_EQ(DSQCommandString(h_, "CmdSetCommunityFind", "public"), NTlxResult::eSuccess);
  EXPECT_EQ(DSQCommandString(h_, "CmdSetCommunityGetOption", "public"), NTlxResult::eSuccess);
  EXPECT_EQ(DSQCommandString(h_, "cmdsetcommunityfind", "public"), NTlxResult::eUnknown);
  EXPECT_EQ(DSQCommandString(h_, "CmdSetCommunityFind ", "public"), NTlxResult::eUnknown);
  EXPECT_EQ(DSQCommandInteger(h_, "CmdSetCommunityFind", 1), NTlxResult::eUnknown);
  // A community must be shorter than 256 bytes; a longer one is not cut.
  EXPECT_EQ(DSQCommandString(h_, "CmdSetCommunityFind", std::string(255, 'c').c_str()), NTlxResult::eSuccess);
  EXPECT_EQ(DSQCommandString(h_, "CmdSetCommunityFind", std::string(256, 'c').c_str()),
            NTlxResult::eInvalidArgument);
}

TEST_F(ProbeApi, WithoutABoundDeviceOptionsAreNotInitialised) {
  char buf[256] = "unchanged";
  LONG l = 7;
  ULONG u = 7;
  SHORT s = 7;
  EXPECT_EQ(DSQRefreshOptions(h_), NTlxResult::eNotInitialized);
  EXPECT_EQ(DSQGetOptionValueString(h_, "SysName", 0, buf), NTlxResult::eNotInitialized);
  EXPECT_EQ(DSQGetOptionValueInteger(h_, "NumberOfInputTray", 0, &l), NTlxResult::eNotInitialized);
  EXPECT_EQ(DSQGetOptionValueUInteger(h_, "NumberOfInputTray", 0, &u), NTlxResult::eNotInitialized);
  EXPECT_EQ(DSQGetOptionValueBoolean(h_, "HardDisk", 0, &s), NTlxResult::eNotInitialized);
  EXPECT_STREQ(buf, "unchanged");
  EXPECT_EQ(l, 7);
  EXPECT_EQ(DSQIsSupportedOID(h_, "1.3.6.1.4.1.57213"), 0);
}

TEST_F(ProbeApi, InitDeviceRefusesAddressesThatDoNotParseOrMatchTheProtocol) {
  const struct {
    const char* address;
    LONG protocol;
  } cases[] = {
      {"192.0.2.300", 1},             // a part above 255
      {"00000001:0000c0a80001", 1},   // IPX form, IP protocol
      {"127.0.0.1", 2},               // IP form, IPX protocol
      {"127.0.0.1", 3},               // no such protocol
      {"127.0.0", 1},
      {"127.0.0.1.5", 1},
      {"-1.0.0.1", 1},
      {" 127.0.0.1", 1},
      {"0000001:0000c0a80001", 2},    // seven digits of network
      {"printer.example", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(DSQInitDevice(h_, c.address, c.protocol, 0, 0), NTlxResult::eInvalidArgument);
  }
  EXPECT_EQ(DSQRefreshOptions(h_), NTlxResult::eNotInitialized);  // nothing was bound
}

TEST_F(ProbeApi, IpxDevicesAreUnavailable) {
  // The address is taken, but the transport has no IPX: the check of the
  // device fails with the transport's code, and the option stays bound.
  EXPECT_EQ(DSQInitDevice(h_, "00000001:0000C0A80001", 2, 0, 0), NTlxResult::eUnavailable);
  EXPECT_EQ(DSQRefreshOptions(h_), NTlxResult::eUnavailable);
}

TEST_F(ProbeApi, FindDeviceChecksProtocolBeforeAddress) {
  LONG count = 5;
  EXPECT_EQ(DSQFindDeviceSNMP(h_, "127.0.0.1", 3, 0, 0, &count), NTlxResult::eUnknown);
  EXPECT_EQ(DSQFindDeviceSNMP(h_, "127.0.0.1", 2, 0, 0, &count), NTlxResult::eInvalidArgument);
  EXPECT_EQ(DSQFindDeviceSNMP(h_, "127.0.0.256", 1, 0, 0, &count), NTlxResult::eInvalidArgument);
  char a[32], m[64], t[1], o[64];
  EXPECT_EQ(DSQGetDeviceNext(h_, a, m, t, o), 0);  // no search yet
}

TEST_F(ProbeApi, EveryStatusQueryAnswersNotInitialised) {
  LONG count = 0;
  DSQStorageInfo storage;
  DSQDeviceInfo device;
  DSQInputTrayInfo input;
  DSQOutputTrayInfo output;
  DSQTonerInfo toner;
  DSQAlertInfo alert;
  DSQJobInfo job;
  DSQPrinterInfo printer;
  const NTlxResult::ECode got[] = {
      DSQGetNumberOfStorageInfo(h_, &count),   DSQGetNumberOfDeviceInfo(h_, &count),
      DSQGetNumberOfInputTrayInfo(h_, &count), DSQGetNumberOfOutputTrayInfo(h_, &count),
      DSQGetNumberOfTonerInfo(h_, &count),     DSQGetNumberOfAlertInfo(h_, &count),
      DSQGetNumberOfJobInfo(h_, 0, &count),    DSQGetNumberOfJobInfo(h_, 2, &count),
      DSQGetStorageInfo(h_, 0, &storage),      DSQGetDeviceInfo(h_, 0, &device),
      DSQGetInputTrayInfo(h_, 0, &input),      DSQGetOutputTrayInfo(h_, 0, &output),
      DSQGetTonerInfo(h_, 0, &toner),          DSQGetAlertInfo(h_, 0, &alert),
      DSQGetJobInfo(h_, 0, &job),              DSQGetPrinterInfo(h_, &printer),
      DSQGetCharSet(h_, 0, &count),            DSQGetCharSet(h_, 1, &count),
  };
  for (std::size_t i = 0; i < std::size(got); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i], NTlxResult::eNotInitialized);
  }
}

TEST(ProbeApiTransport, OnlyIpIsAvailable) {
  EXPECT_EQ(DSQTransportAvailable(1), 1);
  EXPECT_EQ(DSQTransportAvailable(2), 0);
  vplat::reset_call_counts();
  EXPECT_EQ(DSQTransportAvailable(3), 0);
  EXPECT_EQ(DSQTransportAvailable(0), 0);
  EXPECT_EQ(vplat::call_count("tlx_create_data_gram_socket"), 0u);  // the transport was not asked
  EXPECT_EQ(DSQTransportAvailable(1), 1);
  EXPECT_EQ(vplat::call_count("tlx_create_data_gram_socket"), 1u);
}

}  // namespace
