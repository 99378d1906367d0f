// The C API's handle, arguments and commands, without a device.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "process.h"
#include "qelprobe3/dsq_api.h"
#include "snmp_agent.h"
#include "tlx_failure.h"
#include "vplat/fault.h"

namespace {

// Gives each test a new handle without a device. If DSQInit fails, the test body is skipped but
// TearDown still runs; h_ is then null, which DSQUnInit accepts.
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

// No device is bound, yet the answer is eInvalidArgument and not eNotInitialized: the arguments
// are checked first. The calls all run while the table is being built; the loop only compares
// their results.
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
  // A null handle gives -2 here, distinct from the 0 that a handle without a device answers.
  EXPECT_EQ(DSQIsSupportedOID(nullptr, "1.3"), -2);
  EXPECT_EQ(DSQGetDeviceNext(h_, nullptr, buf, buf, buf), 0);
}

// A change of case or a trailing space makes a command unknown, and a command that takes a text is
// unknown to DSQCommandInteger.
TEST_F(ProbeApi, CommandsAreComparedExactly) {
  EXPECT_EQ(DSQCommandString(h_, "CmdSetCommunityFind", "public"), NTlxResult::eSuccess);
  EXPECT_EQ(DSQCommandString(h_, "CmdSetCommunityGetOption", "public"), NTlxResult::eSuccess);
  EXPECT_EQ(DSQCommandString(h_, "cmdsetcommunityfind", "public"), NTlxResult::eUnknown);
  EXPECT_EQ(DSQCommandString(h_, "CmdSetCommunityFind ", "public"), NTlxResult::eUnknown);
  EXPECT_EQ(DSQCommandInteger(h_, "CmdSetCommunityFind", 1), NTlxResult::eUnknown);
  // A community must be shorter than 256 bytes; a longer one is not cut.
  EXPECT_EQ(DSQCommandString(h_, "CmdSetCommunityFind", std::string(255, 'c').c_str()), NTlxResult::eSuccess);
  // 255 characters and the closing zero fill 256 bytes exactly; 256 characters would need 257.
  EXPECT_EQ(DSQCommandString(h_, "CmdSetCommunityFind", std::string(256, 'c').c_str()),
            NTlxResult::eInvalidArgument);
}

// The outputs start with marker values, so the checks on buf and l show that a refused call writes
// nothing to them.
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
  // Answers plain 0 here, not an error code.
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
  // A handle with nothing bound would answer eNotInitialized here.
  EXPECT_EQ(DSQRefreshOptions(h_), NTlxResult::eUnavailable);
}

// With protocol 3 the address is fine, so eUnknown can only come from the protocol check; were the
// address matched first, the answer would be eInvalidArgument. DSQInitDevice differs and gives
// eInvalidArgument for protocol 3.
TEST_F(ProbeApi, FindDeviceChecksProtocolBeforeAddress) {
  LONG count = 5;
  EXPECT_EQ(DSQFindDeviceSNMP(h_, "127.0.0.1", 3, 0, 0, &count), NTlxResult::eUnknown);
  EXPECT_EQ(DSQFindDeviceSNMP(h_, "127.0.0.1", 2, 0, 0, &count), NTlxResult::eInvalidArgument);
  EXPECT_EQ(DSQFindDeviceSNMP(h_, "127.0.0.256", 1, 0, 0, &count), NTlxResult::eInvalidArgument);
  char a[32], m[64], t[1], o[64];
  EXPECT_EQ(DSQGetDeviceNext(h_, a, m, t, o), 0);  // no search yet
}

// Handle, outputs, kinds and indexes are valid, which leaves the unbound device as the only reason
// to refuse.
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
    // The trace shows the position in got, counted from 0: 8 is DSQGetStorageInfo.
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i], NTlxResult::eNotInitialized);
  }
}

TEST(ProbeApiTransport, OnlyIpIsAvailable) {
  EXPECT_EQ(DSQTransportAvailable(1), 1);
  EXPECT_EQ(DSQTransportAvailable(2), 0);
  // Resets the counters, so the counts below cover only the calls from here on. Protocols 3 and 0
  // are answered without a socket, while protocol 1 creates exactly one each time it is asked.
  vplat::reset_call_counts();
  EXPECT_EQ(DSQTransportAvailable(3), 0);
  EXPECT_EQ(DSQTransportAvailable(0), 0);
  EXPECT_EQ(vplat::call_count("tlx_create_data_gram_socket"), 0u);  // the transport was not asked
  EXPECT_EQ(DSQTransportAvailable(1), 1);
  EXPECT_EQ(vplat::call_count("tlx_create_data_gram_socket"), 1u);
}

