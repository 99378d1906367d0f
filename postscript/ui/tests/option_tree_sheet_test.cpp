// tamsui's own tree sheet of the document sheet, over the feature model:
// what the user sees and what a choice there writes.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"

#include "ui_fixture.h"
#include "vplat/user/driver.h"

using namespace tamsui_test;

namespace {

using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::tree_lines;

// Looked up on the current page with GetDlgItem. The colour management test reads its enabled
// state right after choosing an item, because the same control serves whichever item is selected
// in the tree.
constexpr int kOptionList = 1002;

// Compares whole lines, leading spaces included, so a caller has to write the indentation of the
// row: two spaces for each level, as in "    Orientation: Portrait" for a row two levels below the
// printer's line.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class OptionTreeSheetTest : public SheetTest {
 protected:
  // The base fixture comes first and the printer is set up on top of it. A failed ASSERT here is
  // fatal for the set-up, so the test body does not run against a printer that was never
  // initialized.
  void SetUp() override {
    SheetTest::SetUp();
    ASSERT_TRUE(InitializePrinter());
  }
};

// The tree is read while the sheet is open, between choosing the tab and Cancel, because its
// window is gone once Document returns. Cancel ends the run, as the test looks at the rows and
// changes none.
TEST_F(OptionTreeSheetTest, TheTreeSheetShowsTheVisibleRowsOfThePrintersFeatures) {
  std::vector<std::string> tree;
  EXPECT_EQ(CPSUI_CANCEL, Document({
                              choose_tab(u"Paramètres détaillés"),
                              [&](HWND frame) { tree = tree_lines(current_page(frame)); },
                              SavePicture("option_tree_sheet.png"),
                              click_button(u"Cancel"),
                          }));
  // The sample model offers neither banner sheets, image rotation, mail
  // notification nor the document monitor (its capability bits), so their
  // rows have no item; "Collate" and the print mode of a colour printer are
  // items the tree does not show. The host's features without a row follow
  // the last row of the tree, one level further in.
  const std::vector<std::string> expected = {
      "Orvo Laser Printer 7400qe PS Paramètres détaillés des documents",
      "  Papier/sortie",
      "    Copies: 1 Copies",
      "    Orientation: Portrait",
      "  Graphics",
      "    Image Color Management",
      "      ICM Method: ICM Disabled",
      "      ICM Intent: Graphics",
      "    TrueType Font: Substitute with Device Font",
      "    Scaling: 100 %",
      "    Color Printing Mode: True Color (24 bpp)",
      "  Document Options",
      "    PostScript Options",
      "      PostScript Output Option: Optimize for Speed",
      "      TrueType Font Download Option: Automatic",
      "      PostScript Language Level: 3",
      "      Send PostScript Error Handler: Yes",
      "      Mirrored Output: No",
      "      Negative Output: No",
      "    MP Tray Feed Edge: Auto",
      "    Offset Jobs: Off",
      "    Covers",
      "      Front Cover: None",
      "      Back Cover: None",
      "      Tab Paper: None",
      "    Slip Sheets",
      "      Slip Sheet Tray: None",
      "      Print on Slip Sheets: Off",
      "      Slip Sheet Media: Plain",
      "    Image Quality",
      "      Halftone: Auto",
      "      Smoothing: On",
      "      Gray Balance: Auto",
      "      Color Adjustment: None",
      "      Halftone Mode: Auto",
      "      Sharpness: Normal",
      "    Détails",
      "      Print Twice on a Sheet: Off",
      "      Page Order: Front to Back",
      "      Skip Blank Pages: Off",
      "      Toner Saver: Off",
      "      Substitute Paper: Auto",
      "      Custom Size Correction: Off",
      "      Paper Feed Type: Auto",
      "      Mixed Size Printing: Off",
      "      1-Bit Output: Off",
      "      Enable Metafile Spooling: Enabled",
      "    A propos de",
      "  Aide",
      "  Réglages défaut",
      "    RGB Color Correction: Perceptual",
      "    CMYK Simulation: None",
  };
  // Compares the full list, so an extra row, a missing row, a changed order or a wrong level fails
  // as surely as a wrong value. A change to the sample model's features has to be followed in the
  // list above.
  EXPECT_EQ(expected, tree);
}

