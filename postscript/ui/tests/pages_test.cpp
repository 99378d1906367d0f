// The page framework driven as a user drives it: a test page of the tests'
// own template, bound to a few keywords of a feature model over the tests'
// host helper, shown in a property sheet and in a modal dialog of its own.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "pages/controls.h"
#include "pages/page.h"
#include "sheet_steps.h"
#include "vplat/fault.h"
#include "vplat/launch_services.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/user/driver.h"

using namespace tamsui_test;
using namespace tamsui;
using vplat::testing::window_text;
namespace ui = vplat::ui;

namespace {

// The two dialog templates are taken from resources_ by these numbers, so they and the control ids
// below have to agree with the resource script of the tests.
constexpr int kPageTemplate = 100;
constexpr int kOptionsTemplate = 110;

// In the braces of a control the first id is its own window and the second its label. The label
// goes with the control: it is hidden with it, and a right click on it shows the control's help
// topic.
constexpr int kPaperCombo = 200;
constexpr int kPaperLabel = 201;
constexpr int kPaperPicture = 270;
constexpr int kPagesCombo = 204;
constexpr int kHalftoneList = 210;
constexpr int kCollateBox = 220;
constexpr int kFramesBox = 221;
constexpr int kAddressEdit = 230;
constexpr int kAddressLabel = 231;
constexpr int kCopiesEdit = 240;
constexpr int kCopiesUpDown = 241;
constexpr int kPortrait = 250;
constexpr int kLandscape = 251;
constexpr int kOptionsButton = 260;
constexpr int kUnknownLabel = 281;
constexpr int kUnknownCombo = 280;
constexpr UINT kPaperBitmap = 300;

// The address takes printable text of at most 20 bytes, at least 4.
constexpr FieldRule kAddressRule{kAddressEdit, 0, 0x3, 0, 4, 20};
// The field shows at most 50, and the keyword holds 1000 times what is shown: a stored 2000 shows
// as "2", and a typed "7" is stored as 7000.
constexpr SpinRange kCopiesRange{kCopiesUpDown, 0, 50, 1000};
// The entry of zeros with a null name closes the table. Each other entry pairs a button with the
// option it selects, and the group itself goes by the id of the first button.
constexpr RadioEntry kOrientations[] = {
    {kPortrait, 0, "Portrait"}, {kLandscape, 0, "Landscape"}, {0, 0, nullptr}};

// Binds one check box to the same keyword as the page's own "Collate" box, so a change made in the
// dialog can be followed in the model and then on the page after the dialog ends.
class OptionsDialog : public SubDialog {
 public:
  using SubDialog::SubDialog;
  // Passes on the answer of AddControl, unlike TestPage, so a check box that cannot be added is
  // reported to the caller.
  bool CreateControls() override {
    return AddControl(new CheckBoxControl({"Collate", kCollateBox, 0, 0}, window_, 0));
  }
};

// Opens the options dialog and keeps the answer, which RunOptions reads once the click has
// returned.
class OptionsButton : public DialogButtonControl {
 public:
  OptionsButton(HWND dialog)
      : DialogButtonControl({"!DefaultButton", kOptionsButton, 0, 0}, dialog, 0,
                            kOptionsTemplate, 0) {}
  SubDialog* CreateDialog(OEMUIPSPARAM* param) override { return new OptionsDialog(param, 0); }
  // Starts at a value OnCommand does not treat as a failure to open, so a test can tell a button
  // that was not pressed from a dialog that failed with -1.
  INT_PTR last_result = -2;
  INT_PTR OnCommand(MessageRecord& record) override {
    // The dialog is modal: this returns after it has ended, and last_result is set by then. A
    // result of -1 makes the handler answer 0, anything else 1.
    last_result = OpenDialog(record);
    return last_result != -1;
  }
};

class TestPage : public DocumentTabPage {
 public:
  using DocumentTabPage::DocumentTabPage;
  // The answers of AddControl are ignored and the page reports success, because the last control
  // is meant to be dropped. Of the eleven added here ten stay.
  bool CreateControls() override {
    AddControl(new ComboControl({"PageSize", kPaperCombo, kPaperLabel, 0}, window_, 0));
    // The picture and the combo box share one keyword, so a click on the picture also has to move
    // the combo box, and the combo box's choice the picture.
    AddControl(new StatePictureControl({"PageSize", kPaperPicture, 0, 0}, window_, 0, kPaperBitmap, kPaperCombo));
    AddControl(new ComboControl({"%PagePerSheet", kPagesCombo, 0, 0}, window_, 0));
    AddControl(new ListBoxControl({"KVHalftone", kHalftoneList, 0, 0}, window_, 0));
    AddControl(new CheckBoxControl({"Collate", kCollateBox, 0, 0}, window_, 0));
    // Shows the opposite of its keyword: the box is checked while "$DisableFrameNup" is "False",
    // and checking it writes "False".
    AddControl(new InvertedCheckBoxControl({"$DisableFrameNup", kFramesBox, 0, 0}, window_, 0));
    // strict_address is read here, as the controls are made, so it has to be set before the sheet
    // creates the page. Changing it later has no effect on this control.
    AddControl(new EditControl({"$MailAddress", kAddressEdit, kAddressLabel, 0}, window_, 0, kAddressRule,
                               strict_address));
    AddControl(new SpinControl({"#Copies", kCopiesEdit, 0, 0}, window_, 0, kCopiesRange));
    AddControl(new RadioGroupControl({"%Orientation", kPortrait, 0, 0}, window_, 0, kOrientations));
    options = new OptionsButton(window_);
    AddControl(options);
    // A keyword the model does not know: the page works without it.
    AddControl(new ComboControl({"NoSuchFeature", kUnknownCombo, kUnknownLabel, 0}, window_, 0));
    return true;
  }
  // Set in CreateControls and null before that. It points to the control handed to AddControl, so
  // it is to be used only while the page is open.
  OptionsButton* options = nullptr;
  bool strict_address = false;
};

// With nothing chosen the index is negative, and the result is an empty text instead of a lookup
// at a bad index. The list messages take no buffer length, so an option's text has to fit in 255
// characters.
std::u16string ChosenText(HWND control, bool combo) {
  const LRESULT at = SendMessageW(control, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
  WCHAR text[256] = {};
  if (at >= 0) SendMessageW(control, combo ? CB_GETLBTEXT : LB_GETTEXT, at, reinterpret_cast<LPARAM>(text));
  return text;
}

// Types over the whole text of an edit, as a user who selected it first.
bool TypeOver(HWND edit, const char16_t* text) {
  // The range 0 to -1 selects all the text, so the first typed character replaces it.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  return ui::type(edit, text);
}

// A box in the third, undetermined state counts as not checked.
bool Checked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// A test sets driver_steps_, then hands RunSheet the steps that act on the open sheet. page_
// exists only during that call, so the steps may use it and code after RunSheet may not. Host
// gives the value the host helper holds, which tells a change that reached the model from one that
// is merely shown.
class PageTest : public SheetContextTest {
 protected:
  // The test page in a sheet of its own; the steps act on the sheet's frame
  // and end with OK. The sheet's answer.
  INT_PTR RunSheet(std::vector<vplat::testing::SheetSteps::Step> steps, bool strict_address = false) {
    page_ = new TestPage(&uips_, 0);
    // Has to come before PropertySheetW, since the page makes its controls while the sheet opens.
    page_->strict_address = strict_address;
    PROPSHEETPAGEW sheet_page{};
    sheet_page.dwSize = sizeof sheet_page;
    sheet_page.hInstance = resources_;
    sheet_page.pszTemplate = MAKEINTRESOURCEW(kPageTemplate);
    sheet_page.pfnDlgProc = TabPageDialogProc;
    // Carries the page object to the dialog procedure, which has no other link to it.
    sheet_page.lParam = reinterpret_cast<LPARAM>(page_);
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    // PSH_PROPSHEETPAGE makes the sheet read ppsp as an array of page structures instead of
    // handles. The other flag leaves out the Apply button.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.pszCaption = u"Essai";
    header.nPages = 1;
    header.ppsp = &sheet_page;
    // Has to exist before the sheet opens: PropertySheetW is modal and returns only when the sheet
    // closes, so the steps run from within that call.
    vplat::testing::SheetSteps driver(std::move(steps));
    const INT_PTR answer = PropertySheetW(&header);
    // A sheet that closes early, or a step that never comes, leaves the count short. Without this
    // check a test whose expectations never ran would pass.
    EXPECT_EQ(driver.done(), driver_steps_) << "steps left";
    // Deleted after the sheet has closed, because the sheet's page holds this pointer as long as
    // it is open.
    delete page_;
    page_ = nullptr;
    return answer;
  }
  // The number of steps the next RunSheet has to complete, the click on OK included. It is not
  // reset between calls.
  std::size_t driver_steps_ = 0;

  // Runs the options dialog from the page: `act` on it once.
  INT_PTR RunOptions(HWND frame, const std::function<void(HWND)>& act) {
    bool ran = false;
    // Installed before the click, because the click returns only after the modal dialog has ended.
    // The act has to end the dialog itself, by OK or Cancel.
    ui::ScopedModalScript script([&](HWND dialog) {
      // Answers false for any other dialog and for a second opening, so act runs once, on the
      // options dialog.
      if (ui::dialog_template_id(dialog) != kOptionsTemplate || ran) return false;
      ran = true;
      act(dialog);
      return true;
    });
    EXPECT_TRUE(ui::click(Item(frame, kOptionsButton)));
    EXPECT_TRUE(ran);
    return page_->options->last_result;
  }

  static HWND Page(HWND frame) { return vplat::testing::current_page(frame); }
  // GetDlgItem looks among the page's own children, so this finds the page's controls and its
  // defaults button. OK belongs to the frame and has to be looked up there.
  HWND Item(HWND frame, int id) { return GetDlgItem(Page(frame), id); }
  std::string Host(const char* feature) { return host_->features[feature].current; }

  TestPage* page_ = nullptr;
};

// A picture that cannot be saved fails the test with the reason but does not stop it, so the
// remaining steps still run.
void SavePage(HWND frame, const char* file) {
  const std::filesystem::path pictures(TAMSUI_TEST_PICTURES);
  std::filesystem::create_directories(pictures);
  std::string error;
  EXPECT_TRUE(ui::save_png(frame, pictures / file, &error)) << error;
}

TEST_F(PageTest, EachControlChangesItsKeywordAndShowsTheModelsValue) {
  // Set before the sheet opens, so that the page's first display has to divide by the factor: 2000
  // shows as "2".
  ASSERT_TRUE(model_->SetNumericSelection("#Copies", 2000));
  driver_steps_ = 2;
  RunSheet({
      [&](HWND frame) {
        // What the model holds at the start.
        EXPECT_EQ(u"A4", ChosenText(Item(frame, kPaperCombo), true));
        EXPECT_EQ(u"Auto", ChosenText(Item(frame, kHalftoneList), false));
        EXPECT_FALSE(Checked(Item(frame, kCollateBox)));
        EXPECT_TRUE(Checked(Item(frame, kPortrait)));
        EXPECT_EQ(u"2", window_text(Item(frame, kCopiesEdit)));
        // The control of an unknown keyword is dropped; its window hidden.
        EXPECT_EQ(10, page_->ControlCount());
        // The label is hidden along with the combo box, so no text is left standing beside an
        // empty place.
        EXPECT_FALSE(IsWindowVisible(Item(frame, kUnknownCombo)));
        EXPECT_FALSE(IsWindowVisible(Item(frame, kUnknownLabel)));

        // Each control's change reaches its keyword.
        ASSERT_TRUE(ui::choose(Item(frame, kPaperCombo), u"A3"));
        EXPECT_EQ("A3", Host("PageSize"));
        ASSERT_TRUE(ui::choose(Item(frame, kHalftoneList), u"Fine"));
        EXPECT_EQ("Fine", Host("KVHalftone"));
        ASSERT_TRUE(ui::click(Item(frame, kCollateBox)));
        EXPECT_EQ("True", Host("Collate"));
        ASSERT_TRUE(ui::click(Item(frame, kLandscape)));
        EXPECT_EQ("Landscape", Host("%Orientation"));
        ASSERT_TRUE(TypeOver(Item(frame, kAddressEdit), u"bureau@exemple.fr"));
        EXPECT_EQ(std::u16string(u"bureau@exemple.fr"), model_->FindItem("$MailAddress")->pSel);
        // Shown copies times 1000 are stored; a digit past the range is dropped.
        ASSERT_TRUE(TypeOver(Item(frame, kCopiesEdit), u"7"));
        EXPECT_EQ(7000, public_.dmCopies);
        // The "7" is taken, but a "5" after it would make 75, above 50, and is dropped. The stored
        // 7000 stays as it was.
        ASSERT_TRUE(TypeOver(Item(frame, kCopiesEdit), u"75"));
        EXPECT_EQ(u"7", window_text(Item(frame, kCopiesEdit)));
        EXPECT_EQ(7000, public_.dmCopies);
        // The minus sign stays in the field while the 0 after it is dropped. Typing over it with
        // "12" next shows that the field recovers.
        ASSERT_TRUE(TypeOver(Item(frame, kCopiesEdit), u"-0"));
        EXPECT_EQ(u"-", window_text(Item(frame, kCopiesEdit)));
        ASSERT_TRUE(TypeOver(Item(frame, kCopiesEdit), u"12"));
        EXPECT_EQ(12000, public_.dmCopies);

        // The frames box follows its rule: disabled with one page per sheet.
        EXPECT_FALSE(IsWindowEnabled(Item(frame, kFramesBox)));
        ASSERT_TRUE(ui::choose(Item(frame, kPagesCombo), u"4"));
        EXPECT_EQ("4", Host("%PagePerSheet"));
        EXPECT_TRUE(IsWindowEnabled(Item(frame, kFramesBox)));
        // The starting value is read and not assumed, and both expectations follow from it: from
        // "False" the box is checked, and the click turns the keyword to "True".
        const bool frames_off = Private("$DisableFrameNup") == "True";
        EXPECT_EQ(!frames_off, Checked(Item(frame, kFramesBox)));
        ASSERT_TRUE(ui::click(Item(frame, kFramesBox)));
        EXPECT_EQ(frames_off ? "False" : "True", Private("$DisableFrameNup"));

        // The picture steps the paper to its next option.
        ASSERT_TRUE(ui::click(Item(frame, kPaperPicture)));
        EXPECT_EQ("Postcard", Host("PageSize"));
        EXPECT_EQ(u"Postcard", ChosenText(Item(frame, kPaperCombo), true));
        SavePage(frame, "test_page_changed.png");

        // And back: what the model holds now shows after a change is posted.
        ASSERT_TRUE(model_->ApplyOption("PageSize", "A4"));
        // These calls go to the model and past the controls, so the page still shows the old
        // values until it is told of the change.
        ASSERT_TRUE(model_->ApplyOption("KVHalftone", "Auto"));
        ASSERT_TRUE(model_->ApplyOption("Collate", "False"));
        ASSERT_TRUE(model_->ApplyOption("%Orientation", "Portrait"));
        ASSERT_TRUE(model_->SetTextSelection("$MailAddress", u"poste@exemple.fr"));
        // Within the range of the field, as 30 times 1000, and small enough for the 16-bit
        // dmCopies, which ends at 32767.
        ASSERT_TRUE(model_->SetNumericSelection("#Copies", 30000));
        // The message is posted, not sent, so nothing has changed on the page until ui::pump has
        // delivered it.
        PostMessageW(Page(frame), kChangedMessage, 0, 0);
        ui::pump();
        EXPECT_EQ(u"A4", ChosenText(Item(frame, kPaperCombo), true));
        EXPECT_EQ(u"Auto", ChosenText(Item(frame, kHalftoneList), false));
        EXPECT_FALSE(Checked(Item(frame, kCollateBox)));
        EXPECT_TRUE(Checked(Item(frame, kPortrait)));
        EXPECT_FALSE(Checked(Item(frame, kLandscape)));
        EXPECT_EQ(u"poste@exemple.fr", window_text(Item(frame, kAddressEdit)));
        EXPECT_EQ(u"30", window_text(Item(frame, kCopiesEdit)));
        // Nothing the page showed changed the model again.
        EXPECT_EQ("A4", Host("PageSize"));
        EXPECT_EQ(30000, public_.dmCopies);
      },
      vplat::testing::click_button(u"OK"),
  });
  EXPECT_TRUE(vplat::message_boxes().empty());
}

// The dialog is cancelled first and accepted second. The second run starts from "False" again
// because the first was undone, so one click is enough to reach "True".
TEST_F(PageTest, TheOptionsDialogKeepsItsChangeAfterOkAndPutsItBackAfterCancel) {
  driver_steps_ = 2;
  RunSheet({
      [&](HWND frame) {
        EXPECT_EQ(SubDialog::kEndedCancel, RunOptions(frame, [&](HWND dialog) {
                    EXPECT_FALSE(Checked(GetDlgItem(dialog, kCollateBox)));
                    EXPECT_TRUE(ui::click(GetDlgItem(dialog, kCollateBox)));
                    // The change reaches the host helper while the dialog is still open. Cancel
                    // therefore has to put the old value back and cannot simply drop the change.
                    EXPECT_EQ("True", Host("Collate"));
                    EXPECT_TRUE(ui::click(GetDlgItem(dialog, IDCANCEL)));
                  }));
        EXPECT_EQ("False", Host("Collate"));
        // The page's own box shares the keyword and has to follow the dialog, here back to
        // unchecked and below to checked.
        EXPECT_FALSE(Checked(Item(frame, kCollateBox)));

        EXPECT_EQ(SubDialog::kEndedOk, RunOptions(frame, [&](HWND dialog) {
                    EXPECT_TRUE(ui::click(GetDlgItem(dialog, kCollateBox)));
                    EXPECT_TRUE(ui::click(GetDlgItem(dialog, IDOK)));
                  }));
        EXPECT_EQ("True", Host("Collate"));
        EXPECT_TRUE(Checked(Item(frame, kCollateBox)));
      },
      vplat::testing::click_button(u"OK"),
  });
}

// Changes a combo box, a list box and a radio group first, so that the button has something to
// undo in each kind of control. Both the host helper's values and the display are checked.
TEST_F(PageTest, TheDefaultsButtonPutsThePagesKeywordsBack) {
  driver_steps_ = 2;
  RunSheet({
      [&](HWND frame) {
        ASSERT_TRUE(ui::choose(Item(frame, kPaperCombo), u"A3"));
        ASSERT_TRUE(ui::choose(Item(frame, kHalftoneList), u"Fine"));
        ASSERT_TRUE(ui::click(Item(frame, kLandscape)));
        ASSERT_TRUE(ui::click(Item(frame, page_button::kDefaults)));
        EXPECT_EQ("A4", Host("PageSize"));
        EXPECT_EQ("Auto", Host("KVHalftone"));
        EXPECT_EQ("Portrait", Host("%Orientation"));
        EXPECT_EQ(u"A4", ChosenText(Item(frame, kPaperCombo), true));
        EXPECT_EQ(u"Auto", ChosenText(Item(frame, kHalftoneList), false));
        EXPECT_TRUE(Checked(Item(frame, kPortrait)));
      },
      vplat::testing::click_button(u"OK"),
  });
  EXPECT_TRUE(vplat::message_boxes().empty());
}

TEST_F(PageTest, WithoutPermissionOnlyThePushButtonsStayEnabled) {
  // Set before the sheet opens, so the page is built without permission from the start.
  context_.permission = false;
  driver_steps_ = 2;
  RunSheet({
      [&](HWND frame) {
        // The defaults button is disabled along with the fields. The button that opens the options
        // dialog is the one checked as still enabled.
        for (int id : {kPaperCombo, kPagesCombo, kHalftoneList, kCollateBox, kAddressEdit, kCopiesEdit, kPortrait,
                       kLandscape, page_button::kDefaults}) {
          SCOPED_TRACE(id);
          EXPECT_TRUE(IsWindowVisible(Item(frame, id)));
          EXPECT_FALSE(IsWindowEnabled(Item(frame, id)));
        }
        EXPECT_TRUE(IsWindowEnabled(Item(frame, kOptionsButton)));
        SavePage(frame, "test_page_without_permission.png");
      },
      vplat::testing::click_button(u"OK"),
  });
}

TEST_F(PageTest, AnAddressTooShortKeepsThePageWithTheRuleMessageOnce) {
  // The first OK is refused and the sheet stays open, so a third step is needed to mend the
  // address and close the sheet.
  driver_steps_ = 3;
  vplat::answer_message_boxes({IDOK});
  RunSheet({
      [&](HWND frame) { ASSERT_TRUE(TypeOver(Item(frame, kAddressEdit), u"ab")); },
      // Leaving with "ab" keeps the page.
      vplat::testing::click_button(u"OK"),
      [&](HWND frame) {
        // The page has not been destroyed or replaced: its window is still the sheet's current
        // page.
        EXPECT_EQ(page_->Window(), Page(frame));
        ASSERT_TRUE(TypeOver(Item(frame, kAddressEdit), u"abcd"));
        // OK is a button of the frame, not of the page, so it is looked up on the frame and not
        // through Item.
        EXPECT_TRUE(ui::click(GetDlgItem(frame, IDOK)));
      },
  });
  const auto boxes = vplat::message_boxes();
  // One box for two presses of OK: "ab" has 2 characters and is refused, while "abcd" has exactly
  // the 4 that are the least allowed and passes without a notice.
  ASSERT_EQ(1u, boxes.size());
  // The limits in the text are those of kAddressRule, 4 and 20, so a change to the rule changes
  // this sentence too.
  EXPECT_EQ(u"Mail Address incorrect. Sélectionnez un élément comprenant entre 4 et 20 caractères (un octet).",
            boxes[0].text);
  EXPECT_EQ(u"Attention", boxes[0].caption);
  EXPECT_EQ(std::u16string(u"abcd"), model_->FindItem("$MailAddress")->pSel);
}

TEST_F(PageTest, AStrictAddressRefusesWrongCharactersWhileTyping) {
  // One row per run of the sheet: whether the edit is strict, what is typed, and what then stands
  // both in the field and in the model.
  struct Case {
    bool strict;
    const char16_t* typed;
    const char16_t* shown;
  };
  // Only printable ASCII is allowed; the empty text is allowed too.
  const Case cases[] = {
      {true, u"caf\u00e9", u"caf"},
      {false, u"caf\u00e9", u"caf\u00e9"},
      {true, u"abc", u"abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.typed) + (c.strict ? " strict" : ""));
    driver_steps_ = 2;
    // No box is expected. The answer is there so that one that does come up is closed and then
    // fails the check below, instead of holding up the sheet.
    vplat::answer_message_boxes({IDOK});
    RunSheet(
        {
            [&](HWND frame) {
              ASSERT_TRUE(TypeOver(Item(frame, kAddressEdit), c.typed));
              EXPECT_EQ(std::u16string(c.shown), window_text(Item(frame, kAddressEdit)));
              // Without strict typing the wrong character reaches the model as well; it is the
              // check on leaving the page that would object to it.
              EXPECT_EQ(std::u16string(c.shown), model_->FindItem("$MailAddress")->pSel);
              // Whatever was typed, the page is left with a valid address.
              ASSERT_TRUE(TypeOver(Item(frame, kAddressEdit), u"abcd"));
            },
            vplat::testing::click_button(u"OK"),
        },
        c.strict);
    EXPECT_TRUE(vplat::message_boxes().empty());
    // Keeps one case's boxes and answers from counting in the next.
    vplat::clear_message_boxes();
  }
}

TEST_F(PageTest, AConstrainedOptionIsRefusedAndSkippedByThePicture) {
  // Mixed-size stapling leaves only the sizes it can staple.
  ASSERT_TRUE(model_->SelectOption("$UIStaple", "MixStapleSingle"));
  // Makes sure the test stands on a real constraint; otherwise the refusal below would have
  // nothing to show.
  ASSERT_TRUE(model_->IsOptionConstrained("PageSize", "Postcard"));
  vplat::clear_message_boxes();
  vplat::answer_message_boxes({IDOK});
  driver_steps_ = 2;
  RunSheet({
      [&](HWND frame) {
        HWND paper = Item(frame, kPaperCombo);
        // The choice itself succeeds as an action on the combo box. The refusal comes after it,
        // and the page sets the box back to "A4", as the checks below show.
        ASSERT_TRUE(ui::choose(paper, u"Postcard"));
        EXPECT_EQ("A4", Host("PageSize"));
        EXPECT_EQ(u"A4", ChosenText(paper, true));
        EXPECT_EQ(1u, vplat::message_boxes().size());
        // The picture steps over it, wrapping to the first size.
        std::vector<std::string> stepped;
        // From "A4" the first click gives "A3". The second starts from "A3", whose next option is
        // "Postcard" when nothing forbids it, so this is the click that has to step over it.
        for (int i = 0; i < 3; ++i) {
          ASSERT_TRUE(ui::click(Item(frame, kPaperPicture)));
          stepped.push_back(Host("PageSize"));
        }
        for (const std::string& size : stepped) EXPECT_NE("Postcard", size);
        EXPECT_EQ("A3", stepped[0]);
        EXPECT_EQ(vplat::to_utf8(ChosenText(paper, true)), stepped.back());
      },
      vplat::testing::click_button(u"OK"),
  });
}

TEST_F(PageTest, HelpOnALabelShowsTheTopicOfItsControl) {
  // Set before the sheet opens. The copy is cut to the size of the field, terminator included.
  lstrcpynW(context_.help_file, u"c:\\aide.chm", MAX_PATH);
  driver_steps_ = 2;
  RunSheet({
      [&](HWND frame) {
        // Cleared just before the two right clicks, so the records below can come from nothing
        // else.
        vplat::clear_launches();
        ASSERT_TRUE(ui::right_click(Item(frame, kAddressLabel)));
        ASSERT_TRUE(ui::right_click(Item(frame, page_button::kDefaults)));
        const auto launches = vplat::launches();
        // Fatal because both records are indexed below. They stand in the order of the clicks: the
        // label first, the defaults button second.
        ASSERT_EQ(2u, launches.size());
        // The address item's own topic, then the common buttons' table.
        EXPECT_EQ(model_->FindItem("$MailAddress")->HelpIndex, launches[0].data);
        EXPECT_EQ(10002u, launches[1].data);
        for (const auto& launch : launches) {
          EXPECT_EQ(vplat::LaunchRecord::Kind::kHtmlHelp, launch.kind);
          EXPECT_EQ(static_cast<UINT>(HH_HELP_CONTEXT), launch.command);
          EXPECT_EQ(u"c:\\aide.chm", launch.file);
        }
      },
      vplat::testing::click_button(u"OK"),
  });
}

// Needs no sheet: the controls find their window on a plain dialog that is made for the test and
// whose procedure handles no message.
TEST_F(PageTest, APageTakesThirtyControlsAndNoMore) {
  // The controls' windows: the options dialog's check box.
  const HWND dialog = CreateDialogParamW(resources_, MAKEINTRESOURCEW(kOptionsTemplate), nullptr,
                                         [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_TRUE(dialog);
  TestPage page(&uips_, 0);
  // The same keyword and window are added over and over. The page does not mind duplicates, so the
  // limit is the one reason left for a refusal.
  for (int i = 0; i < Page::kMaxControls; ++i)
    EXPECT_TRUE(page.AddControl(new CheckBoxControl({"Collate", kCollateBox, 0, 0}, dialog, 0))) << i;
  EXPECT_FALSE(page.AddControl(new CheckBoxControl({"Collate", kCollateBox, 0, 0}, dialog, 0)));
  EXPECT_EQ(Page::kMaxControls, page.ControlCount());
  // Being refused for want of room is not the same as failing to be made: no error is recorded, so
  // a full page still counts as complete.
  EXPECT_EQ(page.Unmade(), 0u);
  DestroyWindow(dialog);
}

// A control whose window cannot be found on its dialog cannot show or take
// its keyword: the page knows it could not be made, with the lookup's error,
// which it gives itself up with as it opens.
TEST_F(PageTest, AControlWhoseWindowCannotBeFoundLeavesThePageUnmade) {
  // The same dialog and check box as in the test above, where the control could be made, so the
  // failure here comes from the forced lookup alone.
  const HWND dialog = CreateDialogParamW(resources_, MAKEINTRESOURCEW(kOptionsTemplate), nullptr,
                                         [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_TRUE(dialog);
  TestPage page(&uips_, 0);
  {
    // GetDlgItem fails until the end of this block. It is kept to the one AddControl call so that
    // no later lookup is affected.
    vplat::ScopedFailure lookup("GetDlgItem");
    EXPECT_FALSE(page.AddControl(new CheckBoxControl({"Collate", kCollateBox, 0, 0}, dialog, 0)));
  }
  // The failed control is not counted, and unlike a control refused by a full page it leaves its
  // error behind in Unmade.
  EXPECT_EQ(page.ControlCount(), 0);
  EXPECT_EQ(page.Unmade(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
  DestroyWindow(dialog);
}

}  // namespace
