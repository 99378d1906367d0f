// The get-data object against hand-written replies of a scripted responder:
// what goes on the wire, and what becomes of replies that are malformed or do
// not answer the request.
#include <gtest/gtest.h>

#include <algorithm>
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
  // The id must be four bytes long, since the lengths around it are fixed: 0x1F is 31, made of 6
  // for the id, 6 for status and index, and 19 for the bindings. The malformed replies further
  // down are variations of these bytes.
  return cat({hex("30 2C 02 01 00 04 06 70 75 62 6C 69 63 A2 1F 02 04"), id_bytes(id),
              hex("02 01 00 02 01 00 30 11 30 0F 06 08 2B 06 01 02 01 01 05 00 04 03 6C 61 62")});
}

// Gives the object back through release() when the pointer goes out of scope.
struct GetDataDeleter {
  void operator()(ITlxGetData* p) const { p->release(); }
};

// A reader for one object, sysName.0, bound to the scripted responder. Without a third argument
// there are no retries, so one read sends one request and a timeout lasts a single try.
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
  // The responder copies the id out of the request, because an answer with any other id would be
  // passed over.
  FakeAgent agent([](const Bytes& q) { return std::vector<FakeReply>{{sysname_reply(request_id_of(q))}}; });
  ASSERT_TRUE(agent.ok());
  auto g = sysname_reader(agent, 2000);
  char text[256];
  ASSERT_EQ(g->get_data_string(text), NTlxResult::eSuccess);
  EXPECT_STREQ(text, "lab");

  const auto requests = agent.requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::int32_t id = request_id_of(requests[0]);
  // The id is taken from the request itself, as its value is not known beforehand; every other
  // byte is fixed. The id added was 1.3.6.1.2.1.1.5, and the closing .0 on the wire comes from
  // eSingle.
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
    // The wrong answer differs in a single bit of the id and is sent first. The reader has to drop
    // it and go on listening within the same try, as it has no retry to fall back on.
    const std::int32_t id = request_id_of(q);
    return std::vector<FakeReply>{{sysname_reply(id ^ 0x00100000)}, {sysname_reply(id)}};
  });
  auto g = sysname_reader(agent, 2000);
  char text[256];
  EXPECT_EQ(g->get_data_string(text), NTlxResult::eSuccess);
}

TEST(GetDataReplies, OnlyWrongRequestIdsEndInATimeout) {
  // The answer is well formed but never matches, so it counts as no answer: the result is a
  // timeout and not a bad reply.
  FakeAgent agent([](const Bytes& q) { return std::vector<FakeReply>{{sysname_reply(request_id_of(q) + 1)}}; });
  auto g = sysname_reader(agent, 300);
  char text[256] = "unchanged";
  EXPECT_EQ(g->get_data_string(text), NTlxResult::eTimeout);
  // A failed read leaves the caller's buffer as it was.
  EXPECT_STREQ(text, "unchanged");
}

TEST(GetDataReplies, RetriesAfterAnUnansweredTry) {
  // Shared through a pointer because an atomic cannot be copied, while the callable holding it may
  // be.
  auto count = std::make_shared<std::atomic<int>>(0);
  FakeAgent agent([count](const Bytes& q) {
    // An empty list means that the responder stays silent, which uses up the first try.
    if ((*count)++ == 0) return std::vector<FakeReply>{};
    return std::vector<FakeReply>{{sysname_reply(request_id_of(q))}};
  });
  auto g = sysname_reader(agent, 300, 1);
  char text[256];
  EXPECT_EQ(g->get_data_string(text), NTlxResult::eSuccess);
  // Two requests prove that the answer came from the retry.
  EXPECT_EQ(agent.requests().size(), 2u);
}

