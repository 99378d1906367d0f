// Jobs of the sequencer on the sample printer: sides carrying several
// logical pages, blank pages skipped or written, the blank back of a
// two-sided job, banner pages, colour modes and the job copy file, each
// read back with the test decoder and rendered by a real interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "stream_read.h"

namespace vorlgfx::testing {
namespace {

using vorl::DDMID;
using vtest::xl::Comments;
using vtest::xl::OperatorNames;

void Draw(HDC dc) { Rectangle(dc, 100, 100, 400, 300); }

long Count(const std::vector<std::string>& v, const std::string& s) { return std::count(v.begin(), v.end(), s); }

// The comments without their elapsed times: "[12ms]StartPage" -> "StartPage".
std::vector<std::string> Events(const std::vector<vtest::xl::Operation>& ops) {
  std::vector<std::string> out;
  for (std::string c : Comments(ops)) {
    if (c.size() >= 2 && c.front() == '"') c = c.substr(1, c.size() - 2);
    if (const auto ms = c.find("ms]"); c.rfind("[", 0) == 0 && ms != std::string::npos) c = c.substr(ms + 3);
    out.push_back(c);
  }
  return out;
}

class SequencerTest : public GfxDcTest {
 protected:
  vtest::xl::Job PrintWith(const std::function<void(const SettingsView&)>& edit, int pages, bool drawn = true) {
    EXPECT_GT(Start(), 0);
    EditSettings(edit);
    for (int i = 0; i < pages; ++i) EXPECT_TRUE(Page(drawn ? Draw : nullptr));
    stream_ = Finish();
    const auto decoded = vtest::xl::DecodeJob(stream_);
    EXPECT_TRUE(decoded.ok) << decoded.error;
    return decoded.job;
  }

  vtest::Bytes stream_;
};

TEST_F(SequencerTest, TwoPagesShareASideAndAHalfFilledSideEndsTheJob) {
  const auto job = PrintWith([](const SettingsView& s) { ASSERT_EQ(s.SetNumber(DDMID::PagesPerSheet, 2), SettingStatus::Ok); }, 3);
  const auto names = OperatorNames(job.ops);
  EXPECT_EQ(Count(names, "BeginPage"), 2);
  const auto events = Events(job.ops);
  EXPECT_EQ(Count(events, "StartPage"), 3);
  // The second side holds one page: it ends at the job's end.
  const std::vector<std::string> tail(events.end() - 5, events.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"KVSR=00", "EndPage of Logical", "EndPage of Physical",
                                            "EndJob with left Nup", "EndJob"}));
  EXPECT_RENDERS(stream_, 2, "two_up");
}

TEST_F(SequencerTest, PagesWithoutDrawingAreSkippedWhenAsked) {
  Set(DDMID::SkipBlankPages, 1);
  ASSERT_GT(Start(u"Skipping", true), 0);
  ASSERT_TRUE(Page());
  ASSERT_TRUE(Page(Draw));
  ASSERT_TRUE(Page());
  stream_ = Finish();
  const auto decoded = vtest::xl::DecodeJob(stream_);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(Count(OperatorNames(decoded.job.ops), "BeginPage"), 1);
  EXPECT_RENDERS(stream_, 1, "skipped");

  // A document of blank pages only writes nothing.
  DeleteDC(dc_);
  ASSERT_GT(Start(u"Nothing", true), 0);
  ASSERT_TRUE(Page());
  EXPECT_TRUE(Finish().empty());
}

TEST_F(SequencerTest, AnOddTwoSidedJobInReverseOrderEndsOnABlankBack) {
  // The printer's default tray and the finisher both take the two sides.
  for (const std::int64_t tray : {1, 3}) {
    SCOPED_TRACE(tray);
    const auto job = PrintWith(
        [tray](const SettingsView& s) {
          ASSERT_EQ(s.SetNumber(DDMID::Duplex, 2), SettingStatus::Ok);
          ASSERT_EQ(s.SetNumber(DDMID::ReverseOrder, 1), SettingStatus::Ok);
          ASSERT_EQ(s.SetNumber(DDMID::OutputTray, tray), SettingStatus::Ok);
          ASSERT_EQ(s.SetNumber(DDMID::ProtocolVersion, 0x02000000), SettingStatus::Ok);
        },
        3);
    EXPECT_EQ(Count(OperatorNames(job.ops), "BeginPage"), 4);
    const auto events = Events(job.ops);
    // Replayed last side first: the blank back, whose BeginPage carries no
    // colour comment (a fixed colour mode), "KVCC=00" (protocol 2.0), then
    // the skipped back face; the first page ends the stream.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(events.begin() + 1, events.begin() + 4),
              (std::vector<std::string>{"KVCC=00", "skip backface of duplex", "KVPC=03"}));
    const std::vector<std::string> tail(events.end() - 4, events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"KVSR=00", "EndPage of Logical", "EndPage of Physical", "EndJob"}));
    EXPECT_RENDERS(stream_, 4, "reverse_back");
    DeleteDC(dc_);
    dc_ = nullptr;
  }
}

