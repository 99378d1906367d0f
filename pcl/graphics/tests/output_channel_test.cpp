// The output channel: what reaches the spooler, in which WritePrinter
// pieces, and what a failed write does in each mode.
#include <sys/resource.h>

#include <csignal>
#include <numeric>

#include "byte_compare.h"
#include "output/files.h"
#include "output/output_channel.h"
#include "output_fixture.h"

namespace {

using namespace output_test;
using namespace vorlgfx;
using vtest::Bytes;

// The bytes step by 7 and repeat only after 256. One million is not a multiple of 256, so even two
// full pieces written in the wrong order would show in the comparison.
Bytes Pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
  return b;
}

// Gives each test a closed channel; the test chooses the sink. The channel is made after the base
// fixture is set up and destroyed before that is torn down, since it is created from the fixture's
// resources_.
class ChannelTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    channel_ = CreateChannel(resources_);
    ASSERT_NE(channel_, nullptr);
  }
  void TearDown() override {
    DestroyChannel(channel_);
    OutputTest::TearDown();
  }
  // Returns the number of bytes taken, or -1 when the write fails.
  std::int64_t Write(const Bytes& b) { return WriteChannel(channel_, b.size(), b.data()); }

  OutputChannel* channel_ = nullptr;
};

TEST_F(ChannelTest, SmallWritesGatherAndALargeOneGoesOutWholeAfterTheBuffer) {
  ASSERT_EQ(OpenChannelOnSpooler(channel_, StartGdiJob()), 0);
  const Bytes a = Pattern(2000, 1), b = Pattern(100, 2), c = Pattern(48, 3), d = Pattern(1, 4);
  EXPECT_EQ(Write(a), 2000);
  EXPECT_TRUE(vplat::write_printer_sizes(job_).empty());  // still in the buffer
  EXPECT_EQ(Write(b), 100);                               // does not fit: flush, then sent whole
  // Although 100 bytes would fit an empty buffer, they are not gathered: the 2000 waiting bytes go
  // first, to keep the order, and the new ones follow as a piece of their own.
  EXPECT_EQ(vplat::write_printer_sizes(job_), (std::vector<DWORD>{2000, 100}));
  EXPECT_EQ(Write(c), 48);
  EXPECT_EQ(Write(d), 1);
  EXPECT_EQ(CloseChannelSpooler(channel_), 0);
  // The 48 bytes and the single one were gathered again, and closing sent them as one piece of 49.
  EXPECT_EQ(vplat::write_printer_sizes(job_), (std::vector<DWORD>{2000, 100, 49}));
  EXPECT_BYTES_EQ(vtest::cat({a, b, c, d}), EndGdiJob());
}

TEST_F(ChannelTest, ALargeWriteReachesTheSpoolerInPiecesOfAtMostOneMillionBytes) {
  ASSERT_EQ(OpenChannelOnSpooler(channel_, StartGdiJob()), 0);
  const Bytes head = Pattern(10, 9), big = Pattern(2500000, 5);
  EXPECT_EQ(Write(head), 10);
  EXPECT_EQ(Write(big), 2500000);
  EXPECT_EQ(CloseChannelSpooler(channel_), 0);
  // The ten waiting bytes leave first, then 2500000 is cut into two full pieces and a rest of
  // 500000.
  EXPECT_EQ(vplat::write_printer_sizes(job_), (std::vector<DWORD>{10, 1000000, 1000000, 500000}));
  EXPECT_BYTES_EQ(vtest::cat({head, big}), EndGdiJob());
}

