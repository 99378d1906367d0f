// Favourites as a user meets them in "Printing Preferences": the sheet's
// settings kept under a name, chosen again on the next sheet and printed
// with; renamed and deleted in the organise dialog.
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "pclcommon/stores/favourites_store.h"
#include "sheet_steps.h"
#include "vplat/message_box_services.h"
#include "vplat/spooler.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"
#include "watermark_fixture.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kFavouriteCombo = 1013;
constexpr int kAddButton = 1355;
constexpr int kOrganiseButton = 1356;
constexpr int kAddTemplate = 929;
constexpr int kOrganiseTemplate = 930;
constexpr int kNameCombo = 1698;
constexpr int kCommentEdit = 1700;
constexpr int kList = 1707;
constexpr int kRename = 1705;
constexpr int kDelete = 1708;
constexpr int kColourMode = 1615;
constexpr int kPagesPerSheet = 1351;

// Acts once on the dialog of a template.
class DialogScript {
 public:
  DialogScript(int template_id, std::function<void(HWND)> act)
      : script_([this, act, template_id](HWND dialog) {
          if (ui::dialog_template_id(dialog) != template_id || done_) return false;
          done_ = true;
          act(dialog);
          return true;
        }) {}
  bool done() const { return done_; }

 private:
  bool done_ = false;
  ui::ScopedModalScript script_;
};

