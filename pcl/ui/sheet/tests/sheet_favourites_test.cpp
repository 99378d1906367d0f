// Favourites as a user meets them in "Printing Preferences": the sheet's
// settings kept under a name, chosen again on the next sheet and printed
// with; renamed and deleted in the organise dialog.
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "controls/control_event.h"
#include "controls/open_checks.h"
#include "controls/sheet_state.h"
#include "pages/favourites/favourite_details.h"
#include "pages/favourites/favourite_file_reader.h"
#include "pages/favourites/favourites.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/defaults/option_lists.h"
#include "pclcommon/model/model_features.h"
#include "pclcommon/papers/paper_slots.h"
#include "pclcommon/stamps/stamps_store.h"
#include "pclcommon/settings/old_setting_ids.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stores/favourites_store.h"
#include "pclcommon/stores/paper_margins.h"
#include "sheet_steps.h"
#include "vplat/common_dialog_services.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/module_services.h"
#include "vorldata/setting_values.h"
#include "vplat/spooler.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"
#include "vorldata/setting_table.h"
#include "package.h"
#include "system_modules.h"
#include "temp_machine.h"
#include "watermark_fixture.h"
#include "xl_decoder.h"
#include "stream_read.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::choose_tab;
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
constexpr int kExport = 1716;
constexpr int kImport = 1715;
constexpr int kDetails = 1759;
constexpr int kColourChoice = 1615;
constexpr int kPagesPerSheet = 1351;
constexpr int kPaperSize = 1006;
// The sample model's presets, and the most favourites it keeps (its five
// preset options and 23 more).
const std::vector<std::u16string> kPresets = {u"Standard", u"Last Used", u"Draft", u"Booklet"};
const std::vector<std::u16string> kWithHandouts = {u"Grey handouts", u"Standard", u"Last Used", u"Draft", u"Booklet"};
constexpr int kMaxFavourites = 28;
// The sanitizer build, several times slower, plays a share of the larger
// tables.
#ifdef VORL_SANITIZED_BUILD
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif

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
// The red of the boxes printed in grey: a mid grey, its three bytes alike.
bool IsGreyInk(const std::uint8_t* bgra) {
  return bgra[0] < 200 && bgra[0] == bgra[1] && bgra[1] == bgra[2];
}
// Pixels of the boxes' ink in each quarter of a side: top left, top right,
// bottom left, bottom right.
std::array<int, 4> InkByQuarter(const vplat::DibPicture& picture, bool (*ink)(const std::uint8_t*)) {
  std::array<int, 4> n{};
  const int w = picture.width(), h = picture.height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (ink(&picture.bits[(static_cast<std::size_t>(y) * w + x) * 4])) ++n[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
  return n;
}

class FavouritesTest : public WatermarkFixture {
 protected:
  // Pages (three unless told), each with a red box, printed with the
  // DEVMODE.
  Bytes PrintRedPages(const Bytes& devmode, int count = 3) const {
    HDC dc = CreateDCW(nullptr, printer_.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
    if (!dc) return {};
    DOCINFOW di{sizeof(DOCINFOW), u"Handouts", nullptr, nullptr, 0};
    const int job = StartDocW(dc, &di);
    HBRUSH red = CreateSolidBrush(RGB(230, 20, 20));
    HGDIOBJ old = SelectObject(dc, red);
    bool ok = job > 0;
    for (int page = 1; ok && page <= count; ++page)
      ok = StartPage(dc) > 0 && Rectangle(dc, 300, 300, 2000, 2000) && EndPage(dc) > 0;
    ok = ok && EndDoc(dc) > 0;
    SelectObject(dc, old);
    DeleteObject(red);
    DeleteDC(dc);
    const auto file = ok ? vplat::spool_file_of_job(static_cast<DWORD>(job)) : std::nullopt;
    if (!file) return {};
    std::ifstream in(*file, std::ios::binary);
    return vtest::ReadAllBytes(in);
  }

  // The three red pages printed with the DEVMODE come out three on one
  // side, four to a side, as GhostPCL renders the side (kept as `picture`):
  // red, or with `grey` in grey with no red left.
  void ExpectThreePagesFourUp(const Bytes& devmode, const std::string& picture, bool grey) const {
    const Bytes stream = PrintRedPages(devmode);
    ASSERT_FALSE(stream.empty());
    if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
    std::filesystem::path out;
    const std::string failure = Render(stream, 50, 1, out);
    ASSERT_TRUE(failure.empty()) << failure;
    vplat::DibPicture side;
    ASSERT_TRUE(vplat::read_png(out / "page-1.png", side));
    std::filesystem::copy_file(out / "page-1.png", Picture(picture), std::filesystem::copy_options::overwrite_existing);
    const auto quarters = InkByQuarter(side, grey ? IsGreyInk : IsRed);
    if (grey) EXPECT_EQ(InkByQuarter(side, IsRed), (std::array<int, 4>{})) << "a grey job prints no red";
    EXPECT_GT(quarters[0], 1000);
    EXPECT_GT(quarters[1], 1000);
    EXPECT_GT(quarters[2], 1000);
    EXPECT_EQ(quarters[3], 0);
  }

  // The jobs rendered one after the other in one run of the interpreter:
  // their pages, kept as the pictures "<prefix>N.png".
  std::vector<vplat::DibPicture> RenderJobs(const std::vector<Bytes>& jobs, const std::string& prefix) const {
    Bytes all;
    for (const Bytes& job : jobs) all.insert(all.end(), job.begin(), job.end());
    std::filesystem::path out;
    const std::string failure = Render(all, 50, static_cast<int>(jobs.size()), out);
    EXPECT_EQ(failure, "");
    std::vector<vplat::DibPicture> pages(jobs.size());
    for (std::size_t i = 0; failure.empty() && i < jobs.size(); ++i) {
      const std::string page = "page-" + std::to_string(i + 1) + ".png";
      EXPECT_TRUE(vplat::read_png(out / page, pages[i])) << page;
      std::filesystem::copy_file(out / page, Picture(prefix + std::to_string(i + 1) + ".png"),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    return pages;
  }

  std::vector<std::uint16_t> Index() const {
    std::vector<std::uint16_t> index(kMaxFavourites, 0);
    EXPECT_EQ(ReadFavoriteIndex(printer_handle_, index.data(), static_cast<int>(index.size())), 1);
    return index;
  }
  std::u16string StoredName(int n) const {
    WCHAR name[40] = {};
    WCHAR comment[300] = {};
    DWORD flag = 0;
    std::vector<std::uint8_t> block(5368);
    if (!ReadFavorite(printer_handle_, data_->current.settings, data_->current.priv, n, block.data(), name, 40,
                      comment, 300, &flag, kMaxFavourites))
      return u"(unreadable)";
    return name;
  }

  std::u16string StoredComment(int n) const {
    WCHAR comment[300] = {};
    std::vector<std::uint8_t> block(5368);
    if (!ReadFavorite(printer_handle_, data_->current.settings, data_->current.priv, n, block.data(), nullptr, 0,
                      comment, 300, nullptr, kMaxFavourites))
      return u"(unreadable)";
    return comment;
  }
  // The number of the listed favourite of that name; 0 when none.
  int NumberNamed(const std::u16string& name) const {
    for (const std::uint16_t n : Index())
      if (n != 0 && StoredName(n) == name) return n;
    return 0;
  }

  // A user's favourite "Grey handouts": A4, greyscale, four pages a side,
  // added on a sheet that is then cancelled.
  void AddGreyHandouts() {
    SheetSteps steps({
        [&](HWND frame) {
          HWND page = current_page(frame);
          EXPECT_TRUE(ui::choose(GetDlgItem(page, kPaperSize), u"A4"));
          EXPECT_TRUE(ui::choose(GetDlgItem(page, kColourChoice), u"Grayscale"));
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
          EXPECT_EQ(window_text(GetDlgItem(page, kFavouriteCombo)), u"Grey handouts");
        },
        click_button(u"Cancel"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
    EXPECT_EQ(steps.done(), 2u);
  }
};

TEST_F(FavouritesTest, AFavouriteSavedOnOneSheetIsAppliedOnTheNextAndPrinted) {
  AddGreyHandouts();
  // First in the list, before the model's four presets.
  const auto index = Index();
  ASSERT_GE(index.size(), 6u);
  EXPECT_EQ(StoredName(index[0]), u"Grey handouts");
  EXPECT_EQ(StoredName(index[1]), u"Standard");
  EXPECT_EQ(StoredName(index[2]), u"Last Used");
  EXPECT_EQ(StoredName(index[3]), u"Draft");
  EXPECT_EQ(StoredName(index[4]), u"Booklet");
  EXPECT_EQ(index[5], 0);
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
        EXPECT_EQ(window_text(GetDlgItem(page, kColourChoice)), u"Color");
        EXPECT_TRUE(ui::choose(combo, u"Grey handouts"));
        colour_after = window_text(GetDlgItem(page, kColourChoice));
        nup_after = window_text(GetDlgItem(page, kPagesPerSheet));
        SavePicture(frame, "favourite_applied.png");
      },
      click_button(u"OK"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(steps.done(), 2u);
  EXPECT_EQ(listed, kWithHandouts);
  EXPECT_EQ(colour_after, u"Grayscale");
  EXPECT_EQ(nup_after, u"4");

  Bytes devmode = StoredDevmode();
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  const SettingsView view(devmode, {});
  EXPECT_EQ(view.Int(vorl::DDMID::ColorMode).value_or(-1), 1);
  EXPECT_EQ(view.Int(vorl::DDMID::PagesPerSheet).value_or(-1), 4);
  EXPECT_EQ(view.Int(vorl::DDMID::SelectedFavourite).value_or(-1), 0);

  // Greyscale is the printer's to do: the stream's colours stay.
  ExpectThreePagesFourUp(devmode, "favourite_job_page-1.png", true);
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
          EXPECT_EQ(window_text(rename), u"Grey handouts");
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
  EXPECT_EQ(before, kWithHandouts);
  EXPECT_EQ(after_rename, (std::vector<std::u16string>{u"Handouts", u"Standard", u"Last Used", u"Draft", u"Booklet"}));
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
          EXPECT_EQ(ListItems(GetDlgItem(dialog, kList)), kPresets);
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, 1092)));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(page, kOrganiseButton)));
        EXPECT_TRUE(organise.done());
        EXPECT_EQ(ComboItems(GetDlgItem(page, kFavouriteCombo)), kPresets);
      },
      click_button(u"Cancel"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
  const auto index = Index();
  EXPECT_EQ(StoredName(index[0]), u"Standard");
  EXPECT_EQ(StoredName(index[3]), u"Booklet");
  EXPECT_EQ(index[4], 0);
}


// The arrows move the chosen favourite (presets as the user's own); OK keeps
// the new order and Cancel none of it.
TEST_F(FavouritesTest, TheOrganiseDialogsArrowsMoveTheChosenFavouriteAndCancelKeepsNothing) {
  constexpr int kUp = 1710, kDown = 1709;
  const auto organise = [&](const char16_t* chosen, std::initializer_list<int> clicks, int leave) {
    std::vector<std::u16string> listed;
    SheetSteps steps({
        [&](HWND frame) {
          DialogScript dialog(kOrganiseTemplate, [&](HWND d) {
            EXPECT_TRUE(ui::choose(GetDlgItem(d, kList), chosen));
            for (int button : clicks) EXPECT_TRUE(ui::click(GetDlgItem(d, button)));
            listed = ListItems(GetDlgItem(d, kList));
            EXPECT_TRUE(ui::click(GetDlgItem(d, leave)));
          });
          EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), kOrganiseButton)));
          EXPECT_TRUE(dialog.done());
        },
        click_button(u"Cancel"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
    return listed;
  };
  const auto stored = [&] {
    std::vector<std::u16string> names;
    for (std::uint16_t n : Index())
      if (n != 0) names.push_back(StoredName(n));
    return names;
  };
  const std::vector<std::u16string> moved = {u"Standard", u"Booklet", u"Last Used", u"Draft"};
  EXPECT_EQ(organise(u"Booklet", {kUp, kUp, kUp, kDown}, 1092), moved);
  EXPECT_EQ(stored(), moved);
  EXPECT_EQ(organise(u"Standard", {kDown, kDown}, 1091),
            (std::vector<std::u16string>{u"Booklet", u"Last Used", u"Standard", u"Draft"}));
  EXPECT_EQ(stored(), moved);
}

// Exports a favourite in the organise dialog to `path`.
void ExportFromOrganiseDialog(const std::u16string& printer, const std::u16string& favourite,
                              const std::u16string& path) {
  vplat::clear_common_dialogs();
  vplat::answer_common_dialogs({vplat::CommonDialogAnswer::choose_file(path)});
  SheetSteps steps({
      [&](HWND frame) {
        HWND page = current_page(frame);
        DialogScript organise(kOrganiseTemplate, [&](HWND dialog) {
          EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kList), favourite));
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, kExport)));
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, 1092)));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(page, kOrganiseButton)));
        EXPECT_TRUE(organise.done());
      },
      click_button(u"Cancel"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer), CPSUI_CANCEL);
}

Bytes HostFile(const std::u16string& path) {
  const auto host = vplat::map_path(path);
  if (!host) return {};
  std::ifstream in(*host, std::ios::binary);
  return vtest::ReadAllBytes(in);
}

// The file of "Grey handouts" (four pages a side, greyscale, A4) as the
// sample printer exports it: what differs from its favourite 1, the preset
// "Standard" (the printer's own settings: colour, one page a side, the
// model's default paper).
constexpr char kHandoutsFile[] =
    "[Header]\r\n"
    "Model Name=KV-C3550 PCL6\r\n"
    "DRVVersion=4112\r\n"           // 0x1010
    "DDMVersion=20496\r\n"          // 0x5010, the layout of the ids below
    "DDDVersion=17825795\r\n"       // the model file's 1.16.3
    "FavoriteFileVersion=100\r\n"
    "Lang=1033\r\n"
    "Sel Name=Grey handouts\r\n"
    "[Sel Comment]\r\n"
    "Size=29\r\n"                   // 28 characters and the terminator
    "String1=Four pages a side, no colour\r\n"
    "Num=1\r\n"
    "[270]\r\n"                     // colour mode: greyscale
    "Data=1\r\n"
    "[295]\r\n"                     // pages per sheet
    "Data=4\r\n"
    "[345]\r\n"                     // print colour: black and white, with grey
    "Data=1\r\n"
    "[8]\r\n"                       // paper: A4, by its number (the sheet
    "Data=9\r\n"                    // names its form when it is applied)
    "[15]\r\n"                      // dmColor: monochrome, with grey
    "Data=1\r\n";