// All these replies carry the right request id, so they are taken as the answer and judged at
// once. That sets them apart from the wrong ids above, which are passed over until the time runs
// out.
TEST(GetDataReplies, MalformedOrMismatchedAnswersFail) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    Bytes (*reply)(std::int32_t id);
    NTlxResult::ECode code;
  };
  const Case cases[] = {
      {"truncated",
       [](std::int32_t id) {
         // The whole message has 46 bytes. After the cut to 30, the outer length still promises 44
         // bytes of content, which are no longer there.
         Bytes b = sysname_reply(id);
         b.resize(30);
         return b;
       },
       NTlxResult::eBadReply},
      {"another object",
       [](std::int32_t id) {
         // Valid in itself, but the object id ends in 06 00 where 05 00 was asked for.
         return cat({hex("30 2C 02 01 00 04 06 70 75 62 6C 69 63 A2 1F 02 04"), id_bytes(id),
                     hex("02 01 00 02 01 00 30 11 30 0F 06 08 2B 06 01 02 01 01 06 00 04 03 6C 61 62")});
       },
       NTlxResult::eBadReply},
      {"another community",
       [](std::int32_t id) {
         // The last letter of the community is 64 in place of 63, so it reads "publid".
         return cat({hex("30 2C 02 01 00 04 06 70 75 62 6C 69 64 A2 1F 02 04"), id_bytes(id),
                     hex("02 01 00 02 01 00 30 11 30 0F 06 08 2B 06 01 02 01 01 05 00 04 03 6C 61 62")});
       },
       NTlxResult::eBadReply},
      {"genErr",
       [](std::int32_t id) {
         // Error status 5 with index 1. The binding still carries a value, which must not be used.
         return cat({hex("30 2C 02 01 00 04 06 70 75 62 6C 69 63 A2 1F 02 04"), id_bytes(id),
                     hex("02 01 05 02 01 01 30 11 30 0F 06 08 2B 06 01 02 01 01 05 00 04 03 6C 61 62")});
       },
       NTlxResult::eAgentError},
      {"noSuchName",
       [](std::int32_t id) {
         // Error status 2 gets a result of its own: the object is missing, which is not the same
         // as an agent that failed.
         return cat({hex("30 2C 02 01 00 04 06 70 75 62 6C 69 63 A2 1F 02 04"), id_bytes(id),
                     hex("02 01 02 02 01 01 30 11 30 0F 06 08 2B 06 01 02 01 01 05 00 04 03 6C 61 62")});
       },
       NTlxResult::eNoSuchObject},
      {"integer where a text is read",
       [](std::int32_t id) {
         // Tag 02 replaces 04 at the same length, so the message stays well formed and decodes to
         // the integer 65536. Only the typed read refuses it.
         return cat({hex("30 2C 02 01 00 04 06 70 75 62 6C 69 63 A2 1F 02 04"), id_bytes(id),
                     hex("02 01 00 02 01 00 30 11 30 0F 06 08 2B 06 01 02 01 01 05 00 02 03 01 00 00")});
       },
       NTlxResult::eWrongType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reference to the case stays valid, as the responder ends with each turn of the loop,
    // before the table does.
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
    // The first answer is a proper first row. The second request asks for what follows it and gets
    // the same id back, which is not past the one asked from. Without that check the walk would
    // never end, so it must fail after exactly two requests.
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

// A v1 response from "public" with the error status and index and the
// bindings given; short BER lengths only, as these replies are small.
Bytes tlv(std::uint8_t tag, const Bytes& content) {
  // The size goes into a single byte, which holds for contents of up to 127 bytes; beyond that BER
  // uses a longer form.
  return cat({Bytes{tag, static_cast<std::uint8_t>(content.size())}, content});
}
// Takes the object id as bare hex, without tag and length, but the value already complete with
// both.
Bytes binding(const char* oid, const Bytes& value) { return tlv(0x30, cat({tlv(0x06, hex(oid)), value})); }
// Builds the message from the inside out, so the lengths follow from the contents. The index
// counts bindings from 1, and 0 names none. An empty list of bindings is allowed and gives 30 00.
Bytes response(std::int32_t id, std::uint8_t status, std::uint8_t index, const std::vector<Bytes>& bindings) {
  Bytes list;
  for (const Bytes& b : bindings) list = cat({list, b});
  return tlv(0x30, cat({hex("02 01 00 04 06 70 75 62 6C 69 63"),
                        tlv(0xA2, cat({hex("02 04"), id_bytes(id), Bytes{0x02, 0x01, status},
                                       Bytes{0x02, 0x01, index}, tlv(0x30, list)}))}));
}

// The first 2B packs the leading 1.3 into one byte, 40 * 1 + 3 = 43; the second 2B is the part 43
// of the id.
constexpr const char* kType11 = "2B 06 01 02 01 2B 08 02 01 02 01 01";  // prtInputType.1.1
constexpr const char* kType12 = "2B 06 01 02 01 2B 08 02 01 02 01 02";
constexpr const char* kUnit11 = "2B 06 01 02 01 2B 08 02 01 03 01 01";  // prtInputDimUnit.1.1
constexpr const char* kFeed11 = "2B 06 01 02 01 2B 08 02 01 04 01 01";  // the column after it

// Like sysname_reader, but with the objects to be chosen; all of them get the same flag, and there
// are no retries.
std::unique_ptr<ITlxGetData, GetDataDeleter> reader(const FakeAgent& agent, std::vector<const char*> oids,
                                                    std::int32_t flag) {
  NTlxResult::ECode rc;
  std::unique_ptr<ITlxGetData, GetDataDeleter> g(tlx_create_get_data(&rc));
  EXPECT_EQ(g->init("127.0.0.1", ITlxNetworkAddress::eIP, 161, 2000, agent.parameter2(), 0), NTlxResult::eSuccess);
  for (const char* oid : oids) EXPECT_EQ(g->add_oid_string(oid, flag), NTlxResult::eSuccess);
  return g;
}

// Two columns are walked side by side: each GET-NEXT asks for both, and the
// column with fewer rows drops out of the requests once it has ended.
TEST(GetDataReplies, AWalkAsksForAllItsColumnsInOneRequestPerRow) {
  auto count = std::make_shared<std::atomic<int>>(0);
  FakeAgent agent([count](const Bytes& q) {
    const std::int32_t id = request_id_of(q);
    // The script goes by the number of the request and not by its contents, so a walk that asked
    // in another order would get unfitting answers and fail.
    switch ((*count)++) {
      case 0:  // the first row of both columns
        return std::vector<FakeReply>{{response(id, 0, 0, {binding(kType11, hex("02 01 04")),
                                                           binding(kUnit11, hex("02 01 03"))})}};
      case 1:  // the type column has a second row; the unit column ends
        // The second binding answers the unit column with an object of the column behind it. That
        // ends the unit column, and the value 7 must not turn up in a row.
        return std::vector<FakeReply>{{response(id, 0, 0, {binding(kType12, hex("02 01 05")),
                                                           binding(kFeed11, hex("02 01 07"))})}};
      default:  // the type column ends
        // The next object after the last type row is the first unit row. It was read before as
        // part of its own column, but here it only shows that the type column is over.
        return std::vector<FakeReply>{{response(id, 0, 0, {binding(kUnit11, hex("02 01 03"))})}};
    }
  });
  ASSERT_TRUE(agent.ok());
  auto g = reader(agent, {"1.3.6.1.2.1.43.8.2.1.2", "1.3.6.1.2.1.43.8.2.1.3"}, ITlxGetData::eColumn);
  NTlxResult::ECode rc;
  ITlxRowSet* rows = qeltlx3_ordinal_8(&rc);
  ASSERT_EQ(g->get_data(rows, "1.3.6.1.2.1.43.8.2.1.2"), NTlxResult::eSuccess);

  const auto requests = agent.requests();
  // Two rows and one more request to see the longer column end. Walking the columns one after the
  // other would take five: three for the type and two for the unit.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_BYTES_EQ(cat({hex(R"(
      30 3B                          # message
      02 01 00                       # version 1
      04 06 70 75 62 6C 69 63        # "public"
      A1 2E                          # GetNextRequest
      02 04)"),
                       id_bytes(request_id_of(requests[0])), hex(R"(
      02 01 00 02 01 00              # no error
      30 20
      30 0E 06 0A 2B 06 01 02 01 2B 08 02 01 02 05 00  # prtInputType
      30 0E 06 0A 2B 06 01 02 01 2B 08 02 01 03 05 00  # prtInputDimUnit
      )")}),
                  requests[0]);
  // The last request asks for the type column alone, after its second row.
  EXPECT_BYTES_EQ(cat({hex("30 2D 02 01 00 04 06 70 75 62 6C 69 63 A1 20 02 04"), id_bytes(request_id_of(requests[2])),
                       hex("02 01 00 02 01 00 30 12 30 10 06 0C"), hex(kType12), hex("05 00")}),
                  requests[2]);

  // Two rows of the type column; the unit column has a cell in the first only.
  std::vector<std::pair<std::int32_t, std::int32_t>> cells;
  for (TlxPosition p = rows->get_first_position(); const ITlxRow* row = rows->get_row(p); rows->advance(&p)) {
    ASSERT_EQ(row->get_cell_count(), 2);
    // The -1 stays in place when the unit cell is null, which makes the missing value visible in
    // the comparison below.
    std::int32_t type = 0, unit = -1;
    EXPECT_EQ(row->get_cell(0)->get_integer(&type), NTlxResult::eSuccess);
    if (row->get_cell(1)->get_type() != ITlxCell::eNull) EXPECT_EQ(row->get_cell(1)->get_integer(&unit), NTlxResult::eSuccess);
    cells.emplace_back(type, unit);
  }
  // The unit 3 belongs to instance 1.1 and joins the first row; instance 1.2 has a type only.
  EXPECT_EQ(cells, (std::vector<std::pair<std::int32_t, std::int32_t>>{{4, 3}, {5, -1}}));
  rows->release();
}