TEST_F(ChannelTest, AShortWriteOfAnyPieceFailsTheWrite) {
  struct Case {
    const char* what;
    const char* limit;
    std::size_t length;
  };
  // The limit is where the spool file stops taking bytes. 2999 cuts the only piece by one byte,
  // 1500000 falls in the second full piece, and 2400000 falls in the last one, which covers the
  // bytes from 2000000 to 2500000.
  const Case cases[] = {
      {"the only piece", "2999", 3000},
      {"a full piece", "1500000", 2500000},
      {"the last piece", "2400000", 2500000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(vplat::set_machine_fact("SpoolFileLimit", k.limit));
    // Each case has its own channel and its own job, so the failed state of one doesn't reach the
    // next.
    OutputChannel* c = CreateChannel(resources_);
    ASSERT_EQ(OpenChannelOnSpooler(c, StartGdiJob()), 0);
    const Bytes b = Pattern(k.length, 1);
    // The result is -1 and not the number of bytes that did arrive.
    EXPECT_EQ(WriteChannel(c, b.size(), b.data()), -1);
    DestroyChannel(c);
    EndDocPrinter(job_handle_);
    ClosePrinter(job_handle_);
    // The handle was closed just above, so the fixture must not keep it.
    job_handle_ = nullptr;
  }
}

TEST_F(ChannelTest, AFailedWritePrinterFailsTheFlushAndEmptiesTheBuffer) {
  ASSERT_EQ(OpenChannelOnSpooler(channel_, StartGdiJob()), 0);
  EXPECT_EQ(Write(Pattern(10, 1)), 10);
  {
    // Only the first flush meets the failure; it ends with the block, so the second runs against a
    // working WritePrinter.
    vplat::ScopedFailure f("WritePrinter", ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(FlushChannel(channel_), -1);
  }
  EXPECT_EQ(FlushChannel(channel_), 0);  // nothing left to send
  EXPECT_TRUE(vplat::message_boxes().empty());  // the spooler's failure asks nobody
}

TEST_F(ChannelTest, ClosedChannelsAndBadArgumentsFail) {
  const Bytes b = Pattern(4, 1);
  EXPECT_EQ(WriteChannel(channel_, b.size(), b.data()), -1);  // mode 0
  EXPECT_EQ(FlushChannel(channel_), -1);
  EXPECT_EQ(OpenChannelOnSpooler(channel_, nullptr), -1);
  // A failed open leaves the channel closed and not half set up, so the open that follows can
  // succeed.
  EXPECT_EQ(channel_->mode, ChannelMode::Closed);
  ASSERT_EQ(OpenChannelOnSpooler(channel_, StartGdiJob()), 0);
  // A null pointer is accepted as long as there is nothing to write; with a length of 3 it is an
  // error.
  EXPECT_EQ(WriteChannel(channel_, 0, nullptr), 0);
  EXPECT_EQ(WriteChannel(channel_, 3, nullptr), -1);
  EXPECT_EQ(CloseChannelSpooler(channel_), 0);
  EXPECT_EQ(CloseChannelSpooler(channel_), -1);  // no sink any more
}

TEST_F(ChannelTest, TheCopyFileHoldsTheSameBytesAsTheSpoolJob) {
  ASSERT_EQ(OpenChannelOnSpooler(channel_, StartGdiJob()), 0);
  // The first 30 bytes are few enough to be still in the buffer when the copy begins, so the test
  // also shows that bytes gathered earlier go to the spooler alone and do not slip into the file.
  const Bytes before = Pattern(30, 1), small = Pattern(500, 2), large = Pattern(5000, 3);
  EXPECT_EQ(Write(before), 30);
  // A copy that can't be opened leaves the channel usable: the same call works once the directory
  // exists, and no spooled byte is lost.
  ASSERT_EQ(TeeToFile(channel_, u"c:\\copies\\job.vqd"), -1);  // no such directory
  ASSERT_TRUE(CreateDirectoryW(u"c:\\copies", nullptr));
  ASSERT_EQ(TeeToFile(channel_, u"c:\\copies\\job.vqd"), 0);
  EXPECT_EQ(Write(small), 500);
  EXPECT_EQ(Write(large), 5000);
  EXPECT_EQ(EndTee(channel_), 0);
  EXPECT_EQ(CloseChannelSpooler(channel_), 0);
  const Bytes spooled = EndGdiJob();
  EXPECT_BYTES_EQ(vtest::cat({before, small, large}), spooled);
  EXPECT_BYTES_EQ(vtest::cat({small, large}), ReadMachineFile(u"c:\\copies\\job.vqd"));
}

// Answers of the write-failure prompt, and what the file holds afterwards.
TEST_F(ChannelTest, AFailedFileWriteAsksAndOkTriesAgainOnce) {
  ASSERT_EQ(OpenChannelOnSpooler(channel_, StartGdiJob()), 0);
  ASSERT_EQ(TeeToFile(channel_, u"c:\\job.vqd"), 0);
  channel_->message_id = 4;
  // 3000 bytes are more than the buffer takes, so they go out within Write and the failure shows
  // in its result, not at a later flush.
  const Bytes b = Pattern(3000, 1);
  // The answers are queued before the write, because the prompt comes up inside it.
  vplat::answer_message_boxes({IDOK});
  {
    // The last argument limits the failure to one call, so the second try after OK succeeds and
    // Write reports the full 3000.
    vplat::ScopedFailure f("WriteFile", ERROR_DISK_FULL, 1);
    EXPECT_EQ(Write(b), 3000);
  }
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Warning");
  EXPECT_EQ(boxes[0].text, u"The copy of the job cannot be written. Click OK to try again, or Cancel to cancel the job.");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_SETFOREGROUND | MB_ICONINFORMATION | MB_OKCANCEL));
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(EndTee(channel_), 0);
  EXPECT_BYTES_EQ(b, ReadMachineFile(u"c:\\job.vqd"));
}