std::string FileText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
// A file's text (UTF-8 here) as the bytes of a UTF-16 file: its mark, then
// each unit little-endian.
std::string Utf16File(const std::string& text) {
  std::string bytes = "\xff\xfe";
  for (const char16_t c : vplat::from_utf8(text)) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}
Bytes TextBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Imports `path` in the organise dialog; the names listed after it, and the
// messages shown.
struct ImportResult {
  std::vector<std::u16string> listed;
  std::u16string comment;
  std::vector<std::u16string> messages;
};
ImportResult ImportInOrganiseDialog(const std::u16string& printer, const std::vector<std::u16string>& paths, bool keep,
                                    const std::function<void()>& after_each = {}) {
  ImportResult result;
  vplat::clear_common_dialogs();
  vplat::clear_message_boxes();
  SheetSteps steps({
      [&](HWND frame) {
        HWND page = current_page(frame);
        DialogScript organise(kOrganiseTemplate, [&](HWND dialog) {
          // One click per file: a refused file brings the open dialog back,
          // and the next answer is the next file.
          for (std::size_t i = 0; i < paths.size(); ++i) {
            vplat::answer_common_dialogs({vplat::CommonDialogAnswer::choose_file(paths[i])});
            EXPECT_TRUE(ui::click(GetDlgItem(dialog, kImport)));
            if (after_each) after_each();
          }
          result.listed = ListItems(GetDlgItem(dialog, kList));
          result.comment = window_text(GetDlgItem(dialog, 1702));
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, keep ? 1092 : 1091)));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(page, kOrganiseButton)));
        EXPECT_TRUE(organise.done());
      },
      click_button(u"Cancel"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer), CPSUI_CANCEL);
  for (const auto& box : vplat::message_boxes()) result.messages.push_back(box.text);
  return result;
}

TEST_F(FavouritesTest, AnExportedFavouriteIsTheSameFavouriteImportedOnAnotherMachine) {
  AddGreyHandouts();
  ASSERT_TRUE(CreateDirectoryW(u"c:\\favourites", nullptr));
  ExportFromOrganiseDialog(printer_, u"Grey handouts", u"c:\\favourites\\handouts.fav");
  const Bytes file = HostFile(u"c:\\favourites\\handouts.fav");
  EXPECT_EQ(FileText(file), kHandoutsFile);

  // A second machine with the same printer and none of the first's
  // favourites.
  vorlui::FreeSheetState(data_);
  data_ = nullptr;
  ClosePrinter(printer_handle_);
  printer_handle_ = nullptr;
  std::vector<std::u16string> listed_before;
  ImportResult imported;
  std::vector<std::u16string> combo_after;
  Bytes devmode;
  {
    vplat::testing::TempMachine second;
    std::string error;
    ASSERT_TRUE(runner::install_package(package_, error)) << error;
    ASSERT_TRUE(vplat::system::install_system_modules(&error)) << error;
    ASSERT_TRUE(second.write_file(u"c:\\from the office\\handouts.fav", file));
    imported = ImportInOrganiseDialog(printer_, {u"c:\\from the office\\handouts.fav"}, true);

    SheetSteps steps({
        [&](HWND frame) {
          HWND combo = GetDlgItem(current_page(frame), kFavouriteCombo);
          combo_after = ComboItems(combo);
          EXPECT_TRUE(ui::choose(combo, u"Grey handouts"));
        },
        click_button(u"OK"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
    devmode = StoredDevmode();
  }
  machine_.reopen();
  EXPECT_TRUE(imported.messages.empty());
  EXPECT_EQ(imported.listed, (std::vector<std::u16string>{u"Standard", u"Last Used", u"Draft", u"Booklet", u"Grey handouts"}));
  EXPECT_EQ(imported.comment, u"Four pages a side, no colour");
  EXPECT_EQ(combo_after, (std::vector<std::u16string>{u"Standard", u"Last Used", u"Draft", u"Booklet", u"Grey handouts"}));
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  const SettingsView view(devmode, {});
  EXPECT_EQ(view.Int(vorl::DDMID::PagesPerSheet).value_or(-1), 4);
  EXPECT_EQ(view.Int(vorl::DDMID::ColorMode).value_or(-1), 1);
  EXPECT_EQ(view.Int(vorl::DDMID::PaperSize).value_or(-1), 9);
}

// Every setting a favourite keeps in its DEVMODE and the DEVMODE's
// extension, its fonts aside, in the setting type table's order.
std::vector<const vorl::SettingTypeRow*> FavouriteSettingRows() {
  std::vector<const vorl::SettingTypeRow*> rows;
  for (const vorl::SettingRangeEntry& entry : vorl::SettingTypeTable()) {
    if (!entry.rows) break;
    if (entry.store == vorl::SettingStore::PrinterData) continue;
    for (const vorl::SettingTypeRow* row = entry.rows; vorl::to_u16(row->id) != 0; ++row)
      if (vorl::to_u16(row->id) >= entry.first && vorl::to_u16(row->id) <= entry.last &&
          row->type != vorl::SettingValueType::LogFont)
        rows.push_back(row);
  }
  return rows;
}

// A setting's value as text: a number, or its characters; JobText's are
// 8-bit.
std::string ValueText(const SettingsView& view, vorl::DDMID id) {
  if (id == vorl::DDMID::JobText) {
    const auto field = view.Field(id);
    if (!field) return "(unreadable)";
    const auto* chars = reinterpret_cast<const char*>(field->data());
    return std::string(chars, strnlen(chars, field->size()));
  }
  const auto value = view.Read(id);
  if (!value) return "(unreadable)";
  return value->IsNumber() ? std::to_string(value->Int()) : vplat::to_utf8(value->Text());
}

// The ids of the settings whose values differ between two blocks.
std::vector<int> DifferingSettings(const SettingsView& a, const SettingsView& b) {
  std::vector<int> ids;
  for (const vorl::SettingTypeRow* row : FavouriteSettingRows())
    if (ValueText(a, row->id) != ValueText(b, row->id)) ids.push_back(vorl::to_u16(row->id));
  return ids;
}

// The largest and smallest number a setting's type holds.
std::pair<std::int64_t, std::int64_t> TypeRange(const vorl::SettingTypeRow& row) {
  switch (row.type) {
    case vorl::SettingValueType::Byte:
      return {0, 0xFF};
    case vorl::SettingValueType::Short:
      return {-0x8000, 0x7FFF};
    case vorl::SettingValueType::UShort:
      return {0, 0xFFFF};
    default:
      return {INT32_MIN, INT32_MAX};
  }
}

// The sanitizer build moves every sixth setting, and every switch, setting
// that names a file and the watermark's name; the default build moves them
// all.
constexpr std::size_t kEveryNthSetting = kSanitizedBuild ? 6 : 1;

// The values the sheet's list of a setting offers in the block's context:
// its entries, or a range's ends.
std::vector<std::int64_t> ListedValues(HANDLE printer, const SettingsContext& context, vorl::DDMID id) {
  std::vector<std::int64_t> values;
  std::int32_t low = 0, high = 0;
  if (vorlui::GetSettingValueRange(printer, context, id, low, high)) return {low, high};
  const PaperUnits units{0, 0};
  OptionList* list = BuildOptionListForUi(printer, context.model, id, vorlui::GetResourceInstance(), 0, nullptr,
                                          context.settings.devmode_data(), context.settings.record_data(), &units);
  for (std::int32_t i = 0; list && i < GetOptionListCount(list); ++i)
    if (const OptionEntry* entry = GetOptionEntry(list, i))
      values.push_back(TypedValueToInt(static_cast<std::uint16_t>(list->value_type), entry->value));
  (void)FreeOptionList(list);
  return values;
}

// Favourite 1's settings each moved off its value: a number to the nearest
// other the sheet offers (a switch turned), a text to one of its own (the
// job text of 8-bit characters), and
// the settings that name files to paths: a colour profile this machine has,
// the export's path, the fax document's path, the job copy file's folder.
// The device name, the DEVMODE's own shape (its versions, size and extra,
// its extension's version), the export's header (the layout, driver version
// and model name) and the flag words, which follow their flags, stay. Given
// `standard`, only the settings still at its values move: a second round
// moves those whose lists the first round opened.
void MoveEverySetting(HANDLE printer, ModelContext* model, std::uint8_t* block, std::uint8_t* priv,
                      const std::u16string& profile, const std::uint8_t* standard = nullptr) {
  using vorl::DDMID;
  const SettingsView view = SettingsView::OfBlock(block, priv);
  const SettingsContext context{model, view};
  const DDMID kept[] = {DDMID::DeviceName,  DDMID::SpecVersion, DDMID::DriverVersion, DDMID::Size,
                        DDMID::DriverExtra, DDMID::DDMVersion,  DDMID::DRVVersion,    DDMID::ModelName,
                        DDMID::FlagWord1,   DDMID::FlagWord2,   DDMID::FlagWord3,     DDMID::ExtensionVersion};
  const std::map<DDMID, std::u16string> paths = {
      {DDMID::TextGraphicsProfile, profile},
      {DDMID::ImageProfile, profile},
      {DDMID::ExportPath, u"c:\\favourites\\everything.fav"},
      {DDMID::FaxDocumentPath, u"c:\\documents\\plans.doc"},
      {DDMID::JobCopyFileDirectory, u"c:\\copies"},
  };
  std::size_t n = 0;
  for (const vorl::SettingTypeRow* row : FavouriteSettingRows()) {
    SCOPED_TRACE(vorl::to_u16(row->id));
    if (std::find(std::begin(kept), std::end(kept), row->id) != std::end(kept)) continue;
    // The watermark's name: a file carries the settings that go with it
    // only when it has one.
    const bool always = vorl::is_flag_id(vorl::to_u16(row->id)) || paths.contains(row->id) ||
                        row->id == DDMID::WatermarkName;
    if (n++ % kEveryNthSetting != 0 && !always) continue;
    if (standard && ValueText(view, row->id) !=
                        ValueText(SettingsView::OfBlock(const_cast<std::uint8_t*>(standard), priv), row->id))
      continue;
    const std::string own = "t" + std::to_string(vorl::to_u16(row->id));
    if (row->id == DDMID::JobText) {
      const auto field = view.Field(row->id);
      ASSERT_TRUE(field);
      std::copy(own.begin(), own.end(), field->begin());
      continue;
    }
    if (row->type == vorl::SettingValueType::Text) {
      const auto path = paths.find(row->id);
      EXPECT_EQ(view.SetTextCut(row->id, path != paths.end() ? path->second : vplat::from_utf8(own)),
                SettingStatus::Ok);
      continue;
    }
    const auto was = view.Int(row->id);
    ASSERT_TRUE(was);
    const auto [low, high] = TypeRange(*row);
    const std::int64_t v = *was;
    std::vector<std::int64_t> candidates = {v + 1, v - 1, v + 2, v - 2};
    for (const std::int64_t listed : ListedValues(printer, context, row->id)) candidates.push_back(listed);
    candidates.insert(candidates.end(), {0, 1, 2, 3, 4, 8, 9, 100});
    bool moved = false;
    for (const std::int64_t c : candidates) {
      if (c == v || c < low || c > high) continue;
      if (vorl::is_flag_id(vorl::to_u16(row->id)) && c != (v ^ 1)) continue;
      ASSERT_EQ(view.SetNumber(row->id, c), SettingStatus::Ok);
      const auto value = view.Read(row->id);
      // A byte lane keeps only its own bits: a value must read back moved.
      if (value && value->Int() != v && vorlui::IsValueOffered(printer, context, row->id, *value)) {
        moved = true;
        break;
      }
    }
    if (!moved) ASSERT_EQ(view.SetNumber(row->id, v), SettingStatus::Ok);
  }
}

// The import's own checks run over the block until they change nothing: a
// favourite as an import of it leaves it, each number one the sheet offers
// and the whole as the model's rules have it.
void SettleAsAnImportLeavesIt(HANDLE printer, vorlui::SheetState* sheet, std::uint8_t* block, std::uint8_t* priv) {
  const SettingsContext context{sheet->model, SettingsView::OfBlock(block, priv)};
  std::vector<vorl::DDMID> numbers;
  for (const vorl::SettingTypeRow* row : FavouriteSettingRows())
    if (row->type != vorl::SettingValueType::Text) numbers.push_back(row->id);
  for (int round = 0; round < 3; ++round) {
    const Bytes before(block, block + 5368);
    std::vector<std::uint16_t> changed;
    ASSERT_EQ(vorlui::RepairUnofferedValues(printer, context, numbers, changed), 0);
    vorlui::OpenNotices notices;
    ASSERT_EQ(vorlui::CheckSettingsOnOpen(printer, sheet->model, block, priv, false, vorlui::kOpenCheckRules, true, 0,
                                          nullptr, sheet->kind, notices),
              1);
    if (std::equal(before.begin(), before.end(), block)) return;
  }
  FAIL() << "the checks still change the settings";
}

// The user favourite named so, read from the store of the printer `printer`
// with `current` as the settings it is read for; empty when there is none.
Bytes StoredFavourite(HANDLE printer, std::uint8_t* current, const std::u16string& name) {
  std::vector<std::uint16_t> index(kMaxFavourites, 0);
  if (!ReadFavoriteIndex(printer, index.data(), kMaxFavourites)) return {};
  for (const std::uint16_t n : index) {
    Bytes block(5368);
    WCHAR stored[40] = {};
    if (n != 0 && ReadFavorite(printer, current, nullptr, n, block.data(), stored, 40, nullptr, 0, nullptr,
                               kMaxFavourites) &&
        stored == name)
      return block;
  }
  return {};
}

// A favourite apart from Standard in every setting it keeps, exported in the
// organise dialog: the file carries each setting but those an export never
// carries, with the favourite's value. Imported again on the same machine
// (and renamed, as its name is taken) and on a fresh machine, it is the
// same favourite in every setting the file carries; the fresh machine,
// which lacks its colour profile, left the profile out and told.
TEST_F(FavouritesTest, EverySettingAnExportCarriesComesBackOnThisMachineAndAnother) {
  using vorl::DDMID;
  const std::u16string profile = kColourFolder + u"Office.icm";
  ASSERT_TRUE(machine_.write_file(profile, ProfileHeader("mntr", "RGB ")));
  // The model's presets, then the user's "Everything" first in the list.
  std::vector<std::uint16_t> index(kMaxFavourites, 0);
  std::uint8_t made = 0;
  ASSERT_EQ(CreatePresetFavorites(printer_handle_, data_->sheet->model, printer_.c_str(), index.data(), &made,
                                  kMaxFavourites),
            1);
  constexpr int kNumber = 5;
  index.insert(index.begin(), kNumber);
  index.pop_back();
  ASSERT_EQ(WriteFavoriteIndex(printer_handle_, index.data(), kMaxFavourites), 1);
  Bytes standard(5368), block(5368);
  ASSERT_EQ(ReadFavorite(printer_handle_, data_->current.settings, data_->current.priv, 1, standard.data(), nullptr, 0,
                         nullptr, 0, nullptr, kMaxFavourites),
            1);
  block = standard;
  const std::uint8_t* rounds[] = {nullptr, standard.data()};
  for (const std::uint8_t* round : rounds) {
    MoveEverySetting(printer_handle_, data_->sheet->model, block.data(), data_->current.priv, profile, round);
    SettleAsAnImportLeavesIt(printer_handle_, data_->sheet, block.data(), data_->current.priv);
  }
  if (HasFatalFailure()) return;
  const DWORD user = 1;
  ASSERT_EQ(WriteFavorite(printer_handle_, kNumber, block.data(), u"Everything", u"Every setting moved", &user), 1);
  block = StoredFavourite(printer_handle_, data_->current.settings, u"Everything");
  ASSERT_EQ(block.size(), 5368u);
  const SettingsView everything = SettingsView::OfBlock(block.data(), nullptr);
  const std::vector<int> moved = DifferingSettings(everything, SettingsView::OfBlock(standard.data(), nullptr));
  EXPECT_GT(moved.size(), 200u / kEveryNthSetting);
  // The default build moves every setting but the DEVMODE's shape and the
  // export's header, those that follow others (the tray its paper source,
  // dmScale the zoom) and those the sample printer's sheet offers one value
  // of.
  if (!kSanitizedBuild) {
    std::vector<int> unmoved;
    for (const vorl::SettingTypeRow* row : FavouriteSettingRows())
      if (std::find(moved.begin(), moved.end(), vorl::to_u16(row->id)) == moved.end())
        unmoved.push_back(vorl::to_u16(row->id));
    std::vector<int> expected;
    for (const DDMID id :
         {DDMID::DeviceName, DDMID::SpecVersion, DDMID::DriverVersion, DDMID::Size, DDMID::DriverExtra,
          DDMID::DDMVersion, DDMID::DRVVersion, DDMID::ModelName, DDMID::ExtensionVersion, DDMID::InputTray,
          DDMID::Scale,
          DDMID::ColorSettingsChoice, DDMID::AdjustmentObjectKind, DDMID::ColorEngineMode, DDMID::ColorRendering,
          DDMID::OtherSettingsChoice, DDMID::SecondSourceChoice, DDMID::SeparateAdjustments, DDMID::FinishingOverlay,
          DDMID::OtherSetting1854})
      expected.push_back(vorl::to_u16(id));
    std::sort(unmoved.begin(), unmoved.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(unmoved, expected);
  }
  ASSERT_EQ(ValueText(everything, DDMID::ProfileForTextGraphics), "1");
  ASSERT_EQ(ValueText(everything, DDMID::ProfileForImages), "1");

  // Exported, and on the same machine imported and renamed, as its name is
  // taken; both in one organise dialog.
  ASSERT_TRUE(CreateDirectoryW(u"c:\\favourites", nullptr));
  const std::u16string path = u"c:\\favourites\\everything.fav";
  vplat::clear_message_boxes();
  vplat::clear_common_dialogs();
  vplat::answer_common_dialogs(
      {vplat::CommonDialogAnswer::choose_file(path), vplat::CommonDialogAnswer::choose_file(path)});
  Bytes file;
  SheetSteps here({
      [&](HWND frame) {
        DialogScript organise(kOrganiseTemplate, [&](HWND dialog) {
          EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kList), u"Everything"));
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, kExport)));
          file = HostFile(path);
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, kImport)));
          HWND rename = GetDlgItem(dialog, kRename);
          SetWindowTextW(rename, u"");
          EXPECT_TRUE(ui::type(rename, u"Everything again"));
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, 1092)));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), kOrganiseButton)));
        EXPECT_TRUE(organise.done());
      },
      click_button(u"Cancel"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
  std::vector<std::u16string> told_here;
  for (const auto& box : vplat::message_boxes()) told_here.push_back(box.text);
  EXPECT_EQ(told_here,
            std::vector<std::u16string>{u"Favorites: the name Everything is already used. Choose another name."});

  // Read back: every setting moved is in the file with its value, but
  // those no file carries.
  vorlui::FavouriteFile read;
  std::string why;
  ASSERT_TRUE(vorlui::ReadFavouriteFile(file, View(), read, why)) << why;
  std::map<int, std::string> carried;
  for (const vorlui::FavouriteFileSetting& setting : read.settings)
    carried[vorl::to_u16(setting.id)] =
        setting.is_text ? vplat::to_utf8(setting.text) : std::to_string(setting.number);
  std::vector<int> left;
  for (const int id : moved) {
    SCOPED_TRACE(id);
    const auto at = carried.find(id);
    if (at == carried.end()) {
      left.push_back(id);
      continue;
    }
    EXPECT_EQ(at->second, ValueText(everything, static_cast<DDMID>(id)));
  }
  // No file carries the DEVMODE's field bits, the flag words (their flags
  // go one by one), the sheet's hand-over of its settings, the favourite's
  // place, the margins page's working settings, the job copy file's folder
  // and name, nor the last flags, which have no ids in the earlier
  // numbering (1345 on come back with their word, FlagWord3).
  std::vector<int> never;
  for (const DDMID id : {DDMID::Fields, DDMID::FlagWord1, DDMID::FlagWord2, DDMID::SnapshotFilePath,
                         DDMID::SettingsInUserStore, DDMID::SelectedFavourite, DDMID::MarginPaper, DDMID::MarginLeft,
                         DDMID::MarginRight, DDMID::MarginTop, DDMID::MarginBottom, DDMID::JobCopyFileDirectory,
                         DDMID::JobCopyFileName})
    never.push_back(vorl::to_u16(id));
  for (int flag = 0x0540; flag <= 0x0560; ++flag) never.push_back(flag);
  // Those the favourite moved.
  std::erase_if(never, [&](int id) { return std::find(moved.begin(), moved.end(), id) == moved.end(); });
  std::sort(never.begin(), never.end());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, never);
  EXPECT_EQ(carried.size(), moved.size() - left.size());

  // What an import gives back apart from the favourite: what no file
  // carries (Standard's values), but the flags that came with their word
  // and the first flag word, whose flags all came.
  std::vector<int> not_back;
  for (const int id : never)
    if (id != vorl::to_u16(DDMID::FlagWord1) && (id <= 0x0540 || id > 0x0560)) not_back.push_back(id);
  const auto apart = [&](Bytes imported) {
    std::vector<int> ids;
    if (imported.size() == 5368u) ids = DifferingSettings(SettingsView::OfBlock(imported.data(), nullptr), everything);
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  EXPECT_EQ(apart(StoredFavourite(printer_handle_, data_->current.settings, u"Everything again")), not_back);

  // A fresh machine without the profile.
  vorlui::FreeSheetState(data_);
  data_ = nullptr;
  ClosePrinter(printer_handle_);
  printer_handle_ = nullptr;
  ImportResult there;
  Bytes there_again;
  {
    vplat::testing::TempMachine fresh;
    std::string error;
    ASSERT_TRUE(runner::install_package(package_, error)) << error;
    ASSERT_TRUE(vplat::system::install_system_modules(&error)) << error;
    ASSERT_TRUE(fresh.write_file(path, file));
    there = ImportInOrganiseDialog(printer_, {path}, true);
    HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
    there_again = StoredFavourite(printer, block.data(), u"Everything");
    ClosePrinter(printer);
  }
  machine_.reopen();
  EXPECT_EQ(there.messages, std::vector<std::u16string>{
                                u"Favorites: the settings of the imported favorite Everything needed changes:\r\n"
                                u"The color profile Office.icm cannot be used on this computer and was left out.\r\n"
                                u"The color profile Office.icm cannot be used on this computer and was left out."});
  EXPECT_EQ(there.listed,
            (std::vector<std::u16string>{u"Standard", u"Last Used", u"Draft", u"Booklet", u"Everything"}));
  // There also the profiles' paths and the switch of text and graphics'
  // profile as Standard has them, with the flag word that holds the switch;
  // images, as in the favourite, take text and graphics' profile.
  for (const DDMID id : {DDMID::TextGraphicsProfile, DDMID::ImageProfile, DDMID::ProfileForTextGraphics,
                         DDMID::FlagWord1})
    if (std::find(not_back.begin(), not_back.end(), vorl::to_u16(id)) == not_back.end())
      not_back.push_back(vorl::to_u16(id));
  std::sort(not_back.begin(), not_back.end());
  EXPECT_EQ(apart(there_again), not_back);
}

