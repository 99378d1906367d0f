// The get-data object against a real agent (net-snmp's snmpd on 127.0.0.1).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "delay_relay.h"
#include "qeltlx3/qeltlx3.h"
#include "snmp_agent.h"

namespace {

using namespace std::chrono_literals;
using tlx_testing::AgentConfig;
using tlx_testing::SnmpAgent;

// The second byte of parameter2 selects the SNMP version: 0 is v1 and 1 is v2c. It doubles as the
// test parameter, which is handed on to parameter2() of the agent or the relay.
constexpr std::uint32_t kV2c = 1u << 8;

AgentConfig lab_agent() {
  AgentConfig c;
  c.sys_object_id = "1.3.6.1.4.1.57213.10898.10.2";
  c.sys_name = "lab-printer";
  // Each entry is an object id, a type and a value. Several are picked for their edges: 4000000000
  // does not fit a signed 32-bit integer, the 300 letters do not fit a 256-byte buffer, and
  // instance 5.106 has no neighbour 5.105, so that a read of the latter runs into the former.
  c.objects = {
      {"1.3.6.1.2.1.25.2.2.0", "integer", "262144"},
      // Three trays; the second has no name.
      {"1.3.6.1.2.1.43.8.2.1.2.1.1", "integer", "4"},
      {"1.3.6.1.2.1.43.8.2.1.2.1.2", "integer", "4"},
      {"1.3.6.1.2.1.43.8.2.1.2.1.3", "integer", "5"},
      {"1.3.6.1.2.1.43.8.2.1.13.1.1", "octet_str", "Tray 1"},
      {"1.3.6.1.2.1.43.8.2.1.13.1.3", "octet_str", "MP Tray"},
      {"1.3.6.1.2.1.25.2.3.1.2.1", "object_id", "1.3.6.1.2.1.25.2.1.8"},
      {"1.3.6.1.4.1.61377.8.59.16.1.1.5.1", "counter", "4000000000"},
      {"1.3.6.1.4.1.61377.8.59.16.1.1.6.1", "uinteger", "78"},
      {"1.3.6.1.4.1.61377.8.59.10.1.1.10.1", "octet_str", "0x07E8030F0A1E2D00"},
      {"1.3.6.1.4.1.61377.8.51.5.1.1.4.1.5.106", "octet_str", "Printing"},
      {"1.3.6.1.4.1.61377.8.51.5.1.1.4.1.5.107", "octet_str", "Other"},
      {"1.3.6.1.4.1.61377.8.64.4.2.1.7.2.19159104.1", "octet_str", "NWUNIT"},
      {"1.3.6.1.4.1.61377.9.1.0", "octet_str", std::string(300, 'x')},
      // A table past every other object of the agent: its walk meets the end
      // of the agent's view (v1: "no such name" for the whole request).
      {"1.3.6.1.9.7.1.2.1", "integer", "11"},
      {"1.3.6.1.9.7.1.2.2", "integer", "12"},
  };
  return c;
}

// Gives the object back through release(), also when an ASSERT leaves the test early or a new
// open() replaces the old object.
struct GetDataDeleter {
  void operator()(ITlxGetData* p) const { p->release(); }
};
struct RowSetDeleter {
  void operator()(ITlxRowSet* p) const { p->release(); }
};
using GetDataPtr = std::unique_ptr<ITlxGetData, GetDataDeleter>;
using RowSetPtr = std::unique_ptr<ITlxRowSet, RowSetDeleter>;

// Runs each test once per SNMP version. The two versions report a missing object or the end of the
// view in different ways on the wire, and the tests expect the same results from both unless they
// compare GetParam().
class GetDataAgent : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  // A fatal failure here keeps googletest from running the test body, so no test talks to an agent
  // that did not start.
  void SetUp() override {
    const std::string why = agent_.start(lab_agent());
    ASSERT_TRUE(why.empty()) << "the test agent (snmpd) could not be started: " << why;
  }

