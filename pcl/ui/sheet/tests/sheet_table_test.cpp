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
#include <iostream>
#include "vplat/machine.h"
#include "vplat/user/driver.h"
#include "sheet_steps.h"
#include "xl_decoder.h"
namespace vorlui_test {
namespace {
class SheetTableProbe : public TableFixture {};
TEST_F(SheetTableProbe, Probe) {
  Discover("sample");
  for (const TableTarget& t : targets_) {
    if (t.template_id != 512 && t.template_id != 506) continue;
    OpenAt(printer_, WalkWay{t.way.sheet, {{}}}, [&](HWND, HWND frame) -> std::optional<Leave> {
      for (const char16_t* v : {u"-3", u"-1", u"0", u"1", u"2", u"3", u"10", u"40"}) {
        FollowFrom(frame, t.way, 0, [&](HWND target, HWND) -> std::optional<Leave> {
          const int box = t.template_id == 512 ? 2600 : 1094;
          SetFocus(GetDlgItem(target, box));
          SendDlgItemMessageW(target, box, EM_SETSEL, 0, -1);
          vplat::ui::type(GetDlgItem(target, box), v);
          vplat::ui::press(VK_TAB);
          std::cerr << "typed " << vplat::to_utf8(v) << " shows " << vplat::to_utf8(vplat::testing::window_text(GetDlgItem(target, box))) << " enabled " << IsWindowEnabled(GetDlgItem(target, box)) << " ro " << ((GetWindowLongW(GetDlgItem(target, box), GWL_STYLE) & ES_READONLY) != 0);
          return Leave::kOk;
        });
        Apply(frame);
        Stored s = ReadStored();
        if (t.template_id == 512) std::cerr << " 401 " << s.View().Int(vorl::DDMID::BlackBalanceLight).value_or(-1) << " on " << s.View().Int(vorl::DDMID::ColorBalanceOn).value_or(-1) << "\n";
        else std::cerr << " 274.. " << s.View().Int(vorl::DDMID::Brightness).value_or(-1) << " " << s.View().Int(vorl::DDMID::TextBrightness).value_or(-1) << " " << s.View().Int(vorl::DDMID::GraphicsBrightness).value_or(-1) << " " << s.View().Int(vorl::DDMID::ImageBrightness).value_or(-1) << " kind " << s.View().Int(vorl::DDMID::AdjustmentObjectKind).value_or(-1) << "\n";
      }
      return Leave::kCancel;
    });
  }
}
}  // namespace
}  // namespace vorlui_test
