// Recorded jobs on a printer DC of the sample printer: booklet sets that are
// jobs of their own, and what a failure or an abort leaves behind: the job
// reports the failure and no stored page outlives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "job_pages.h"
#include "temp_files.h"
#include "vplat/message_box_services.h"
#include "stream_read.h"

namespace vorlgfx::testing {
namespace {

using vorl::DDMID;

// The jobs in a spooled stream: each begins with its own PJL header.
std::vector<vtest::Bytes> Jobs(const vtest::Bytes& stream) {
  const std::string text(stream.begin(), stream.end());
  const std::string start = "\x1B%-12345X@PJL COMMENT";
  std::vector<vtest::Bytes> jobs;
  for (std::size_t at = text.find(start); at != std::string::npos;) {
    const std::size_t next = text.find(start, at + 1);
    const std::size_t end = next == std::string::npos ? text.size() : next;
    jobs.emplace_back(stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(end));
    at = next;
  }
  return jobs;
}

class StoreJobTest : public GfxDcTest {
 protected:
  // Starts a job with the settings handed over as the user interface does.
  void StartWith(const std::function<void(const SettingsView&)>& edit) {
    ASSERT_GT(Start(), 0);
    EditSettings(edit);
  }

  static void Reverse(const SettingsView& s) {
    ASSERT_EQ(s.SetNumber(DDMID::ReverseOrder, 1), SettingStatus::Ok);
  }