  // A get-data object bound to the agent with the test's SNMP version.
  GetDataPtr open(const char* community = nullptr, std::uint32_t timeout_ms = 2000) {
    // Starts as a failure so that the check below passes only if the factory wrote its result.
    NTlxResult::ECode rc = NTlxResult::eFailure;
    GetDataPtr g(tlx_create_get_data(&rc));
    EXPECT_EQ(rc, NTlxResult::eSuccess);
    // ASSERT cannot be used in a function that returns a value, so a null object is handed to the
    // caller after the EXPECT has recorded the failure.
    if (!g) return g;
    // The community is set before init. Without one the object uses its default, which the
    // scripted replies in the other tests show to be "public".
    if (community) {
      EXPECT_EQ(g->set_community(community), NTlxResult::eSuccess);
    }
    EXPECT_EQ(g->init("127.0.0.1", ITlxNetworkAddress::eIP, 161, timeout_ms, agent_.parameter2(GetParam()), 0),
              NTlxResult::eSuccess);
    return g;
  }

  // googletest builds a new fixture for each test, so every test gets an agent of its own and no
  // state carries over.
  SnmpAgent agent_;
};

// The second argument turns the parameter into a readable suffix, so a failing run shows its
// version by name.
INSTANTIATE_TEST_SUITE_P(Versions, GetDataAgent, ::testing::Values(0u, kV2c),
                         [](const auto& info) { return info.param == 0 ? "v1" : "v2c"; });

// The ids are given without an instance; eSingle adds the .0 itself, so 1.3.6.1.2.1.1.5 reads
// 1.3.6.1.2.1.1.5.0. Objects pile up in a get-data object, hence a new one for each read.
TEST_P(GetDataAgent, ReadsSingleObjects) {
  char text[256];
  auto g = open();
  ASSERT_EQ(g->add_oid_string("1.3.6.1.2.1.1.5", ITlxGetData::eSingle), NTlxResult::eSuccess);
  ASSERT_EQ(g->get_data_string(text), NTlxResult::eSuccess);
  EXPECT_STREQ(text, "lab-printer");

  g = open();
  ASSERT_EQ(g->add_oid_string("1.3.6.1.2.1.1.2", ITlxGetData::eSingle), NTlxResult::eSuccess);
  ASSERT_EQ(g->get_data_string(text), NTlxResult::eSuccess);
  // A value that is itself an object id is read as dotted text.
  EXPECT_STREQ(text, "1.3.6.1.4.1.57213.10898.10.2");

  g = open();
  std::int32_t kb = 0;
  ASSERT_EQ(g->add_oid_string("1.3.6.1.2.1.25.2.2", ITlxGetData::eSingle), NTlxResult::eSuccess);
  ASSERT_EQ(g->get_data_integer(&kb), NTlxResult::eSuccess);
  EXPECT_EQ(kb, 262144);
}

// An object added with eColumn may be a full instance or only a prefix. The exact id is tried
// first, and if the agent has nothing there, the next object counts as long as it lies below the
// id.
TEST_P(GetDataAgent, ReadsAnObjectByItsInstanceOrTheFirstBelowIt) {
  char text[256];
  auto g = open();
  ASSERT_EQ(g->add_oid_string("1.3.6.1.4.1.61377.8.51.5.1.1.4.1.5.106", ITlxGetData::eColumn), NTlxResult::eSuccess);
  ASSERT_EQ(g->get_data_string(text), NTlxResult::eSuccess);
  EXPECT_STREQ(text, "Printing");

  g = open();
  // The agent holds nothing at this id itself, only at the same id with .1 appended, so the answer
  // comes from the second step.
  ASSERT_EQ(g->add_oid_string("1.3.6.1.4.1.61377.8.64.4.2.1.7.2.19159104", ITlxGetData::eColumn),
            NTlxResult::eSuccess);
  ASSERT_EQ(g->get_data_string(text), NTlxResult::eSuccess);
  EXPECT_STREQ(text, "NWUNIT");
}

// 255 letters and the terminating zero fill the 256-byte buffer exactly. The std::string is built
// up to that zero, so the comparison would also catch a missing terminator.
TEST_P(GetDataAgent, CutsLongTextsTo255Bytes) {
  char text[256];
  auto g = open();
  ASSERT_EQ(g->add_oid_string("1.3.6.1.4.1.61377.9.1", ITlxGetData::eSingle), NTlxResult::eSuccess);
  ASSERT_EQ(g->get_data_string(text), NTlxResult::eSuccess);
  EXPECT_EQ(std::string(text), std::string(255, 'x'));
}