// A favourites file of the sample printer with one part replaced.
std::string Damaged(std::string_view from, std::string_view to) {
  std::string text = kHandoutsFile;
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST_F(FavouritesTest, ADamagedOrHostileFileIsRefusedWholeAndChangesNothing) {
  AddGreyHandouts();
  const auto index_before = Index();
  const std::string full = kHandoutsFile;
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"cut short in the comment", full.substr(0, full.find("Num=1"))},
      {"cut short in a setting", full.substr(0, full.find("Data=4"))},
      {"empty", ""},
      {"comment longer than its size", Damaged("Size=29", "Size=5")},
      {"comment over 255 bytes", Damaged("Size=29\r\nString1=Four pages a side, no colour",
                                         "Size=301\r\nString1=" + std::string(300, 'x'))},
      {"size 0", Damaged("Size=29", "Size=0")},
      {"a hostile line count", Damaged("Num=1", "Num=2000000000")},
      {"no lines", Damaged("Num=1", "Num=0")},
      {"a line count beyond the size", Damaged("Num=1", "Num=40")},
      {"a name over 32 bytes", Damaged("Sel Name=Grey handouts", "Sel Name=" + std::string(40, 'N'))},
      {"no name", Damaged("Sel Name=Grey handouts", "Sel Name=")},
      {"a name a user could not type", Damaged("Sel Name=Grey handouts", "Sel Name=Grey <handouts>")},
      {"a name with a path in it", Damaged("Sel Name=Grey handouts", "Sel Name=..\\Grey")},
      // A file in UTF-16 holds any letter; a favourite takes only those its
      // own file can hold on this machine.
      {"a name of a letter the code page lacks, in UTF-16",
       Utf16File(Damaged("Sel Name=Grey handouts", "Sel Name=Latin2 \u0151"))},
      {"a comment of letters the code page lacks, in UTF-16",
       Utf16File(Damaged("no colour", "Gr\u0151ber"))},
      {"another model", Damaged("Model Name=KV-C3550 PCL6", "Model Name=KV-C3550 PCL5")},
      {"the model in other letters", Damaged("Model Name=KV-C3550 PCL6", "Model Name=kv-c3550 pcl6")},
      {"a model name over 31 characters", Damaged("Model Name=KV-C3550 PCL6", "Model Name=KV-C3550 PCL6" + std::string(20, ' ') + "X")},
      {"a layout version beyond 16 bits", Damaged("DDMVersion=20496", "DDMVersion=86032")},
      {"a value too wide for its setting", Damaged("Data=4", "Data=70000")},
      {"an id aliasing a setting in its low 16 bits", Damaged("[295]", "[65831]")},
      {"an id without a setting", Damaged("[295]", "[800]")},
      {"a section that is no number", Damaged("[295]", "[..\\..\\x]")},
      {"the settings' temporary file",
       Damaged("[295]\r\nData=4", "[374]\r\nSize=14\r\nString1=c:\\victim.txt\r\nNum=1")},
      {"where the settings went", Damaged("[295]", "[439]")},
      {"the favourite's own place", Damaged("[295]", "[442]")},
      {"a job copy file", Damaged("[295]\r\nData=4", "[338]\r\nSize=7\r\nString1=victim\r\nNum=1")},
      {"a job copy folder", Damaged("[295]\r\nData=4", "[337]\r\nSize=16\r\nString1=\\\\server\\copies\r\nNum=1")},
      {"a font record", Damaged("[295]", "[304]")},
      {"a margin line without a letter", full + "[Paper Margin]\r\n9=L10,R10,T10\r\n"},
      {"a negative margin", full + "[Paper Margin]\r\n9=L-5,R10,T10,B10\r\n"},
      {"a margin named by no paper id", full + "[Paper Margin]\r\n..\\x=L10,R10,T10,B10\r\n"},
  };
  std::vector<std::u16string> paths;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::u16string path = u"c:\\bad\\" + vplat::from_utf8(std::to_string(i)) + u".fav";
    ASSERT_TRUE(machine_.write_file(path, TextBytes(cases[i].text)));
    paths.push_back(path);
  }
  const ImportResult result = ImportInOrganiseDialog(printer_, paths, true);
  EXPECT_EQ(result.listed, kWithHandouts);
  ASSERT_EQ(result.messages.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(result.messages[i].rfind(u"The favorite could not be imported from " + paths[i] + u".", 0), 0u)
        << vplat::to_utf8(result.messages[i]);
  }
  // The store is as it was: the same index, and nothing under the number an
  // import would have taken.
  EXPECT_EQ(Index(), index_before);
  EXPECT_EQ(StoredName(6), u"(unreadable)");

  // The undamaged file is taken.
  ASSERT_TRUE(machine_.write_file(u"c:\\bad\\whole.fav", TextBytes(full)));
  const ImportResult whole = ImportInOrganiseDialog(printer_, {u"c:\\bad\\whole.fav"}, false);
  EXPECT_EQ(whole.listed, (std::vector<std::u16string>{u"Grey handouts", u"Standard", u"Last Used", u"Draft", u"Booklet", u"Grey handouts"}));
}


