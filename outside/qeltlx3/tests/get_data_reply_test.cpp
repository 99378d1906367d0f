// The get-data object against hand-written replies of a scripted responder:
// what goes on the wire, and what becomes of replies that are malformed or do
// not answer the request.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "byte_compare.h"
#include "fake_agent.h"
#include "qeltlx3/qeltlx3.h"

namespace {

using tlx_testing::Bytes;
using tlx_testing::FakeAgent;
using tlx_testing::FakeReply;
using tlx_testing::id_bytes;
using tlx_testing::request_id_of;
using vtest::cat;
using vtest::hex;

// Response to a v1 GET of sysName.0 from "public": "lab".
Bytes sysname_reply(std::int32_t id) {
  return cat({hex("30 2C 02 01 00 04 06 70 75 62 6C 69 63 A2 1F 02 04"), id_bytes(id),
              hex("02 01 00 02 01 00 30 11 30 0F 06 08 2B 06 01 02 01 01 05 00 04 03 6C 61 62")});
}

struct GetDataDeleter {
  void operator()(ITlxGetData* p) const { p->release(); }
};

std::unique_ptr<ITlxGetData, GetDataDeleter> sysname_reader(const FakeAgent& agent, std::uint32_t timeout_ms,
                                                            std::uint32_t retries = 0) {
  NTlxResult::ECode rc;
  std::unique_ptr<ITlxGetData, GetDataDeleter> g(tlx_create_get_data(&rc));
  EXPECT_EQ(g->init("127.0.0.1", ITlxNetworkAddress::eIP, 161, timeout_ms, agent.parameter2(retries), 0),
            NTlxResult::eSuccess);
  EXPECT_EQ(g->add_oid_string("1.3.6.1.2.1.1.5", ITlxGetData::eSingle), NTlxResult::eSuccess);
  return g;
}

TEST(GetDataReplies, SendsAVersion1GetAndReadsTheAnswer) {
  FakeAgent agent([](const Bytes& q) { return std::vector<FakeReply>{{sysname_reply(request_id_of(q))}}; });
  ASSERT_TRUE(agent.ok());
  auto g = sysname_reader(agent, 2000);
  char text[256];
  ASSERT_EQ(g->get_data_string(text), NTlxResult::eSuccess);
  EXPECT_STREQ(text, "lab");

  const auto requests = agent.requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::int32_t id = request_id_of(requests[0]);
  EXPECT_BYTES_EQ(cat({hex(R"(
      30 29                          # message
      02 01 00                       # version 1
      04 06 70 75 62 6C 69 63        # "public"
      A0 1C                          # GetRequest
      02 04)"),
                       id_bytes(id), hex(R"(
      02 01 00 02 01 00              # no error
      30 0E 30 0C
      06 08 2B 06 01 02 01 01 05 00  # sysName.0
      05 00)")}),
                  requests[0]);
}

TEST(GetDataReplies, PassesOverAnswersToOtherRequests) {
  FakeAgent agent([](const Bytes& q) {
    const std::int32_t id = request_id_of(q);
    return std::vector<FakeReply>{{sysname_reply(id ^ 0x00100000)}, {sysname_reply(id)}};
  });
  auto g = sysname_reader(agent, 2000);
  char text[256];
  EXPECT_EQ(g->get_data_string(text), NTlxResult::eSuccess);
}

TEST(GetDataReplies, OnlyWrongRequestIdsEndInATimeout) {
  FakeAgent agent([](const Bytes& q) { return std::vector<FakeReply>{{sysname_reply(request_id_of(q) + 1)}}; });
  auto g = sysname_reader(agent, 300);
  char text[256] = "unchanged";
  EXPECT_EQ(g->get_data_string(text), NTlxResult::eTimeout);
  EXPECT_STREQ(text, "unchanged");
}

TEST(GetDataReplies, RetriesAfterAnUnansweredTry) {
  auto count = std::make_shared<std::atomic<int>>(0);
  FakeAgent agent([count](const Bytes& q) {
    if ((*count)++ == 0) return std::vector<FakeReply>{};
    return std::vector<FakeReply>{{sysname_reply(request_id_of(q))}};
  });
  auto g = sysname_reader(agent, 300, 1);
  char text[256];
  EXPECT_EQ(g->get_data_string(text), NTlxResult::eSuccess);
  EXPECT_EQ(agent.requests().size(), 2u);
}

TEST(GetDataReplies, MalformedOrMismatchedAnswersFail) {
  struct Case {
    const char* what;
    Bytes (*reply)(std::int32_t id);
    NTlxResult::ECode code;
  };
  const Case cases[] = {
      {"truncated",
       [](std::int32_t id) {
         Bytes b = sysname_reply(id);
         b.resize(30);
         return b;
       },
       NTlxResult::eBadReply},
      {"another object",
       [](std::int32_t id) {
         return cat({hex("30 2C 02 01 00 04 06 70 75 62 6C 69 63 A2 1F 02 04"), id_bytes(id),
                     hex("02 01 00 02 01 00 30 11 30 0F 06 08 2B 06 01 02 01 01 06 00 04 03 6C 61 62")});
       },
       NTlxResult::eBadReply},
      {"another community",
       [](std::int32_t id) {
         return cat({hex("30 2C 02 01 00 04 06 70 75 62 6C 69 64 A2 1F 02 04"), id_bytes(id),
                     hex("02 01 00 02 01 00 30 11 30 0F 06 08 2B 06 01 02 01 01 05 00 04 03 6C 61 62")});
       },
       NTlxResult::eBadReply},
      {"genErr",
       [](std::int32_t id) {
         return cat({hex("30 2C 02 01 00 04 06 70 75 62 6C 69 63 A2 1F 02 04"), id_bytes(id),
                     hex("02 01 05 02 01 01 30 11 30 0F 06 08 2B 06 01 02 01 01 05 00 04 03 6C 61 62")});
       },
       NTlxResult::eAgentError},
      {"noSuchName",
       [](std::int32_t id) {
         return cat({hex("30 2C 02 01 00 04 06 70 75 62 6C 69 63 A2 1F 02 04"), id_bytes(id),
                     hex("02 01 02 02 01 01 30 11 30 0F 06 08 2B 06 01 02 01 01 05 00 04 03 6C 61 62")});
       },
       NTlxResult::eNoSuchObject},
      {"integer where a text is read",
       [](std::int32_t id) {
         return cat({hex("30 2C 02 01 00 04 06 70 75 62 6C 69 63 A2 1F 02 04"), id_bytes(id),
                     hex("02 01 00 02 01 00 30 11 30 0F 06 08 2B 06 01 02 01 01 05 00 02 03 01 00 00")});
       },
       NTlxResult::eWrongType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeAgent agent([&c](const Bytes& q) { return std::vector<FakeReply>{{c.reply(request_id_of(q))}}; });
    auto g = sysname_reader(agent, 2000);
    char text[256] = "unchanged";
    EXPECT_EQ(g->get_data_string(text), c.code);
    EXPECT_STREQ(text, "unchanged");
  }
}

TEST(GetDataReplies, AWalkThatDoesNotMoveForwardFails) {
  // Every GET-NEXT is answered with the same first row.
  FakeAgent agent([](const Bytes& q) {
    return std::vector<FakeReply>{
        {cat({hex("30 2E 02 01 00 04 06 70 75 62 6C 69 63 A2 21 02 04"), id_bytes(request_id_of(q)),
              hex("02 01 00 02 01 00 30 13 30 11 06 0C 2B 06 01 02 01 2B 08 02 01 02 01 01 02 01 04")})}};
  });
  NTlxResult::ECode rc;
  std::unique_ptr<ITlxGetData, GetDataDeleter> g(tlx_create_get_data(&rc));
  ASSERT_EQ(g->init("127.0.0.1", ITlxNetworkAddress::eIP, 161, 2000, agent.parameter2(), 0), NTlxResult::eSuccess);
  ASSERT_EQ(g->add_oid_string("1.3.6.1.2.1.43.8.2.1.2", ITlxGetData::eColumn), NTlxResult::eSuccess);
  ITlxRowSet* rows = qeltlx3_ordinal_8(&rc);
  EXPECT_EQ(g->get_data(rows, "1.3.6.1.2.1.43.8.2.1.2"), NTlxResult::eBadReply);
  EXPECT_EQ(agent.requests().size(), 2u);
  rows->release();
}

}  // namespace
