// The discovery object: a search at one address collects the answers of every
// device, in the order they arrive. Broadcasts are tested in the probe's tests
// inside network namespaces; here all traffic stays on 127.0.0.1.
#include <gtest/gtest.h>

#include <memory>

#include "byte_compare.h"
#include "fake_agent.h"
#include "qeltlx3/qeltlx3.h"
#include "snmp_agent.h"

namespace {

using tlx_testing::Bytes;
using tlx_testing::FakeAgent;
using tlx_testing::FakeReply;
using tlx_testing::id_bytes;
using tlx_testing::request_id_of;
using vtest::cat;
using vtest::hex;

// The objects come from a factory function and are given back through release(), so the smart
// pointer must call that and not delete. A failed ASSERT returns early from a test, and this still
// gives the object back.
struct FindDeleter {
  void operator()(ITlxFindDeviceSnmp* p) const { p->release(); }
};
// The list has its own release(), apart from that of the search object which produced it.
struct ListDeleter {
  void operator()(ITlxResponseList* p) const { p->release(); }
};
using FindPtr = std::unique_ptr<ITlxFindDeviceSnmp, FindDeleter>;
using ListPtr = std::unique_ptr<ITlxResponseList, ListDeleter>;

// Answer to a GET-NEXT of sysObjectID from "public": sysObjectID.0 = 1.3.6.1.4.1.57213.<last>.
Bytes identity_reply(std::int32_t id, std::uint8_t last) {
  // The lengths are fixed, so the id must take four bytes and the last part one byte, which holds
  // for values up to 127. Outer 0x32 is 50: 3 for the version, 8 for the community, 2 + 37 for the
  // response. 57213 is spread over 83 BE 7D: 3 * 16384 + 62 * 128 + 125.
  return cat({hex("30 32 02 01 00 04 06 70 75 62 6C 69 63 A2 25 02 04"), id_bytes(id),
              hex("02 01 00 02 01 00 30 17 30 15 06 08 2B 06 01 02 01 01 02 00 06 09 2B 06 01 04 01 83"),
              Bytes{0xBE, 0x7D, last}});
}

// The search object is released when this returns, while the caller goes on reading the list, so
// the list must outlive the object that filled it. The checks here are EXPECTs because ASSERT
// needs a function returning void; callers test the pointer themselves.
ListPtr search(std::uint32_t parameter2, std::uint32_t timeout_ms = 1000) {
  NTlxResult::ECode rc;
  FindPtr find(tlx_create_find_device_snmp(&rc));
  EXPECT_EQ(rc, NTlxResult::eSuccess);
  EXPECT_EQ(find->init("127.0.0.1", ITlxNetworkAddress::eIP, 161, timeout_ms, parameter2, 0), NTlxResult::eSuccess);
  // Starts at -1 so that the 0 checked below can only have been written by the call.
  std::int32_t index = -1;
  EXPECT_EQ(find->add_oid_string("1.3.6.1.2.1.1.2", &index), NTlxResult::eSuccess);
  EXPECT_EQ(index, 0);
  ITlxResponseList* list = nullptr;
  EXPECT_EQ(find->send_broad_cast(&list), NTlxResult::eSuccess);
  return ListPtr(list);
}

TEST(FindDevice, FindsARealAgent) {
  tlx_testing::SnmpAgent agent;
  tlx_testing::AgentConfig config;
  config.sys_object_id = "1.3.6.1.4.1.57213.10898.10.2";
  // start() gives an empty text on success and otherwise the reason, which goes into the failure
  // message.
  const std::string why = agent.start(config);
  ASSERT_TRUE(why.empty()) << "the test agent (snmpd) could not be started: " << why;

  ListPtr list = search(agent.parameter2());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->get_count(), 1);
  const ITlxResponse* r = list->get_response(0);
  EXPECT_STREQ(r->get_address(), "127.0.0.1");
  const char* value = nullptr;
  ASSERT_EQ(r->get_value(0)->get_text(&value, nullptr), NTlxResult::eSuccess);
  EXPECT_STREQ(value, "1.3.6.1.4.1.57213.10898.10.2");
  // One object was asked for, so there is a value 0 and no value 1; an index past the end gives
  // null.
  EXPECT_EQ(r->get_value(1), nullptr);
  EXPECT_EQ(list->get_response(1), nullptr);
}