// The same on a model that offers image rotation and banner sheets.
class OptionValuesTest : public SheetTest {
 protected:
  // Goes to SetUpMachine directly instead of SheetTest::SetUp, so that the capability fact is
  // already in place when InitializePrinter runs. With this fact the tree has the "Image Rotation"
  // row that the sample model of the other fixture lacks.
  void SetUp() override {
    SetUpMachine(TAMSUI_TEST_FUNCTIONS);
    ASSERT_TRUE(vplat::set_machine_fact("tamsuitest.caps", "0x3BE70"));
    ASSERT_TRUE(InitializePrinter());
  }
  // Returns a view into the caller's bytes, not a copy: what is set through it changes the vector,
  // and the vector must outlive the span and keep its size. The vector must hold at least a whole
  // DEVMODEW, and the result can be empty, which the first test checks for.
  std::span<std::uint8_t> PrivatePart(std::vector<BYTE>& devmode) {
    DEVMODEW pub{};
    // The public part is copied out because a byte buffer gives no promise of DEVMODEW alignment.
    // Its two sizes then bound the search: a dmSize of 220 with a dmDriverExtra of 1000 gives a
    // span of 1220 bytes.
    std::memcpy(&pub, devmode.data(), sizeof pub);
    return pscommon::FindPrivateDevmode(std::span<std::uint8_t>(devmode.data(), pub.dmSize + pub.dmDriverExtra));
  }
};

// Makes one choice for each kind of keyword, then checks the results where they land. Orientation
// and colour are read from the public fields and the rotation from the private part, while the
// halftone is checked through the second sheet alone.
TEST_F(OptionValuesTest, ChoicesReachEveryPlaceTheirKeywordsSayAndReadBack) {
  EXPECT_EQ(CPSUI_OK, Document({
                          choose_tab(u"Paramètres détaillés"),
                          ChooseItem(u"Orientation: Portrait"),  // '%', the host's
                          ChooseOption(u"Landscape"),
                          ChooseItem(u"Color Printing Mode: True Color (24 bpp)"),  // '#', the public part
                          ChooseOption(u"Monochrome"),
                          ExpandItem(u"Image Quality"),
                          ChooseItem(u"Halftone: Auto"),  // a PPD feature, "KVHalftone" to tamsui
                          ChooseOption(u"Fine"),
                          ExpandItem(u"Détails"),
                          ChooseItem(u"Image Rotation: Off"),  // '$', the private part
                          ChooseOption(u"Landscape Only"),
                          click_button(u"OK"),
                      }));
  // Taken out of devmode_ so that the checks below and the second sheet work on the same bytes,
  // whatever a later Document call does with the member.
  std::vector<BYTE> written = devmode_;
  DEVMODEW pub{};
  std::memcpy(&pub, written.data(), sizeof pub);
  EXPECT_EQ(DMORIENT_LANDSCAPE, pub.dmOrientation);
  EXPECT_EQ(DMCOLOR_MONOCHROME, pub.dmColor);
  const auto part = PrivatePart(written);
  // Fatal, because the values object below is built over this span and has nothing to read in an
  // empty one.
  ASSERT_FALSE(part.empty());
  pscommon::DevmodeValues values(part, nullptr, nullptr);
  char rotation[16] = {};
  // What is stored is the option's keyword, "LandOnly", not the "Landscape Only" the user picks.
  // With its terminator it takes 9 of the 16 bytes.
  ASSERT_TRUE(values.Get("$ImageRotation", pscommon::KeywordValueType::Text, rotation, sizeof rotation));
  EXPECT_STREQ("LandOnly", rotation);

  // A sheet over what was written shows it again.
  std::vector<std::string> tree;
  // The DEVMODE written by the first sheet is handed in as the starting point of this one, so the
  // rows read here come from the stored bytes and not from anything the first sheet kept in
  // memory.
  EXPECT_EQ(CPSUI_CANCEL, Document({
                              choose_tab(u"Paramètres détaillés"),
                              [&](HWND frame) { tree = tree_lines(current_page(frame)); },
                              click_button(u"Cancel"),
                          },
                          &written));
  // Orientation and colour mode sit directly in their group and have four spaces. Halftone and
  // rotation are in a group one level deeper and have six.
  EXPECT_TRUE(Has(tree, "    Orientation: Landscape"));
  EXPECT_TRUE(Has(tree, "    Color Printing Mode: Monochrome"));
  EXPECT_TRUE(Has(tree, "      Halftone: Fine"));
  EXPECT_TRUE(Has(tree, "      Image Rotation: Landscape Only"));
}