// Values read together: a v1 agent's "no such name" names the binding it
// refused, and the rest are asked for again; a response too big for the
// agent halves the request. Each object ends with the answer it would get
// alone.
TEST(GetDataReplies, RefusedBindingsAreAskedForAgainOnTheirOwn) {
  // The location is refused under its exact id but has an object below it, so reading it takes a
  // GET and then a GET-NEXT.
  constexpr const char* kName = "2B 06 01 02 01 01 05 00";      // sysName.0
  constexpr const char* kLocation = "2B 06 01 02 01 01 06 00";  // sysLocation.0
  constexpr const char* kBelow = "2B 06 01 02 01 01 06 00 01";  // the first object below sysLocation.0
  // Index 2 names the location, so the name is asked for again and the location goes straight to
  // GET-NEXT: 1 + 1 + 1 = 3 requests. With tooBig neither object has been answered, so each gets a
  // GET of its own, the location is refused there, and its GET-NEXT follows: 1 + 2 + 1 = 4.
  const struct {
    const char* what;
    std::uint8_t status;
    std::uint8_t index;
    std::size_t requests;
  } cases[] = {
      {"noSuchName at the second binding: the column object is asked for by GET-NEXT", 2, 2, 3},
      {"tooBig: the two objects one at a time, then the column by GET-NEXT", 1, 0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeAgent agent([&c](const Bytes& q) {
      const std::int32_t id = request_id_of(q);
      // Byte 13 is the tag of the request type: 2 bytes of outer header, 3 for the version and 8
      // for the community "public" come before it.
      const bool get_next = q.size() > 13 && q[13] == 0xA1;
      // Requests of two bindings are 14 bytes longer than those of one (43).
      if (q.size() > 45) return std::vector<FakeReply>{{response(id, c.status, c.index, {})}};
      if (get_next) return std::vector<FakeReply>{{response(id, 0, 0, {binding(kBelow, hex("04 02 6D 65"))})}};
      // The name is there, the location (asked for as a column) is not.
      const Bytes name = hex(kName);
      // The encoded id is looked for in the raw request, which tells the two single GETs apart
      // without decoding them.
      if (std::search(q.begin(), q.end(), name.begin(), name.end()) != q.end())
        return std::vector<FakeReply>{{response(id, 0, 0, {binding(kName, hex("04 03 6C 61 62"))})}};
      // What remains is the GET for the location alone, refused with status 2 at its only binding.
      return std::vector<FakeReply>{{response(id, 2, 1, {binding(kLocation, hex("05 00"))})}};
    });
    NTlxResult::ECode rc;
    std::unique_ptr<ITlxGetData, GetDataDeleter> g(tlx_create_get_data(&rc));
    ASSERT_EQ(g->init("127.0.0.1", ITlxNetworkAddress::eIP, 161, 2000, agent.parameter2(), 0), NTlxResult::eSuccess);
    ASSERT_EQ(g->add_oid_string("1.3.6.1.2.1.1.5", ITlxGetData::eSingle), NTlxResult::eSuccess);
    // The instance .0 is written out because eColumn adds none.
    ASSERT_EQ(g->add_oid_string("1.3.6.1.2.1.1.6.0", ITlxGetData::eColumn), NTlxResult::eSuccess);
    ITlxRowSet* rows = qeltlx3_ordinal_8(&rc);
    // The call as a whole succeeds although the agent refused a request on the way.
    EXPECT_EQ(g->get_data_values(2, rows), NTlxResult::eSuccess);
    EXPECT_EQ(agent.requests().size(), c.requests);
    const ITlxRow* row = rows->get_row(rows->get_first_position());
    ASSERT_NE(row, nullptr);
    const char* text = nullptr;
    ASSERT_EQ(row->get_cell(0)->get_text(&text, nullptr), NTlxResult::eSuccess);
    EXPECT_STREQ(text, "lab");
    // The cell names the object that was found, with its extra .1, and not the id that was added.
    EXPECT_STREQ(row->get_cell(1)->get_oid_string(), "1.3.6.1.2.1.1.6.0.1");
    rows->release();
  }
}

}  // namespace