TEST_P(GetDataAgent, WalksColumnsJoinedByInstance) {
  auto g = open();
  ASSERT_EQ(g->add_oid_string("1.3.6.1.2.1.43.8.2.1.2", ITlxGetData::eColumn), NTlxResult::eSuccess);
  ASSERT_EQ(g->add_oid_string("1.3.6.1.2.1.43.8.2.1.13", ITlxGetData::eColumn), NTlxResult::eSuccess);
  NTlxResult::ECode rc;
  RowSetPtr rows(qeltlx3_ordinal_8(&rc));
  ASSERT_EQ(rc, NTlxResult::eSuccess);
  // The second argument names the column that leads: there is one row for each of its instances,
  // and the other columns are matched to it.
  ASSERT_EQ(g->get_data(rows.get(), "1.3.6.1.2.1.43.8.2.1.2"), NTlxResult::eSuccess);

  struct Expected {
    std::int32_t type;
    const char* name;  // null: no name
  };
  // The name column holds only the instances 1.1 and 1.3. Joining by position would put "MP Tray"
  // in the second row; joining by instance leaves a null cell there and puts it in the third.
  const Expected expected[] = {{4, "Tray 1"}, {4, nullptr}, {5, "MP Tray"}};
  int n = 0;
  for (TlxPosition p = rows->get_first_position(); p != rows->get_end_position(); rows->advance(&p), ++n) {
    SCOPED_TRACE(n);
    // Must stay fatal, since n indexes the three expected rows just below.
    ASSERT_LT(n, 3);
    const ITlxRow* row = rows->get_row(p);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->get_cell_count(), 2);
    std::int32_t type = 0;
    ASSERT_EQ(row->get_cell(0)->get_integer(&type), NTlxResult::eSuccess);
    EXPECT_EQ(type, expected[n].type);
    // A cell carries the id of the very object it was read from, instance included: row 0 ends in
    // 2.1.1, row 2 in 2.1.3.
    EXPECT_EQ(std::string(row->get_cell(0)->get_oid_string()), "1.3.6.1.2.1.43.8.2.1.2.1." + std::to_string(n + 1));
    const char* name = nullptr;
    if (expected[n].name) {
      ASSERT_EQ(row->get_cell(1)->get_text(&name, nullptr), NTlxResult::eSuccess);
      EXPECT_STREQ(name, expected[n].name);
    } else {
      // A missing value is still a cell, not a null pointer. It has the type eNull, and reading it
      // gives eNoSuchObject.
      EXPECT_EQ(row->get_cell(1)->get_type(), ITlxCell::eNull);
      EXPECT_EQ(row->get_cell(1)->get_text(&name, nullptr), NTlxResult::eNoSuchObject);
    }
  }
  EXPECT_EQ(n, 3);
  // Asking for the row at the end position is allowed and gives null; walk() below relies on that
  // to end its loop.
  EXPECT_EQ(rows->get_row(rows->get_end_position()), nullptr);
}

// A row as text: each cell "object id (without 1.3.6.1.)=value", "-" for a
// null cell.
std::string render(const ITlxRow& row) {
  std::string out;
  for (int i = 0; i < row.get_cell_count(); ++i) {
    const ITlxCell* cell = row.get_cell(i);
    if (!out.empty()) out += ' ';
    if (!cell || cell->get_type() == ITlxCell::eNull) {
      out += '-';
      continue;
    }
    std::string oid = cell->get_oid_string();
    // The prefix has eight characters, so 1.3.6.1.2.1.43 becomes 2.1.43. Searching backwards from
    // position 0 can match only at the start.
    if (oid.rfind("1.3.6.1.", 0) == 0) oid.erase(0, 8);
    out += oid + '=';
    std::int32_t i32 = 0;
    const char* text = nullptr;
    // Signed integers are printed as numbers and all else goes through get_text, which also covers
    // object ids. A type that gives neither shows as '?', so it fails the comparison instead of
    // vanishing.
    if (cell->get_type() == ITlxCell::eInteger && cell->get_integer(&i32) == NTlxResult::eSuccess)
      out += std::to_string(i32);
    else if (cell->get_text(&text, nullptr) == NTlxResult::eSuccess)
      out += text;
    else
      out += '?';
  }
  return out;
}

