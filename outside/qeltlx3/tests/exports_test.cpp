// The library's entries: socket kinds, the row set of ordinal 8, the log and
// the failure switch tests use.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "process.h"
#include "qeltlx3/qeltlx3.h"
#include "tlx_failure.h"

namespace {

TEST(TransportExports, OnlyTheIpSocketKindExists) {
  ITlxDataGramSocket* s = nullptr;
  ASSERT_EQ(tlx_create_data_gram_socket(eTlxSocketIP, &s), NTlxResult::eSuccess);
  ASSERT_NE(s, nullptr);
  s->release();

  // Starts from a non-null dummy value, so the null check below shows that the refused call
  // cleared the pointer itself.
  s = reinterpret_cast<ITlxDataGramSocket*>(1);
  EXPECT_EQ(tlx_create_data_gram_socket(eTlxSocketIPX, &s), NTlxResult::eUnavailable);
  EXPECT_EQ(s, nullptr);
  // A kind the library has no name for answers eUnknown, in contrast to IPX, which is known but
  // answers eUnavailable.
  EXPECT_EQ(tlx_create_data_gram_socket(2, &s), NTlxResult::eUnknown);
  EXPECT_EQ(tlx_create_data_gram_socket(eTlxSocketIP, nullptr), NTlxResult::eInvalidArgument);
}

TEST(TransportExports, GetDataOfIpxIsUnavailable) {
  NTlxResult::ECode rc;
  ITlxGetData* g = tlx_create_get_data(&rc);
  ASSERT_EQ(rc, NTlxResult::eSuccess);
  EXPECT_EQ(g->init("00000001:0000c0a80001", ITlxNetworkAddress::eIPX, 36879, 0, 0, 0), NTlxResult::eUnavailable);
  char text[256];
  // Object ids are still accepted after the failed init, but the query itself must then answer
  // eNotInitialized: a failed init does not count as done.
  ASSERT_EQ(g->add_oid_string("1.3.6.1.2.1.1.5", ITlxGetData::eSingle), NTlxResult::eSuccess);
  EXPECT_EQ(g->get_data_string(text), NTlxResult::eNotInitialized);
  g->release();
}

// Covers one bad input per line: a part that is not a number, a flag of 2, a null string and a
// community of 256 characters. Each must be refused with eInvalidArgument.
TEST(TransportExports, GetDataRefusesBadObjectIdsAndFlags) {
  NTlxResult::ECode rc;
  ITlxGetData* g = tlx_create_get_data(&rc);
  EXPECT_EQ(g->add_oid_string("1.3.6.x", ITlxGetData::eSingle), NTlxResult::eInvalidArgument);
  EXPECT_EQ(g->add_oid_string("1.3.6.1", 2), NTlxResult::eInvalidArgument);
  EXPECT_EQ(g->add_oid_string(nullptr, 0), NTlxResult::eInvalidArgument);
  EXPECT_EQ(g->set_community(std::string(256, 'c').c_str()), NTlxResult::eInvalidArgument);
  g->release();
}

TEST(TransportExports, AnEmptyRowSetHasNoRows) {
  // Starts as a failure, so the eSuccess checked below must have been written by the call.
  NTlxResult::ECode rc = NTlxResult::eFailure;
  ITlxRowSet* rows = qeltlx3_ordinal_8(&rc);
  ASSERT_EQ(rc, NTlxResult::eSuccess);
  EXPECT_EQ(rows->get_first_position(), rows->get_end_position());
  // In an empty set the first position is the end position. Reading there must give null, and
  // advancing from there must stay put, so a loop that steps once too often still sees the end.
  EXPECT_EQ(rows->get_row(rows->get_first_position()), nullptr);
  TlxPosition p = rows->get_end_position();
  rows->advance(&p);
  EXPECT_EQ(p, rows->get_end_position());
  rows->release();
}

// Each failure is armed in a block of its own and ends with `f`. The calls after the blocks show
// that it does not outlast the object: init gets the same arguments twice and answers eNetwork
// inside the block, eSuccess after it.
TEST(TransportExports, ArmedFailuresAnswerTheirCode) {
  NTlxResult::ECode rc = NTlxResult::eSuccess;
  {
    auto f = tlx_testing::fail("tlx_create_get_data", NTlxResult::eOutOfMemory);
    EXPECT_EQ(tlx_create_get_data(&rc), nullptr);
    EXPECT_EQ(rc, NTlxResult::eOutOfMemory);
  }
  ITlxGetData* g = tlx_create_get_data(&rc);
  ASSERT_NE(g, nullptr);
  {
    auto f = tlx_testing::fail("ITlxGetData::init", NTlxResult::eNetwork);
    EXPECT_EQ(g->init("127.0.0.1", ITlxNetworkAddress::eIP, 161, 0, 0, 0), NTlxResult::eNetwork);
  }
  EXPECT_EQ(g->init("127.0.0.1", ITlxNetworkAddress::eIP, 161, 0, 0, 0), NTlxResult::eSuccess);
  g->release();
}

TEST(TransportExports, LogLinesGoToTheNamedFileOnOneLineEach) {
  const std::string dir = tlx_testing::make_temp_dir("qeltlx3-log");
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/tlx.log";
  // The variable is set and unset while the process runs, so the test needs the library to follow
  // its current value at each write. The third message comes after the unset and must not reach
  // the file.
  setenv("QELTLX3_LOG_FILE", path.c_str(), 1);
  tlx_log_write("DSQ", 1, "pGetData->init()", NTlxResult::eTimeout);
  tlx_log_write("DSQ", 1, "two\nlines", NTlxResult::eFailure);
  unsetenv("QELTLX3_LOG_FILE");
  tlx_log_write("DSQ", 1, "not written", NTlxResult::eFailure);

  std::ifstream in(path);
  std::string line1, line2, line3;
  ASSERT_TRUE(std::getline(in, line1));
  ASSERT_TRUE(std::getline(in, line2));
  // Fails for two reasons at once if the library misbehaves: a line break kept from the second
  // message or the late third message would each give a third line.
  EXPECT_FALSE(std::getline(in, line3));
  // The codes appear as numbers, -6 for eTimeout and -1 for eFailure, and the line break in the
  // second message is written as a question mark. Searching for a part leaves room for other text
  // around it.
  EXPECT_NE(line1.find("[DSQ] level 1: pGetData->init() (code -6)"), std::string::npos) << line1;
  EXPECT_NE(line2.find("two?lines (code -1)"), std::string::npos) << line2;
  // rmdir removes only an empty directory, so the log file has to go first.
  std::remove(path.c_str());
  rmdir(dir.c_str());
}

}  // namespace