std::vector<std::u16string> Items(HWND control, UINT count_message, UINT text_message) {
  std::vector<std::u16string> out;
  const auto n = SendMessageW(control, count_message, 0, 0);
  for (WPARAM i = 0; i < static_cast<WPARAM>(std::max<LRESULT>(n, 0)); ++i) {
    char16_t text[80] = {};
    SendMessageW(control, text_message, i, reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}
std::vector<std::u16string> ComboItems(HWND combo) { return Items(combo, CB_GETCOUNT, CB_GETLBTEXT); }
std::vector<std::u16string> ListItems(HWND list) { return Items(list, LB_GETCOUNT, LB_GETTEXT); }

bool IsRed(const std::uint8_t* bgra) { return bgra[2] > 180 && bgra[1] < 90 && bgra[0] < 90; }
// Red pixels in each quarter of a side: top left, top right, bottom left,
// bottom right.
std::array<int, 4> RedByQuarter(const vplat::DibPicture& picture) {
  std::array<int, 4> n{};
  const int w = picture.width(), h = picture.height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (IsRed(&picture.bits[(static_cast<std::size_t>(y) * w + x) * 4])) ++n[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
  return n;
}

class FavouritesTest : public WatermarkFixture {
 protected:
  // Three pages, each with a red box, printed with the DEVMODE.
  Bytes PrintRedPages(const Bytes& devmode) const {
    HDC dc = CreateDCW(nullptr, printer_.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
    if (!dc) return {};
    DOCINFOW di{sizeof(DOCINFOW), u"Handouts", nullptr, nullptr, 0};
    const int job = StartDocW(dc, &di);
    HBRUSH red = CreateSolidBrush(RGB(230, 20, 20));
    HGDIOBJ old = SelectObject(dc, red);
    bool ok = job > 0;
    for (int page = 1; ok && page <= 3; ++page)
      ok = StartPage(dc) > 0 && Rectangle(dc, 300, 300, 2000, 2000) && EndPage(dc) > 0;
    ok = ok && EndDoc(dc) > 0;
    SelectObject(dc, old);
    DeleteObject(red);
    DeleteDC(dc);
    const auto file = ok ? vplat::spool_file_of_job(static_cast<DWORD>(job)) : std::nullopt;
    if (!file) return {};
    std::ifstream in(*file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::vector<std::uint16_t> Index() const {
    std::vector<std::uint16_t> index(26, 0);
    EXPECT_EQ(ReadFavoriteIndex(printer_handle_, index.data(), static_cast<int>(index.size())), 1);
    return index;
  }
  std::u16string StoredName(int n) const {
    WCHAR name[40] = {};
    WCHAR comment[300] = {};
    DWORD flag = 0;
    std::vector<std::uint8_t> block(5368);
    if (!ReadFavorite(printer_handle_, data_->current.settings, data_->current.priv, n, block.data(), name, 40,
                      comment, 300, &flag, 26))
      return u"(unreadable)";
    return name;
  }

  // A user's favourite "Grey handouts": greyscale, four pages a side, added
  // on a sheet that is then cancelled.
  void AddGreyHandouts() {
    SheetSteps steps({
        [&](HWND frame) {
          HWND page = current_page(frame);
          EXPECT_TRUE(ui::choose(GetDlgItem(page, kColourMode), u"Grayscale"));
          EXPECT_TRUE(ui::choose(GetDlgItem(page, kPagesPerSheet), u"4"));
          DialogScript add(kAddTemplate, [&](HWND dialog) {
            EXPECT_TRUE(ui::type(GetDlgItem(dialog, kNameCombo), u"Grey handouts"));
            EXPECT_TRUE(ui::type(GetDlgItem(dialog, kCommentEdit), u"Four pages a side, no colour"));
            SavePicture(dialog, "favourite_add_dialog.png");
            EXPECT_TRUE(ui::click(GetDlgItem(dialog, 1092)));
          });
          EXPECT_TRUE(ui::click(GetDlgItem(page, kAddButton)));
          EXPECT_TRUE(add.done());
          SavePicture(frame, "favourite_added.png");
          EXPECT_EQ(Text(GetDlgItem(page, kFavouriteCombo)), u"Grey handouts");
        },
        click_button(u"Cancel"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
    EXPECT_EQ(steps.done(), 2u);
  }
};

TEST_F(FavouritesTest, AFavouriteSavedOnOneSheetIsAppliedOnTheNextAndPrinted) {
  AddGreyHandouts();
  // First in the list, beside the model's two presets.
  const auto index = Index();
  ASSERT_GE(index.size(), 4u);
  EXPECT_EQ(StoredName(index[0]), u"Grey handouts");
  EXPECT_EQ(StoredName(index[1]), u"Draft");
  EXPECT_EQ(StoredName(index[2]), u"Booklet");
  EXPECT_EQ(index[3], 0);
  // The cancelled sheet kept nothing else.
  {
    const Bytes devmode = StoredDevmode();
    if (!devmode.empty())
      EXPECT_NE(SettingsView(const_cast<Bytes&>(devmode), {}).Int(vorl::DDMID::PagesPerSheet).value_or(0), 4);
  }

  std::vector<std::u16string> listed;
  std::u16string colour_after, nup_after;
  SheetSteps steps({
      [&](HWND frame) {
        HWND page = current_page(frame);
        HWND combo = GetDlgItem(page, kFavouriteCombo);
        listed = ComboItems(combo);
        EXPECT_EQ(Text(GetDlgItem(page, kColourMode)), u"Color");
        EXPECT_TRUE(ui::choose(combo, u"Grey handouts"));
        colour_after = Text(GetDlgItem(page, kColourMode));
        nup_after = Text(GetDlgItem(page, kPagesPerSheet));
        SavePicture(frame, "favourite_applied.png");
      },
      click_button(u"OK"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(steps.done(), 2u);
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"Grey handouts", u"Draft", u"Booklet"}));
  EXPECT_EQ(colour_after, u"Grayscale");
  EXPECT_EQ(nup_after, u"4");

  Bytes devmode = StoredDevmode();
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  const SettingsView view(devmode, {});
  EXPECT_EQ(view.Int(vorl::DDMID::ColorMode).value_or(-1), 1);
  EXPECT_EQ(view.Int(vorl::DDMID::PagesPerSheet).value_or(-1), 4);
  EXPECT_EQ(view.Int(vorl::DDMID::SelectedFavourite).value_or(-1), 0);

  const Bytes stream = PrintRedPages(devmode);
  ASSERT_FALSE(stream.empty());
  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  // Three pages on one side, four to a side. (Greyscale is the printer's
  // to do: the stream's colours stay.)
  std::filesystem::path out;
  const std::string failure = Render(stream, 50, 1, out);
  ASSERT_TRUE(failure.empty()) << failure;
  vplat::DibPicture side;
  ASSERT_TRUE(vplat::read_png(out / "page-1.png", side));
  std::filesystem::copy_file(out / "page-1.png", Picture("favourite_job_page-1.png"),
                             std::filesystem::copy_options::overwrite_existing);
  const auto quarters = RedByQuarter(side);
  EXPECT_GT(quarters[0], 1000);
  EXPECT_GT(quarters[1], 1000);
  EXPECT_GT(quarters[2], 1000);
  EXPECT_EQ(quarters[3], 0);
}

TEST_F(FavouritesTest, TheOrganiseDialogRenamesAndDeletesUserFavouritesOnly) {
  AddGreyHandouts();
  std::vector<std::u16string> before, after_rename;
  bool preset_delete_enabled = true;
  SheetSteps steps({
      [&](HWND frame) {
        HWND page = current_page(frame);
        DialogScript organise(kOrganiseTemplate, [&](HWND dialog) {
          HWND list = GetDlgItem(dialog, kList);
          before = ListItems(list);
          EXPECT_TRUE(ui::choose(list, u"Draft"));
          preset_delete_enabled = IsWindowEnabled(GetDlgItem(dialog, kDelete));
          EXPECT_TRUE(ui::choose(list, u"Grey handouts"));
          // The name of a preset is refused and the old name comes back.
          vplat::clear_message_boxes();
          vplat::answer_message_boxes({IDOK});
          HWND rename = GetDlgItem(dialog, kRename);
          SetWindowTextW(rename, u"");
          EXPECT_TRUE(ui::type(rename, u"Draft"));
          EXPECT_TRUE(ui::click(list));
          EXPECT_EQ(vplat::message_boxes().size(), 1u);
          EXPECT_EQ(Text(rename), u"Grey handouts");
          SetWindowTextW(rename, u"");
          EXPECT_TRUE(ui::type(rename, u"Handouts"));
          EXPECT_TRUE(ui::click(list));
          after_rename = ListItems(list);
          SavePicture(dialog, "favourite_organise_dialog.png");
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, 1092)));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(page, kOrganiseButton)));
        EXPECT_TRUE(organise.done());
      },
      click_button(u"Cancel"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
  EXPECT_FALSE(preset_delete_enabled);
  EXPECT_EQ(before, (std::vector<std::u16string>{u"Grey handouts", u"Draft", u"Booklet"}));
  EXPECT_EQ(after_rename, (std::vector<std::u16string>{u"Handouts", u"Draft", u"Booklet"}));
  EXPECT_EQ(StoredName(Index()[0]), u"Handouts");

  // Deleted after the question; the presets stay.
  SheetSteps deleting({
      [&](HWND frame) {
        HWND page = current_page(frame);
        DialogScript organise(kOrganiseTemplate, [&](HWND dialog) {
          EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kList), u"Handouts"));
          vplat::clear_message_boxes();
          vplat::answer_message_boxes({IDOK});
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, kDelete)));
          const auto boxes = vplat::message_boxes();
          ASSERT_EQ(boxes.size(), 1u);
          EXPECT_EQ(boxes[0].text, u"Delete Handouts?");
          EXPECT_EQ(ListItems(GetDlgItem(dialog, kList)), (std::vector<std::u16string>{u"Draft", u"Booklet"}));
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, 1092)));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(page, kOrganiseButton)));
        EXPECT_TRUE(organise.done());
        EXPECT_EQ(ComboItems(GetDlgItem(page, kFavouriteCombo)), (std::vector<std::u16string>{u"Draft", u"Booklet"}));
      },
      click_button(u"Cancel"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
  const auto index = Index();
  EXPECT_EQ(StoredName(index[0]), u"Draft");
  EXPECT_EQ(StoredName(index[1]), u"Booklet");
  EXPECT_EQ(index[2], 0);
}

}  // namespace
}  // namespace vorlui_test