// Walks into a new row set and returns the rows as text. rc holds the factory's error if no row
// set could be made, and otherwise the result of the walk; the rows are rendered even when that is
// a failure.
std::vector<std::string> walk(ITlxGetData& g, const char* first_column, NTlxResult::ECode* rc) {
  std::vector<std::string> out;
  NTlxResult::ECode made = NTlxResult::eFailure;
  RowSetPtr rows(qeltlx3_ordinal_8(&made));
  *rc = made;
  if (!rows) return out;
  *rc = g.get_data(rows.get(), first_column);
  for (TlxPosition p = rows->get_first_position(); const ITlxRow* row = rows->get_row(p); rows->advance(&p))
    out.push_back(render(*row));
  return out;
}

// Columns of several tables in one get-data object are walked side by side
// in one series of GET-NEXT requests, each column until it leaves its own
// subtree: tables of different lengths, an empty one and one at the end of the
// agent's view. Walks of the same object with another first column answer
// from that series, each row joined by instance.
TEST_P(GetDataAgent, WalksSeveralTablesSideBySideInOneSeries) {
  // Sits between the object and the agent with no added delay, purely to count the requests.
  tlx_testing::DelayRelay relay("127.0.0.1", agent_.port(), 0ms);
  ASSERT_TRUE(relay.ok());
  NTlxResult::ECode rc;
  GetDataPtr g(tlx_create_get_data(&rc));
  ASSERT_TRUE(g);
  ASSERT_EQ(g->init("127.0.0.1", ITlxNetworkAddress::eIP, 161, 2000, relay.parameter2(GetParam()), 0),
            NTlxResult::eSuccess);
  const char* const kType = "1.3.6.1.2.1.43.8.2.1.2";      // 3 rows
  const char* const kName = "1.3.6.1.2.1.43.8.2.1.13";     // rows 1 and 3
  const char* const kStorage = "1.3.6.1.2.1.25.2.3.1.2";   // 1 row
  const char* const kAlert = "1.3.6.1.2.1.43.18.1.1.2";    // no rows
  const char* const kLast = "1.3.6.1.9.7.1.2";             // 2 rows, the agent's last objects
  // The order of adding fixes the order of the cells: type, name, storage, alert, last.
  for (const char* c : {kType, kName, kStorage, kAlert, kLast})
    ASSERT_EQ(g->add_oid_string(c, ITlxGetData::eColumn), NTlxResult::eSuccess);

  // Rows join where the part after the column id is equal. Storage and the last table both have
  // instance 1 and so share a row, while the trays have instances 1.1 to 1.3 and match neither.
  // The first column decides which rows appear: led by the name column, tray 2 is missing.
  const struct {
    const char* first;
    std::vector<std::string> rows;
  } walks[] = {
      {kType,
       {"2.1.43.8.2.1.2.1.1=4 2.1.43.8.2.1.13.1.1=Tray 1 - - -",
        "2.1.43.8.2.1.2.1.2=4 - - - -",
        "2.1.43.8.2.1.2.1.3=5 2.1.43.8.2.1.13.1.3=MP Tray - - -"}},
      {kStorage, {"- - 2.1.25.2.3.1.2.1=1.3.6.1.2.1.25.2.1.8 - 9.7.1.2.1=11"}},
      {kLast,
       {"- - 2.1.25.2.3.1.2.1=1.3.6.1.2.1.25.2.1.8 - 9.7.1.2.1=11",
        "- - - - 9.7.1.2.2=12"}},
      {kAlert, {}},
      {kName,
       {"2.1.43.8.2.1.2.1.1=4 2.1.43.8.2.1.13.1.1=Tray 1 - - -",
        "2.1.43.8.2.1.2.1.3=5 2.1.43.8.2.1.13.1.3=MP Tray - - -"}},
  };
  relay.reset_count();
  for (const auto& w : walks) {
    SCOPED_TRACE(w.first);
    EXPECT_EQ(walk(*g, w.first, &rc), w.rows);
    EXPECT_EQ(rc, NTlxResult::eSuccess);
  }
  // The longest table's 3 rows and a request to see it end, all columns in
  // the first; v1 asks again without the last table's column when that one
  // meets the end of the view in the third.
  EXPECT_EQ(relay.requests(), GetParam() == 0 ? 5 : 4);

  // A first column walked before asks the device again: a caller walking one
  // table twice sees it as it is now.
  relay.reset_count();
  // walks[1] is the storage table, already walked in the loop. The rows are the same, but the
  // count shows that a whole new series was sent.
  EXPECT_EQ(walk(*g, kStorage, &rc), walks[1].rows);
  EXPECT_EQ(rc, NTlxResult::eSuccess);
  EXPECT_EQ(relay.requests(), GetParam() == 0 ? 5 : 4);

  // Objects added anew: the next walk asks the device again.
  relay.reset_count();
  // The same object is now added a second time, as the sixth column, so each row gains a sixth
  // cell that repeats the third.
  ASSERT_EQ(g->add_oid_string(kStorage, ITlxGetData::eColumn), NTlxResult::eSuccess);
  EXPECT_EQ(walk(*g, kLast, &rc),
            (std::vector<std::string>{
                "- - 2.1.25.2.3.1.2.1=1.3.6.1.2.1.25.2.1.8 - 9.7.1.2.1=11 2.1.25.2.3.1.2.1=1.3.6.1.2.1.25.2.1.8",
                "- - - - 9.7.1.2.2=12 -"}));
  EXPECT_EQ(rc, NTlxResult::eSuccess);
  // Only shows that the rows did not come from the earlier series; the number of requests is left
  // open.
  EXPECT_GT(relay.requests(), 0);
}