// The text of the handouts file under the name `name`.
std::string Renamed(const std::string& file, std::string_view name) {
  std::string text = file;
  const std::string from = "Sel Name=Grey handouts";
  text.replace(text.find(from), from.size(), "Sel Name=" + std::string(name));
  return text;
}
std::string Without(std::string text, std::string_view part) {
  const std::size_t at = text.find(part);
  if (at != std::string::npos) text.erase(at, part.size());
  return text;
}

class HostileFavouritesTest : public FavouritesTest {
 protected:
  // A frame round the printable area, printed with the printer's settings
  // as the next job takes them: what the printers folder keeps, or the
  // driver's own before anything was kept.
  Bytes FrameJob() const {
    Bytes devmode = StoredDevmode();
    return PrintFrame(devmode.size() >= sizeof(DEVMODEW) ? devmode : DriverDevmode());
  }
  // The frame printed with the settings of the stored favourite `name`:
  // its DEVMODE, the first part of its settings block.
  Bytes FavouriteFrameJob(const std::u16string& name) const {
    for (const std::uint16_t n : Index()) {
      if (n == 0 || StoredName(n) != name) continue;
      Bytes block(5368);
      EXPECT_EQ(ReadFavorite(printer_handle_, data_->current.settings, data_->current.priv, n, block.data(), nullptr,
                             0, nullptr, 0, nullptr, kMaxFavourites),
                1);
      block.resize(sizeof(DEVMODEW) + reinterpret_cast<const DEVMODEW*>(block.data())->dmDriverExtra);
      return PrintFrame(block);
    }
    ADD_FAILURE() << "no favourite " << vplat::to_utf8(name);
    return {};
  }
};

bool SamePixels(const vplat::DibPicture& a, const vplat::DibPicture& b) {
  return a.width() > 0 && a.width() == b.width() && a.height() == b.height() && a.bits == b.bits;
}

// Files a user may be handed: each is refused with the import's message, or
// repaired with the message of an imported favourite's repairs. A job printed
// after each renders as the job without the hostile part: for a refused file
// the job before it, for a repaired one the job printed with the favourite
// imported from the file without that part.
TEST_F(HostileFavouritesTest, EachHostileFileIsRefusedOrRepairedAndTheNextJobPrintsAsWithoutIt) {
  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  std::uint16_t margins_in_use = 0;
  ASSERT_EQ(MapCurrentSettingIdToOld(vorl::DDMID::PaperMarginsInUse, &margins_in_use), 1);
  const std::string own_margins = "[" + std::to_string(margins_in_use) + "]\r\nData=1\r\n";
  const std::string handouts = kHandoutsFile;
  std::string long_comment = "[Sel Comment]\r\nSize=" + std::to_string(127 * 3 - 2 + 1) + "\r\n";
  for (int i = 1; i <= 127; ++i) long_comment += "String" + std::to_string(i) + "=a\r\n";
  long_comment += "Num=127\r\n";
  const std::string ten_megabytes = handouts + "; " + std::string(10u << 20, 'x') + "\r\n";

  // Refused, each with the import's message.
  struct Refused {
    const char* what;
    std::string text;
  };
  const Refused refused[] = {
      {"margins beyond the margins page's bounds",
       handouts + own_margins + "[Paper Margin]\r\n9=L99999,R99999,T99999,B99999\r\n"},
      {"margins that leave no room on the paper", handouts + own_margins + "[Paper Margin]\r\n9=L1100,R1100,T100,B100\r\n"},
      {"margins for a paper the model lacks", handouts + own_margins + "[Paper Margin]\r\n999=L10,R10,T10,B10\r\n"},
      {"a comment with a tab", Damaged("Size=29\r\nString1=Four pages a side, no colour", "Size=4\r\nString1=a\tb")},
      {"a comment of 127 lines",
       Damaged("[Sel Comment]\r\nSize=29\r\nString1=Four pages a side, no colour\r\nNum=1\r\n", long_comment)},
      {"a file of 10 MB", ten_megabytes},
  };
  // Repaired, with the lines of what was repaired; the same file without
  // the hostile part is imported beside it.
  const auto repairs = [](const std::u16string& before, const std::u16string& after) {
    return u"These settings were changed to suit your choice.\nBefore the change:\n" + before + u"After the change:\n" +
           after;
  };
  struct Repaired {
    const char* what;
    std::string text, clean;
    std::u16string name, clean_name, message;
  };
  const Repaired repaired[] = {
      {"pages per sheet the model does not offer", Renamed(Damaged("[295]\r\nData=4", "[295]\r\nData=3"), "Three up"),
       Renamed(Without(handouts, "[295]\r\nData=4\r\n"), "Clean three up"), u"Three up", u"Clean three up",
       u"Favorites: the settings of the imported favorite Three up needed changes:\r\n" +
           repairs(u"Pages per Sheet: 3\n", u"Pages per Sheet: 1\n")},
      {"a colour mode the model does not offer", Renamed(Damaged("[270]\r\nData=1", "[270]\r\nData=200"), "Colour 200"),
       Renamed(Without(handouts, "[270]\r\nData=1\r\n"), "Clean colour"), u"Colour 200", u"Clean colour",
       u"Favorites: the settings of the imported favorite Colour 200 needed changes:\r\n" +
           repairs(u"Color Mode: 200\n", u"Color Mode: Color\n")},
      // A profile outside the folders profiles are taken from is never
      // opened, though there is one.
      {"a colour profile elsewhere",
       Renamed(Damaged("[295]\r\nData=4", "[289]\r\nSize=14\r\nString1=c:\\victim.icm\r\nNum=1"), "Elsewhere"),
       Renamed(Without(handouts, "[295]\r\nData=4\r\n"), "Clean profile"), u"Elsewhere", u"Clean profile",
       u"Favorites: the settings of the imported favorite Elsewhere needed changes:\r\n"
       u"The color profile victim.icm cannot be used on this computer and was left out."},
  };
  ASSERT_TRUE(machine_.write_file(u"c:\\victim.icm", ProfileHeader("mntr", "RGB ")));

  std::vector<Bytes> jobs;
  std::vector<std::u16string> paths;
  for (const Repaired& r : repaired) {
    paths.push_back(u"c:\\handed\\" + vplat::from_utf8(r.what) + u".fav");
    ASSERT_TRUE(machine_.write_file(paths.back(), TextBytes(r.text)));
    paths.push_back(u"c:\\handed\\" + vplat::from_utf8(r.what) + u" (clean).fav");
    ASSERT_TRUE(machine_.write_file(paths.back(), TextBytes(r.clean)));
  }
  // Beside them, margins the margins page would take: imported as they are.
  paths.push_back(u"c:\\handed\\margins.fav");
  ASSERT_TRUE(machine_.write_file(
      paths.back(),
      TextBytes(Renamed(handouts, "Own margins") + own_margins + "[Paper Margin]\r\n9=L100,R110,T120,B130\r\n")));
  const ImportResult taken = ImportInOrganiseDialog(printer_, paths, true);
  ASSERT_EQ(taken.messages.size(), std::size(repaired));
  ASSERT_FALSE(taken.listed.empty());
  EXPECT_EQ(taken.listed.back(), u"Own margins");
  int own = 0;
  for (const std::uint16_t n : Index())
    if (n != 0 && StoredName(n) == u"Own margins") own = n;
  ASSERT_NE(own, 0);
  std::vector<FavoritePaperMargin> stored;
  ASSERT_EQ(ReadFavoritePaperMargins(printer_handle_, own, DMORIENT_PORTRAIT, stored), 1);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].paper, u"9");
  EXPECT_EQ(std::vector<std::int32_t>(stored[0].margins, stored[0].margins + 4),
            (std::vector<std::int32_t>{120, 130, 110, 100}));
  for (std::size_t i = 0; i < std::size(repaired); ++i) {
    SCOPED_TRACE(repaired[i].what);
    EXPECT_EQ(vplat::to_utf8(taken.messages[i]), vplat::to_utf8(repaired[i].message));
    // The repaired favourite's job, then the clean one's.
    jobs.push_back(FavouriteFrameJob(repaired[i].name));
    jobs.push_back(FavouriteFrameJob(repaired[i].clean_name));
  }

  // The refused files, one import each in one dialog, a job after each,
  // and the job before them.
  const auto index_before = Index();
  const Bytes devmode_before = StoredDevmode();
  const std::size_t before = jobs.size();
  jobs.push_back(FrameJob());
  paths.clear();
  for (const Refused& r : refused) {
    paths.push_back(u"c:\\handed\\" + vplat::from_utf8(r.what) + u".fav");
    ASSERT_TRUE(machine_.write_file(paths.back(), TextBytes(r.text)));
  }
  const ImportResult result =
      ImportInOrganiseDialog(printer_, paths, true, [&] { jobs.push_back(FrameJob()); });
  ASSERT_EQ(result.messages.size(), std::size(refused));
  for (std::size_t i = 0; i < std::size(refused); ++i) {
    SCOPED_TRACE(refused[i].what);
    EXPECT_EQ(vplat::to_utf8(result.messages[i]),
              vplat::to_utf8(u"The favorite could not be imported from " + paths[i] +
                             u". The file is cut short or damaged, comes from another printer model, or holds "
                             u"settings that cannot be imported. Nothing was imported."));
  }
  EXPECT_EQ(Index(), index_before);
  EXPECT_EQ(StoredDevmode(), devmode_before);

  // One run of the interpreter renders every job.
  ASSERT_EQ(jobs.size(), 2 * std::size(repaired) + 1 + std::size(refused));
  const std::vector<vplat::DibPicture> pages = RenderJobs(jobs, "favourite_hostile_job_page-");
  if (HasFailure()) return;
  for (std::size_t i = 0; i < std::size(repaired); ++i) {
    SCOPED_TRACE(repaired[i].what);
    EXPECT_TRUE(SamePixels(pages[2 * i], pages[2 * i + 1]));
  }
  for (std::size_t i = 0; i < std::size(refused); ++i) {
    SCOPED_TRACE(refused[i].what);
    EXPECT_TRUE(SamePixels(pages[before + 1 + i], pages[before]));
  }
}

// Types the lines into an edit box as a user does, Enter between them.
bool TypeLines(HWND box, const std::vector<std::u16string>& lines) {
  bool ok = true;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) ok = ui::press(VK_RETURN) && ok;
    // The first call moves the focus there, as the Tab key would.
    if (i == 0 || !lines[i].empty()) ok = ui::type(box, lines[i]) && ok;
  }
  return ok;
}

std::u16string JoinedLines(const std::vector<std::u16string>& lines) {
  std::u16string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? u"\r\n" : u"") + lines[i];
  return out;
}

// The export file of a favourite that is favourite 1 but for its name and
// comment: the header and the comment's section.
std::string ExportOf(std::string_view name_line, std::string_view comment_section) {
  return std::string(
             "[Header]\r\n"
             "Model Name=KV-C3550 PCL6\r\n"
             "DRVVersion=4112\r\n"
             "DDMVersion=20496\r\n"
             "DDDVersion=17825795\r\n"
             "FavoriteFileVersion=100\r\n"
             "Lang=1033\r\n"
             "Sel Name=") +
         std::string(name_line) + "\r\n[Sel Comment]\r\n" + std::string(comment_section);
}

