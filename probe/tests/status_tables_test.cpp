// The status tables of the sample printer, read from a running agent. The C
// API never makes this object (its status queries answer -8); these tests use
// it directly.
#include "status_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "sample_printer.h"
#include "snmp_agent.h"

namespace dsq {
namespace {

using NTlxResult::eSuccess;

// Reads the sample printer's tables through CDSQStatusTables and compares the rows with fixed
// values. For most tables a get_number_of call comes first: it fetches the rows and gives their
// count, and the matching getter then hands out one row by an index from 0. The printer status and
// the character sets are read without such a call. The object keeps the rows between calls, so for
// jobs an index refers to the kind counted last. The last two tests run without an agent and cover
// a failed read and the decoding of dates.
class StatusTables : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = agent_.start(probe_testing::sample_printer());
    ASSERT_TRUE(why.empty()) << "the test agent (snmpd) could not be started: " << why;
    ASSERT_EQ(tables_.Init(1, "127.0.0.1", 2000, agent_.parameter2(), 0), eSuccess);
  }
  tlx_testing::SnmpAgent agent_;
  CDSQStatusTables tables_;
};

TEST_F(StatusTables, StorageRowsWithTheirTypeCodes) {
  LONG count = -1;
  ASSERT_EQ(tables_.get_number_of_storage_info(&count), eSuccess);
  ASSERT_EQ(count, 3);
  DSQStorageInfo r{};
  // Sizes are in allocation units, not bytes. The hard disk's 39062500 units of 4096 bytes make
  // 160000000000 bytes, which would not fit a 32-bit value; main memory is 524287 units of 1024.
  const struct {
    LONG type, units, size;
    const char* description;
  } expected[] = {{2, 1024, probe_testing::kMemoryKBytes, "Main memory"},
                  {4, 4096, 39062500, "Hard disk"},
                  {8, 1024, 65536, "RAM disk"}};
  for (LONG i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(tables_.get_storage_info(i, &r), eSuccess);
    EXPECT_EQ(r.type, expected[i].type);
    EXPECT_EQ(r.allocation_units, expected[i].units);
    EXPECT_EQ(r.size, expected[i].size);
    EXPECT_STREQ(r.description, expected[i].description);
  }
  // Indexes run from 0 to 2 here, so the count itself is the first one refused.
  EXPECT_EQ(tables_.get_storage_info(3, &r), NTlxResult::eOutOfRange);  // = the count
  EXPECT_EQ(tables_.get_storage_info(-1, &r), NTlxResult::eOutOfRange);
}

TEST_F(StatusTables, DevicesWithStandardAndPrivateTypeCodes) {
  LONG count = -1;
  ASSERT_EQ(tables_.get_number_of_device_info(&count), eSuccess);
  ASSERT_EQ(count, 4);
  DSQDeviceInfo r{};
  // Standard and private types share one number range. As in the object id test below, the code is
  // the last number of the id.
  const LONG types[] = {5, 3, 105, 108};
  const LONG statuses[] = {2, 2, 2, 5};
  for (LONG i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(tables_.get_device_info(i, &r), eSuccess);
    EXPECT_EQ(r.type, types[i]);
    EXPECT_EQ(r.status, statuses[i]);
  }
  // r still holds the row of the last pass, index 3.
  EXPECT_STREQ(r.description, "Fax unit");
}

TEST_F(StatusTables, TypeCodesOfObjectIds) {
  EXPECT_EQ(storage_type_code("1.3.6.1.2.1.25.2.1.8"), 8);
  EXPECT_EQ(storage_type_code("1.3.6.1.2.1.25.2.1.9"), 0);
  // The whole last number must match: ".80" starts with the known ".8" and still gives 0, the
  // answer for an id that is not in the table.
  EXPECT_EQ(storage_type_code("1.3.6.1.2.1.25.2.1.80"), 0);
  EXPECT_EQ(device_type_code("1.3.6.1.2.1.25.3.1.21"), 21);
  EXPECT_EQ(device_type_code("1.3.6.1.2.1.25.3.1.7"), 0);
  EXPECT_EQ(device_type_code("1.3.6.1.4.1.61377.8.52.2.154"), 154);
  EXPECT_EQ(device_type_code("1.3.6.1.4.1.61377.8.52.2.155"), 0);
  EXPECT_EQ(job_type_code("1.3.6.1.4.1.61377.8.58.2.12"), 12);
  EXPECT_EQ(job_type_code("1.3.6.1.4.1.61377.8.58.2.13"), 0);
  // A null id is accepted and gives the same 0 as an unknown one.
  EXPECT_EQ(job_type_code(nullptr), 0);
}

