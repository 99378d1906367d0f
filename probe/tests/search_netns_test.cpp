// A broadcast search, run only inside network namespaces the test makes: the
// probe's side and two hosts on one bridge, each host with its own agent on
// port 161. Nothing reaches the machine's real interfaces.
#include <gtest/gtest.h>

#include <string>

#include "net_lab.h"
#include "qelprobe3/dsq_api.h"
#include "sample_printer.h"
#include "snmp_agent.h"

namespace {

using namespace probe_testing;

TEST(ProbeBroadcastSearch, FindsTheSupportedDeviceOnTheLabNetwork) {
  const std::string why_not = tlx_testing::NetLab::unavailable_reason();
  if (!why_not.empty()) GTEST_SKIP() << "broadcast search needs its own network namespaces: " << why_not;

  tlx_testing::NetLab lab;
  const std::string made = lab.create(2);
  ASSERT_TRUE(made.empty()) << made;
  // Host 0 is the supported printer; host 1 is another device.
  tlx_testing::SnmpAgent supported, other;
  std::string why = supported.start_in_namespace(sample_printer(), lab.host_namespace(0));
  ASSERT_TRUE(why.empty()) << "the test agent (snmpd) could not be started: " << why;
  why = other.start_in_namespace(other_device("1.3.6.1.4.1.8072.3.2.10"), lab.host_namespace(1));
  ASSERT_TRUE(why.empty()) << "the test agent (snmpd) could not be started: " << why;

  tlx_testing::NetnsScope inside(lab.probe_namespace());
  ASSERT_TRUE(inside.error().empty()) << inside.error();

  CDSQHandle* h = nullptr;
  ASSERT_EQ(DSQInit(&h), NTlxResult::eSuccess);
  // No address: the IP broadcast address and port 161, whatever protocol is
  // given. one second per try and one retry.
  LONG count = -1;
  ASSERT_EQ(DSQFindDeviceSNMP(h, nullptr, 2, 1000, 1, &count), NTlxResult::eSuccess);
  EXPECT_EQ(count, 1);
  char a[32], m[64], t[1], o[64];
  ASSERT_EQ(DSQGetDeviceNext(h, a, m, t, o), 1);
  EXPECT_STREQ(a, tlx_testing::NetLab::host_address(0).c_str());
  EXPECT_STREQ(m, kModelName);
  EXPECT_STREQ(o, kSupportedId);
  EXPECT_EQ(DSQGetDeviceNext(h, a, m, t, o), 0);

  // The broadcast address named, with a filter that excludes the model.
  ASSERT_EQ(DSQFindAddFilter(h, "1.3.6.1.2"), NTlxResult::eSuccess);
  ASSERT_EQ(DSQFindDeviceSNMP(h, "255.255.255.255", 1, 1000, 1, &count), NTlxResult::eSuccess);
  EXPECT_EQ(count, 0);

  // The found device's options, read over the lab network.
  ASSERT_EQ(DSQInitDevice(h, tlx_testing::NetLab::host_address(0).c_str(), 1, 2000, 1), NTlxResult::eSuccess);
  ASSERT_EQ(DSQRefreshOptions(h), NTlxResult::eSuccess);
  LONG trays = 0;
  EXPECT_EQ(DSQGetOptionValueInteger(h, "NumberOfInputTray", 0, &trays), NTlxResult::eSuccess);
  EXPECT_EQ(trays, 4);
  DSQUnInit(h);
}

}  // namespace