// A comment of several lines is typed in the add dialog as the user types
// it, Enter between the lines, and kept; the export writes a key a line;
// the file imported gives the same name and comment back, blanks at their
// ends and quotes round a line included.
TEST_F(FavouritesTest, ACommentOfSeveralLinesAndBlanksAtTheEndsComesBackFromItsFile) {
  struct Case {
    const char* what;
    std::u16string name;
    std::vector<std::u16string> lines;  // typed, Enter between them
    std::string name_line;              // the file's "Sel Name" value
    std::string comment_section;        // the file's comment section
  };
  const Case cases[] = {
      {"two lines", u"Two lines", {u"a", u"b"}, "Two lines", "Size=5\r\nString1=a\r\nString2=b\r\nNum=2\r\n"},
      {"an empty last line", u"Ends empty", {u"a", u""}, "Ends empty",
       "Size=4\r\nString1=a\r\nString2=\r\nNum=2\r\n"},
      {"blanks at the ends", u" Both ends ", {u" lead", u"trail  ", u"  "}, "\" Both ends \"",
       "Size=19\r\nString1=\" lead\"\r\nString2=\"trail  \"\r\nString3=\"  \"\r\nNum=3\r\n"},
      {"quotes round a line", u"Quoted", {u"\"as said\"", u"'x'", u"\"open"}, "Quoted",
       "Size=22\r\nString1=\"\"as said\"\"\r\nString2=\"'x'\"\r\nString3=\"open\r\nNum=3\r\n"},
      // Letters and signs of the code page beyond ASCII, a byte each in
      // 1252: e9 eb df fc, the dash 96 and the euro 80.
      {"the code page's own letters", u"Zo\u00eb Caf\u00e9", {u"Stra\u00dfe \u2013 5 \u20ac", u"\u00fcber"},
       "Zo\xeb Caf\xe9", "Size=19\r\nString1=Stra\xdf" "e \x96 5 \x80\r\nString2=\xfc" "ber\r\nNum=2\r\n"},
  };
  vplat::clear_message_boxes();
  SheetSteps adding({
      [&](HWND frame) {
        HWND page = current_page(frame);
        for (const Case& c : cases) {
          SCOPED_TRACE(c.what);
          DialogScript add(kAddTemplate, [&](HWND dialog) {
            HWND name = GetDlgItem(dialog, kNameCombo);
            SetWindowTextW(name, u"");
            EXPECT_TRUE(ui::type(name, c.name));
            EXPECT_TRUE(TypeLines(GetDlgItem(dialog, kCommentEdit), c.lines));
            if (&c == &cases[0]) SavePicture(dialog, "favourite_add_two_lines.png");
            EXPECT_TRUE(ui::click(GetDlgItem(dialog, 1092)));
          });
          EXPECT_TRUE(ui::click(GetDlgItem(page, kAddButton)));
          EXPECT_TRUE(add.done());
        }
      },
      click_button(u"Cancel"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
  EXPECT_TRUE(vplat::message_boxes().empty()) << vplat::to_utf8(vplat::message_boxes()[0].text);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = NumberNamed(c.name);
    ASSERT_NE(n, 0);
    EXPECT_EQ(StoredComment(n), JoinedLines(c.lines));
  }

  // Exported one after the other from one organise dialog.
  ASSERT_TRUE(CreateDirectoryW(u"c:\\favourites", nullptr));
  std::vector<std::u16string> paths;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    paths.push_back(u"c:\\favourites\\" + vplat::from_utf8(std::to_string(i)) + u".fav");
  vplat::clear_common_dialogs();
  SheetSteps exporting({
      [&](HWND frame) {
        DialogScript organise(kOrganiseTemplate, [&](HWND dialog) {
          for (std::size_t i = 0; i < std::size(cases); ++i) {
            EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kList), cases[i].name));
            vplat::answer_common_dialogs({vplat::CommonDialogAnswer::choose_file(paths[i])});
            EXPECT_TRUE(ui::click(GetDlgItem(dialog, kExport)));
            if (i == 2) SavePicture(dialog, "favourite_organise_blanks.png");
          }
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, 1091)));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), kOrganiseButton)));
        EXPECT_TRUE(organise.done());
      },
      click_button(u"Cancel"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(FileText(HostFile(paths[i])), ExportOf(cases[i].name_line, cases[i].comment_section));
  }

  // Deleted, then imported from their files: the same names and comments.
  vplat::clear_message_boxes();
  vplat::answer_message_boxes(std::vector<int>(std::size(cases), IDOK));
  SheetSteps importing({
      [&](HWND frame) {
        DialogScript organise(kOrganiseTemplate, [&](HWND dialog) {
          for (const Case& c : cases) {
            EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kList), c.name));
            EXPECT_TRUE(ui::click(GetDlgItem(dialog, kDelete)));
          }
          EXPECT_EQ(ListItems(GetDlgItem(dialog, kList)), kPresets);
          for (std::size_t i = 0; i < std::size(cases); ++i) {
            vplat::answer_common_dialogs({vplat::CommonDialogAnswer::choose_file(paths[i])});
            EXPECT_TRUE(ui::click(GetDlgItem(dialog, kImport)));
            EXPECT_EQ(window_text(GetDlgItem(dialog, kRename)), cases[i].name);
            EXPECT_EQ(window_text(GetDlgItem(dialog, 1702)), JoinedLines(cases[i].lines));
          }
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, 1092)));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), kOrganiseButton)));
        EXPECT_TRUE(organise.done());
      },
      click_button(u"Cancel"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
  // The deletions' questions, and nothing else.
  EXPECT_EQ(vplat::message_boxes().size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = NumberNamed(c.name);
    ASSERT_NE(n, 0);
    EXPECT_EQ(StoredComment(n), JoinedLines(c.lines));
  }
}

// A favourite stored before its texts were held to what its file holds,
// here with a comment of letters the code page lacks, is not exported with
// other characters in their place: the user is told which character, and
// no file is left for an import to read the favourite changed.
TEST_F(FavouritesTest, AFavouriteWithATextItsFileCannotHoldIsNotExported) {
  if (kSanitizedBuild)
    GTEST_SKIP() << "run by the default build; the sanitizer build exports through the same writer elsewhere";
  AddGreyHandouts();
  const int n = NumberNamed(u"Grey handouts");
  ASSERT_NE(n, 0);
  ASSERT_TRUE(WriteFavorite(printer_handle_, n, nullptr, nullptr, u"Gr\u0151ber \u2116 5", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"c:\\favourites", nullptr));
  const std::u16string path = u"c:\\favourites\\old.fav";
  vplat::clear_common_dialogs();
  vplat::answer_common_dialogs({vplat::CommonDialogAnswer::choose_file(path)});
  vplat::clear_message_boxes();
  SheetSteps steps({
      [&](HWND frame) {
        DialogScript organise(kOrganiseTemplate, [&](HWND dialog) {
          EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kList), u"Grey handouts"));
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, kExport)));
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, 1091)));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), kOrganiseButton)));
        EXPECT_TRUE(organise.done());
      },
      click_button(u"Cancel"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"The favorite could not be exported to " + path +
                               u": one of its texts holds the character \u0151 (U+0151), which a favorite's file on "
                               u"this computer cannot hold. Nothing was exported.");
  EXPECT_TRUE(HostFile(path).empty());
  EXPECT_FALSE(std::filesystem::exists(*vplat::map_path(path)));
}

// The comment of the example file of two lines a and b, as another writer
// may give it: a larger size, an empty last line. Each is taken as it
// reads; the organise dialog's comment box then takes two lines typed.
TEST_F(FavouritesTest, AFileWithACommentOfTwoLinesIsTakenAndTheOrganiseDialogTakesTwoLines) {
  struct Case {
    const char* what;
    std::string section;
    std::u16string comment;
  };
  const Case cases[] = {
      {"as written", "Size=5\r\nString1=a\r\nString2=b\r\nNum=2\r\n", u"a\r\nb"},
      {"size 19", "Size=19\r\nString1=a\r\nString2=b\r\nNum=2\r\n", u"a\r\nb"},
      {"size 20", "Size=20\r\nString1=a\r\nString2=b\r\nNum=2\r\n", u"a\r\nb"},
      {"size 64", "Size=64\r\nString1=a\r\nString2=b\r\nNum=2\r\n", u"a\r\nb"},
      {"an empty last line", "Size=7\r\nString1=a\r\nString2=b\r\nString3=\r\nNum=3\r\n", u"a\r\nb\r\n"},
      {"an empty line between", "Size=7\r\nString1=a\r\nString2=\r\nString3=b\r\nNum=3\r\n", u"a\r\n\r\nb"},
  };
  std::vector<std::u16string> paths, names;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    names.push_back(u"Example " + vplat::from_utf8(std::to_string(i)));
    paths.push_back(u"c:\\handed\\" + vplat::from_utf8(cases[i].what) + u".fav");
    ASSERT_TRUE(machine_.write_file(paths.back(), TextBytes(ExportOf(vplat::to_utf8(names.back()), cases[i].section))));
  }
  std::u16string typed_back;
  std::size_t imported = 0;
  const ImportResult result = ImportInOrganiseDialog(printer_, paths, true, [&] {
    // After the last file, which is selected: its comment box takes two
    // lines typed.
    if (++imported < std::size(cases)) return;
    HWND comment = GetDlgItem(GetActiveWindow(), 1702);
    EXPECT_TRUE(TypeLines(comment, {u"c", u"d"}));
    typed_back = window_text(comment);
  });
  EXPECT_TRUE(result.messages.empty()) << vplat::to_utf8(result.messages[0]);
  std::vector<std::u16string> listed = kPresets;
  listed.insert(listed.end(), names.begin(), names.end());
  EXPECT_EQ(result.listed, listed);
  EXPECT_EQ(typed_back, u"c\r\nd");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const int n = NumberNamed(names[i]);
    ASSERT_NE(n, 0);
    EXPECT_EQ(StoredComment(n), i + 1 == std::size(cases) ? u"c\r\nd" : cases[i].comment);
  }
}

// A name is taken or refused alike wherever it comes from: the add dialog,
// a rename and an export file all ask the same rule.
TEST_F(FavouritesTest, OneNameRuleForTypedRenamedAndImportedNames) {
  struct Case {
    std::u16string name;
    bool taken;         // as the dialogs' OK and a file take a name
    bool while_typing;  // as the add dialog's box is left
  };
  const Case cases[] = {
      {u"Grey handouts", true, true},
      {u"Draft-2_v1.0", true, true},
      {std::u16string(32, u'N'), true, true},
      {std::u16string(33, u'N'), false, false},
      {u"", false, true},
      {u"   ", false, true},
      {u"Plans (A3)", false, false},
      {u"a/b", false, false},
      {u"..\\x", false, false},
      {u"tab\there", false, false},
      {u"50%", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + vplat::to_utf8(c.name) + "\"");
    EXPECT_EQ(vorlui::IsFavouriteName(c.name), c.taken);
    EXPECT_EQ(vorlui::IsFavouriteName(c.name, true), c.while_typing);
  }
}

// The groups at the top of a tree that are open.
std::vector<std::u16string> OpenGroups(HWND tree) {
  std::vector<std::u16string> open;
  auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  while (item) {
    char16_t text[80] = {};
    TVITEMW info{};
    info.mask = TVIF_TEXT | TVIF_STATE;
    info.hItem = item;
    info.stateMask = TVIS_EXPANDED;
    info.pszText = text;
    info.cchTextMax = 80;
    if (SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info)) && (info.state & TVIS_EXPANDED))
      open.push_back(text);
    item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
  }
  return open;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(FavouritesTest, TheDetailsTreeMarksWhatDiffersFromTheDefaultsAndOpensItsGroups) {
  AddGreyHandouts();
  struct Shown {
    std::vector<std::string> lines;
    std::vector<std::u16string> open;
  };
  Shown handouts, booklet;
  SheetSteps steps({
      [&](HWND frame) {
        HWND page = current_page(frame);
        DialogScript organise(kOrganiseTemplate, [&](HWND dialog) {
          for (auto [name, shown] : {std::pair{u"Grey handouts", &handouts}, std::pair{u"Booklet", &booklet}}) {
            EXPECT_TRUE(ui::choose(GetDlgItem(dialog, kList), name));
            shown->lines = vplat::testing::tree_lines(dialog);
            shown->open = OpenGroups(GetDlgItem(dialog, kDetails));
            if (shown == &handouts) SavePicture(dialog, "favourite_details_tree.png");
          }
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, 1091)));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(page, kOrganiseButton)));
        EXPECT_TRUE(organise.done());
      },
      click_button(u"Cancel"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
  // What the favourite changes is marked, and only its groups are open.
  EXPECT_TRUE(HasLine(handouts.lines, "  *Pages per Sheet : 4"));
  EXPECT_TRUE(HasLine(handouts.lines, "  *Color Mode : Grayscale"));
  EXPECT_TRUE(HasLine(handouts.lines, "  *Paper Size : A4"));
  EXPECT_TRUE(HasLine(handouts.lines, "  Copies : 1"));
  EXPECT_TRUE(HasLine(handouts.lines, "  Duplex Printing : Off"));
  // Grey is also the print colour of Other Settings.
  EXPECT_TRUE(HasLine(handouts.lines, "    *Print Color : Black and White"));
  EXPECT_EQ(handouts.open, (std::vector<std::u16string>{u"Basic", u"Color", u"Other Settings"}));
  // A booklet turns on its short edge.
  EXPECT_TRUE(HasLine(booklet.lines, "  *Duplex Printing : Short Edge"));
  EXPECT_TRUE(HasLine(booklet.lines, "  Color Mode : Color"));
  EXPECT_EQ(booklet.open, (std::vector<std::u16string>{u"Basic"}));
  // Groups, in their order, and one nested group.
  EXPECT_TRUE(HasLine(handouts.lines, "Paper Source"));
  EXPECT_TRUE(HasLine(handouts.lines, "      Brightness Adjustment : 0"));
  // The custom watermark's group needs a watermark name.
  EXPECT_FALSE(HasLine(handouts.lines, "  Custom Watermark"));
}


TEST_F(FavouritesTest, TheWatermarkColourShowsAsItsThreeBytesUnderTheCustomWatermark) {
  // The sample model gives the colour no default, so no byte is marked.
  ASSERT_EQ(View().SetText(vorl::DDMID::WatermarkName, u"Plans"), SettingStatus::Ok);
  Set(vorl::DDMID::WatermarkColor, 0x00C08040);
  HWND parent = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPED, 0, 0, 400, 600, nullptr, nullptr, nullptr, nullptr);
  HWND tree = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 600, parent, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(tree, nullptr);
  vorlui::FillSummaryTree(tree, data_->sheet, View());
  const auto lines = vplat::testing::tree_lines(parent);
  const auto at = std::find(lines.begin(), lines.end(), "    Watermark Color");
  ASSERT_NE(at, lines.end());
  ASSERT_GE(lines.end() - at, 4);
  EXPECT_EQ(at[1], "      R : 64");
  EXPECT_EQ(at[2], "      G : 128");
  EXPECT_EQ(at[3], "      B : 192");
  DestroyWindow(parent);
}


// A secure job's code shows as stars only: as long as the plain code, or,
// where the model keeps codes encoded, as the decoded encoded code.
TEST_F(FavouritesTest, ASecureJobsCodeShowsAsManyStarsAsItHasCharacters) {
  struct Case {
    bool encoded_model;
    const char16_t* plain;
    const char16_t* encoded;
    const char* stars;
  };
  // "NjE6NQ==" is "7391" in the printer's reversible encoding.
  const Case cases[] = {
      {false, u"12", u"NjE6NQ==", "**"},
      {true, u"12", u"NjE6NQ==", "****"},
      {true, u"12", u"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "encoded " << c.encoded_model << " stars " << c.stars << ".");
    SetFeatureBit(data_->sheet->features, ModelFeature::kFaxEncodedTexts, c.encoded_model);
    Set(vorl::DDMID::JobType, 1);
    ASSERT_EQ(View().SetText(vorl::DDMID::SecureUserId, u"alice"), SettingStatus::Ok);
    ASSERT_EQ(View().SetText(vorl::DDMID::SecureCode, c.plain), SettingStatus::Ok);
    ASSERT_EQ(View().SetText(vorl::DDMID::SecureCodeEncoded, c.encoded), SettingStatus::Ok);
    HWND parent = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPED, 0, 0, 400, 900, nullptr, nullptr, nullptr, nullptr);
    HWND tree = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 900, parent, nullptr, nullptr,
                                nullptr);
    ASSERT_NE(tree, nullptr);
    vorlui::FillSummaryTree(tree, data_->sheet, View());
    const auto lines = vplat::testing::tree_lines(parent);
    DestroyWindow(parent);
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    SCOPED_TRACE(all);
    // The user's line comes first, the code's line right after it.
    const auto user = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.ends_with(" : alice"); });
    ASSERT_NE(user, lines.end());
    ASSERT_NE(user + 1, lines.end());
    const std::string& code = user[1];
    EXPECT_TRUE(code.ends_with(std::string(" : ") + c.stars) && code.find("7391") == std::string::npos) << code;
    if (*c.stars == 0) EXPECT_TRUE(code.ends_with(" : ")) << code;
  }
}


