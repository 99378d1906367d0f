// The rules as a user meets them in tamsui's tree sheet: a constrained
// choice refused with its notice, and the items that depend on a choice
// changing their state.
#include <cstring>
#include <span>
#include <string>

#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "ui_fixture.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/user/driver.h"

using namespace tamsui_test;

namespace {

using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::tree_lines;

// The control on the tree page that shows the options of the selected item; its enabled state
// stands for the state of that item.
constexpr int kOptionList = 1002;

class RulesSheetTest : public SheetTest {
 protected:
  // The model's facts come before the installation that reads them. Message boxes are cleared
  // last, so that a test counts only those its own sheet brings up.
  void SetUp() override {
    SetUpMachine(TAMSUI_TEST_FUNCTIONS);
    // A model that offers image rotation and banner sheets.
    ASSERT_TRUE(vplat::set_machine_fact("tamsuitest.caps", "0x3BE70"));
    ASSERT_TRUE(InitializePrinter());
    vplat::clear_message_boxes();
  }
  // The public part is copied out because a byte vector promises no alignment for a DEVMODEW. The
  // returned span points into the vector, which must not be resized while the span is in use.
  std::span<std::uint8_t> PrivatePart(std::vector<BYTE>& devmode) {
    DEVMODEW pub{};
    std::memcpy(&pub, devmode.data(), sizeof pub);
    return pscommon::FindPrivateDevmode(std::span<std::uint8_t>(devmode.data(), pub.dmSize + pub.dmDriverExtra));
  }
  // The whole line has to match, with the leading spaces that give the item's depth in the tree.
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

TEST_F(RulesSheetTest, AConstrainedChoiceIsRefusedWithItsNoticeAndTheItemKeepsItsValue) {
  // A document bound at the top edge: mixed-size printing cannot be had.
  ASSERT_EQ(CPSUI_OK, Document({click_button(u"OK")}));
  // The first sheet is only there to produce a complete devmode; the copy is bound at the top edge
  // and handed to the second sheet.
  std::vector<BYTE> bound = devmode_;
  {
    pscommon::DevmodeValues values(PrivatePart(bound), nullptr, nullptr);
    ASSERT_TRUE(values.Set("$BindMarginLocation", pscommon::KeywordValueType::Text, "TopSef"));
  }
  // The answer is queued before the sheet opens, because the notice comes up while the step that
  // chooses On is still running.
  vplat::answer_message_boxes({IDOK});
  std::vector<std::string> tree;
  EXPECT_EQ(CPSUI_OK, Document({choose_tab(u"Paramètres détaillés"),
                                ExpandItem(u"Détails"),
                                ChooseItem(u"Mixed Size Printing: Off"),
                                SavePicture("rules_conflict_before.png"),
                                ChooseOption(u"On"),
                                SavePicture("rules_conflict_after.png"),
                                [&](HWND frame) { tree = tree_lines(current_page(frame)); },
                                click_button(u"OK")},
                               &bound));
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(u"Attention", boxes[0].caption);
  // Position 0 means the notice begins with this sentence; the refused item and option may stand
  // anywhere after it.
  EXPECT_EQ(0u, boxes[0].text.find(u"Un ou plusieurs paramètres sont en conflit."));
  EXPECT_NE(std::u16string::npos, boxes[0].text.find(u"[Mixed Size Printing] : [On]"))
      << vplat::to_utf8(boxes[0].text);
  // The mask 0xF0 keeps the icon bits of the type, so the buttons do not matter here.
  EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), boxes[0].type & 0xF0u);
  EXPECT_TRUE(Has(tree, "      Mixed Size Printing: Off"));
}

TEST_F(RulesSheetTest, MonochromePrintingDisablesTheColourManagementItems) {
  // Each flag starts as the opposite of what is expected, so a step that never ran fails the test.
  bool method_before = false;
  bool method_after = true;
  bool intent_after = true;
  // Makes a step that stores the state through the pointer when the sheet runs it. The list is
  // looked up at that moment and shows the item chosen last, so an item has to be chosen again
  // before its state is read.
  auto enabled_list = [](bool* enabled) {
    return [enabled](HWND frame) { *enabled = IsWindowEnabled(GetDlgItem(current_page(frame), kOptionList)) != FALSE; };
  };
  EXPECT_EQ(CPSUI_OK, Document({choose_tab(u"Paramètres détaillés"),
                                ExpandItem(u"Image Color Management"),
                                ChooseItem(u"ICM Method: ICM Disabled"),
                                enabled_list(&method_before),
                                SavePicture("rules_states_before.png"),
                                ChooseItem(u"Color Printing Mode: True Color (24 bpp)"),
                                ChooseOption(u"Monochrome"),
                                ChooseItem(u"ICM Method: ICM Disabled"),
                                enabled_list(&method_after),
                                SavePicture("rules_states_after.png"),
                                ChooseItem(u"ICM Intent: Graphics"),
                                enabled_list(&intent_after),
                                click_button(u"OK")}));
  EXPECT_TRUE(method_before);
  EXPECT_FALSE(method_after);
  EXPECT_FALSE(intent_after);
}

}  // namespace
