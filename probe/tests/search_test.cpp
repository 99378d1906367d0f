// Device search through the C API on the loopback address: a real agent found
// by unicast, the supported-device table, filters, the order devices are
// handed out, communities and transport failures.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "byte_compare.h"
#include "fake_agent.h"
#include "process.h"
#include "qelprobe3/dsq_api.h"
#include "sample_printer.h"
#include "snmp_agent.h"
#include "tlx_failure.h"

namespace {

using namespace probe_testing;
using tlx_testing::Bytes;
using tlx_testing::FakeAgent;
using tlx_testing::FakeReply;

// Drives DSQFindDeviceSNMP against agents on loopback and reads the results back with
// DSQGetDeviceNext. A test starts an agent, hands that agent's parameter2 to search() so that the
// request reaches it, and collects the devices through rest() or by direct calls. The handle h_
// carries filters, the find community, the found devices and the hand-out position from one call
// to the next, so the order of calls within a test matters. The hand-out order is tested with
// scripted replies instead of snmpd, and transport errors are forced by name.
struct Found {
  std::string address, model, text, oid;
};

// Each test gets its own handle, so filters or a community set in one test cannot change what
// another finds.
class ProbeSearch : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DSQInit(&h_), NTlxResult::eSuccess); }
  void TearDown() override { DSQUnInit(h_); }

  // A failed ASSERT leaves only this helper; the calling test body runs on after it.
  void start(const tlx_testing::AgentConfig& config) {
    const std::string why = agent_.start(config);
    ASSERT_TRUE(why.empty()) << "the test agent (snmpd) could not be started: " << why;
  }
  NTlxResult::ECode search(std::uint32_t parameter2, LONG* count, std::uint32_t timeout_ms = 1000) {
    return DSQFindDeviceSNMP(h_, "127.0.0.1", 1, timeout_ms, parameter2, count);
  }
  // Every device still to hand out.
  std::vector<Found> rest() {
    std::vector<Found> out;
    // The text buffer has room for the terminator alone, so these calls rely on the device text
    // being empty. The strings are copied into a Found before the next call overwrites the
    // buffers.
    char a[32], m[64], t[1], o[64];
    while (DSQGetDeviceNext(h_, a, m, t, o) == 1) out.push_back({a, m, t, o});
    return out;
  }

  tlx_testing::SnmpAgent agent_;
  CDSQHandle* h_ = nullptr;
};

TEST_F(ProbeSearch, FindsTheSupportedAgentByUnicast) {
  start(sample_printer());
  LONG count = -1;
  ASSERT_EQ(search(agent_.parameter2(), &count), NTlxResult::eSuccess);
  EXPECT_EQ(count, 1);
  auto found = rest();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].address, "127.0.0.1");
  EXPECT_EQ(found[0].model, kModelName);
  EXPECT_EQ(found[0].text, "");
  EXPECT_EQ(found[0].oid, kSupportedId);
  // The first rest() moved the position to the end, so nothing more comes until
  // DSQFindResetPosition; the reset hands out the same device again without a new search.
  EXPECT_TRUE(rest().empty());
  ASSERT_EQ(DSQFindResetPosition(h_), NTlxResult::eSuccess);
  EXPECT_EQ(rest().size(), 1u);
}

// The identity is the supported one plus ".1". A prefix comparison would accept it, so a count of
// 0 shows that the table, unlike the filters, needs the whole identity to match.
TEST_F(ProbeSearch, TheTableComparisonIsExact) {
  start(other_device(std::string(kSupportedId) + ".1"));
  LONG count = -1;
  ASSERT_EQ(search(agent_.parameter2(), &count), NTlxResult::eSuccess);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(rest().empty());
}

