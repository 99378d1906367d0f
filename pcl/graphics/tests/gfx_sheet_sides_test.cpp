// The sides of two-sided jobs on a printer DC of the sample printer: which
// pages each sheet side carries when the driver lays several pages on a
// side, makes the collated copies itself, reverses the order or folds a
// booklet. A printer fills sheets two sides at a time, so a copy or a
// booklet that ends on a front side needs its blank back written before the
// next one starts; without it the next copy begins on that back. The sides
// are read from the stream with the test decoder and the job is rendered by
// a real interpreter, which must find the same number of pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "job_pages.h"
#include "vplat/gdi_services.h"

namespace vorlgfx::testing {
namespace {

using vorl::DDMID;

// The sides of a job as "1,2 / 3 / -": the page numbers on each side, "-"
// for a blank side.
std::string Sides(const vtest::Bytes& stream) {
  const auto decoded = vtest::xl::DecodeJob(stream);
  if (!decoded.ok) return "undecodable: " + decoded.error;
  std::string out;
  for (const std::string& side : vtest::ReadJobPages(decoded.job, kUnit).numbers) {
    std::string pages = side.empty() ? "-" : side;
    for (std::size_t at = pages.find(" | "); at != std::string::npos; at = pages.find(" | "))
      pages.replace(at, 3, ",");
    out += (out.empty() ? "" : " / ") + pages;
  }
  return out;
}

// Whether each side is blank ("-"), in order.
std::vector<bool> BlankSides(const std::string& sides) {
  std::vector<bool> out;
  for (std::size_t at = 0;;) {
    const std::size_t end = sides.find(" / ", at);
    out.push_back(sides.substr(at, end - at) == "-");
    if (end == std::string::npos) return out;
    at = end + 3;
  }
}

class SheetSidesTest : public GfxDcTest {
 protected:
  // A two-sided job of `pages` pages with the settings of `edit`; its sides.
  // The jobs of a test follow one another on one DC, as an application
  // prints documents; the stream is kept for RenderJobs().
  std::string Print(int pages, const std::function<void(const SettingsView&)>& edit) {
    if (!dc_ && !MakeDc()) return "no DC";
    DOCINFOW di{sizeof(DOCINFOW), u"Sides", nullptr, nullptr, 0};
    job_ = StartDocW(dc_, &di);
    if (job_ <= 0) return "no job";
    EditSettings([&](const SettingsView& s) {
      ASSERT_EQ(s.SetNumber(DDMID::Duplex, 2), SettingStatus::Ok);
      edit(s);
    });
    for (int n = 1; n <= pages; ++n)
      if (!Page(Bar(n))) return "page " + std::to_string(n) + " failed";
    const vtest::Bytes stream = Finish();
    jobs_.insert(jobs_.end(), stream.begin(), stream.end());
    const std::string sides = Sides(stream);
    for (const bool blank : BlankSides(sides)) blank_.push_back(blank);
    return sides;
  }

  // The jobs printed so far, one after the other as a printer takes them,
  // rendered in one go: a page for each side, blank where the side is
  // blank and carrying its page's bar elsewhere.
  void RenderJobs(const std::string& name) {
    const std::string said = GfxDcTest::Render(jobs_, static_cast<int>(blank_.size()), name);
    if (said == "skip") GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
    ASSERT_EQ(said, "") << "the interpreter refused the jobs";
    for (std::size_t i = 0; i < blank_.size(); ++i) {
      SCOPED_TRACE("rendered page " + std::to_string(i + 1));
      vplat::DibPicture page;
      ASSERT_TRUE(vplat::read_png(machine_.root() / name / ("page-" + std::to_string(i + 1) + ".png"), page));
      long inked = 0;
      for (std::size_t p = 0; p + 3 < page.bits.size(); p += 4)
        if (page.bits[p] < 128 && page.bits[p + 1] < 128 && page.bits[p + 2] < 128) ++inked;
      EXPECT_EQ(inked == 0, blank_[i]) << inked << " dark pixels";
    }
  }

