// The job options and the page layout read from the sample printer's
// settings: how each setting maps, which values fail the load, and what a
// reload keeps; the length units and their limits.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "job/job_options.h"
#include "paper/paper.h"
#include "settings_fixture.h"

namespace vorlgfx::testing {
namespace {

using vorl::DDMID;

// The lowest protocol the job options accept; one less fails the load.
constexpr std::uint32_t kProtocol = 0x02000000;

// Runs the two loading steps over settings that a test changes with Set. Load fills options_ and
// Layout reads both options_ and the settings, so Load has to come first and has to be repeated
// when a setting changes that is kept in the options.
class JobOptionsTest : public SampleSettingsTest {
 protected:
  // Clears the options first, so nothing from an earlier load can make a case pass.
  int Load() {
    ClearJobOptions(&options_);
    return LoadJobOptions(&options_, kProtocol, View(), features_);
  }
  // Takes options_ as the last Load left them; it does not load them again.
  int Layout() {
    ClearPageState(&page_);
    return LoadPageLayout(&page_, options_, View());
  }

  JobOptions options_{};
  PageState page_{};
};

struct Setting {
  DDMID id;
  std::int64_t value;
};

// One load: the settings changed from the defaults, the result expected, and a function that
// reduces the options to one number. When the load is to fail, field and expected are not used.
struct OptionCase {
  const char* name;
  std::vector<Setting> settings;
  int result;
  std::function<std::int64_t(const JobOptions&)> field;
  std::int64_t expected;
};

TEST_F(JobOptionsTest, SettingsMapToOptionsAndBadValuesFailTheLoad) {
  const auto color = [](const JobOptions& o) -> std::int64_t { return o.color_mode; };
  const auto sides = [](const JobOptions& o) -> std::int64_t { return o.sides; };
  const auto pages = [](const JobOptions& o) -> std::int64_t { return o.pages_per_side; };
  // Two values in one number, columns in the tens and rows in the units: 3 x 3 reads as 33.
  const auto tiles = [](const JobOptions& o) -> std::int64_t { return o.poster_columns * 10 + o.poster_rows; };
  // Tens for copies made by the driver, units for a replay: 11 means both, 1 a replay alone, as
  // for reverse order.
  const auto copies = [](const JobOptions& o) -> std::int64_t { return o.driver_copies * 10 + o.replay_needed; };
  const auto cover = [](const JobOptions& o) -> std::int64_t { return o.cover_mode; };
  // Cases that name several settings show where one setting changes the meaning of another. Colour
  // mode 3 gives colour or automatic depending on AutoColorSwitch. Two collated copies are the
  // driver's work (11) unless the printer is asked to make them and has its hard disk (0); with
  // the disk missing they fall back to the driver.
  const std::vector<OptionCase> cases = {
      {"automatic colour", {{DDMID::ColorMode, 0}}, 0, color, kColorAutomatic},
      {"monochrome", {{DDMID::ColorMode, 1}}, 0, color, kColorMonochrome},
      {"colour unless switched: not switched", {{DDMID::ColorMode, 3}, {DDMID::AutoColorSwitch, 0}}, 0, color,
       kColorColor},
      {"colour unless switched: switched", {{DDMID::ColorMode, 3}, {DDMID::AutoColorSwitch, 1}}, 0, color,
       kColorAutomatic},
      {"colour mode 4", {{DDMID::ColorMode, 4}}, -1, color, 0},
      {"simplex", {{DDMID::Duplex, 1}}, 0, sides, 1},
      {"short edge", {{DDMID::Duplex, 3}}, 0, sides, 2},
      {"duplex 0", {{DDMID::Duplex, 0}}, -1, sides, 0},
      {"8 pages a side", {{DDMID::PagesPerSheet, 8}}, 0, pages, 8},
      {"3 pages a side", {{DDMID::PagesPerSheet, 3}}, -1, pages, 0},
      {"poster 3 x 3", {{DDMID::PageLayout, 1}, {DDMID::PosterTiles, 0x0303}}, 0, tiles, 33},
      {"poster 1 x 1", {{DDMID::PageLayout, 1}, {DDMID::PosterTiles, 0x0101}}, -1, tiles, 0},
      {"layout 3", {{DDMID::PageLayout, 3}}, -1, tiles, 0},
      {"booklet mode 3", {{DDMID::PageLayout, 2}, {DDMID::BookletMode, 3}}, -1, tiles, 0},
      {"collated copies by the driver", {{DDMID::Copies, 2}, {DDMID::Collate, 1}}, 0, copies, 11},
      {"one copy", {{DDMID::Copies, 1}, {DDMID::Collate, 1}}, 0, copies, 0},
      {"uncollated copies", {{DDMID::Copies, 2}, {DDMID::Collate, 0}}, 0, copies, 0},
      {"the printer collates on its disk",
       {{DDMID::Copies, 2}, {DDMID::Collate, 1}, {DDMID::PrinterCopiesWithStorage, 1}, {DDMID::HardDisk, 1}},
       0, copies, 0},
      {"printer copies asked without storage",
       {{DDMID::Copies, 2}, {DDMID::Collate, 1}, {DDMID::PrinterCopiesWithStorage, 1}, {DDMID::HardDisk, 0}}, 0,
       copies, 11},
      {"reverse order alone", {{DDMID::ReverseOrder, 1}}, 0, copies, 1},
      {"banner page from the cover tray", {{DDMID::CoverSheet, 1}}, 0, cover, 1},
      {"banner page 3", {{DDMID::CoverSheet, 3}}, -1, cover, 0},
  };
  // Set changes the fixture's data, so both parts are saved here and put back before each case;
  // otherwise a bad value from one case would fail the cases after it.
  const std::vector<std::uint8_t> defaults = block_;
  const std::vector<std::uint8_t> record = record_;
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    block_ = defaults;
    record_ = record;
    for (const Setting& s : c.settings) Set(s.id, s.value);
    ASSERT_EQ(Load(), c.result);
    // After a failed load the options are not defined by this test, so the field is read only on
    // success.
    if (c.result == 0) {
      EXPECT_EQ(c.field(options_), c.expected);
    }
  }
}

// Both ends of the range belong to it: 0x02010000 loads and 0x02010001 does not. ClampJobProtocol
// moves a value from outside to the nearer end.
TEST_F(JobOptionsTest, AProtocolOutsideTheJobRangeFailsTheLoad) {
  JobOptions o{};
  EXPECT_EQ(LoadJobOptions(&o, 0x01FFFFFF, View(), features_), -1);
  EXPECT_EQ(LoadJobOptions(&o, 0x02010001, View(), features_), -1);
  EXPECT_EQ(LoadJobOptions(&o, 0x02010000, View(), features_), 0);
  EXPECT_EQ(ClampJobProtocol(0), 0x02000000u);
  EXPECT_EQ(ClampJobProtocol(0xFFFFFFFF), 0x02010000u);  // a failed read counts as above
}

TEST_F(JobOptionsTest, AReloadKeepsWhatTheJobStartAndTheEscapesPutThere) {
  ASSERT_EQ(Load(), 0);
  std::u16string_view name = u"Quarterly report";
  // std::copy adds no terminator. The name ends at the zeros already in the cleared array, which
  // the string_view built from it below relies on.
  std::copy(name.begin(), name.end(), options_.handover.document_name);
  options_.handover.spooler_handle = printer_;
  options_.handover.copy_file_warned = 1;
  options_.handover.transfer_lock = true;
  Set(DDMID::Copies, 3);
  // Unlike Load, this runs on filled options without clearing them, so the handover part must come
  // through untouched while the settings are read anew.
  ASSERT_EQ(ReloadJobOptions(&options_, kProtocol, View(), features_), 0);
  EXPECT_EQ(std::u16string_view(options_.handover.document_name), name);
  EXPECT_EQ(options_.handover.spooler_handle, printer_);
  EXPECT_EQ(options_.handover.copy_file_warned, 1u);
  EXPECT_TRUE(options_.handover.transfer_lock);
  EXPECT_EQ(options_.copies, 3);  // the settings themselves are read again
}

TEST_F(JobOptionsTest, GridsTurnTheirCellsByLayoutAndCount) {
  struct Case {
    std::int64_t pages;
    std::int64_t orientation;
    std::int16_t columns, rows;
    std::uint32_t cells_turned;
  };
  // The grid follows from the page count and the turn from count and orientation together. Two
  // pages are 1 x 2 either way and turn only in portrait, while the square grid of four turns in
  // landscape and that of sixteen stays as it is in portrait.
  for (const Case& c : {Case{2, DMORIENT_LANDSCAPE, 1, 2, 0}, Case{4, DMORIENT_LANDSCAPE, 2, 2, 1},
                        Case{2, DMORIENT_PORTRAIT, 1, 2, 1}, Case{8, DMORIENT_PORTRAIT, 2, 4, 1},
                        Case{16, DMORIENT_PORTRAIT, 4, 4, 0}}) {
    SCOPED_TRACE(std::to_string(c.pages) + (c.orientation == DMORIENT_LANDSCAPE ? " landscape" : " portrait"));
    Set(DDMID::PagesPerSheet, c.pages);
    Set(DDMID::Orientation, c.orientation);
    // The page count reaches the layout through the options, so both steps run for each case.
    ASSERT_EQ(Load(), 0);
    ASSERT_EQ(Layout(), 0);
    EXPECT_EQ(page_.layout.nup_columns, c.columns);
    EXPECT_EQ(page_.layout.nup_rows, c.rows);
    EXPECT_EQ(page_.layout.cells_turned, c.cells_turned);
    // More pages a side than one: no custom paper check, no tray per side.
    EXPECT_EQ(options_.tray_per_page, 0);
  }
}

TEST_F(JobOptionsTest, ScalingAppliesToOnePageASideWithinItsRange) {
  Set(DDMID::ScalingOn, 1);
  Set(DDMID::ScalePercent, 20);
  ASSERT_EQ(Load(), 0);
  // The load accepts 20 percent; the range is checked only when the layout is made.
  EXPECT_EQ(Layout(), -1);
  Set(DDMID::ScalePercent, 150);
  // No new Load is needed, because the layout reads the percentage straight from the settings.
  ASSERT_EQ(Layout(), 0);
  EXPECT_EQ(page_.layout.scale_percent, 150);
  Set(DDMID::PagesPerSheet, 2);
  ASSERT_EQ(Load(), 0);
  ASSERT_EQ(Layout(), 0);
  // The settings still ask for 150 percent, but with two pages a side the layout drops scaling and
  // goes back to 100 without failing.
  EXPECT_EQ(page_.layout.scaling_on, 0u);
  EXPECT_EQ(page_.layout.scale_percent, 100);
}

TEST_F(JobOptionsTest, BindingEdgesComeFromTheFinishingPosition) {
  struct Case {
    std::int64_t duplex;
    std::int64_t position;
    std::int32_t binding;
    std::int32_t edge;
  };
  // In these cases the binding follows the duplex setting (1 gives 0, 2 gives 2, 3 gives 1) and
  // the edge follows the finishing position (3, 7, 6 and 8 give 1, 2, 3 and 4). The numbers on the
  // two sides differ, so neither can be passed through unchanged.
  for (const Case& c : {Case{1, 0, 0, 0}, Case{2, 3, 2, 1}, Case{3, 7, 1, 2}, Case{2, 8, 2, 4}, Case{2, 6, 2, 3}}) {
    SCOPED_TRACE(std::to_string(c.duplex) + "/" + std::to_string(c.position));
    Set(DDMID::Duplex, c.duplex);
    Set(DDMID::FinishingPosition, c.position);
    ASSERT_EQ(Load(), 0);
    ASSERT_EQ(Layout(), 0);
    EXPECT_EQ(page_.layout.binding, c.binding);
    EXPECT_EQ(page_.layout.shift_edge, c.edge);
  }
  // The options and the other settings are still those of the last good case, so HalfTurn is the
  // only reason for the failure.
  Set(DDMID::HalfTurn, 4);
  EXPECT_EQ(Layout(), -1);
}

}  // namespace
}  // namespace vorlgfx::testing