  vtest::Bytes stream_;
};

TEST_F(StoreJobTest, BookletSetsMeantAsJobsOfTheirOwnAreWholeJobs) {
  StartWith([](const SettingsView& s) {
    ASSERT_EQ(s.SetNumber(DDMID::PageLayout, 2), SettingStatus::Ok);
    ASSERT_EQ(s.SetNumber(DDMID::BookletMode, 1), SettingStatus::Ok);
    ASSERT_EQ(s.SetNumber(DDMID::BookletSetSize, 1), SettingStatus::Ok);
    ASSERT_EQ(s.SetNumber(DDMID::BookletSubsetJobs, 1), SettingStatus::Ok);
  });
  for (int n = 1; n <= 8; ++n) ASSERT_TRUE(Page(Bar(n)));
  stream_ = Finish();
  // Eight pages in sets of one sheet: two booklets of pages 1-4 and 5-8,
  // each a job with its own header, session and trailer, its header giving
  // its two sheet sides.
  const auto jobs = Jobs(stream_);
  ASSERT_EQ(jobs.size(), 2u);
  const std::vector<std::vector<std::string>> sides = {{"4 | 1", "3 | 2"}, {"8 | 5", "7 | 6"}};
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE(i);
    const auto decoded = vtest::xl::DecodeJob(jobs[i]);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    const auto pages = vtest::ReadJobPages(decoded.job, kUnit);
    EXPECT_EQ(pages.numbers, sides[i]);
    EXPECT_NE(std::find(pages.header.begin(), pages.header.end(), "@PJL SET JOBATTR=\"@BKTP=2\""),
              pages.header.end());
    ASSERT_FALSE(decoded.job.trailer.empty());
  }
  EXPECT_RENDERS(stream_, 4, "booklet_jobs");
}

// A printer that names no size of set (0) prints a split or folded booklet
// as one set of all its sheets.
TEST_F(StoreJobTest, ABookletWithoutASetSizeIsOneSetOfAllItsSheets) {
  struct Case {
    std::int64_t mode;
    DDMID size;
  };
  for (const Case& c : {Case{1, DDMID::BookletSetSize}, Case{2, DDMID::FoldSheets}}) {
    SCOPED_TRACE(c.mode);
    StartWith([&](const SettingsView& s) {
      ASSERT_EQ(s.SetNumber(DDMID::PageLayout, 2), SettingStatus::Ok);
      ASSERT_EQ(s.SetNumber(DDMID::BookletMode, c.mode), SettingStatus::Ok);
      ASSERT_EQ(s.SetNumber(c.size, 0), SettingStatus::Ok);
    });
    for (int n = 1; n <= 8; ++n) ASSERT_TRUE(Page(Bar(n)));
    stream_ = Finish();
    ASSERT_EQ(Jobs(stream_).size(), 1u);
    const auto decoded = vtest::xl::DecodeJob(stream_);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(vtest::ReadJobPages(decoded.job, kUnit).numbers,
              (std::vector<std::string>{"8 | 1", "7 | 2", "6 | 3", "5 | 4"}));
    EXPECT_RENDERS(stream_, 4, c.mode == 1 ? "booklet_split_whole" : "booklet_folded_whole");
    DeleteDC(dc_);
    dc_ = nullptr;
  }
}

// A blank cover sheet from cassette 1 and an end sheet from cassette 2 (the
// model's optional cover sheets): in order the cover comes first and the end
// sheet last; in reverse order the stack is turned over, the end sheet
// first and the cover last.
TEST_F(StoreJobTest, CoverAndEndSheetsTakeTheirPlacesInEitherOrder) {
  SetSecondModelFeature(38);
  constexpr std::int64_t kCoverSource = 4, kEndSource = 5;  // the cassettes' media source codes
  struct Case {
    bool reverse;
    std::vector<std::string> pages;
    std::int64_t first_source, last_source;
  };
  for (const Case& c : {Case{false, {"", "1", "2", "3", ""}, kCoverSource, kEndSource},
                        Case{true, {"", "3", "2", "1", ""}, kEndSource, kCoverSource}}) {
    SCOPED_TRACE(c.reverse ? "reverse order" : "in order");
    StartWith([&](const SettingsView& s) {
      ASSERT_EQ(s.SetNumber(DDMID::ReverseOrder, c.reverse ? 1 : 0), SettingStatus::Ok);
      ASSERT_EQ(s.SetNumber(DDMID::CoverSheetsOn, 1), SettingStatus::Ok);
      ASSERT_EQ(s.SetNumber(DDMID::CoverSheetsPrinted, 0), SettingStatus::Ok);
      ASSERT_EQ(s.SetNumber(DDMID::CoverSheetsTray, 1), SettingStatus::Ok);
      ASSERT_EQ(s.SetNumber(DDMID::EndSheetOn, 1), SettingStatus::Ok);
      ASSERT_EQ(s.SetNumber(DDMID::EndSheetTray, 3), SettingStatus::Ok);
    });
    for (int n = 1; n <= 3; ++n) ASSERT_TRUE(Page(Bar(n)));
    stream_ = Finish();
    const auto decoded = vtest::xl::DecodeJob(stream_);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(vtest::ReadJobPages(decoded.job, kUnit).numbers, c.pages);
    std::vector<std::int64_t> sources;
    for (const auto& op : decoded.job.ops)
      if (op.op() == XLOperator::BeginPage)
        sources.push_back(op.has(XLAttribute::MediaSource) ? op.get(XLAttribute::MediaSource)->i() : -1);
    ASSERT_EQ(sources.size(), c.pages.size());
    EXPECT_EQ(sources.front(), c.first_source);
    EXPECT_EQ(sources.back(), c.last_source);
    EXPECT_RENDERS(stream_, 5, c.reverse ? "cover_end_reverse" : "cover_end");
    DeleteDC(dc_);
    dc_ = nullptr;
  }
}

TEST_F(StoreJobTest, ASubBookletThatFailsFailsTheJobAndLeavesNoFile) {
  StartWith([](const SettingsView& s) {
    ASSERT_EQ(s.SetNumber(DDMID::PageLayout, 2), SettingStatus::Ok);
    ASSERT_EQ(s.SetNumber(DDMID::BookletMode, 2), SettingStatus::Ok);
    ASSERT_EQ(s.SetNumber(DDMID::FoldSheets, 1), SettingStatus::Ok);
  });
  for (int n = 1; n <= 3; ++n) ASSERT_TRUE(Page(Bar(n)));
  // The first set is read back when its fourth page ends.
  vplat::ScopedFailure unreadable("ReadFile", ERROR_READ_FAULT, 1);
  Page(Bar(4));
  Page(Bar(5));
  EXPECT_LE(EndDoc(dc_), 0);
  EXPECT_TRUE(KvpFiles().empty());
  EXPECT_TRUE(Registrations().empty());
}

// A noisy picture of 384 x 384 pixels: hundreds of kilobytes of stream
// whatever the driver makes of it.
void Noise(HDC dc) {
  constexpr int kSide = 384;
  std::vector<std::uint8_t> bits(std::size_t{kSide} * kSide * 3);
  std::uint32_t x = 2463534242u;
  for (auto& b : bits) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), kSide, kSide, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  StretchDIBits(dc, 200, 200, kSide, kSide, 0, 0, kSide, kSide, bits.data(), &bmi, DIB_RGB_COLORS, SRCCOPY);
}