TEST_F(ChannelTest, RetryThenCancelFailsTheWriteWithTheSpoolJobWhole) {
  ASSERT_EQ(OpenChannelOnSpooler(channel_, StartGdiJob()), 0);
  ASSERT_EQ(TeeToFile(channel_, u"c:\\job.vqd"), 0);
  const Bytes b = Pattern(3000, 1);
  vplat::answer_message_boxes({IDOK, IDCANCEL});
  {
    // Without a count the failure lasts as long as f, so the retry after OK fails too and a second
    // prompt takes the Cancel.
    vplat::ScopedFailure f("WriteFile", ERROR_DISK_FULL);
    EXPECT_EQ(Write(b), -1);
  }
  EXPECT_EQ(vplat::message_boxes().size(), 2u);
  EXPECT_EQ(EndTee(channel_), 0);
  EXPECT_EQ(CloseChannelSpooler(channel_), 0);
  // Write returned -1 because of the copy alone; the spooler still got each byte.
  EXPECT_BYTES_EQ(b, EndGdiJob());
}

// A file write cut short (a full disk) goes on, after OK, with the bytes not
// yet written; Cancel keeps what was written, each byte once.
TEST_F(ChannelTest, AShortFileWriteIsAFailureThatKeepsItsBytesOnce) {
  // Starts at -1 so that the 0 checked below can only come from OpenFileSink.
  std::int64_t size = -1;
  ASSERT_EQ(OpenFileSink(channel_, u"c:\\sink.bin", &size, true), 0);
  EXPECT_EQ(size, 0);
  const Bytes b = Pattern(3000, 1);
  vplat::answer_message_boxes({IDCANCEL});
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going past the file size limit raises SIGXFSZ, which would end the process by default. With
  // the signal ignored, the write stops at 1000 bytes and the next one returns an error.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered; the hard one stays, so the old value can be set again
  // afterwards.
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::int64_t written = Write(b);
  // The limit holds for the whole process, so it and the signal handler are put back before the
  // results are checked.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(written, -1);
  EXPECT_EQ(vplat::message_boxes().size(), 1u);
  EXPECT_EQ(CloseFileSink(channel_, &size), 0);
  // The size counts the 1000 bytes that were written although the write as a whole failed.
  EXPECT_EQ(size, 1000);
  EXPECT_BYTES_EQ(Bytes(b.begin(), b.begin() + 1000), ReadMachineFile(u"c:\\sink.bin"));
}

TEST_F(ChannelTest, AFileSinkAppendsToWhatTheFileHeld) {
  ASSERT_TRUE(vplat::map_path(u"c:\\sink.bin"));
  // The temporary stream is closed at the end of this statement, so its three bytes are in the
  // file before the sink opens it.
  std::ofstream(*vplat::map_path(u"c:\\sink.bin"), std::ios::binary) << "abc";
  std::int64_t size = -1;
  ASSERT_EQ(OpenFileSink(channel_, u"c:\\sink.bin", &size, false), 0);
  // The size given back on opening is that of the existing content, and on closing it includes it:
  // 3 + 3 = 6.
  EXPECT_EQ(size, 3);
  EXPECT_EQ(Write(vtest::ascii("def")), 3);
  EXPECT_EQ(CloseFileSink(channel_, &size), 0);
  EXPECT_EQ(size, 6);
  EXPECT_BYTES_EQ(vtest::ascii("abcdef"), ReadMachineFile(u"c:\\sink.bin"));
}

TEST_F(ChannelTest, ASecondJobIsARawSpoolJobOfItsOwn) {
  HANDLE gdi = StartGdiJob(u"First");
  ASSERT_EQ(OpenChannelOnSecondJob(channel_, gdi, u"Recipient 2"), 0);
  EXPECT_EQ(Write(vtest::ascii("second")), 6);
  // The six bytes were small enough to wait in the buffer; closing sends them and also ends the
  // job, which is why it shows as finished below.
  EXPECT_EQ(CloseChannelSecondJob(channel_), 0);
  const auto jobs = vplat::spool_jobs(kPrinter);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[1].document, u"Recipient 2");
  EXPECT_EQ(jobs[1].datatype, u"RAW");
  EXPECT_TRUE(jobs[1].finished);
  EXPECT_BYTES_EQ(vtest::ascii("second"), SpooledBytes(jobs[1].id));
  // The first job stays open beside the second and must not receive any of its bytes.
  EXPECT_TRUE(EndGdiJob().empty());
}

TEST_F(ChannelTest, ASecondJobThatCannotStartIsNoJob) {
  HANDLE gdi = StartGdiJob(u"First");
  // Set after the GDI job has started, so it can only hit the start of the second one.
  vplat::ScopedFailure f("StartDocPrinterW", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(OpenChannelOnSecondJob(channel_, gdi, u"Recipient 2"), -1);
  // The failed start must leave no sink behind, or later writes would be taken for a job that does
  // not exist.
  EXPECT_EQ(channel_->mode, ChannelMode::Closed);
  EXPECT_EQ(IsChannelOpen(channel_), 0);
}

}  // namespace