  vtest::Bytes jobs_;
  std::vector<bool> blank_;
};

// Pages per side 1, 2 and 4, one copy or two collated copies made by the
// driver, in order or reversed, of 2, 3 and 5 pages. A copy whose last
// sheet has only its front side gets a blank back when another copy follows
// or when the order is reversed (then the blank back comes first, as the
// stack is turned over); a single copy in order just ends.
TEST_F(SheetSidesTest, EachCopyStartsOnASheetOfItsOwn) {
  struct Case {
    int per_side, copies;
    bool reverse;
    int pages;
    const char* sides;
  };
  const Case cases[] = {
      {1, 1, false, 2, "1 / 2"},
      {1, 1, true, 2, "2 / 1"},
      {1, 2, false, 2, "1 / 2 / 1 / 2"},
      {1, 2, true, 2, "2 / 1 / 2 / 1"},
      {1, 1, false, 3, "1 / 2 / 3"},
      {1, 1, true, 3, "- / 3 / 2 / 1"},
      {1, 2, false, 3, "1 / 2 / 3 / - / 1 / 2 / 3 / -"},
      {1, 2, true, 3, "- / 3 / 2 / 1 / - / 3 / 2 / 1"},
      {1, 1, false, 5, "1 / 2 / 3 / 4 / 5"},
      {1, 1, true, 5, "- / 5 / 4 / 3 / 2 / 1"},
      {1, 2, false, 5, "1 / 2 / 3 / 4 / 5 / - / 1 / 2 / 3 / 4 / 5 / -"},
      {1, 2, true, 5, "- / 5 / 4 / 3 / 2 / 1 / - / 5 / 4 / 3 / 2 / 1"},
      {2, 1, false, 2, "1,2"},
      {2, 1, true, 2, "- / 1,2"},
      {2, 2, false, 2, "1,2 / - / 1,2 / -"},
      {2, 2, true, 2, "- / 1,2 / - / 1,2"},
      {2, 1, false, 3, "1,2 / 3"},
      {2, 1, true, 3, "3 / 1,2"},
      {2, 2, false, 3, "1,2 / 3 / 1,2 / 3"},
      {2, 2, true, 3, "3 / 1,2 / 3 / 1,2"},
      {2, 1, false, 5, "1,2 / 3,4 / 5"},
      {2, 1, true, 5, "- / 5 / 3,4 / 1,2"},
      {2, 2, false, 5, "1,2 / 3,4 / 5 / - / 1,2 / 3,4 / 5 / -"},
      {2, 2, true, 5, "- / 5 / 3,4 / 1,2 / - / 5 / 3,4 / 1,2"},
      {4, 1, false, 2, "1,2"},
      {4, 1, true, 2, "- / 1,2"},
      {4, 2, false, 2, "1,2 / - / 1,2 / -"},
      {4, 2, true, 2, "- / 1,2 / - / 1,2"},
      {4, 1, false, 3, "1,2,3"},
      {4, 1, true, 3, "- / 1,2,3"},
      {4, 2, false, 3, "1,2,3 / - / 1,2,3 / -"},
      {4, 2, true, 3, "- / 1,2,3 / - / 1,2,3"},
      {4, 1, false, 5, "1,2,3,4 / 5"},
      {4, 1, true, 5, "5 / 1,2,3,4"},
      {4, 2, false, 5, "1,2,3,4 / 5 / 1,2,3,4 / 5"},
      {4, 2, true, 5, "5 / 1,2,3,4 / 5 / 1,2,3,4"},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.per_side) + "-up_" + std::to_string(c.copies) + "x" +
                             std::to_string(c.pages) + (c.reverse ? "_reversed" : "");
    SCOPED_TRACE(name);
    const std::string sides = Print(c.pages, [&](const SettingsView& s) {
      ASSERT_EQ(s.SetNumber(DDMID::PagesPerSheet, c.per_side), SettingStatus::Ok);
      ASSERT_EQ(s.SetNumber(DDMID::Copies, c.copies), SettingStatus::Ok);
      ASSERT_EQ(s.SetNumber(DDMID::Collate, 1), SettingStatus::Ok);
      ASSERT_EQ(s.SetNumber(DDMID::ReverseOrder, c.reverse ? 1 : 0), SettingStatus::Ok);
    });
    EXPECT_EQ(sides, c.sides);
  }
  RenderJobs("copies");
}

// Booklets folded in sets, two copies made by the driver: a set whose last
// sheet carries a single page leaves that sheet's back blank, and the next
// copy starts on a sheet of its own. The last set of the last copy ends the
// job on its front side, as a booklet printed alone does.
TEST_F(SheetSidesTest, EachBookletCopyStartsOnASheetOfItsOwn) {
  struct Case {
    const char* name;
    int pages, set_sheets, copies;
    const char* sides;
  };
  const Case cases[] = {
      {"booklet_of_one_page", 1, 1, 2, "1 / - / 1"},
      // Sets of two sheets: pages 1-8, 9-16 and 17 alone.
      {"booklet_of_17_pages", 17, 2, 2,
       "8,1 / 7,2 / 6,3 / 5,4 / 16,9 / 15,10 / 14,11 / 13,12 / 17 / - / "
       "8,1 / 7,2 / 6,3 / 5,4 / 16,9 / 15,10 / 14,11 / 13,12 / 17"},
      {"booklet_of_17_pages_alone", 17, 2, 1, "8,1 / 7,2 / 6,3 / 5,4 / 16,9 / 15,10 / 14,11 / 13,12 / 17"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string sides = Print(c.pages, [&](const SettingsView& s) {
      ASSERT_EQ(s.SetNumber(DDMID::PageLayout, 2), SettingStatus::Ok);
      ASSERT_EQ(s.SetNumber(DDMID::BookletMode, 2), SettingStatus::Ok);
      ASSERT_EQ(s.SetNumber(DDMID::FoldSheets, c.set_sheets), SettingStatus::Ok);
      ASSERT_EQ(s.SetNumber(DDMID::Copies, c.copies), SettingStatus::Ok);
      ASSERT_EQ(s.SetNumber(DDMID::Collate, 1), SettingStatus::Ok);
    });
    EXPECT_EQ(sides, c.sides);
  }
  RenderJobs("booklet_copies");
}

// Within one copy: a printer that turns the backs of booklets itself gets
// the sets of a split booklet in reverse order with their outer sides
// first, so the set of the last page alone comes first, its back empty.
// The next set starts on a sheet of its own.
TEST_F(SheetSidesTest, ASetAfterAOnePageSetStartsOnASheetOfItsOwn) {
  // Feature word 1 of the sample model (0x4567000E) with its bit for the
  // printer's own turning of booklet backs.
  PatchModel([](std::vector<std::uint8_t>& file) {
    const std::uint8_t word[] = {0x0E, 0x00, 0x67, 0x45};
    const auto at = std::search(file.begin(), file.end(), std::begin(word), std::end(word));
    ASSERT_NE(at, file.end());
    ASSERT_EQ(std::search(at + 1, file.end(), std::begin(word), std::end(word)), file.end());
    at[1] |= 0x04;
  });
  // Five pages in sets of one sheet: pages 1-4, then 5 alone.
  const std::string sides = Print(5, [](const SettingsView& s) {
    ASSERT_EQ(s.SetNumber(DDMID::PageLayout, 2), SettingStatus::Ok);
    ASSERT_EQ(s.SetNumber(DDMID::BookletMode, 1), SettingStatus::Ok);
    ASSERT_EQ(s.SetNumber(DDMID::BookletSetSize, 1), SettingStatus::Ok);
    ASSERT_EQ(s.SetNumber(DDMID::ReverseOrder, 1), SettingStatus::Ok);
  });
  EXPECT_EQ(sides, "5 / - / 4,1 / 3,2");
  RenderJobs("booklet_sets_reversed");
}

}  // namespace
}  // namespace vorlgfx::testing