TEST_F(ProbeSearch, FiltersArePrefixesOfTheIdentity) {
  start(sample_printer());
  LONG count = -1;
  ASSERT_EQ(DSQFindAddFilter(h_, "1.3.6.1.4.1.57213"), NTlxResult::eSuccess);
  ASSERT_EQ(search(agent_.parameter2(), &count), NTlxResult::eSuccess);
  EXPECT_EQ(count, 1);

  ASSERT_EQ(DSQFindClearFilter(h_), NTlxResult::eSuccess);
  // This filter parts from the printer's identity at the fifth number, 2 against 4, so the
  // supported device is held back although the search itself succeeds.
  ASSERT_EQ(DSQFindAddFilter(h_, "1.3.6.1.2"), NTlxResult::eSuccess);
  ASSERT_EQ(search(agent_.parameter2(), &count), NTlxResult::eSuccess);
  EXPECT_EQ(count, 0);

  // Any one of the filters lets the device through.
  ASSERT_EQ(DSQFindAddFilter(h_, "1.3.6.1.4.1.57213.10898"), NTlxResult::eSuccess);
  ASSERT_EQ(search(agent_.parameter2(), &count), NTlxResult::eSuccess);
  EXPECT_EQ(count, 1);
}

TEST_F(ProbeSearch, AFilterBeyondTheFiftiethIsDropped) {
  start(sample_printer());
  // The fifty slots are filled with a filter that excludes the printer. The next one would let it
  // through if it were stored, so the count of 0 below proves that it was dropped despite the
  // success code.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(DSQFindAddFilter(h_, "1.3.6.1.2"), NTlxResult::eSuccess);
  EXPECT_EQ(DSQFindAddFilter(h_, "1.3.6.1.4.1.57213"), NTlxResult::eSuccess);  // answered 0, not stored
  LONG count = -1;
  ASSERT_EQ(search(agent_.parameter2(), &count), NTlxResult::eSuccess);
  EXPECT_EQ(count, 0);
  // A filter that does not fit its 64-byte slot is refused, not cut.
  ASSERT_EQ(DSQFindClearFilter(h_), NTlxResult::eSuccess);
  // 64 characters need 65 bytes with their terminator. The list was cleared first, so the refusal
  // comes from the length and not from a full list.
  EXPECT_EQ(DSQFindAddFilter(h_, std::string(64, '1').c_str()), NTlxResult::eInvalidArgument);
}

TEST_F(ProbeSearch, TheFindCommunityIsUsedForTheSearchOnly) {
  tlx_testing::AgentConfig config = sample_printer();
  config.community = "find-me";
  start(config);
  LONG count = -1;
  // Silence is not an error for a search: it ends with eSuccess and no devices. The short timeout
  // keeps this expected wait brief.
  ASSERT_EQ(search(agent_.parameter2(), &count, 300), NTlxResult::eSuccess);
  EXPECT_EQ(count, 0);  // the default community gets no answer
  ASSERT_EQ(DSQCommandString(h_, "CmdSetCommunityFind", "find-me"), NTlxResult::eSuccess);
  ASSERT_EQ(search(agent_.parameter2(), &count), NTlxResult::eSuccess);
  EXPECT_EQ(count, 1);
  // The agent answers only to "find-me". DSQInitDevice times out because the community set for
  // finding is not carried over to reading a device.
  EXPECT_EQ(DSQInitDevice(h_, "127.0.0.1", 1, 300, agent_.parameter2()), NTlxResult::eTimeout);
}