// A replayed page goes to the spooler in runs as long as the store reads
// at once, not in kilobyte pieces: a few writes for the job.
TEST_F(StoreJobTest, AReplayedPageReachesTheSpoolerInRunsNotInPieces) {
  StartWith(Reverse);
  ASSERT_TRUE(Page(Noise));
  ASSERT_TRUE(Page(Noise));
  stream_ = Finish();
  ASSERT_GT(stream_.size(), 256u * 1024);
  const std::vector<DWORD> writes = vplat::write_printer_sizes(static_cast<DWORD>(job_));
  std::size_t total = 0;
  for (const DWORD n : writes) total += n;
  EXPECT_EQ(total, stream_.size());
  EXPECT_LT(writes.size(), stream_.size() / (16 * 1024)) << "writes of " << stream_.size() << " bytes";
  const auto decoded = vtest::xl::DecodeJob(stream_);
  ASSERT_TRUE(decoded.ok) << decoded.error;
}

TEST_F(StoreJobTest, AnAbortedJobLeavesNoStoredPage) {
  StartWith(Reverse);
  ASSERT_TRUE(Page(Bar(1)));
  ASSERT_TRUE(Page(Bar(2)));
  EXPECT_FALSE(KvpFiles().empty());  // the pages wait in the store
  EXPECT_GT(AbortDoc(dc_), 0);
  EXPECT_TRUE(KvpFiles().empty());
  EXPECT_TRUE(Registrations().empty());
}

// A fault of each file and registry call the store makes, at every call of
// a recorded job (two copies in reverse order, replayed at its end; sides
// of the automatic colour mode, each held until it ends): whatever the job
// makes of it, no stored page is left once it ends (a deletion that failed
// leaves its file registered, and the next job's start takes it).
TEST_F(StoreJobTest, AFaultAtAnyStepOfARecordedJobLeavesNoStoredPage) {
  vplat::answer_message_boxes(std::vector<int>(5000, IDCANCEL));
  const std::function<void(const SettingsView&)> jobs[] = {
      [](const SettingsView& s) {
        ASSERT_EQ(s.SetNumber(DDMID::ReverseOrder, 1), SettingStatus::Ok);
        ASSERT_EQ(s.SetNumber(DDMID::Copies, 2), SettingStatus::Ok);
      },
      [](const SettingsView& s) { ASSERT_EQ(s.SetNumber(DDMID::ColorMode, 0), SettingStatus::Ok); }};
  for (const auto& settings : jobs)
  for (const char* function : {"GetTempFileNameW", "CreateFileW", "WriteFile", "SetFilePointerEx", "ReadFile",
                               "RegCreateKeyExW", "DeleteFileW"}) {
    bool fired = false;
    for (int skip = 0; skip < 200; ++skip) {
      SCOPED_TRACE(std::string(function) + " after " + std::to_string(skip) + " calls");
      StartWith(settings);
      vplat::reset_call_counts();
      vplat::inject_failure(function, 0, 1, skip);
      Page(Bar(1));
      Page(Bar(2));
      EndDoc(dc_);
      const bool hit = vplat::call_count(function) > static_cast<unsigned long>(skip);
      vplat::clear_all_failures();
      // What reached the printer holds no page whose start stayed in the
      // store; a job that failed may stop inside its session, and its
      // trailer still ends it.
      if (const auto file = vplat::spool_file_of_job(static_cast<DWORD>(job_))) {
        std::ifstream in(*file, std::ios::binary);
        const auto stream = vtest::ReadAllBytes(in);
        if (!stream.empty()) {
          vtest::xl::Options unfinished;
          unfinished.allow_unfinished = true;
          const auto decoded = vtest::xl::DecodeJob(stream, unfinished);
          EXPECT_FALSE(decoded.job.trailer.empty());
          EXPECT_TRUE(decoded.ok) << decoded.error;
        }
      }
      DeleteDC(dc_);
      dc_ = nullptr;
      if (std::string(function) != "DeleteFileW") {
        EXPECT_TRUE(KvpFiles().empty());
      }
      if (!hit) break;
      fired = true;
      // The next job's start sweeps what a failed deletion left.
      ASSERT_GT(Start(), 0);
      ASSERT_TRUE(Page(Bar(1)));
      EndDoc(dc_);
      DeleteDC(dc_);
      dc_ = nullptr;
      EXPECT_TRUE(KvpFiles().empty());
      EXPECT_TRUE(Registrations().empty());
    }
    EXPECT_TRUE(fired) << function << " was never called";
  }
}

}  // namespace
}  // namespace vorlgfx::testing