namespace vorlgfx::testing {
namespace {

// Lengths from a caller's paper size (up to 65535 tenths, or a negative
// printable width taken as unsigned) convert without overflow: a result
// beyond its type is held at the end of its range.
TEST(LengthUnits, ConversionsHoldTheirRange) {
  // Results are compared as 64-bit values, so a value held at the end of a narrower type can be
  // told from one that wrapped.
  struct Case {
    const char* what;
    std::int32_t value;
    std::int64_t expected;
    std::function<std::int64_t(std::int32_t)> convert;
  };
  const auto tenths = [](std::int32_t units) { return std::int64_t{LengthToTenths(units)}; };
  const auto microns = [](std::int32_t units) { return std::int64_t{UnitsToMicrons(units)}; };
  const auto pixels = [](std::int32_t units) { return std::int64_t{UnitsToPixels(units, 600)}; };
  // Tenths end at the 16-bit limits, 32767 and -32768. The negative width in tenths gives
  // 21474836, which is the held 2147483647 micrometres divided by 100. Fractions are cut, not
  // rounded: 210 mm at 600 dots per inch is 4960.6 pixels and gives 4960, and A4 in micrometres
  // comes out one short of 210000.
  const Case cases[] = {
      {"A4 width in tenths", TenthsToUnits(2100), 2100, tenths},
      {"6.5 m in tenths (found by fuzzing)", TenthsToUnits(65535), 32767, tenths},
      {"minus 6.5 m in tenths", -TenthsToUnits(65535), -32768, tenths},
      {"A4 width in micrometres", TenthsToUnits(2100), 209999, microns},
      {"a negative width in micrometres", -1, 2147483647, microns},
      {"a negative width in tenths", -1, 21474836, [](std::int32_t u) { return std::int64_t{UnitsToTenths(u)}; }},
      {"A4 width in pixels", TenthsToUnits(2100), 4960, pixels},
      {"a negative width at the highest resolution", -1, 2147483647,
       [](std::int32_t u) { return std::int64_t{UnitsToPixels(u, 32767)}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, c.convert(c.value));
  }
}

}  // namespace
}  // namespace vorlgfx::testing
