// Installed options of the sample printer, read from a running agent through
// the C API and compared with the values in the agent's configuration.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "delay_relay.h"
#include "process.h"
#include "qelprobe3/dsq_api.h"
#include "sample_printer.h"
#include "snmp_agent.h"

namespace {

using namespace std::chrono_literals;
using namespace probe_testing;

// A handle bound to a running agent of the test's own.
class ProbeOptions : public ::testing::Test {
 protected:
  void start(const tlx_testing::AgentConfig& config) {
    const std::string why = agent_.start(config);
    ASSERT_TRUE(why.empty()) << "the test agent (snmpd) could not be started: " << why;
    ASSERT_EQ(DSQInit(&h_), NTlxResult::eSuccess);
  }
  void TearDown() override { DSQUnInit(h_); }

  NTlxResult::ECode bind(std::uint32_t timeout_ms = 2000) {
    return DSQInitDevice(h_, "127.0.0.1", 1, timeout_ms, agent_.parameter2());
  }
  LONG integer(const char* name, int index = 0) {
    LONG v = -12345;
    EXPECT_EQ(DSQGetOptionValueInteger(h_, name, index, &v), NTlxResult::eSuccess) << name << " " << index;
    return v;
  }
  std::string text(const char* name, int index = 0) {
    char buf[256] = "unset";
    EXPECT_EQ(DSQGetOptionValueString(h_, name, index, buf), NTlxResult::eSuccess) << name << " " << index;
    return buf;
  }
  SHORT flag(const char* name) {
    SHORT v = -1;
    EXPECT_EQ(DSQGetOptionValueBoolean(h_, name, 0, &v), NTlxResult::eSuccess) << name;
    return v;
  }

