// The paper source page as a user meets it in "Printing Preferences": its
// three buttons open the dialogs of the manual feed, the automatic source
// and the second source (each saved as a picture); the manual feed's and
// the automatic source's buttons first offer to make their source the paper
// source; what the dialogs hold is stored with OK and the next job is fed
// from the source chosen.
#include <functional>
#include <string>
#include <vector>

#include "pclcommon/settings/settings_view.h"
#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"
#include "xl_decoder.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vorl::DDMID;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kSourceCombo = 1016, kManualButton = 1006, kAutoButton = 1008, kOptionsButton = 1001;
constexpr int kManualDialog = 3460, kManualMedia = 3464, kFeedEdge = 3462, kFeedEdgePicture = 3465;
constexpr int kAutoDialog = 3490, kAutoMedia = 3492;
constexpr int kOptionsDialog = 509, kSecondOn = 1211, kSecondTray = 1210, kSecondMode = 1213, kSecondText = 1619;
constexpr int kOk = 1092;

const std::u16string kManualQuestion =
    u"Input Tray is not MP Tray now. The settings of this dialog are used only while the paper comes from MP "
    u"Tray.\n\nDo you want to use MP Tray?";

class PaperSourceTest : public SheetFixture {
 protected:
  void SetUp() override {
    SheetFixture::SetUp();
    if (!HasFatalFailure()) LoadDriverSettings();
  }

  // On the paper source page of "Printing Preferences": `on_page` runs,
  // each dialog of the three templates that waits for the user is handed to
  // `in_dialog` (which acts and answers the button that closes it), then OK.
  void OnPaperSourcePage(const std::function<void(HWND page)>& on_page,
                         const std::function<int(HWND dialog, int template_id)>& in_dialog) {
    SheetSteps steps({
        choose_tab(u"Paper Source"),
        [&](HWND frame) {
          ui::ScopedModalScript script([&](HWND dialog) {
            const int id = ui::dialog_template_id(dialog);
            if (id != kManualDialog && id != kAutoDialog && id != kOptionsDialog) return false;
            opened_.push_back(id);
            return ui::click(GetDlgItem(dialog, in_dialog(dialog, id)));
          });
          on_page(current_page(frame));
        },
        click_button(u"OK"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
    EXPECT_EQ(steps.done(), 3u);
  }

  std::int32_t Stored(DDMID id) const {
    Bytes devmode = StoredDevmode();
    if (devmode.empty()) return -1;
    return SettingsView::OfDevmode(devmode.data(), nullptr).Int(id).value_or(-1);
  }

  std::vector<int> opened_;
};

// The three buttons open their dialogs; Yes to the manual feed's question
// makes it the paper source; the choices of every dialog are kept and the
// job's pages are fed from the manual feed.
TEST_F(PaperSourceTest, TheThreeButtonsOpenTheirDialogsAndTheirChoicesReachTheJob) {
  vplat::clear_message_boxes();
  vplat::answer_message_boxes({IDYES, IDNO});
  std::u16string source_after_yes, source_after_no, description, second_mode;
  bool picture_shown = false;
  OnPaperSourcePage(
      [&](HWND page) {
        SavePicture(page, "paper_source_page.png");
        EXPECT_TRUE(ui::click(GetDlgItem(page, kManualButton)));
        source_after_yes = window_text(GetDlgItem(page, kSourceCombo));
        EXPECT_TRUE(ui::click(GetDlgItem(page, kAutoButton)));
        source_after_no = window_text(GetDlgItem(page, kSourceCombo));
        EXPECT_TRUE(ui::click(GetDlgItem(page, kOptionsButton)));
        SavePicture(page, "paper_source_page_after.png");
      },
      [&](HWND dialog, int id) {
        switch (id) {
          case kManualDialog:
            EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kManualMedia), u"Thick"));
            EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kFeedEdge), u"Short Edge First"));
            picture_shown = IsWindowVisible(GetDlgItem(dialog, kFeedEdgePicture)) != FALSE;
            SavePicture(dialog, "paper_source_manual_feed_dialog.png");
            break;
          case kAutoDialog:
            EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kAutoMedia), u"Labels"));
            SavePicture(dialog, "paper_source_auto_select_dialog.png");
            break;
          case kOptionsDialog:
            EXPECT_TRUE(ui::click(GetDlgItem(dialog, kSecondOn)));
            EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kSecondTray), u"Cassette 2"));
            description = window_text(GetDlgItem(dialog, kSecondText));
            second_mode = window_text(GetDlgItem(dialog, kSecondMode));
            SavePicture(dialog, "paper_source_options_dialog.png");
            break;
        }
        return kOk;
      });
  EXPECT_EQ(opened_, (std::vector<int>{kManualDialog, kAutoDialog, kOptionsDialog}));
  // The manual feed was offered and taken; the automatic source was offered
  // and declined.
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, kManualQuestion);
  EXPECT_EQ(boxes[0].caption, u"Vorl Printer Driver");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONINFORMATION | MB_YESNO));
  EXPECT_EQ(boxes[1].text,
            u"Input Tray is not Auto Select now. The settings of this dialog are used only while the printer "
            u"chooses the tray itself (Auto Select).\n\nDo you want to use Auto Select?");
  EXPECT_EQ(source_after_yes, u"MP Tray");
  EXPECT_EQ(source_after_no, u"MP Tray");
  EXPECT_TRUE(picture_shown);
  EXPECT_EQ(description, u"The printer goes on from the second source.");
  EXPECT_EQ(second_mode, u"When Empty");

  EXPECT_EQ(Stored(DDMID::InputTray), DMBIN_MANUAL);
  EXPECT_EQ(Stored(DDMID::ManualFeedMediaType), 4);
  EXPECT_EQ(Stored(DDMID::FeedEdge), 2);
  EXPECT_EQ(Stored(DDMID::AutoSourceMediaType), 3);
  EXPECT_EQ(Stored(DDMID::SecondSourceOn), 1);
  EXPECT_EQ(Stored(DDMID::SecondSourceTray), 3);

  SIZE printable{};
  const Bytes stream = PrintThreePages(StoredDevmode(), printable);
  ASSERT_FALSE(stream.empty());
  const auto decoded = vtest::xl::DecodeJob(stream);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  std::string pages;
  for (const auto& op : decoded.job.ops)
    if (op.op() == vorlgfx::XLOperator::BeginPage) pages += op.str() + "\n";
  // Each page on the printer's Letter paper (the PCL XL media size 0) from
  // the MP tray, fed by hand (the PCL XL media source 3).
  EXPECT_EQ(pages,
            "BeginPage Orientation=ubyte(0) MediaSource=ubyte(3) MediaSize=ubyte(0)\n"
            "BeginPage Orientation=ubyte(0) MediaSource=ubyte(3) MediaSize=ubyte(0)\n"
            "BeginPage Orientation=ubyte(0) MediaSource=ubyte(3) MediaSize=ubyte(0)\n");
  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  std::filesystem::path out;
  const std::string failure = Render(stream, 50, 3, out);
  EXPECT_TRUE(failure.empty()) << failure;
}

