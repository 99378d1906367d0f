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
#include "vplat/common_dialog_services.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/spooler.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"
#include "package.h"
#include "system_modules.h"
#include "temp_machine.h"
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
constexpr int kExport = 1716;
constexpr int kImport = 1715;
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
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file of "Grey handouts" (four pages a side, greyscale, A4) as the
// sample printer exports it: what differs from its favourite 1, the preset
// "Draft" (greyscale, two pages a side, the model's default paper).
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
    "[295]\r\n"                     // pages per sheet
    "Data=4\r\n"
    "[8]\r\n"                       // paper: A4
    "Data=9\r\n"
    "[9]\r\n"                       // its length
    "Data=2970\r\n"
    "[10]\r\n"                      // and width
    "Data=2100\r\n"
    "[19]\r\n"                      // the form's name, a text
    "Size=3\r\n"
    "String1=A4\r\n"
    "Num=1\r\n";

std::string FileText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes TextBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Imports `path` in the organise dialog; the names listed after it, and the
// messages shown.
struct ImportResult {
  std::vector<std::u16string> listed;
  std::u16string comment;
  std::vector<std::u16string> messages;
};
ImportResult ImportInOrganiseDialog(const std::u16string& printer, const std::vector<std::u16string>& paths, bool keep) {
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
          }
          result.listed = ListItems(GetDlgItem(dialog, kList));
          result.comment = Text(GetDlgItem(dialog, 1702));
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
  EXPECT_EQ(imported.listed, (std::vector<std::u16string>{u"Draft", u"Booklet", u"Grey handouts"}));
  EXPECT_EQ(imported.comment, u"Four pages a side, no colour");
  EXPECT_EQ(combo_after, (std::vector<std::u16string>{u"Draft", u"Booklet", u"Grey handouts"}));
  ASSERT_GE(devmode.size(), sizeof(DEVMODEW));
  const SettingsView view(devmode, {});
  EXPECT_EQ(view.Int(vorl::DDMID::PagesPerSheet).value_or(-1), 4);
  EXPECT_EQ(view.Int(vorl::DDMID::ColorMode).value_or(-1), 1);
  EXPECT_EQ(view.Int(vorl::DDMID::PaperSize).value_or(-1), 9);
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
      {"another model", Damaged("Model Name=KV-C3550 PCL6", "Model Name=KV-C3550 PCL5")},
      {"the model in other letters", Damaged("Model Name=KV-C3550 PCL6", "Model Name=kv-c3550 pcl6")},
      {"a model name over 31 characters", Damaged("Model Name=KV-C3550 PCL6", "Model Name=KV-C3550 PCL6" + std::string(20, ' ') + "X")},
      {"a layout version beyond 16 bits", Damaged("DDMVersion=20496", "DDMVersion=86032")},
      {"a value too wide for its setting", Damaged("Data=4", "Data=70000")},
      {"an id aliasing a setting in its low 16 bits", Damaged("[295]", "[65831]")},
      {"an id without a setting", Damaged("[295]", "[800]")},
      {"a section that is no number", Damaged("[295]", "[..\\..\\x]")},
      {"the settings' temporary file", Damaged("[295]\r\nData=4", "[374]\r\nSize=13\r\nString1=c:\\victim.txt\r\nNum=1")},
      {"where the settings went", Damaged("[295]", "[439]")},
      {"the favourite's own place", Damaged("[295]", "[442]")},
      {"a colour profile file", Damaged("[295]\r\nData=4", "[289]\r\nSize=13\r\nString1=c:\\victim.icm\r\nNum=1")},
      {"a job copy file", Damaged("[295]\r\nData=4", "[338]\r\nSize=7\r\nString1=victim\r\nNum=1")},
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
  EXPECT_EQ(result.listed, (std::vector<std::u16string>{u"Grey handouts", u"Draft", u"Booklet"}));
  ASSERT_EQ(result.messages.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(result.messages[i].rfind(u"The favorite could not be imported from " + paths[i] + u".", 0), 0u)
        << vplat::to_utf8(result.messages[i]);
  }
  // The store is as it was: the same index, and nothing under the number an
  // import would have taken.
  EXPECT_EQ(Index(), index_before);
  EXPECT_EQ(StoredName(4), u"(unreadable)");

  // The undamaged file is taken.
  ASSERT_TRUE(machine_.write_file(u"c:\\bad\\whole.fav", TextBytes(full)));
  const ImportResult whole = ImportInOrganiseDialog(printer_, {u"c:\\bad\\whole.fav"}, false);
  EXPECT_EQ(whole.listed, (std::vector<std::u16string>{u"Grey handouts", u"Draft", u"Booklet", u"Grey handouts"}));
}

}  // namespace
}  // namespace vorlui_test