// A failed step of the transport goes to its log as one line with the step's
// own text and code, and that code is the call's result.
TEST(ProbeApiTransport, AFailedStepIsLoggedWithItsText) {
  const std::string dir = tlx_testing::make_temp_dir("qelprobe3-log");
  ASSERT_FALSE(dir.empty());
  const std::string log = dir + "/tlx.log";
  // Nobody listens there: no step that is not made to fail gets an answer.
  const std::uint32_t parameter2 = std::uint32_t{tlx_testing::free_udp_port()} << 16;
  // search chooses the call that reaches the step: the get-data steps run in the device check of
  // DSQInitDevice, the find steps in DSQFindDeviceSNMP. The -7 in each line is the value of
  // eNetwork, the code injected below.
  const struct {
    const char* operation;
    bool search;
    const char* line;
  } cases[] = {
      {"tlx_create_get_data", false, "[DSQ] level 1: tlx_create_get_data() (code -7)"},
      {"ITlxGetData::init", false, "[DSQ] level 1: pGetData->init() (code -7)"},
      {"ITlxGetData::add_oid_string", false, "[DSQ] level 1: pGetData->add_oid_string() (code -7)"},
      {"ITlxGetData::get_data", false, "[DSQ] level 1: pGetData->get_data() (code -7)"},
      {"tlx_create_find_device_snmp", true, "[DSQ] level 1: tlx_create_find_device_snmp() (code -7)"},
      {"ITlxFindDeviceSnmp::init", true, "[DSQ] level 1: m_pFindDeviceSnmp->init() (code -7)"},
      {"ITlxFindDeviceSnmp::add_oid_string", true, "[DSQ] level 1: m_pFindDeviceSnmp->add_oid_string() (code -7)"},
      {"ITlxFindDeviceSnmp::send_broad_cast", true, "[DSQ] level 1: m_pFindDeviceSnmp->send_broad_cast() (code -7)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    // Removes the log of the case before, so the first line read below belongs to this one.
    std::remove(log.c_str());
    CDSQHandle* h = nullptr;
    ASSERT_EQ(DSQInit(&h), NTlxResult::eSuccess);
    // Set after DSQInit and unset before DSQUnInit, so the log is directed to this file only
    // around the call under test.
    setenv("QELTLX3_LOG_FILE", log.c_str(), 1);
    {
      // f lives until the end of the inner block, which limits the injected failure to this one
      // call.
      auto f = tlx_testing::fail(c.operation, NTlxResult::eNetwork);
      LONG count = -1;
      // parameter2 has the port in its upper 16 bits. Port 40000 gives 2621440000, too large for a
      // signed 32-bit int, which is why the port is widened before the shift.
      const NTlxResult::ECode rc = c.search ? DSQFindDeviceSNMP(h, "127.0.0.1", 1, 100, parameter2, &count)
                                            : DSQInitDevice(h, "127.0.0.1", 1, 100, parameter2);
      EXPECT_EQ(rc, NTlxResult::eNetwork);
    }
    unsetenv("QELTLX3_LOG_FILE");
    DSQUnInit(h);

    std::ifstream in(log);
    std::string line, more;
    // A missing or empty log stops the test here, before line is compared.
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_FALSE(std::getline(in, more)) << more;  // the one failed step only
    const std::string want = c.line;
    // Guards the subtraction below: with a line shorter than want the unsigned difference would
    // wrap round and substr would throw.
    ASSERT_GE(line.size(), want.size()) << line;
    // Only the end of the line is compared, so whatever the log puts before "[DSQ]" does not
    // matter. With a line of 70 characters and 50 wanted, the comparison starts at position 20.
    EXPECT_EQ(line.substr(line.size() - want.size()), want) << line;
  }
  // The log goes first, as rmdir removes only an empty directory.
  std::remove(log.c_str());
  rmdir(dir.c_str());
}

}  // namespace
