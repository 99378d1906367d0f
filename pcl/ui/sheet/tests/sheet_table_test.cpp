// The sheets of the sample printer and of its black-and-white variant as a
// table over their controls (sheet_table.h): the pages of Printing
// Preferences, the dialogs and nested sheets their buttons open, and the
// device sheet, each in a suite of its own so that they run side by side.
#include <string>

#include "sheet_table.h"

namespace vorlui_test {
namespace {

enum class Part { kBasic, kPaperSource, kColour, kWatermarks, kOther, kDevice };

struct TableCase {
  const char* model;
  Part part;
};

// The document pages' tabs, and the device sheet.
bool InPart(const TableTarget& t, Part part) {
  if (t.way.sheet == WalkSheet::kDevice) return part == Part::kDevice;
  const std::u16string& tab = t.way.levels.front().empty() ? std::u16string() : t.way.levels.front().front().text;
  switch (part) {
    case Part::kBasic: return tab == u"Basic";
    case Part::kPaperSource: return tab == u"Paper Source";
    case Part::kColour: return tab == u"Color";
    case Part::kWatermarks: return tab == u"Watermarks";
    case Part::kOther: return tab == u"Other Settings";
    case Part::kDevice: return false;
  }
  return false;
}

class SheetTable : public TableFixture, public ::testing::WithParamInterface<TableCase> {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    if (HasFatalFailure()) return;
    if (std::string(GetParam().model) == "monochrome") UseMonochromeModel();
    Discover(GetParam().model);
  }
  bool Mine(const TableTarget& t) const { return InPart(t, GetParam().part); }
};

TEST_P(SheetTable, EveryValueShowsIsStoredPrintsAndShowsAgain) {
  PlayTargets([&](const TableTarget& t) { return Mine(t); });
}

TEST_P(SheetTable, ChoicesThatMustAgreeDoAgree) {
  if (GetParam().part == Part::kBasic) PlaySettingsUp();
}

TEST_P(SheetTable, DefaultsShowWhatIsStored) {
  for (const TableTarget& t : targets_)
    if (Mine(t)) CheckDefaults(t);
}

TEST_P(SheetTable, EveryDialogIsLeftAndCancelKeepsTheSettings) {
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