  tlx_testing::SnmpAgent agent_;
  CDSQHandle* h_ = nullptr;
};

TEST_F(ProbeOptions, ReadsTheSamplePrintersInstalledOptions) {
  start(sample_printer());
  ASSERT_EQ(bind(), NTlxResult::eSuccess);
  EXPECT_EQ(DSQIsSupportedOID(h_, "1.3.6.1.4.1.57213"), 1);
  ASSERT_EQ(DSQRefreshOptions(h_), NTlxResult::eSuccess);

  EXPECT_EQ(flag("HardDisk"), 1);
  EXPECT_EQ(flag("RamDisk"), 1);
  EXPECT_EQ(flag("DuplexModule"), 1);
  EXPECT_EQ(flag("InTrayMSI"), 1);
  EXPECT_EQ(integer("MemorySizeInKByte"), kMemoryKBytes);
  EXPECT_EQ(integer("MemorySizeInMByte"), 511);  // one kilobyte short of 512 MB
  EXPECT_EQ(text("SysName"), kSysName);
  EXPECT_EQ(text("PrinterRomVersion"), kRomVersion);
  EXPECT_EQ(text("NetWareSAPUnitName"), kNetWareName);
  ASSERT_EQ(integer("NumberOfInputTray"), 4);

  struct Tray {
    LONG index, type, size, direction, maximum, level, feed, cross;
    std::string name, model, description, media_type;
  };
  const Tray expected[] = {
      // A4 fed long edge first: feed >= cross-feed
      {1, 4, 25, 3, 500, 50, 297000, 210000, "Tray 1", "PF-7400", "Cassette 1", "Plain"},
      // Ledger (11 x 17 in) fed short edge first; 499 of 500 sheets
      {2, 4, 10001, 2, 500, 99, 279400, 431800, "Tray 2", "PF-7400", "Cassette 2", "Recycled"},
      // manual feed; capacity not counted in sheets
      {3, 5, 25, 2, -1, -1, 210000, 297000, "MP Tray", "MPT-1", "Multi-purpose tray", "Thick"},
      // dimensions not in micrometres; a maximum of 0 sheets; name cut to 63 bytes
      {4, 4, 10000, 1, 0, -1, 85000, 110000, long_tray_name().substr(0, 63), "PF-7400", "Cassette 4", "Labels"},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Tray& t = expected[i];
    EXPECT_EQ(integer("InputTrayIndex", i), t.index);
    EXPECT_EQ(integer("InputTrayType", i), t.type);
    EXPECT_EQ(integer("InputTrayMediaSize", i), t.size);
    EXPECT_EQ(integer("InputTrayMediaDirection", i), t.direction);
    EXPECT_EQ(integer("InputTrayMaxCapacityInSheets", i), t.maximum);
    EXPECT_EQ(integer("InputTrayCurrentLevelInPercent", i), t.level);
    EXPECT_EQ(integer("InputTrayMediaDimFeedDirChosen", i), t.feed);
    EXPECT_EQ(integer("InputTrayMediaDimXFeedDirChosen", i), t.cross);
    EXPECT_EQ(text("InputTrayName", i), t.name);
    EXPECT_EQ(text("InputTrayModelName", i), t.model);
    EXPECT_EQ(text("InputTrayDescription", i), t.description);
    EXPECT_EQ(text("InputTrayMediaType", i), t.media_type);
  }
}

// The transport carries the columns of a table in one request a row, and
// single objects read together in one request, in either SNMP version: the
// refresh costs a request per table row (and one to see each table end), not
// one per cell; the output tray, storage and media path tables are walked
// side by side, and sysName, the memory size and the NetWare name are read
// together.
TEST_F(ProbeOptions, ARefreshTakesARequestPerTableRow) {
  start(sample_printer());
  tlx_testing::DelayRelay relay("127.0.0.1", agent_.port(), 0ms);
  ASSERT_TRUE(relay.ok());
  const struct {
    std::uint32_t version;
    const char* name;
    int requests;
  } cases[] = {
      // sysName, memory and the NetWare name 2 (one GET; the NetWare name is
      // read by its column, so a GET-NEXT for the object below it), devices
      // 4 rows + 1, input trays 4 + 1, output trays, storage and media paths
      // together 3 rows (the longest, storage) + 1. Each table and object
      // alone took 24 requests, each cell alone 94.
      {1, "v2c", 16},
      // v1 fails the whole GET for the NetWare name's missing exact object:
      // the two others are asked again without it.
      {0, "v1", 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(DSQInitDevice(h_, "127.0.0.1", 1, 2000, relay.parameter2(c.version << 8)), NTlxResult::eSuccess);
    relay.reset_count();
    ASSERT_EQ(DSQRefreshOptions(h_), NTlxResult::eSuccess);
    EXPECT_EQ(relay.requests(), c.requests);
    EXPECT_EQ(integer("NumberOfInputTray"), 4);
    EXPECT_EQ(text("InputTrayMediaType", 3), "Labels");
    EXPECT_EQ(text("PrinterRomVersion"), kRomVersion);
    EXPECT_EQ(text("SysName"), kSysName);
    EXPECT_EQ(text("NetWareSAPUnitName"), kNetWareName);
    EXPECT_EQ(integer("MemorySizeInKByte"), kMemoryKBytes);
    EXPECT_EQ(flag("RamDisk"), 1);
    EXPECT_EQ(flag("HardDisk"), 1);
    EXPECT_EQ(flag("DuplexModule"), 1);
  }
}

TEST_F(ProbeOptions, NamesAndIndexesAreChecked) {
  start(sample_printer());
  ASSERT_EQ(bind(), NTlxResult::eSuccess);
  ASSERT_EQ(DSQRefreshOptions(h_), NTlxResult::eSuccess);
  LONG l = 0;
  ULONG u = 0;
  SHORT s = 0;
  char buf[256];
  EXPECT_EQ(DSQGetOptionValueInteger(h_, "InputTrayIndex", 4, &l), NTlxResult::eOutOfRange);  // = the count
  EXPECT_EQ(DSQGetOptionValueInteger(h_, "InputTrayIndex", -1, &l), NTlxResult::eOutOfRange);
  EXPECT_EQ(DSQGetOptionValueString(h_, "InputTrayMediaType", 4, buf), NTlxResult::eOutOfRange);
  EXPECT_EQ(DSQGetOptionValueInteger(h_, "InputTrayIndex", 0, &l), NTlxResult::eSuccess);
  EXPECT_EQ(l, 1);
  EXPECT_EQ(DSQGetOptionValueInteger(h_, "inputtrayindex", 0, &l), NTlxResult::eUnknown);
  EXPECT_EQ(DSQGetOptionValueInteger(h_, "HardDisk", 0, &l), NTlxResult::eUnknown);  // a flag, not a number
  EXPECT_EQ(DSQGetOptionValueBoolean(h_, "NumberOfInputTray", 0, &s), NTlxResult::eUnknown);
  EXPECT_EQ(DSQGetOptionValueString(h_, "NumberOfInputTray", 0, buf), NTlxResult::eUnknown);
  for (const char* name : {"NumberOfInputTray", "MemorySizeInKByte", "HardDisk", "SysName"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(DSQGetOptionValueUInteger(h_, name, 0, &u), NTlxResult::eUnknown);
  }
  EXPECT_EQ(DSQGetOptionValueInteger(h_, nullptr, 0, &l), NTlxResult::eInvalidArgument);
}

TEST_F(ProbeOptions, BeforeARefreshEveryValueIsEmpty) {
  start(sample_printer());
  ASSERT_EQ(bind(), NTlxResult::eSuccess);
  EXPECT_EQ(integer("NumberOfInputTray"), 0);
  EXPECT_EQ(integer("MemorySizeInKByte"), 0);
  EXPECT_EQ(flag("HardDisk"), 0);
  EXPECT_EQ(text("SysName"), "");
  LONG l;
  EXPECT_EQ(DSQGetOptionValueInteger(h_, "InputTrayIndex", 0, &l), NTlxResult::eOutOfRange);
}

TEST_F(ProbeOptions, AnUnsupportedDeviceIsRefusedButStaysBound) {
  // The supported identity with one more arc is another device.
  start(other_device(std::string(kSupportedId) + ".1"));
  EXPECT_EQ(bind(), NTlxResult::eInvalidArgument);
  EXPECT_EQ(DSQIsSupportedOID(h_, "1.3.6.1.4.1.57213"), 1);
  EXPECT_EQ(DSQIsSupportedOID(h_, "1.3.6.1.2"), 0);
  EXPECT_EQ(DSQIsSupportedOID(h_, ""), 1);
  // The option object still reads that device.
  ASSERT_EQ(DSQRefreshOptions(h_), NTlxResult::eSuccess);
  EXPECT_EQ(integer("NumberOfInputTray"), 4);
}

// Objects that several steps read together are still handed to each step in
// its turn: a failed step keeps what the steps before it read, none after it
// stores anything, and the log holds that step's failure only.
TEST_F(ProbeOptions, AFailedStepKeepsWhatTheStepsBeforeItRead) {
  const std::string dir = tlx_testing::make_temp_dir("qelprobe3-log");
  ASSERT_FALSE(dir.empty());
  const std::string log = dir + "/tlx.log";
  const struct {
    const char* missing;
    LONG memory;        // read in step 5, together with sysName in the first request
    SHORT hard_disk;    // step 6, walked together with the output trays (step 4)
    SHORT duplex;       // step 7, the same walk
  } cases[] = {
      {"1.3.6.1.2.1.25.2.2", 0, 0, 0},                                        // no hrMemorySize
      {"1.3.6.1.4.1.61377.8.64.4.2.1.7.2.19159104", kMemoryKBytes, 1, 1},  // no NetWare name (step 8)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    std::remove(log.c_str());
    agent_.stop();
    DSQUnInit(h_);
    h_ = nullptr;
    start(sample_printer_without(c.missing));
    ASSERT_EQ(bind(), NTlxResult::eSuccess);
    setenv("QELTLX3_LOG_FILE", log.c_str(), 1);
    EXPECT_EQ(DSQRefreshOptions(h_), NTlxResult::eNoSuchObject);
    unsetenv("QELTLX3_LOG_FILE");

    EXPECT_EQ(text("SysName"), kSysName);        // system attributes: before
    EXPECT_EQ(integer("NumberOfInputTray"), 4);  // input trays: before
    EXPECT_EQ(integer("MemorySizeInKByte"), c.memory);
    EXPECT_EQ(flag("HardDisk"), c.hard_disk);
    EXPECT_EQ(flag("DuplexModule"), c.duplex);
    EXPECT_EQ(text("NetWareSAPUnitName"), "");  // the last step: failed or not reached

    std::ifstream in(log);
    std::string line, more;
    ASSERT_TRUE(std::getline(in, line));
    const std::string want = "[DSQ] level 1: pGetData->get_data() (code -10)";
    EXPECT_NE(line.find(want), std::string::npos) << line;
    EXPECT_FALSE(std::getline(in, more)) << more;  // the failed step only
  }
  std::remove(log.c_str());
  rmdir(dir.c_str());
}

TEST_F(ProbeOptions, AValueOfTheWrongTypeFailsTheRefresh) {
  tlx_testing::AgentConfig config = sample_printer_without("1.3.6.1.2.1.43.8.2.1.13.1.1");
  config.objects.push_back({"1.3.6.1.2.1.43.8.2.1.13.1.1", "integer", "7"});  // a tray name as a number
  start(config);
  ASSERT_EQ(bind(), NTlxResult::eSuccess);
  EXPECT_EQ(DSQRefreshOptions(h_), NTlxResult::eWrongType);
  EXPECT_EQ(text("PrinterRomVersion"), kRomVersion);  // the device table before it
  EXPECT_EQ(integer("MemorySizeInKByte"), 0);         // read after it: not reached
}

TEST_F(ProbeOptions, TheGetOptionCommunityReachesTheDevice) {
  tlx_testing::AgentConfig config = sample_printer();
  config.community = "lab-2024";
  start(config);
  // The default community gets no answer.
  EXPECT_EQ(bind(300), NTlxResult::eTimeout);
  // The find community is not used for option reads.
  ASSERT_EQ(DSQCommandString(h_, "CmdSetCommunityFind", "lab-2024"), NTlxResult::eSuccess);
  EXPECT_EQ(bind(300), NTlxResult::eTimeout);
  ASSERT_EQ(DSQCommandString(h_, "CmdSetCommunityGetOption", "lab-2024"), NTlxResult::eSuccess);
  // An unknown command changes no community.
  EXPECT_EQ(DSQCommandString(h_, "CmdSetCommunity", "public"), NTlxResult::eUnknown);
  ASSERT_EQ(bind(), NTlxResult::eSuccess);
  ASSERT_EQ(DSQRefreshOptions(h_), NTlxResult::eSuccess);
  EXPECT_EQ(integer("NumberOfInputTray"), 4);
}

TEST(ProbeOptionsNoAgent, NoAgentListeningIsATimeout) {
  CDSQHandle* h = nullptr;
  ASSERT_EQ(DSQInit(&h), NTlxResult::eSuccess);
  // Requests counted on their way to a port where nobody listens.
  tlx_testing::DelayRelay relay("127.0.0.1", tlx_testing::free_udp_port(), 0ms);
  ASSERT_TRUE(relay.ok());
  const auto start = std::chrono::steady_clock::now();
  // 300 ms per try and one retry.
  EXPECT_EQ(DSQInitDevice(h, "127.0.0.1", 1, 300, relay.parameter2(1)), NTlxResult::eTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);  // an upper bound only
  relay.reset_count();
  EXPECT_EQ(DSQRefreshOptions(h), NTlxResult::eTimeout);
  // The first request and its retry: a device that does not answer the
  // objects read together is not asked for each of them again.
  EXPECT_EQ(relay.requests(), 2);
  DSQUnInit(h);
}

TEST_F(ProbeOptions, TheExportedClassesWorkWithoutTheHandle) {
  start(sample_printer());
  CDSQTirrelVardaOption option;
  ASSERT_EQ(option.Init(1, "127.0.0.1", 2000, agent_.parameter2(), 0), NTlxResult::eSuccess);
  ASSERT_EQ(option.refresh_options(), NTlxResult::eSuccess);
  CDSQTirrelVardaOption copy(option);
  CDSQTirrelVardaOption assigned;
  assigned = option;
  // The original is refreshed against a device that is gone; the copies keep
  // what they had.
  agent_.stop();
  ASSERT_EQ(option.Init(1, "127.0.0.1", 200, agent_.parameter2(), 0), NTlxResult::eTimeout);
  EXPECT_EQ(option.refresh_options(), NTlxResult::eTimeout);
  LONG trays = -1;
  EXPECT_EQ(option.get_option("NumberOfInputTray", &trays, 0), NTlxResult::eSuccess);
  EXPECT_EQ(trays, 0);
  for (const CDSQTirrelVardaOption* o : {&copy, &assigned}) {
    EXPECT_EQ(o->get_option("NumberOfInputTray", &trays, 0), NTlxResult::eSuccess);
    EXPECT_EQ(trays, 4);
    const char* name = nullptr;
    EXPECT_EQ(o->get_option("InputTrayName", &name, 0), NTlxResult::eSuccess);
    EXPECT_STREQ(name, "Tray 1");
  }
  EXPECT_TRUE(copy.is_supported_OID(nullptr));
  EXPECT_TRUE(copy.is_supported_OID(kSupportedId));
  const char* text = nullptr;
  bool b = false;
  LONG* no_long = nullptr;
  EXPECT_EQ(copy.get_option(nullptr, &text, 0), NTlxResult::eInvalidArgument);
  EXPECT_EQ(copy.get_option("HardDisk", static_cast<bool*>(nullptr), 0), NTlxResult::eInvalidArgument);
  EXPECT_EQ(copy.get_option("NumberOfInputTray", no_long, 0), NTlxResult::eInvalidArgument);
  EXPECT_EQ(copy.get_option("HardDisk", &b, 0), NTlxResult::eSuccess);
  EXPECT_TRUE(b);
}

}  // namespace