TEST_F(SequencerTest, ABlankBannerPageComesFirst) {
  const auto job =
      PrintWith([](const SettingsView& s) { ASSERT_EQ(s.SetNumber(DDMID::CoverSheet, 2), SettingStatus::Ok); }, 1);
  const auto names = OperatorNames(job.ops);
  ASSERT_EQ(Count(names, "BeginPage"), 2);
  const auto events = Events(job.ops);
  // The job stamp, then the banner page: no colour comment, no logical page.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[1], "KVPC=03");  // the document's page comes after the banner's EndPage
  const auto first_end = std::find(names.begin(), names.end(), "EndPage");
  const auto first_path = std::find(names.begin(), names.end(), "Rectangle");
  EXPECT_LT(first_end - names.begin(), first_path - names.begin());
  EXPECT_RENDERS(stream_, 2, "banner");
}

TEST_F(SequencerTest, SidesAnnounceTheirColourMode) {
  struct Case {
    std::int64_t mode;
    const char* comment;
  };
  // An automatic side is held until its colour is known: the black drawing
  // makes it a monochrome side.
  for (const Case& c : {Case{0, "KVPC=01"}, Case{1, "KVPC=01"}, Case{2, "KVPC=03"}}) {
    SCOPED_TRACE(c.mode);
    const auto job =
        PrintWith([&](const SettingsView& s) { ASSERT_EQ(s.SetNumber(DDMID::ColorMode, c.mode), SettingStatus::Ok); }, 1);
    const auto events = Events(job.ops);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[1], c.comment);
    DeleteDC(dc_);
    dc_ = nullptr;
  }
}

TEST_F(SequencerTest, TheJobCopyFileHoldsTheSpooledStream) {
  const auto job = PrintWith(
      [](const SettingsView& s) {
        ASSERT_EQ(s.SetNumber(DDMID::JobCopyFile, 1), SettingStatus::Ok);
        ASSERT_EQ(s.SetText(DDMID::JobCopyFileDirectory, u"c:\\copies"), SettingStatus::Ok);
        ASSERT_EQ(s.SetText(DDMID::JobCopyFileName, u"kept"), SettingStatus::Ok);
      },
      2);
  const auto copy = vplat::map_path(u"c:\\copies\\kept.vqd");
  ASSERT_TRUE(copy && std::filesystem::exists(*copy));
  std::ifstream in(*copy, std::ios::binary);
  const auto bytes = vtest::ReadAllBytes(in);
  EXPECT_BYTES_EQ(stream_, bytes);
  // In this mode the stream reads as protocol 2.0.
  EXPECT_EQ(job.stream_comment.substr(0, 13), "KVVPL2-0.0.0,");
}

TEST_F(SequencerTest, ACopyFileFolderOutsideItsOwnGetsNoCopy) {
  for (const char16_t* dir : {u"c:\\copies\\..\\windows", u"\\\\.\\pipe\\copies"}) {
    SCOPED_TRACE(vplat::to_utf8(dir));
    PrintWith(
        [&](const SettingsView& s) {
          ASSERT_EQ(s.SetNumber(DDMID::JobCopyFile, 1), SettingStatus::Ok);
          ASSERT_EQ(s.SetText(DDMID::JobCopyFileDirectory, dir), SettingStatus::Ok);
          ASSERT_EQ(s.SetText(DDMID::JobCopyFileName, u"kept"), SettingStatus::Ok);
        },
        1);
    EXPECT_FALSE(std::filesystem::exists(*vplat::map_path(u"c:\\windows\\kept.vqd")));
    EXPECT_FALSE(std::filesystem::exists(*vplat::map_path(u"c:\\copies")));  // no folder made for it
    EXPECT_FALSE(stream_.empty());  // the job itself prints
    DeleteDC(dc_);
    dc_ = nullptr;
  }
}

}  // namespace
}  // namespace vorlgfx::testing
