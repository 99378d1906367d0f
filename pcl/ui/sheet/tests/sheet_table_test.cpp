// The sheets of the sample printer and of its black-and-white variant as a
// table over their controls (sheet_table.h): the pages of Printing
// Preferences, the dialogs and nested sheets their buttons open, and the
// device sheet, each in a suite of its own so that they run side by side.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "sheet_table.h"
#include "vplat/driver_ui.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/user/driver.h"
#include "xl_decoder.h"

namespace vorlui_test {
namespace {

enum class Part { kBasic, kPaperSource, kColour, kWatermarks, kOther, kDevice };

struct TableCase {
  const char* model;
  Part part;
};

std::string CaseName(const ::testing::TestParamInfo<TableCase>& info);

// Named in the test log as in the suite's name.
void PrintTo(const TableCase& c, std::ostream* out) { *out << CaseName({c, 0}); }

// The document pages' tabs, by part; the device sheet has all of its own.
const std::u16string kTabs[] = {u"Basic", u"Paper Source", u"Color", u"Watermarks", u"Other Settings", u""};

bool InPart(const TableTarget& t, Part part) {
  if (t.way.sheet == WalkSheet::kDevice) return part == Part::kDevice;
  const std::u16string& tab = t.way.levels.front().empty() ? std::u16string() : t.way.levels.front().front().text;
  return part != Part::kDevice && tab == kTabs[static_cast<int>(part)];
}

class SheetTable : public TableFixture, public ::testing::WithParamInterface<TableCase> {
 protected:
  void SetUp() override {
#ifdef VORL_SANITIZED_BUILD
    // The black-and-white model differs from the sample on its Basic and
    // Color tabs; its other tabs play the sample's controls again, which
    // the normal build proves.
    const Part part = GetParam().part;
    if (std::string(GetParam().model) == "monochrome" && part != Part::kBasic && part != Part::kColour)
      GTEST_SKIP() << "the normal build plays the black-and-white model's other tabs";
#endif
    TableFixture::SetUp();
    if (HasFatalFailure()) return;
    if (std::string(GetParam().model) == "monochrome") UseMonochromeModel();
  }
  bool Mine(const TableTarget& t) const { return InPart(t, GetParam().part); }
  // Walks only the tab (or the device sheet) of this suite.
  void Discover() {
    const Part part = GetParam().part;
    TableFixture::Discover(GetParam().model, std::to_string(static_cast<int>(part)),
                           [part](WalkSheet sheet, const std::u16string& tab) {
                             if (part == Part::kDevice) return sheet == WalkSheet::kDevice;
                             if (sheet != WalkSheet::kPreferences) return false;
                             return tab.empty() || tab == kTabs[static_cast<int>(part)];
                           });
  }
};

TEST_P(SheetTable, EveryValueShowsIsStoredPrintsAndShowsAgain) {
  // The first page's rows render a sample of their jobs.
  render_samples_ = GetParam().part == Part::kBasic;
  Discover();
  PlayTargets([&](const TableTarget& t) { return Mine(t); });
}

TEST_P(SheetTable, ChoicesThatMustAgreeDoAgree) {
  if (GetParam().part != Part::kBasic) GTEST_SKIP() << "the settings that must agree are chosen on the first page";
  Discover();
  PlaySettingsUp();
}

TEST_P(SheetTable, DefaultsShowWhatIsStored) {
  Discover();
  for (const TableTarget& t : targets_)
    if (Mine(t)) CheckDefaults(t);
}

TEST_P(SheetTable, EveryDialogIsLeftAndCancelKeepsTheSettings) {
  Discover();
  std::set<std::string> seen;
  for (const TableTarget& t : targets_) {
    if (!Mine(t) || !t.Nested()) continue;
    // A nested sheet is left once, from its first page.
    WalkWay opener = t.way;
    opener.levels.back().clear();
    if (!seen.insert(opener.Describe()).second) continue;
    CheckLeaving(t);
  }
  if (GetParam().part == Part::kBasic) CheckLeavingSheet(WalkSheet::kPreferences);
  if (GetParam().part == Part::kDevice) CheckLeavingSheet(WalkSheet::kDevice);
}

// Box Print completed as a user completes it: the job type chosen, its
// dialog filled in (box number, box code, job name) and left with OK, the
// sheet left with OK; the next job's header carries the box, the code as
// the printer decodes it and the job's name.
class BoxPrintTest : public TableFixture {};

TEST_F(BoxPrintTest, TheFilledInDialogIsKeptAndTheJobCarriesTheBox) {
  namespace ui = vplat::ui;
  KeepBase("sample");
  vplat::clear_message_boxes();
  bool closed = false;
  const WalkWay way{WalkSheet::kPreferences,
                    {{WalkStep{WalkStep::Kind::kTab, 0, u"Basic"}, WalkStep{WalkStep::Kind::kChoose, 1699, u"Box Print"},
                      WalkStep{WalkStep::Kind::kClick, 3833, {}}},
                     {}}};
  std::string failure;
  const auto answer = OpenAt(
      printer_, way,
      [&](HWND dialog, HWND) -> std::optional<Leave> {
        for (const auto& [box, text] : {std::pair{1557, u"5"}, std::pair{1558, u"12345678901234567890"},
                                        std::pair{1552, u"Quarterly"}}) {
          SetFocus(GetDlgItem(dialog, box));
          EXPECT_TRUE(ui::type(GetDlgItem(dialog, box), text));
          ui::press(VK_TAB);
        }
        // What the user typed stays in the boxes once they are left.
        EXPECT_EQ(vplat::testing::window_text(GetDlgItem(dialog, 1557)), u"5");
        EXPECT_EQ(vplat::testing::window_text(GetDlgItem(dialog, 1552)), u"Quarterly");
        SavePicture(dialog, "box_print_dialog_filled_in.png");
        closed = LeaveWindow(dialog, Leave::kOk);
        return std::nullopt;
      },
      &failure);
  ASSERT_EQ(failure, "");
  EXPECT_EQ(answer, CPSUI_OK);
  EXPECT_TRUE(closed) << "the dialog's OK is refused";
  for (const auto& box : vplat::message_boxes()) ADD_FAILURE() << "notice: " << vplat::to_utf8(box.text);
  Stored stored = ReadStored();
  EXPECT_EQ(stored.View().Int(vorl::DDMID::JobType).value_or(-1), 3);
  EXPECT_EQ(std::u16string(stored.View().Text(vorl::DDMID::AccountCode).value_or(u"?")), u"5");
  EXPECT_EQ(std::u16string(stored.View().Text(vorl::DDMID::JobName).value_or(u"?")), u"Quarterly");

  const Bytes job = PrintOnePage(StoredDevmode(), u"Report", [](HDC dc) { return Rectangle(dc, 100, 100, 500, 500) != 0; });
  const vtest::xl::JobResult decoded = vtest::xl::DecodeJob(job);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  std::vector<std::string> lines;
  for (const auto& line : decoded.job.header) lines.push_back(line.text);
  const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(has("@PJL SET JOBATTR=\"@BXNO=5\""));
  // "12345678901234567890" XOR 01 02 03 04, in Base64.
  EXPECT_TRUE(has("@PJL SET JOBATTR=\"@PWEN=MDAwMDQ0NDw4MjI2MjY2MjY6OjQ=\""));
  EXPECT_TRUE(has("@PJL SET JOBATTR=\"@JOBN=Quarterly\""));
  for (const std::string& line : lines) EXPECT_EQ(line.find("HOLD"), std::string::npos) << line;
}

std::string CaseName(const ::testing::TestParamInfo<TableCase>& info) {
  static const char* const kParts[] = {"Basic", "PaperSource", "Colour", "Watermarks", "Other", "Device"};
  return std::string(info.param.model) + kParts[static_cast<int>(info.param.part)];
}

// Each model and part a suite of its own.
#define TABLE_SUITE(Model, PartName)                                                              \
  INSTANTIATE_TEST_SUITE_P(Model##PartName, SheetTable,                                           \
                           ::testing::Values(TableCase{#Model, Part::k##PartName}), CaseName);
TABLE_SUITE(sample, Basic)
TABLE_SUITE(sample, PaperSource)
TABLE_SUITE(sample, Colour)
TABLE_SUITE(sample, Watermarks)
TABLE_SUITE(sample, Other)
TABLE_SUITE(sample, Device)
TABLE_SUITE(monochrome, Basic)
TABLE_SUITE(monochrome, PaperSource)
TABLE_SUITE(monochrome, Colour)
TABLE_SUITE(monochrome, Watermarks)
TABLE_SUITE(monochrome, Other)
TABLE_SUITE(monochrome, Device)

}  // namespace
}  // namespace vorlui_test