// The user changes nothing in the second sheet: opening it over the broken DEVMODE and pressing OK
// is enough for the three values to come back mended.
TEST_F(OptionValuesTest, LoadingMendsAJobTypeAndMixedSizeFlagsThePrinterCannotKeep) {
  // A DEVMODE asking for a secure job and mixed-size stapling and punching,
  // on a printer without a hard disk or a finisher.
  std::vector<BYTE> broken;
  // A first run accepted unchanged gives a complete DEVMODE, so the three values set below are the
  // only things wrong with it.
  EXPECT_EQ(CPSUI_OK, Document({click_button(u"OK")}));
  broken = devmode_;
  {
    // Works on the bytes of broken through the span. The inner block ends this object before the
    // same vector is given to the second sheet.
    pscommon::DevmodeValues values(PrivatePart(broken), nullptr, nullptr);
    ASSERT_TRUE(values.Set("$JobType", pscommon::KeywordValueType::Text, "Secure"));
    ASSERT_TRUE(values.SetFlag("$MixSizedStapleDocument", true));
    ASSERT_TRUE(values.SetFlag("$MixSizedPunchDocument", true));
  }
  EXPECT_EQ(CPSUI_OK, Document({choose_tab(u"Paramètres détaillés"), click_button(u"OK")}, &broken));
  // Reads devmode_, the second sheet's result, and not broken, which was its input.
  pscommon::DevmodeValues values(PrivatePart(devmode_), nullptr, nullptr);
  char job_type[16] = {};
  ASSERT_TRUE(values.Get("$JobType", pscommon::KeywordValueType::Text, job_type, sizeof job_type));
  EXPECT_STREQ("Normal", job_type);
  // Both flags start at the opposite of what is expected, so a GetFlag that reports success
  // without writing them cannot pass.
  bool staple = true;
  bool punch = true;
  ASSERT_TRUE(values.GetFlag("$MixSizedStapleDocument", &staple));
  ASSERT_TRUE(values.GetFlag("$MixSizedPunchDocument", &punch));
  EXPECT_FALSE(staple);
  EXPECT_FALSE(punch);
}

// The rules as a user meets them: a constrained choice refused with its
// notice, and the items that depend on a choice changing their state.
TEST_F(OptionValuesTest, AConstrainedChoiceIsRefusedWithItsNoticeAndTheItemKeepsItsValue) {
  // A document bound at the top edge: mixed-size printing cannot be had.
  vplat::clear_message_boxes();
  // Fatal, since the bound document below is made from what this first sheet writes.
  ASSERT_EQ(CPSUI_OK, Document({click_button(u"OK")}));
  std::vector<BYTE> bound = devmode_;
  {
    pscommon::DevmodeValues values(PrivatePart(bound), nullptr, nullptr);
    ASSERT_TRUE(values.Set("$BindMarginLocation", pscommon::KeywordValueType::Text, "TopSef"));
  }
  // The answer is queued before the sheet opens, because the notice comes up inside the step that
  // picks "On", while Document is still running.
  vplat::answer_message_boxes({IDOK});
  std::vector<std::string> tree;
  // "Détails" is expanded before its item is chosen, and the tree is read after the refused choice
  // but before OK closes the sheet. The sheet still answers CPSUI_OK: a refused choice does not
  // keep the user from accepting the rest.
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
  // Fatal, because boxes[0] is used below. Exactly one box also means that pressing OK afterwards
  // brought no second notice.
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(u"Attention", boxes[0].caption);
  // A position of 0 means the notice begins with this sentence. The pair of feature and option
  // checked next may stand anywhere after it.
  EXPECT_EQ(0u, boxes[0].text.find(u"Un ou plusieurs paramètres sont en conflit."));
  EXPECT_NE(std::u16string::npos, boxes[0].text.find(u"[Mixed Size Printing] : [On]"))
      << vplat::to_utf8(boxes[0].text);
  // The mask leaves the icon bits of the type, so the buttons do not matter: 0x31, a warning with
  // OK and Cancel, gives 0x30, which is MB_ICONWARNING.
  EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), boxes[0].type & 0xF0u);
  EXPECT_TRUE(Has(tree, "      Mixed Size Printing: Off"));
}