// A table at the end of the agent's view walked alone ends there in either
// version, with all its rows.
TEST_P(GetDataAgent, WalksATableAtTheEndOfTheView) {
  // With one column, the agent's answer past the last row leaves nothing to ask for again. In v1
  // that answer is an error for the whole request, and it must still end the walk as a success
  // with both rows kept.
  auto g = open();
  ASSERT_EQ(g->add_oid_string("1.3.6.1.9.7.1.2", ITlxGetData::eColumn), NTlxResult::eSuccess);
  NTlxResult::ECode rc;
  EXPECT_EQ(walk(*g, "1.3.6.1.9.7.1.2", &rc), (std::vector<std::string>{"9.7.1.2.1=11", "9.7.1.2.2=12"}));
  EXPECT_EQ(rc, NTlxResult::eSuccess);
}

TEST_P(GetDataAgent, WalkOfAnEmptyColumnGivesNoRows) {
  auto g = open();
  ASSERT_EQ(g->add_oid_string("1.3.6.1.2.1.43.18.1.1.2", ITlxGetData::eColumn), NTlxResult::eSuccess);
  NTlxResult::ECode rc;
  RowSetPtr rows(qeltlx3_ordinal_8(&rc));
  // An existing but empty table and an absent one look alike here: the walk succeeds and the first
  // position is already the end.
  ASSERT_EQ(g->get_data(rows.get(), "1.3.6.1.2.1.43.18.1.1.2"), NTlxResult::eSuccess);
  EXPECT_EQ(rows->get_first_position(), rows->get_end_position());
}

TEST_P(GetDataAgent, ReadsSeveralValuesOfUnsignedAndOctetTypes) {
  auto g = open();
  ASSERT_EQ(g->add_oid_string("1.3.6.1.4.1.61377.8.59.16.1.1.5", ITlxGetData::eColumn), NTlxResult::eSuccess);
  ASSERT_EQ(g->add_oid_string("1.3.6.1.4.1.61377.8.59.16.1.1.6", ITlxGetData::eColumn), NTlxResult::eSuccess);
  ASSERT_EQ(g->add_oid_string("1.3.6.1.4.1.61377.8.59.10.1.1.10", ITlxGetData::eColumn), NTlxResult::eSuccess);
  ASSERT_EQ(g->add_oid_string("1.3.6.1.2.1.25.2.3.1.2", ITlxGetData::eColumn), NTlxResult::eSuccess);
  NTlxResult::ECode rc;
  RowSetPtr rows(qeltlx3_ordinal_8(&rc));
  // The count must equal the number of objects added. The refusal does no harm to the object, as
  // the next call with 4 succeeds on it.
  EXPECT_EQ(g->get_data_values(3, rows.get()), NTlxResult::eInvalidArgument);  // four were added
  // The values all land in one row, and the cell number is the order of adding.
  ASSERT_EQ(g->get_data_values(4, rows.get()), NTlxResult::eSuccess);
  const ITlxRow* row = rows->get_row(rows->get_first_position());
  ASSERT_NE(row, nullptr);
  std::uint32_t counter = 0, gauge = 0;
  ASSERT_EQ(row->get_cell(0)->get_unsigned(&counter), NTlxResult::eSuccess);
  // 4000000000 is above 2147483647, the largest signed 32-bit value, hence the unsigned read.
  EXPECT_EQ(counter, 4000000000u);
  ASSERT_EQ(row->get_cell(1)->get_unsigned(&gauge), NTlxResult::eSuccess);
  EXPECT_EQ(gauge, 78u);
  const char* date = nullptr;
  std::size_t len = 0;
  ASSERT_EQ(row->get_cell(2)->get_text(&date, &len), NTlxResult::eSuccess);
  // The value has a zero as its last byte, so its length must come from the call and not from a
  // search for a terminator.
  ASSERT_EQ(len, 8u);
  EXPECT_EQ(static_cast<unsigned char>(date[0]), 0x07);
  // Plain char may be signed, in which case 0xE8 would compare as a negative number without the
  // cast.
  EXPECT_EQ(static_cast<unsigned char>(date[1]), 0xE8);
  const char* type = nullptr;
  ASSERT_EQ(row->get_cell(3)->get_text(&type, nullptr), NTlxResult::eSuccess);
  EXPECT_STREQ(type, "1.3.6.1.2.1.25.2.1.8");
}