// The printing defaults keep margins in printer data, the printing
// preferences in the user's store, whether a shell window is over the sheet
// or not: a favourite's own margins go there when it is applied.
TEST_F(FavouritesTest, AFavouritesOwnMarginsGoWhereTheSheetKeepsMarginsWhenItIsApplied) {
  AddGreyHandouts();
  const int number = Index()[0];
  // A4 (paper 9) with margins of its own, top, bottom, right, left.
  const std::int32_t margins[4] = {120, 130, 140, 150};
  ASSERT_EQ(WriteFavoritePaperMargin(printer_handle_, number, DMORIENT_PORTRAIT, u"9", margins), 1);
  ASSERT_EQ(WriteFavoritePaperMarginCount(printer_handle_, number, 1), 1);
  // The printing defaults first: the printing preferences then leave the
  // printer's margins as the defaults kept them.
  for (const bool defaults : {true, false}) {
    SCOPED_TRACE(defaults ? "printing defaults" : "printing preferences");
    SheetSteps steps({
        [&](HWND frame) {
          EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), kFavouriteCombo), u"Grey handouts"));
        },
        click_button(u"OK"),
    });
    EXPECT_EQ(defaults ? vplat::open_printing_defaults(nullptr, printer_)
                       : vplat::open_printing_preferences(nullptr, printer_),
              CPSUI_OK);
    std::int32_t stored[4] = {};
    if (defaults) {
      PaperMarginArray* array = LoadPaperMarginArray(printer_handle_);
      ASSERT_NE(array, nullptr);
      EXPECT_EQ(GetArrayPaperMargins(printer_handle_, 9, stored, array, DMORIENT_PORTRAIT), kMarginOk);
      FreePaperMarginArray(array);
      EXPECT_EQ(std::vector<std::int32_t>(stored, stored + 4), std::vector<std::int32_t>(margins, margins + 4));
    }
    std::int32_t users[4] = {};
    EXPECT_EQ(
        ReadUserPaperMargins(printer_handle_, 9, users, data_->sheet->registry_path.c_str(), DMORIENT_PORTRAIT) ==
            kMarginOk,
        !defaults);
    if (!defaults)
      EXPECT_EQ(std::vector<std::int32_t>(users, users + 4), std::vector<std::int32_t>(margins, margins + 4));
    Bytes devmode = StoredDevmode();
    ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
    EXPECT_EQ(SettingsView(devmode, {}).Int(vorl::DDMID::MarginsInUserStore).value_or(-1), defaults ? 0 : 1);
  }
}


// The favourites' icons, in the colours their pictures in the sample model
// are drawn with: the user's star, the booklet's spine, the sheets' frame.
bool IsStarYellow(const std::uint8_t* bgra) { return bgra[2] == 240 && bgra[1] == 180 && bgra[0] == 0; }
bool IsSpineBlue(const std::uint8_t* bgra) { return bgra[2] == 0 && bgra[1] == 64 && bgra[0] == 200; }
bool IsFrameBlack(const std::uint8_t* bgra) { return bgra[2] == 0 && bgra[1] == 0 && bgra[0] == 0; }

struct IconLook {
  int yellow = 0, blue = 0, black = 0;
};
// The pixels of the icon at the left end of the rectangle.
IconLook LookAtIcon(const vplat::DibPicture& picture, const RECT& row) {
  IconLook look;
  for (int y = std::max(0, static_cast<int>(row.top)); y < std::min(picture.height(), static_cast<int>(row.bottom)); ++y)
    for (int x = std::max(0, static_cast<int>(row.left)); x < std::min(picture.width(), static_cast<int>(row.left) + 20); ++x) {
      const std::uint8_t* bgra = &picture.bits[(static_cast<std::size_t>(y) * picture.width() + x) * 4];
      look.yellow += IsStarYellow(bgra);
      look.blue += IsSpineBlue(bgra);
      look.black += IsFrameBlack(bgra);
    }
  return look;
}

TEST_F(FavouritesTest, EachFavouriteShowsTheIconOfItsPresetOrTheUsersIcon) {
  AddGreyHandouts();
  vplat::DibPicture combo_user, combo_draft, list;
  std::vector<RECT> rows;
  SheetSteps steps({
      [&](HWND frame) {
        HWND page = current_page(frame);
        HWND combo = GetDlgItem(page, kFavouriteCombo);
        EXPECT_TRUE(ui::choose(combo, u"Grey handouts"));
        EXPECT_TRUE(ui::save_png(combo, Picture("favourite_icon_combo_user.png")));
        EXPECT_TRUE(ui::choose(combo, u"Draft"));
        EXPECT_TRUE(ui::save_png(combo, Picture("favourite_icon_combo_draft.png")));
        DialogScript organise(kOrganiseTemplate, [&](HWND dialog) {
          HWND box = GetDlgItem(dialog, kList);
          // No row selected, so that every row is drawn on the list's ground.
          SendMessageW(box, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
          // The rows in the list's picture, which has its border round them.
          POINT client{0, 0};
          ClientToScreen(box, &client);
          RECT window{};
          GetWindowRect(box, &window);
          for (WPARAM i = 0; i < 5; ++i) {
            RECT r{};
            SendMessageW(box, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
            r.left += client.x - window.left;
            r.right += client.x - window.left;
            r.top += client.y - window.top;
            r.bottom += client.y - window.top;
            rows.push_back(r);
          }
          EXPECT_TRUE(ui::save_png(box, Picture("favourite_icons_list.png")));
          SavePicture(dialog, "favourite_icons_organise_dialog.png");
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, 1091)));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(page, kOrganiseButton)));
        EXPECT_TRUE(organise.done());
      },
      click_button(u"Cancel"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
  ASSERT_TRUE(vplat::read_png(Picture("favourite_icon_combo_user.png"), combo_user));
  ASSERT_TRUE(vplat::read_png(Picture("favourite_icon_combo_draft.png"), combo_draft));
  ASSERT_TRUE(vplat::read_png(Picture("favourite_icons_list.png"), list));

  // The combo's field shows the chosen favourite's icon.
  const RECT field{0, 0, 24, combo_user.height()};
  EXPECT_GT(LookAtIcon(combo_user, field).yellow, 40);
  EXPECT_EQ(LookAtIcon(combo_draft, field).yellow, 0);
  EXPECT_GT(LookAtIcon(combo_draft, field).black, 40);

  // The list: "Grey handouts" (a user's), then the presets; "Draft" and
  // "Booklet" are the third and fourth.
  ASSERT_EQ(rows.size(), 5u);
  const IconLook user = LookAtIcon(list, rows[0]);
  const IconLook draft = LookAtIcon(list, rows[3]);
  const IconLook booklet = LookAtIcon(list, rows[4]);
  EXPECT_GT(user.yellow, 40);
  EXPECT_EQ(draft.yellow, 0);
  EXPECT_EQ(booklet.yellow, 0);
  EXPECT_GT(draft.black, 40);
  EXPECT_EQ(draft.blue, 0);
  EXPECT_GE(booklet.blue, 8);
}

// Drawing a row asks for its icon each time: the picture is decoded once
// per option and the same icon handed out until the record is freed.
TEST_F(FavouritesTest, EachFavouritesIconIsDecodedOnceAndKeptWithTheRecord) {
  vorlui::FavouritesInfo* info = data_->sheet->favourites;
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(vorlui::LoadFavourites(data_->sheet, info, data_->current.settings, data_->current.priv), 1);
  ASSERT_EQ(info->preset_count, 5);
  struct Case {
    vorlui::FavouriteEntry entry;
    int option;  // of the model's preset list
  };
  const Case cases[] = {
      {{u"Draft", u"", false, 3}, 3},
      {{u"Booklet", u"", false, 4}, 4},
      {{u"Grey handouts", u"", true, 6}, 5},
      {{u"Plans", u"", true, 9}, 5},
  };
  std::map<int, HICON> by_option;
  for (const Case& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.entry.name));
    const HICON first = vorlui::FavouriteIconOf(data_->sheet, info, c.entry);
    ASSERT_NE(first, nullptr);
    for (int again = 0; again < 3; ++again) EXPECT_EQ(vorlui::FavouriteIconOf(data_->sheet, info, c.entry), first);
    const auto [at, added] = by_option.emplace(c.option, first);
    EXPECT_EQ(at->second, first);
  }
  // One icon per option: the presets' differ, the users' is shared.
  EXPECT_EQ(by_option.size(), 3u);
  EXPECT_NE(by_option[3], by_option[4]);
  EXPECT_NE(by_option[3], by_option[5]);
  // A favourite beyond the list's options has none.
  EXPECT_EQ(vorlui::FavouriteIconOf(data_->sheet, info, {u"?", u"", false, 6}), nullptr);
}

// A stored watermark the favourite names, "Plans".
StampRecord PlansStamp(HANDLE printer, ModelContext* model, std::u16string_view text) {
  StampRecord record{};
  EXPECT_EQ(ReadStamp(printer, nullptr, &record, 0, model), kStampOk);
  std::fill(std::begin(record.name), std::end(record.name), u'\0');
  std::fill(std::begin(record.text), std::end(record.text), u'\0');
  std::copy_n(u"Plans", 5, record.name);
  std::copy(text.begin(), text.end(), record.text);
  return record;
}