// Choosing monochrome changes the state of the two items and not their values, so their rows can
// still be found afterwards by the same text.
TEST_F(OptionValuesTest, MonochromePrintingDisablesTheColourManagementItems) {
  // Each flag starts at the opposite of its expected value, so a step that does not run shows up
  // as a failure.
  bool method_before = false;
  bool method_after = true;
  bool intent_after = true;
  // Makes a step that stores the list's state through the pointer. The pointer is copied into the
  // step, so the flag it points to has to live until Document returns.
  auto enabled_list = [](bool* enabled) {
    return [enabled](HWND frame) { *enabled = IsWindowEnabled(GetDlgItem(current_page(frame), kOptionList)) != FALSE; };
  };
  // The ICM method is chosen a second time after the colour mode, because the list shows the state
  // of the selected item. Without that step it would be read for the colour mode itself.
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

// One button control serves three rows, and its caption differs from the name of the row: "Aide"
// gives "Help...", "Réglages défaut" gives "Defaults".
TEST_F(OptionTreeSheetTest, TheSharedButtonShowsTheTextOfTheItemChosenInTheTree) {
  std::vector<std::u16string> texts;
  // The same step is put into the list three times. It holds a reference to the vector, so the
  // captions gather there in the order the items are chosen.
  const Step read = [&](HWND frame) {
    // Starts empty and takes at most 63 characters and the terminator, so a control that is not
    // found adds an empty text and the comparison at the end fails.
    WCHAR text[64] = {};
    GetWindowTextW(GetDlgItem(current_page(frame), 1008), text, 64);
    texts.push_back(text);
  };
  EXPECT_EQ(CPSUI_CANCEL, Document({
                              choose_tab(u"Paramètres détaillés"),
                              ChooseItem(u"Aide"),
                              read,
                              ChooseItem(u"Réglages défaut"),
                              read,
                              ChooseItem(u"A propos de"),
                              read,
                              click_button(u"Cancel"),
                          }));
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"Help...", u"Defaults", u"About..."}));
}

namespace {

// The levels of PostScript the sheet offers are those the host writes for
// the printer: a level below them typed in is not taken, one of them is,
// and the sheet over what was written shows what the job prints.
TEST_F(OptionTreeSheetTest, TheLanguageLevelTakesOnlyTheLevelsTheHostWrites) {
  std::vector<std::string> typed_1, typed_2, reopened;
  // Makes a step that types a level over the old one and keeps the tree as it looks afterwards.
  // The tree pointer is used when the step runs, so its vector must outlive the sheet.
  auto type = [](const char16_t* level, std::vector<std::string>* tree) {
    return [level, tree](HWND frame) {
      HWND number = GetDlgItem(current_page(frame), 1004);
      EXPECT_TRUE(vplat::ui::click(number));
      // Selects the whole text, so that the typed digit replaces the level. Without it a "2" would
      // join the "3" already there.
      SendMessageW(number, EM_SETSEL, 0, -1);
      // Tab is pressed only if the typing succeeded. It moves the focus off the field, so the tree
      // read next shows what became of the value once the field was left.
      EXPECT_TRUE(vplat::ui::type(number, level) && vplat::ui::press(VK_TAB));
      *tree = tree_lines(current_page(frame));
    };
  };
  // The item is looked up by "3" the second time too, because the typed "1" must not have been
  // taken. Had it been, the row would read "1" and this step would not find it.
  EXPECT_EQ(CPSUI_OK, Document({
                          choose_tab(u"Paramètres détaillés"),
                          ExpandItem(u"Document Options"),
                          ExpandItem(u"PostScript Options"),
                          ChooseItem(u"PostScript Language Level: 3"),
                          type(u"1", &typed_1),
                          ChooseItem(u"PostScript Language Level: 3"),
                          type(u"2", &typed_2),
                          click_button(u"OK"),
                      }));
  EXPECT_TRUE(Has(typed_1, "      PostScript Language Level: 3"));
  EXPECT_TRUE(Has(typed_2, "      PostScript Language Level: 2"));
  std::vector<BYTE> written = devmode_;
  // Opens a new sheet over the written DEVMODE, so the 2 seen below has been stored and read back
  // and is not just what the field showed.
  EXPECT_EQ(CPSUI_CANCEL, Document({
                              choose_tab(u"Paramètres détaillés"),
                              [&](HWND frame) { reopened = tree_lines(current_page(frame)); },
                              click_button(u"Cancel"),
                          },
                          &written));
  EXPECT_TRUE(Has(reopened, "      PostScript Language Level: 2"));
}

}  // namespace