TEST_P(GetDataAgent, AnswersWhatIsMissingOrOfAnotherType) {
  char text[256];
  auto g = open();
  // Nothing in the agent's list matches this id, so the read ends in an answer, not in a timeout.
  ASSERT_EQ(g->add_oid_string("1.3.6.1.2.1.43.5.1.1.2", ITlxGetData::eSingle), NTlxResult::eSuccess);
  EXPECT_EQ(g->get_data_string(text), NTlxResult::eNoSuchObject);

  g = open();
  // The agent's next object is 5.106, which holds "Printing". It is a neighbour and not a child of
  // 5.105, so its value must not be returned for it.
  ASSERT_EQ(g->add_oid_string("1.3.6.1.4.1.61377.8.51.5.1.1.4.1.5.105", ITlxGetData::eColumn),
            NTlxResult::eSuccess);
  EXPECT_EQ(g->get_data_string(text), NTlxResult::eNoSuchObject);  // the next object is not below it

  g = open();
  std::int32_t v = 0;
  ASSERT_EQ(g->add_oid_string("1.3.6.1.2.1.1.5", ITlxGetData::eSingle), NTlxResult::eSuccess);
  // The object exists but holds text; that is told apart from an object that is missing.
  EXPECT_EQ(g->get_data_integer(&v), NTlxResult::eWrongType);
}

// An snmpd does not answer a request with an unknown community, so the caller sees the same
// timeout as with no agent at all. The short 300 ms keeps the wait small.
TEST_P(GetDataAgent, WrongCommunityGetsNoAnswer) {
  auto g = open("not-the-community", 300);
  char text[256];
  ASSERT_EQ(g->add_oid_string("1.3.6.1.2.1.1.5", ITlxGetData::eSingle), NTlxResult::eSuccess);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(g->get_data_string(text), NTlxResult::eTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);  // an upper bound only
}

TEST(GetDataNoAgent, TimesOutWithinTheConfiguredTime) {
  // The port goes into the upper 16 bits of parameter2 and the number of retries into the low
  // byte: port 40000 with one retry is 0x9C400001. The version byte between them stays 0, which is
  // v1.
  const std::uint16_t port = tlx_testing::free_udp_port();
  ASSERT_NE(port, 0);
  NTlxResult::ECode rc;
  GetDataPtr g(tlx_create_get_data(&rc));
  ASSERT_TRUE(g);
  // 250 ms per try, one retry.
  ASSERT_EQ(g->init("127.0.0.1", ITlxNetworkAddress::eIP, 161, 250, (std::uint32_t{port} << 16) | 1, 0),
            NTlxResult::eSuccess);
  ASSERT_EQ(g->add_oid_string("1.3.6.1.2.1.1.5", ITlxGetData::eSingle), NTlxResult::eSuccess);
  char text[256];
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(g->get_data_string(text), NTlxResult::eTimeout);
  const auto took = std::chrono::steady_clock::now() - start;
  // Two tries of 250 ms each. A lower result would mean that the retry was skipped or that a try
  // gave up early.
  EXPECT_GE(took, 500ms);  // both tries waited their time
  EXPECT_LT(took, 30s);
}

}  // namespace