TEST_F(StatusTables, TraysTonerAndAlerts) {
  LONG count = -1;
  ASSERT_EQ(tables_.get_number_of_input_tray_info(&count), eSuccess);
  ASSERT_EQ(count, 4);
  DSQInputTrayInfo in{};
  // Index 1 is the second tray, hence "Tray 2" in the name.
  ASSERT_EQ(tables_.get_input_tray_info(1, &in), eSuccess);
  EXPECT_EQ(in.type, 4);
  EXPECT_EQ(in.dimension_unit, 4);
  EXPECT_EQ(in.feed_dimension_declared, 279400);
  EXPECT_EQ(in.cross_dimension_chosen, 431800);
  EXPECT_EQ(in.capacity_unit, 8);
  EXPECT_EQ(in.max_capacity, 500);
  // One less than the maximum, so a mix-up of level and capacity would show.
  EXPECT_EQ(in.current_level, 499);
  EXPECT_STREQ(in.media_name, "Ledger");
  EXPECT_STREQ(in.name, "Tray 2");
  EXPECT_STREQ(in.description, "Cassette 2");
  EXPECT_STREQ(in.media_type, "Recycled");
  EXPECT_STREQ(in.media_colour, "white");

  ASSERT_EQ(tables_.get_number_of_output_tray_info(&count), eSuccess);
  ASSERT_EQ(count, 2);
  DSQOutputTrayInfo out{};
  ASSERT_EQ(tables_.get_output_tray_info(0, &out), eSuccess);
  EXPECT_EQ(out.type, 3);
  EXPECT_STREQ(out.name, "Face-down tray");
  EXPECT_STREQ(out.description, "Main output");

  // Only the four toners: the waste toner box is another kind of supply.
  ASSERT_EQ(tables_.get_number_of_toner_info(&count), eSuccess);
  ASSERT_EQ(count, 4);
  DSQTonerInfo toner{};
  // The index counts toners only, after other supplies are left out, so 3 is the last valid one.
  ASSERT_EQ(tables_.get_toner_info(3, &toner), eSuccess);
  EXPECT_EQ(toner.supply_unit, 19);
  EXPECT_EQ(toner.max_capacity, 100);
  EXPECT_EQ(toner.level, 20);
  EXPECT_STREQ(toner.description, "Toner Yellow");

  ASSERT_EQ(tables_.get_number_of_alert_info(&count), eSuccess);
  ASSERT_EQ(count, 1);
  DSQAlertInfo alert{};
  ASSERT_EQ(tables_.get_alert_info(0, &alert), eSuccess);
  EXPECT_EQ(alert.severity, 3);
  EXPECT_EQ(alert.group, 8);
  EXPECT_EQ(alert.group_index, 2);
  EXPECT_EQ(alert.code, 808);
  EXPECT_STREQ(alert.description, "Paper low in Tray 2");
}

TEST_F(StatusTables, PrinterStatusAndCharacterSets) {
  // Starting from -1 shows a field that the call did not write.
  DSQPrinterInfo info{-1, -1};
  ASSERT_EQ(tables_.get_printer_info(&info), eSuccess);
  EXPECT_EQ(info.status, 3);
  // 0x02 + (0x40 << 8) = 16386. Reading the two bytes in the other order would give 0x0240.
  EXPECT_EQ(info.error_state, 0x4002);  // bytes 02 40, the first one lowest; missing bytes are zero
  LONG code = 0;
  ASSERT_EQ(tables_.get_char_set(0, &code), eSuccess);
  EXPECT_EQ(code, 106);
  ASSERT_EQ(tables_.get_char_set(1, &code), eSuccess);
  EXPECT_EQ(code, 17);
  // Past the end this getter answers eInvalidArgument, while the row getters answer eOutOfRange.
  EXPECT_EQ(tables_.get_char_set(2, &code), NTlxResult::eInvalidArgument);
}