TEST_F(FavouritesTest, AnAppliedFavouritesWatermarkIsCheckedAgainstTheStoredOne) {
  ModelContext* model = data_->sheet->model;
  StampRecord plans = PlansStamp(printer_handle_, model, u"PLANS");
  ASSERT_EQ(WriteStamp(printer_handle_, &plans, model), kStampOk);
  // The user's favourite "With plans" prints the stored watermark "Plans".
  SheetSteps adding({
      [&](HWND frame) {
        choose_tab(u"Watermarks")(frame);
        EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), 1361), u"Plans"));
        choose_tab(u"Basic")(frame);
        DialogScript add(kAddTemplate, [&](HWND dialog) {
          EXPECT_TRUE(ui::type(GetDlgItem(dialog, kNameCombo), u"With plans"));
          EXPECT_TRUE(ui::click(GetDlgItem(dialog, 1092)));
        });
        EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), kAddButton)));
        EXPECT_TRUE(add.done());
      },
      click_button(u"Cancel"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);

  // What became of "Plans" in the store since, what the user answers, and
  // what the document and the store hold after the favourite is applied.
  enum class Store { kSame, kChanged, kDeleted, kDeletedAndFull };
  const std::u16string differs = u"The watermark of this document differs";
  const std::u16string added = u"The watermark of this document is not stored. It is added";
  const std::u16string full = u"The watermark of this document is not stored and cannot be added";
  struct Case {
    const char* what;
    Store store;
    int answer;
    std::u16string message;  // the start of the one shown; empty: none
    std::u16string document_name, document_text;
    std::u16string stored_text;  // empty: "Plans" not stored
  } cases[] = {
      {"as it was", Store::kSame, 0, u"", u"Plans", u"PLANS", u"PLANS"},
      {"changed, the stored one used", Store::kChanged, IDCANCEL, differs, u"Plans", u"PLANS v2", u"PLANS v2"},
      {"changed, the favourite's stored", Store::kChanged, IDOK, differs, u"Plans", u"PLANS", u"PLANS"},
      {"deleted, added again", Store::kDeleted, IDOK, added, u"Plans", u"PLANS", u"PLANS"},
      {"deleted with the store full", Store::kDeletedAndFull, IDOK, full, u"", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (void)DeleteStamp(printer_handle_, u"Plans", model);
    if (c.store == Store::kSame || c.store == Store::kChanged) {
      StampRecord now = PlansStamp(printer_handle_, model, c.store == Store::kSame ? u"PLANS" : u"PLANS v2");
      ASSERT_EQ(WriteStamp(printer_handle_, &now, model), kStampOk);
    }
    std::vector<std::u16string> filler;
    if (c.store == Store::kDeletedAndFull) {
      std::uint32_t count = 0;
      ASSERT_EQ(CountStamps(printer_handle_, &count, model), kStampOk);
      for (; count < 32; ++count) {
        filler.push_back(u"Filler " + vplat::from_utf8(std::to_string(count)));
        StampRecord more = PlansStamp(printer_handle_, model, u"X");
        std::fill(std::begin(more.name), std::end(more.name), u'\0');
        std::copy(filler.back().begin(), filler.back().end(), more.name);
        ASSERT_EQ(WriteStamp(printer_handle_, &more, model), kStampOk);
      }
    }
    vplat::clear_message_boxes();
    if (c.answer) vplat::answer_message_boxes({c.answer});
    SheetSteps applying({
        [&](HWND frame) {
          // From another favourite, so that choosing it applies it.
          HWND combo = GetDlgItem(current_page(frame), kFavouriteCombo);
          EXPECT_TRUE(ui::choose(combo, u"Draft"));
          EXPECT_TRUE(ui::choose(combo, u"With plans"));
        },
        click_button(u"OK"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
    const auto boxes = vplat::message_boxes();
    if (c.message.empty()) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text.rfind(c.message, 0), 0u) << vplat::to_utf8(boxes[0].text);
    }
    Bytes devmode = StoredDevmode();
    ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
    const SettingsView view(devmode, {});
    EXPECT_EQ(view.Text(vorl::DDMID::WatermarkName).value_or(u"?"), c.document_name);
    EXPECT_EQ(view.Text(vorl::DDMID::WatermarkText).value_or(u"?"), c.document_text);
    StampRecord stored{};
    if (c.stored_text.empty()) {
      EXPECT_NE(ReadStamp(printer_handle_, u"Plans", &stored, 0, model), kStampOk);
    } else {
      ASSERT_EQ(ReadStamp(printer_handle_, u"Plans", &stored, 0, model), kStampOk);
      EXPECT_EQ(std::u16string(stored.text), c.stored_text);
    }
    for (const std::u16string& name : filler) (void)DeleteStamp(printer_handle_, name.c_str(), model);
  }
}


constexpr int kDuplexChoice = 1012;
constexpr std::int64_t kEnvelope10 = 20;  // one of the model's envelopes
constexpr UINT kIconBits = 0xF0;

// A stored favourite's settings as an older driver may have left them: an
// envelope printed on both sides, which the model does not allow.
void StoreEnvelopeOnBothSides(HANDLE printer, const vorlui::PageData* data, int number) {
  std::vector<std::uint8_t> block(5368);
  ASSERT_EQ(ReadFavorite(printer, data->current.settings, data->current.priv, number, block.data(), nullptr, 0,
                         nullptr, 0, nullptr, kMaxFavourites),
            1);
  const SettingsView view = SettingsView::OfBlock(block.data(), nullptr);
  ASSERT_EQ(view.SetNumber(vorl::DDMID::PaperSize, kEnvelope10), SettingStatus::Ok);
  ASSERT_EQ(view.SetNumber(vorl::DDMID::Duplex, DMDUP_VERTICAL), SettingStatus::Ok);
  ASSERT_EQ(WriteFavorite(printer, number, block.data(), nullptr, nullptr, nullptr), 1);
}

std::int32_t StoredDuplex(HANDLE printer, const vorlui::PageData* data, int number) {
  std::vector<std::uint8_t> block(5368);
  if (!ReadFavorite(printer, data->current.settings, data->current.priv, number, block.data(), nullptr, 0, nullptr, 0,
                    nullptr, kMaxFavourites))
    return -1;
  return SettingsView::OfBlock(block.data(), nullptr).Int(vorl::DDMID::Duplex).value_or(-1);
}

TEST_F(FavouritesTest, AnAppliedFavouriteTheChecksRepairIsShownAndKeptAsTheUserAnswers) {
  AddGreyHandouts();
  const int handouts = Index()[0];
  const std::u16string changed = u"These settings were changed to suit your choice.\nBefore the change:\n";
  const std::u16string repaired = changed + u"Duplex Printing: Long Edge\nAfter the change:\nDuplex Printing: Off\n";
  struct Case {
    const char* what;
    const char16_t* favourite;
    int number;
    int answer;
    std::u16string message;
    UINT buttons;
    std::int32_t stored_duplex;  // the favourite's after the answer
  } cases[] = {
      {"a user's favourite, the repair kept", u"Grey handouts", handouts, IDOK,
       u"Favorites: the settings of the favorite Grey handouts needed changes:\r\n" + repaired +
           u"\r\nPress OK to keep the changed settings in Grey handouts.",
       MB_ICONINFORMATION | MB_OKCANCEL, DMDUP_SIMPLEX},
      {"a user's favourite, left as it was", u"Grey handouts", handouts, IDCANCEL,
       u"Favorites: the settings of the favorite Grey handouts needed changes:\r\n" + repaired +
           u"\r\nPress OK to keep the changed settings in Grey handouts.",
       MB_ICONINFORMATION | MB_OKCANCEL, DMDUP_VERTICAL},
      // A booklet printed one-sided is no booklet: the repair leaves it too.
      {"a preset", u"Booklet", 4, IDOK,
       u"Favorites: the settings of the preset Booklet needed changes:\r\n" + changed +
           u"Duplex Printing: Long Edge\nLayout: Booklet\nAfter the change:\nDuplex Printing: Off\nLayout: Normal\n",
       MB_ICONWARNING | MB_OK, DMDUP_VERTICAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreEnvelopeOnBothSides(printer_handle_, data_, c.number);
    std::u16string duplex_shown;
    std::vector<vplat::MessageBoxRecord> boxes;
    SheetSteps steps({
        [&](HWND frame) {
          HWND page = current_page(frame);
          HWND combo = GetDlgItem(page, kFavouriteCombo);
          EXPECT_TRUE(ui::choose(combo, u"Draft"));
          vplat::clear_message_boxes();
          vplat::answer_message_boxes({c.answer});
          EXPECT_TRUE(ui::choose(combo, c.favourite));
          boxes = vplat::message_boxes();
          duplex_shown = window_text(GetDlgItem(page, kDuplexChoice));
          if (c.answer == IDOK && c.number == handouts) SavePicture(frame, "favourite_repaired.png");
        },
        click_button(u"Cancel"),
    });
    EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(vplat::to_utf8(boxes[0].text), vplat::to_utf8(c.message));
    EXPECT_EQ(boxes[0].type & (kIconBits | 0xF), c.buttons);
    // The sheet takes the repaired settings either way.
    EXPECT_EQ(duplex_shown, u"Off");
    EXPECT_EQ(StoredDuplex(printer_handle_, data_, c.number), c.stored_duplex);
  }
}

TEST_F(FavouritesTest, AnImportedFavouriteTheChecksRepairIsStoredRepaired) {
  AddGreyHandouts();
  std::string file = kHandoutsFile;
  file.replace(file.find("[8]\r\nData=9"), 11, "[8]\r\nData=20");
  file.replace(file.find("Sel Name=Grey handouts"), 22, "Sel Name=Envelopes");
  file += "[16]\r\nData=2\r\n";
  ASSERT_TRUE(machine_.write_file(u"c:\\in\\envelopes.fav", TextBytes(file)));
  // The message's one button is OK, which a box without an answer gets.
  const ImportResult result = ImportInOrganiseDialog(printer_, {u"c:\\in\\envelopes.fav"}, true);
  ASSERT_EQ(result.messages.size(), 1u);
  EXPECT_EQ(vplat::to_utf8(result.messages[0]),
            "Favorites: the settings of the imported favorite Envelopes needed changes:\r\n"
            "These settings were changed to suit your choice.\nBefore the change:\nDuplex Printing: Long Edge\n"
            "After the change:\nDuplex Printing: Off\n");
  // Listed last and stored repaired.
  EXPECT_EQ(result.listed,
            (std::vector<std::u16string>{u"Grey handouts", u"Standard", u"Last Used", u"Draft", u"Booklet", u"Envelopes"}));
  const auto index = Index();
  ASSERT_GE(index.size(), 6u);
  EXPECT_EQ(StoredName(index[5]), u"Envelopes");
  EXPECT_EQ(StoredDuplex(printer_handle_, data_, index[5]), DMDUP_SIMPLEX);
}


// The details of a favourite over a model that names the colour profiles'
// switches, the sheets a blank sheet goes before and the optional
// features' group; the sheet offers the optional features.
class FavouriteDetailsTest : public FavouritesTest {
 protected:
  void SetUp() override {
    FavouritesTest::SetUp();
    if (HasFatalFailure()) return;
    std::string error;
    for (const char* file : {"VORLC35D.DDD", "VORLDETB.DDD"})
      ASSERT_TRUE(vplat::install_module(std::filesystem::path(VORLUI_TEST_MODEL_DIR) / file,
                                        std::u16string(vplat::kDriverDirectory) + u"\\" + vplat::from_utf8(file),
                                        &error))
          << error;
    ModelContext* details = OpenModelDatabaseFile((std::u16string(vplat::kDriverDirectory) + u"\\VORLC35D.DDD").c_str());
    ASSERT_NE(details, nullptr);
    CloseModelDatabase(data_->sheet->model);
    data_->sheet->model = details;
    SetFeatureBit(data_->sheet->features, ModelFeature::kOptionalFeatures, true);
  }

  std::vector<std::string> Tree(int number, const std::string& picture) {
    HWND parent = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPED, 0, 0, 480, 900, nullptr, nullptr, nullptr, nullptr);
    HWND tree = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES, 0, 0, 480,
                                900, parent, nullptr, nullptr, nullptr);
    EXPECT_NE(tree, nullptr);
    vorlui::FillSummaryTree(tree, data_->sheet, View(), number);
    const auto lines = vplat::testing::tree_lines(parent);
    EXPECT_TRUE(ui::save_png(tree, Picture(picture)));
    DestroyWindow(parent);
    return lines;
  }
};

// The lines under the tree's top-level item `title`, with their indent.
std::vector<std::string> Group(const std::vector<std::string>& lines, const std::string& title) {
  std::vector<std::string> out;
  auto at = std::find(lines.begin(), lines.end(), title);
  if (at == lines.end()) return {"(no group " + title + ")"};
  for (++at; at != lines.end() && at->starts_with("  "); ++at) out.push_back(*at);
  return out;
}

// The rows of a favourite at the model's defaults on the sample colour and
// black-and-white models and on their variants that name more settings:
// the groups in the tree's order; under "Other Settings" the mailbox's
// number and name (settings, shown where the model names them, never the
// strings of the same numbers); the black-and-white printer's colour group
// with the colour settings' choice, the adjustments per kind of object and
// the four adjustment groups.
TEST_F(FavouriteDetailsTest, TheTreesRowsOnTheColourAndBlackAndWhiteModels) {
  std::string error;
  for (const char* file : {"VORLC35M.DDD", "VORLMONB.DDD", "VORLC35E.DDD", "VORLDTMB.DDD"})
    ASSERT_TRUE(vplat::install_module(std::filesystem::path(VORLUI_TEST_MODEL_DIR) / file,
                                      std::u16string(vplat::kDriverDirectory) + u"\\" + vplat::from_utf8(file),
                                      &error))
        << error;
  // The rows, each after its group's title and one level deeper.
  const auto under = [](const std::string& indent, std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& part : parts)
      for (const std::string& line : part) out.push_back(indent + line);
    return out;
  };
  const std::vector<std::string> balances = {
      "Text Balance",  "  Brightness Adjustment : 0", "  Saturation Adjustment : 0", "  Contrast Adjustment : 0",
      "Graphics Balance", "  Brightness Adjustment : 0", "  Saturation Adjustment : 0", "  Contrast Adjustment : 0",
      "Image Balance", "  Brightness Adjustment : 0", "  Saturation Adjustment : 0", "  Contrast Adjustment : 0",
      "Photo Balance", "  Brightness Adjustment : 0", "  Saturation Adjustment : 0", "  Contrast Adjustment : 0"};
  const std::vector<std::string> adjustment = {
      "Color Adjustment",
      "  Color Balance : Off",
      "  Text", "    Black Light : 0", "    Black Middle : 0", "    Black Dark : 0",
      "  Graphics", "    Cyan Light : 0", "    Cyan Middle : 0", "    Cyan Dark : 0",
      "  Images", "    Magenta Light : 0", "    Magenta Middle : 0", "    Magenta Dark : 0",
      "  Photos", "    Yellow Light : 0", "    Yellow Middle : 0", "    Yellow Dark : 0"};
  const std::vector<std::string> groups = {"Basic", "Paper Source", "Color", "Watermarks", "Other Settings"};
  const std::vector<std::string> settings_and_fonts = {"Settings", "  Scaling : Off", "  Scale : 100%",
                                                       "  Print Color : Color", "Fonts",
                                                       "  TrueType Font : Download as Soft Font",
                                                       "  Print TrueType as Graphics : Off",
                                                       "  Device Font : Courier", "  Size : 12"};
  // The black-and-white printer prints in black and white alone.
  std::vector<std::string> mono_settings_and_fonts = settings_and_fonts;
  mono_settings_and_fonts[3] = "  Print Color : Black and White";
  const std::vector<std::string> mailbox = {"Mailbox Number : 0", "Mailbox Name : "};
  // The rows the sample models name; their variants name the colour
  // settings' choice (271), the adjustments per kind of object (1314), the
  // mailbox (5146, 5147) and the colour profiles' switches.
  struct Case {
    const char16_t* model;
    std::vector<std::string> colour, other;
  };
  const Case cases[] = {
      {u"VORLC35.DDD",
       under("  ", {{"Color Mode : Color", "Switch Color Automatically : Off", "Color Management : None",
                     "Rendering Intent : Graphics", "Color Balance"},
                    under("  ", {balances}), adjustment, {"Color Matching", "  Color Matching : Off", "  White Point : 6500 K", "  Gamma : 2.2"}}),
       under("  ", {{"Skip Blank Pages : Off", "Print Fonts as Graphics : Off"}, settings_and_fonts})},
      {u"VORLC35M.DDD", under("  ", {balances}), under("  ", {{"Skip Blank Pages : Off", "Print Fonts as Graphics : Off"}, mono_settings_and_fonts})},
      {u"VORLC35D.DDD",
       under("  ", {{"Color Mode : Color", "Switch Color Automatically : Off", "Color Settings : Printer Settings",
                     "Color Management : None", "Rendering Intent : Graphics", "Color Balance",
                     "  Adjust Each Kind of Object : Off"},
                    under("  ", {balances}), adjustment,
                    {"Color Matching", "  Color Matching : Off", "  White Point : 6500 K", "  Gamma : 2.2",
                     "  Text and Graphics Profile : None",
                     "  Image Profile : None"}}),
       under("  ", {{"Skip Blank Pages : Off", "Print Fonts as Graphics : Off"}, mailbox, settings_and_fonts})},
      {u"VORLC35E.DDD",
       under("  ", {{"Color Settings : Printer Settings", "Adjust Each Kind of Object : Off"}, balances}),
       under("  ", {{"Skip Blank Pages : Off", "Print Fonts as Graphics : Off"}, mailbox, settings_and_fonts})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(vplat::to_utf8(c.model));
    CloseModelDatabase(data_->sheet->model);
    data_->sheet->model = OpenModelDatabaseFile((std::u16string(vplat::kDriverDirectory) + u"\\" + c.model).c_str());
    ASSERT_NE(data_->sheet->model, nullptr);
    ASSERT_TRUE(vorlui::ReadModelFeatures(data_->sheet, data_->sheet->model));
    ASSERT_EQ(BuildDefaultSettings(data_->sheet->model, data_->current.settings, data_->current.priv, printer_.c_str()),
              1);
    const auto lines = Tree(0, "favourite_details_rows_" + vplat::to_utf8(c.model) + ".png");
    std::vector<std::string> top;
    for (const std::string& l : lines)
      if (!l.starts_with(" ")) top.push_back(l);
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    SCOPED_TRACE(all);
    EXPECT_EQ(top, groups);
    EXPECT_EQ(Group(lines, "Color"), c.colour);
    EXPECT_EQ(Group(lines, "Other Settings"), c.other);
  }
}