TEST(FindDevice, KeepsAnswersInTheOrderTheyArriveAndPassesOverBadOnes) {
  // 127.0.0.2 answers first, then 127.0.0.3, then 127.0.0.1 with bytes that do
  // not decode, then 127.0.0.2 once more.
  FakeAgent agent(
      [](const Bytes& q) {
        const std::int32_t id = request_id_of(q);
        return std::vector<FakeReply>{{identity_reply(id, 0x01), 1},
                                      {identity_reply(id, 0x02), 2},
                                      {hex("30 05 02 01 00 04"), 0},
                                      {identity_reply(id, 0x03), 1}};
      },
      2);
  ASSERT_TRUE(agent.ok());
  ListPtr list = search(agent.parameter2(), 500);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->get_count(), 2);
  const char* value = nullptr;
  EXPECT_STREQ(list->get_response(0)->get_address(), "127.0.0.2");
  ASSERT_EQ(list->get_response(0)->get_value(0)->get_text(&value, nullptr), NTlxResult::eSuccess);
  EXPECT_STREQ(value, "1.3.6.1.4.1.57213.1");
  EXPECT_STREQ(list->get_response(1)->get_address(), "127.0.0.3");
  ASSERT_EQ(list->get_response(1)->get_value(0)->get_text(&value, nullptr), NTlxResult::eSuccess);
  EXPECT_STREQ(value, "1.3.6.1.4.1.57213.2");

  // One GET-NEXT of sysObjectID, written out by hand.
  const auto requests = agent.requests();
  // A search sends its request once; the undecodable reply does not make it ask again.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_BYTES_EQ(cat({hex("30 28 02 01 00 04 06 70 75 62 6C 69 63 A1 1B 02 04"),
                       id_bytes(request_id_of(requests[0])),
                       hex("02 01 00 02 01 00 30 0D 30 0B 06 07 2B 06 01 02 01 01 02 05 00")}),
                  requests[0]);
}

TEST(FindDevice, NobodyAnsweringIsAnEmptyList) {
  const std::uint16_t port = tlx_testing::free_udp_port();
  // The port sits in the upper 16 bits. It is widened first because a 16-bit value would be
  // promoted to a signed int, and shifting a port of 32768 or more by 16 would leave that type's
  // range.
  ListPtr list = search(std::uint32_t{port} << 16, 300);
  ASSERT_TRUE(list);
  // Silence is no error: search() has already expected eSuccess, and the list exists with nothing
  // in it.
  EXPECT_EQ(list->get_count(), 0);
}

TEST(FindDevice, InitRefusesWhatTheTransportCannotReach) {
  // The protocol is kept as a plain number so that the table can hold 3; it is cast to the enum
  // only at the call.
  struct Case {
    const char* what;
    const char* address;
    std::int32_t protocol;
    std::uint32_t parameter2;
    NTlxResult::ECode code;
  };
  const Case cases[] = {
      {"IPX", "00000001:0000c0a80001", ITlxNetworkAddress::eIPX, 0, NTlxResult::eUnavailable},
      {"another protocol", "127.0.0.1", 3, 0, NTlxResult::eUnknown},
      {"a port of the caller's choice off the loopback", "198.51.100.2", ITlxNetworkAddress::eIP, 16161u << 16,
       NTlxResult::eInvalidArgument},
      {"an SNMP version the transport does not speak", "127.0.0.1", ITlxNetworkAddress::eIP, 3u << 8,
       NTlxResult::eInvalidArgument},
      {"a part above 255", "127.0.0.256", ITlxNetworkAddress::eIP, 0, NTlxResult::eInvalidArgument},
      {"a host name", "localhost", ITlxNetworkAddress::eIP, 0, NTlxResult::eInvalidArgument},
      {"no address", nullptr, ITlxNetworkAddress::eIP, 0, NTlxResult::eInvalidArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NTlxResult::ECode rc;
    FindPtr find(tlx_create_find_device_snmp(&rc));
    EXPECT_EQ(find->init(c.address, static_cast<ITlxNetworkAddress::EProtocol>(c.protocol), 161, 0, c.parameter2, 0),
              c.code);
    // A junk value that is never dereferenced: finding null afterwards proves that the failing
    // call cleared the pointer itself.
    ITlxResponseList* list = reinterpret_cast<ITlxResponseList*>(1);
    // A refused init leaves the object unusable, so the search must stop before it sends anything.
    EXPECT_EQ(find->send_broad_cast(&list), NTlxResult::eNotInitialized);
    EXPECT_EQ(list, nullptr);
  }
}

}  // namespace