TEST_F(StatusTables, JobsByKindWithTextsAndTimes) {
  LONG count = -1;
  ASSERT_EQ(tables_.get_number_of_job_info(0, &count), eSuccess);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(tables_.get_number_of_job_info(2, &count), eSuccess);
  EXPECT_EQ(count, 2);
  DSQJobInfo job{};
  // The kind 2 list was counted last, so this is the second of its two rows.
  ASSERT_EQ(tables_.get_job_info(1, &job), eSuccess);
  EXPECT_EQ(job.type, 12);
  EXPECT_EQ(job.state, 17);
  // Above 2147483647, so the counter has to stay unsigned; as a signed 32-bit value it would read
  // -294967296.
  EXPECT_EQ(job.counter1, 4000000000u);
  EXPECT_EQ(job.counter2, 1u);
  EXPECT_STREQ(job.text1, "Print");
  EXPECT_STREQ(job.text2, "Carol");
  EXPECT_STREQ(job.text3, "Done");
  EXPECT_EQ(job.time1.year, 2025);
  EXPECT_EQ(job.time1.month, 1);
  EXPECT_EQ(job.time1.second, 5);
  EXPECT_EQ(job.time3.second, 7);

  // Kind 1: only the job that is not completed.
  ASSERT_EQ(tables_.get_number_of_job_info(1, &count), eSuccess);
  ASSERT_EQ(count, 1);
  // Counting kind 1 replaced the rows, so index 0 is now the open job. The struct is reused, so a
  // date that cannot be read has to be written as zeros, or the earlier job's time would remain.
  ASSERT_EQ(tables_.get_job_info(0, &job), eSuccess);
  EXPECT_EQ(job.type, 3);
  EXPECT_EQ(job.state, 3);
  EXPECT_STREQ(job.text1, "Copy");
  EXPECT_STREQ(job.text2, "Bob");
  EXPECT_STREQ(job.text3, "Busy");
  EXPECT_EQ(job.time1.year, 2024);
  EXPECT_EQ(job.time1.hour, 11);
  // A date of two bytes is too short to read: all zero.
  EXPECT_EQ(job.time3.year, 0);
  EXPECT_EQ(job.time3.month, 0);
  // Index 1 was valid for kind 2 but lies past the single row of kind 1.
  EXPECT_EQ(tables_.get_job_info(1, &job), NTlxResult::eOutOfRange);
  // Kinds 0, 1 and 2 are accepted; 3 is the first refused.
  EXPECT_EQ(tables_.get_number_of_job_info(3, &count), NTlxResult::eInvalidArgument);
}

TEST(StatusTablesNoAgent, AFailedReadLeavesNoRows) {
  CDSQStatusTables tables;
  const std::uint32_t port = tlx_testing::free_udp_port();
  // The port goes in the upper 16 bits of this argument. Init succeeds although no agent was
  // started; the timeout appears only with the first read.
  ASSERT_EQ(tables.Init(1, "127.0.0.1", 200, port << 16, 0), eSuccess);
  LONG count = 99;
  EXPECT_EQ(tables.get_number_of_storage_info(&count), NTlxResult::eTimeout);
  // A failed read leaves the caller's count untouched, so the return code must be checked before
  // the count is used.
  EXPECT_EQ(count, 99);
  DSQStorageInfo r;
  // Not another eTimeout: the index is checked against the rows held, and there are none.
  EXPECT_EQ(tables.get_storage_info(0, &r), NTlxResult::eOutOfRange);
  // Jobs read the private character set first; its failure is returned.
  EXPECT_EQ(tables.get_number_of_job_info(0, &count), NTlxResult::eTimeout);
}

TEST(DateAndTime, SevenBytesOrMore) {
  // The year is two bytes, high one first: 0x07E8 = 7 x 256 + 232 = 2024. The low byte must be
  // read as unsigned, since as a signed char it is -24 and the year would be 1768. The cast is
  // needed because 0xE8 does not fit a signed char in a braced list.
  const char eight[] = {0x07, static_cast<char>(0xE8), 3, 15, 10, 30, 45, 0};
  const DSQDateTime t = date_and_time(eight, 8);
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 15);
  EXPECT_EQ(t.hour, 10);
  EXPECT_EQ(t.minute, 30);
  EXPECT_EQ(t.second, 45);
  EXPECT_EQ(date_and_time(eight, 7).second, 45);  // without the tenths and the zone
  // Six bytes stop just before the seconds. The result is all zero rather than a date filled in
  // halfway.
  const DSQDateTime s = date_and_time(eight, 6);
  EXPECT_EQ(s.year, 0);
  EXPECT_EQ(s.second, 0);
}

}  // namespace
}  // namespace dsq