TEST_F(FavouriteDetailsTest, PapersFacesProfilesAndBlankSheetsShowAsTheirOwnLines) {
  // A user-defined paper with its name and size.
  const std::uint16_t paper = vorl::setting_value::kUserDefinedPaper;
  vorl::DDMID width = vorl::DDMID::None, height = vorl::DDMID::None, name = vorl::DDMID::None;
  ASSERT_EQ(FindCustomPaperSlot(&paper, vorl::to_u16(vorl::SettingValueType::UShort), &width, &height, &name, nullptr, 0), 1);
  Set(vorl::DDMID::PaperSize, paper);
  Set(width, 1500);
  Set(height, 2200);
  ASSERT_EQ(View().SetText(name, u"Menu card"), SettingStatus::Ok);
  // The faces of the watermark and the annotation.
  ASSERT_EQ(View().SetText(vorl::DDMID::WatermarkName, u"Plans"), SettingStatus::Ok);
  ASSERT_EQ(View().SetText(vorl::DDMID::WatermarkFontFace, u"Courier New"), SettingStatus::Ok);
  // Both profiles on, the images' following the text and graphics'.
  Set(vorl::DDMID::ProfileForTextGraphics, 1);
  ASSERT_EQ(View().SetText(vorl::DDMID::TextGraphicsProfile, u"c:\\profiles\\office.icm"), SettingStatus::Ok);
  Set(vorl::DDMID::ProfileForImages, 1);
  Set(vorl::DDMID::ImagesUseTextGraphicsProfile, 1);
  // Blank sheets before sheets 3, 7 and 12.
  Set(vorl::insert_page(0), 3);
  Set(vorl::insert_page(1), 7);
  Set(vorl::insert_page(2), 12);

  const auto lines = Tree(0, "favourite_details_special_lines.png");
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  SCOPED_TRACE(all);
  EXPECT_TRUE(HasLine(lines, "  *Paper Size : Menu card 150 x 220 mm"));
  EXPECT_TRUE(HasLine(lines, "    *Font : Courier New"));
  EXPECT_TRUE(HasLine(lines, "    Font : Arial"));
  EXPECT_TRUE(HasLine(lines, "    *Text and Graphics Profile : c:\\profiles\\office.icm"));
  EXPECT_TRUE(HasLine(lines, "    *Image Profile : Same as text and graphics"));
  EXPECT_TRUE(HasLine(lines, "    *Blank Sheets Before : 3,7,12"));

  // Switched off: "None", and unmarked at their defaults.
  Set(vorl::DDMID::ProfileForTextGraphics, 0);
  Set(vorl::DDMID::ProfileForImages, 0);
  Set(vorl::DDMID::ImagesUseTextGraphicsProfile, 0);
  const auto off = Tree(0, "favourite_details_profiles_off.png");
  EXPECT_TRUE(HasLine(off, "    Text and Graphics Profile : None"));
  EXPECT_TRUE(HasLine(off, "    Image Profile : None"));
}

TEST_F(FavouriteDetailsTest, AFavouritesOwnMarginsShowForEachPaper) {
  const int number = 5;
  // A4 (paper 9) with margins of its own: top, bottom, right, left.
  const std::int32_t margins[4] = {120, 130, 140, 150};
  ASSERT_EQ(WriteFavoritePaperMargin(printer_handle_, number, DMORIENT_PORTRAIT, u"9", margins), 1);
  ASSERT_EQ(WriteFavoritePaperMarginCount(printer_handle_, number, 1), 1);
  // Without margins of its own the papers are not listed.
  EXPECT_FALSE(HasLine(Tree(number, "favourite_details_no_margins.png"), "    Paper Margins of Each Paper"));

  Set(vorl::DDMID::PaperMarginsInUse, 1);
  const auto lines = Tree(number, "favourite_details_margins.png");
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  SCOPED_TRACE(all);
  const auto a4 = std::find(lines.begin(), lines.end(), "        A4");
  ASSERT_NE(a4, lines.end());
  ASSERT_GE(lines.end() - a4, 5);
  EXPECT_EQ(a4[1], "          *Left Margin : 15.0");
  EXPECT_EQ(a4[2], "          *Right Margin : 14.0");
  EXPECT_EQ(a4[3], "          *Top Margin : 12.0");
  EXPECT_EQ(a4[4], "          *Bottom Margin : 13.0");
  // Papers without margins of their own show the defaults, unmarked.
  const auto a3 = std::find(lines.begin(), lines.end(), "        A3");
  ASSERT_NE(a3, lines.end());
  ASSERT_GE(lines.end() - a3, 2);
  EXPECT_EQ(a3[1], "          Left Margin : 4.6");
}


// Cancel after an Apply ends the sheet with what was applied: "Last Used"
// keeps that, not the change made after the Apply; a sheet cancelled without
// an Apply leaves it alone. Chosen on the next sheet, it prints four pages a
// side.
TEST_F(FavouritesTest, CancelAfterApplyKeepsWhatApplyStoredInTheLastUsedPreset) {
  const auto last_used_pages = [&] {
    std::vector<std::uint8_t> block(5368);
    WCHAR name[40] = {};
    EXPECT_EQ(ReadFavorite(printer_handle_, data_->current.settings, data_->current.priv, 2, block.data(), name, 40,
                           nullptr, 0, nullptr, kMaxFavourites),
              1);
    EXPECT_EQ(std::u16string(name), u"Last Used");
    return SettingsView::OfBlock(block.data(), nullptr).Int(vorl::DDMID::PagesPerSheet).value_or(-1);
  };
  SheetSteps applied({
      [&](HWND frame) { EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), kPagesPerSheet), u"4")); },
      click_button(u"Apply"),
      [&](HWND frame) { EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), kPagesPerSheet), u"2")); },
      click_button(u"Cancel"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(applied.done(), 4u);
  EXPECT_EQ(last_used_pages(), 4);

  SheetSteps cancelled({
      [&](HWND frame) { EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), kPagesPerSheet), u"2")); },
      click_button(u"Cancel"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_CANCEL);
  EXPECT_EQ(cancelled.done(), 2u);
  EXPECT_EQ(last_used_pages(), 4);

  SheetSteps chosen({
      [&](HWND frame) {
        HWND page = current_page(frame);
        EXPECT_TRUE(ui::choose(GetDlgItem(page, kPagesPerSheet), u"1"));
        EXPECT_TRUE(ui::choose(GetDlgItem(page, kFavouriteCombo), u"Last Used"));
        EXPECT_EQ(window_text(GetDlgItem(page, kPagesPerSheet)), u"4");
        SavePicture(frame, "favourite_last_used_applied.png");
      },
      click_button(u"OK"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  EXPECT_EQ(chosen.done(), 2u);
  Bytes devmode = StoredDevmode();
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  EXPECT_EQ(SettingsView(devmode, {}).Int(vorl::DDMID::PagesPerSheet).value_or(-1), 4);

  ExpectThreePagesFourUp(devmode, "favourite_last_used_job_page-1.png", false);
}

TEST_F(FavouritesTest, TheSheetsOkKeepsItsSettingsInTheLastUsedPresetAndLeavesTheOthers) {
  SheetSteps steps({
      [&](HWND frame) { EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), kPagesPerSheet), u"4")); },
      click_button(u"OK"),
  });
  EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
  struct Stored {
    std::u16string name;
    std::int32_t pages_per_sheet, duplex;
  };
  const auto read = [&](int n) {
    std::vector<std::uint8_t> block(5368);
    WCHAR name[40] = {};
    EXPECT_EQ(ReadFavorite(printer_handle_, data_->current.settings, data_->current.priv, n, block.data(), name, 40,
                           nullptr, 0, nullptr, kMaxFavourites),
              1);
    const SettingsView view = SettingsView::OfBlock(block.data(), nullptr);
    return Stored{name, view.Int(vorl::DDMID::PagesPerSheet).value_or(-1), view.Int(vorl::DDMID::Duplex).value_or(-1)};
  };
  const Stored standard = read(1), last = read(2), booklet = read(4);
  EXPECT_EQ(last.name, u"Last Used");
  EXPECT_EQ(last.pages_per_sheet, 4);
  // The printer's own settings and the other presets stay as the model made them.
  EXPECT_EQ(standard.name, u"Standard");
  EXPECT_EQ(standard.pages_per_sheet, 1);
  EXPECT_EQ(booklet.name, u"Booklet");
  EXPECT_EQ(booklet.duplex, DMDUP_HORIZONTAL);
}

// What a job says, as a printer reads it: its PJL lines, then its operators
// with their attributes and data sizes.
std::vector<std::string> JobListing(const Bytes& stream) {
  const vtest::xl::JobResult decoded = vtest::xl::DecodeJob(stream);
  EXPECT_TRUE(decoded.ok) << decoded.error;
  std::vector<std::string> lines;
  for (const auto& line : decoded.job.header) lines.push_back(line.text);
  const std::vector<std::string> ops = vtest::xl::Listing(decoded.job.ops);
  lines.insert(lines.end(), ops.begin(), ops.end());
  return lines;
}

// Each favourite the sample printer offers, and a user's own, chosen and
// then Defaults pressed on the first page: the box shows "Standard" without
// the mark of a change, the sheet answers with Standard's place in the list
// (from the printers folder, the next sheet opens on it), and the job
// printed with what the sheet answered is the job of Standard chosen. By an
// application's sheet, and once from the printers folder.
TEST_F(FavouritesTest, DefaultsAfterEachFavouriteSelectsStandardAndPrintsTheStandardJob) {
  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  AddGreyHandouts();
  HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
  ASSERT_NE(printer, nullptr);
  const Bytes start = DriverDevmode(printer);
  ASSERT_EQ(start.size(), 1532u);
  constexpr int kStandardPlace = 1;  // after the user's "Grey handouts"
  constexpr int kDefaults = 1090;

  struct Shown {
    std::u16string text;
    bool changed = true;
  };
  const auto shown = [](HWND page) {
    return Shown{window_text(GetDlgItem(page, kFavouriteCombo)), vorlui::GetFavouritesInfo(page)->modified};
  };
  // An application's sheet on `devmode` that runs `act` on its first page
  // and is left with OK; the DEVMODE it answers.
  const auto application = [&](Bytes devmode, const std::function<void(HWND)>& act) {
    SheetSteps steps({[&](HWND frame) { act(frame); }, click_button(u"OK")});
    EXPECT_EQ(ApplicationSheet(printer, nullptr, devmode), IDOK);
    EXPECT_EQ(steps.done(), 2u);
    return devmode;
  };
  const auto choose = [](const char16_t* favourite) {
    return [favourite](HWND frame) {
      EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), kFavouriteCombo), favourite));
    };
  };

  // Every job, a page with a red box, printed at the same moment of a
  // stopped clock: its time stamps alike.
  const auto print = [&](const Bytes& devmode) {
    vplat::ScopedClock clock{SYSTEMTIME{2026, 12, 4, 17, 9, 0, 0, 0}, 1000};
    return PrintRedPages(devmode, 1);
  };
  // The Standard job: Standard chosen and OK. Then "Last Used" takes what
  // Draft sets, so that it differs from Standard.
  const Bytes standard = application(start, choose(u"Standard"));
  (void)application(start, choose(u"Draft"));
  std::vector<Bytes> jobs{print(standard)};
  const std::vector<std::string> standard_job = JobListing(jobs.front());
  ASSERT_FALSE(standard_job.empty());

  // The sanitizer build, several times slower, plays the rows marked.
  struct Row {
    const char16_t* favourite;
    bool printers_folder;
    bool sanitized;
  };
  const Row rows[] = {{u"Last Used", false, false},    {u"Draft", false, true},     {u"Booklet", false, true},
                      {u"Grey handouts", false, false}, {u"Standard", false, false}, {u"Draft", true, true}};
  for (const Row& row : rows) {
    if (kSanitizedBuild && !row.sanitized) continue;
    SCOPED_TRACE(vplat::to_utf8(row.favourite) + (row.printers_folder ? " from the printers folder" : ""));
    const std::string stem =
        "favourite_defaults_" + vplat::to_utf8(row.favourite) + (row.printers_folder ? "_folder" : "");
    std::u16string applied;
    Shown after;
    const auto act = [&](HWND frame) {
      HWND page = current_page(frame);
      choose(row.favourite)(frame);
      applied = window_text(GetDlgItem(page, kFavouriteCombo));
      EXPECT_TRUE(ui::click(GetDlgItem(page, kDefaults)));
      after = shown(page);
      SavePicture(frame, stem + ".png");
    };
    Bytes answered;
    if (row.printers_folder) {
      SheetSteps steps({act, click_button(u"OK")});
      EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
      answered = DriverDevmode(printer);
      Shown next;
      SheetSteps again({[&](HWND frame) { next = shown(current_page(frame)); }, click_button(u"Cancel")});
      vplat::open_printing_preferences(nullptr, printer_);
      EXPECT_EQ(next.text, u"Standard");
      EXPECT_FALSE(next.changed);
    } else {
      answered = application(start, act);
    }
    EXPECT_EQ(applied, row.favourite);
    EXPECT_EQ(after.text, u"Standard");
    EXPECT_FALSE(after.changed);
    ASSERT_EQ(answered.size(), 1532u);
    EXPECT_EQ(SettingsView(answered, {}).Int(vorl::DDMID::SelectedFavourite).value_or(-1), kStandardPlace);
    jobs.push_back(print(answered));
    EXPECT_EQ(JobListing(jobs.back()), standard_job);
  }
  ClosePrinter(printer);

  // One run of the interpreter renders every job: each page as Standard's.
  const std::vector<vplat::DibPicture> pages = RenderJobs(jobs, "favourite_defaults_job_page-");
  if (HasFailure()) return;
  for (std::size_t i = 1; i < pages.size(); ++i) {
    SCOPED_TRACE("job " + std::to_string(i + 1));
    EXPECT_TRUE(SamePixels(pages[i], pages[0]));
  }
}

}  // namespace
}  // namespace vorlui_test