// The manual feed's question comes only when it would change something: not
// while the manual feed is already the source; No leaves the source as it
// was, and the dialog opens whatever the answer.
TEST_F(PaperSourceTest, TheManualFeedIsOfferedOnlyWhenItIsNotTheSource) {
  const struct {
    const char* what;
    std::vector<int> answers;  // the first and the second press
    std::size_t questions;
    std::int32_t stored;
  } cases[] = {
      {"no twice", {IDNO, IDNO}, 2, 258},
      {"yes, then pressed again", {IDYES}, 1, DMBIN_MANUAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    opened_.clear();
    vplat::clear_message_boxes();
    vplat::answer_message_boxes(c.answers);
    OnPaperSourcePage(
        [&](HWND page) {
          EXPECT_TRUE(ui::click(GetDlgItem(page, kManualButton)));
          EXPECT_TRUE(ui::click(GetDlgItem(page, kManualButton)));
        },
        [](HWND, int) { return kOk; });
    EXPECT_EQ(opened_, (std::vector<int>{kManualDialog, kManualDialog}));
    const auto boxes = vplat::message_boxes();
    EXPECT_EQ(boxes.size(), c.questions);
    for (const auto& box : boxes) EXPECT_EQ(box.text, kManualQuestion);
    EXPECT_EQ(Stored(DDMID::InputTray), c.stored);
  }
}

// The banner page's note on the paper source page shows only while the
// banner page comes from the manual feed of a two-sided job on media that
// can be printed on both sides.
TEST_F(PaperSourceTest, TheBannerPagesNoteShowsOnItsOneCombination) {
  const struct {
    const char* what;
    std::int32_t banner, tray, duplex, media;
    bool shown;
  } cases[] = {
      {"from the manual feed, two-sided, plain", 1, DMBIN_MANUAL, DMDUP_VERTICAL, 1, true},
      {"no banner page", 0, DMBIN_MANUAL, DMDUP_VERTICAL, 1, false},
      {"from cassette 1", 1, DMBIN_UPPER, DMDUP_VERTICAL, 1, false},
      {"one-sided", 1, DMBIN_MANUAL, DMDUP_SIMPLEX, 1, false},
      {"on transparencies", 1, DMBIN_MANUAL, DMDUP_VERTICAL, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes devmode = DriverDevmode();
    ASSERT_FALSE(devmode.empty());
    const SettingsView view = SettingsView::OfDevmode(devmode.data(), nullptr);
    ASSERT_EQ(view.SetNumber(DDMID::CoverSheet, c.banner), SettingStatus::Ok);
    ASSERT_EQ(view.SetNumber(DDMID::CoverSheetTray, c.tray), SettingStatus::Ok);
    ASSERT_EQ(view.SetNumber(DDMID::Duplex, c.duplex), SettingStatus::Ok);
    ASSERT_EQ(view.SetNumber(DDMID::ManualFeedMediaType, c.media), SettingStatus::Ok);
    bool shown[2] = {};
    HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
    ASSERT_NE(printer, nullptr);
    SheetSteps steps({
        choose_tab(u"Paper Source"),
        [&](HWND frame) {
          HWND page = current_page(frame);
          shown[0] = IsWindowVisible(GetDlgItem(page, 1572)) != FALSE;
          shown[1] = IsWindowVisible(GetDlgItem(page, 1573)) != FALSE;
          if (c.shown) SavePicture(page, "paper_source_banner_note.png");
        },
        click_button(u"OK"),
    });
    EXPECT_EQ(ApplicationSheet(printer, nullptr, devmode), IDOK);
    ClosePrinter(printer);
    EXPECT_EQ(steps.done(), 3u);
    EXPECT_EQ(shown[0], c.shown);
    EXPECT_EQ(shown[1], c.shown);
  }
}

}  // namespace
}  // namespace vorlui_test