// Answer to the search's GET-NEXT of sysObjectID: the supported identity.
Bytes supported_answer(std::int32_t id) {
  // The lengths are written out by hand: 0x35 for the message, 0x28 for the PDU, 0x1A and 0x18 for
  // the variable list and its one entry. Another community or identity needs each enclosing length
  // recounted, and id_bytes must give four bytes to match the "02 04" before it.
  return vtest::cat({vtest::hex("30 35 02 01 00 04 06 70 75 62 6C 69 63 A2 28 02 04"), tlx_testing::id_bytes(id),
                     vtest::hex(R"(
                       02 01 00 02 01 00
                       30 1A 30 18
                       06 08 2B 06 01 02 01 01 02 00                # sysObjectID.0
                       06 0C 2B 06 01 04 01 83 BE 7D D5 12 0A 02)")});  // 1.3.6.1.4.1.57213.10898.10.2
}

TEST_F(ProbeSearch, DevicesAreHandedOutNewestFirst) {
  // Device A (127.0.0.2) answers before device B (127.0.0.3).
  FakeAgent agent(
      [](const Bytes& q) {
        // Both replies repeat the id of the request they answer and carry the same identity, so
        // only the sender's address tells the two devices apart.
        const std::int32_t id = tlx_testing::request_id_of(q);
        return std::vector<FakeReply>{{supported_answer(id), 1}, {supported_answer(id), 2}};
      },
      2);
  ASSERT_TRUE(agent.ok());
  LONG count = -1;
  ASSERT_EQ(search(agent.parameter2(), &count, 500), NTlxResult::eSuccess);
  ASSERT_EQ(count, 2);
  char a[32], m[64], t[1], o[64];
  ASSERT_EQ(DSQGetDeviceNext(h_, a, m, t, o), 1);
  EXPECT_STREQ(a, "127.0.0.3");
  EXPECT_STREQ(o, kSupportedId);
  ASSERT_EQ(DSQGetDeviceNext(h_, a, m, t, o), 1);
  EXPECT_STREQ(a, "127.0.0.2");
  EXPECT_EQ(DSQGetDeviceNext(h_, a, m, t, o), 0);
  ASSERT_EQ(DSQFindResetPosition(h_), NTlxResult::eSuccess);
  ASSERT_EQ(DSQGetDeviceNext(h_, a, m, t, o), 1);
  EXPECT_STREQ(a, "127.0.0.3");
}

TEST_F(ProbeSearch, ATransportFailureIsLoggedAndLeavesNothingFound) {
  start(sample_printer());
  LONG count = -1;
  // A successful search comes first so that there is a found device to lose; otherwise the empty
  // rest() after the failures would prove nothing.
  ASSERT_EQ(search(agent_.parameter2(), &count), NTlxResult::eSuccess);
  ASSERT_EQ(count, 1);

  const std::string dir = tlx_testing::make_temp_dir("qelprobe3-log");
  const std::string log = dir + "/tlx.log";
  // From here to unsetenv only EXPECT is used, so a failed check cannot leave the test early with
  // the variable still set for later tests.
  setenv("QELTLX3_LOG_FILE", log.c_str(), 1);
  {
    // The forced failure is confined to this block. The next one needs the create call to work
    // again, or send_broad_cast would never be reached.
    auto f = tlx_testing::fail("tlx_create_find_device_snmp", NTlxResult::eNetwork);
    EXPECT_EQ(search(agent_.parameter2(), &count), NTlxResult::eNetwork);
  }
  {
    auto f = tlx_testing::fail("ITlxFindDeviceSnmp::send_broad_cast", NTlxResult::eTimeout);
    EXPECT_EQ(search(agent_.parameter2(), &count), NTlxResult::eTimeout);
  }
  // IPX: the transport cannot reach the address.
  EXPECT_EQ(DSQFindDeviceSNMP(h_, "00000001:0000c0a80001", 2, 0, 0, &count), NTlxResult::eUnavailable);
  unsetenv("QELTLX3_LOG_FILE");
  EXPECT_TRUE(rest().empty());

  std::ifstream in(log);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  // Each log line names the call that failed and its numeric code: -7 is the eNetwork returned
  // above, -6 the eTimeout and -4 the eUnavailable of the IPX address.
  EXPECT_NE(text.find("[DSQ] level 1: tlx_create_find_device_snmp() (code -7)"), std::string::npos) << text;
  EXPECT_NE(text.find("[DSQ] level 1: m_pFindDeviceSnmp->send_broad_cast() (code -6)"), std::string::npos) << text;
  EXPECT_NE(text.find("[DSQ] level 1: m_pFindDeviceSnmp->init() (code -4)"), std::string::npos) << text;
  // The log goes first because rmdir removes only an empty directory.
  std::remove(log.c_str());
  rmdir(dir.c_str());
}

}  // namespace
