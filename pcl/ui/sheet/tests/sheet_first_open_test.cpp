// A printer just installed, its preferences opened by an application and
// from the printers folder and left untouched: the favourites box shows the
// "Standard" favourite as it is, without the mark of a change, as the
// printer's settings are the model's own; the first change brings the mark.
// Left with OK, it answers the printer's own DEVMODE byte for byte and
// prints the printer's own job, for the sample printer and its
// black-and-white sister.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "controls/sheet_state.h"
#include "pages/favourites/favourites.h"
#include "pclcommon/settings/settings_view.h"
#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/gdi_services.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"
#include "vplat/spooler.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;

constexpr int kFavourites = 1013, kPaperSize = 1006;

// The rightmost column of dark pixels left of the box's button: where the
// text the box shows ends.
int TextEnd(const vplat::DibPicture& p) {
  const int button = GetSystemMetrics(SM_CXVSCROLL) + 4;
  int end = -1;
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width() - button; ++x) {
      const std::uint8_t* px = &p.bits[(static_cast<std::size_t>(y) * p.width() + x) * 4];
      if (px[0] < 80 && px[1] < 80 && px[2] < 80) end = std::max(end, x);
    }
  return end;
}

class FirstOpenTest : public SheetFixture {
 protected:
  vplat::DibPicture Saved(HWND window, const std::string& name) const {
    UpdateWindow(window);
    SavePicture(window, name);
    vplat::DibPicture out;
    EXPECT_TRUE(vplat::read_png(Picture(name), out));
    return out;
  }
};

TEST_F(FirstOpenTest, AnUntouchedSheetShowsStandardAndTheFirstChangeMarksIt) {
  struct Way {
    const char* name;
    std::function<LONG()> open;
  };
  HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
  ASSERT_NE(printer, nullptr);
  const Way ways[] = {
      {"application", [&] {
         Bytes devmode = DriverDevmode(printer);
         return devmode.empty() ? -1 : ApplicationSheet(printer, nullptr, devmode);
       }},
      {"printers_folder", [&] { return vplat::open_printing_preferences(nullptr, printer_); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const std::string stem = std::string("first_open_") + way.name;
    bool untouched_changed = true, changed_after = false;
    std::u16string shown;
    vplat::DibPicture untouched, after;
    SheetSteps steps({
        [&](HWND frame) {
          HWND page = current_page(frame);
          HWND box = GetDlgItem(page, kFavourites);
          shown = window_text(box);
          untouched_changed = vorlui::GetFavouritesInfo(page)->modified;
          untouched = Saved(box, stem + "_untouched.png");
          SavePicture(frame, stem + "_sheet.png");
          EXPECT_TRUE(ui::choose(GetDlgItem(page, kPaperSize), u"A5"));
          ui::pump();
          changed_after = vorlui::GetFavouritesInfo(page)->modified;
          after = Saved(box, stem + "_changed.png");
        },
        click_button(u"Cancel"),
    });
    way.open();
    EXPECT_EQ(steps.done(), 2u);
    EXPECT_EQ(shown, u"Standard");
    EXPECT_FALSE(untouched_changed);
    EXPECT_TRUE(changed_after);
    // The mark stands before the name: the text reaches further.
    EXPECT_GT(TextEnd(after), TextEnd(untouched) + 20);
  }
  ClosePrinter(printer);
}

// The sanitizer build prints the application's job alone beside the
// printer's; the DEVMODEs of every way are compared in both builds.
#ifdef VORL_SANITIZED_BUILD
constexpr bool kPrintEveryWay = false;
#else
constexpr bool kPrintEveryWay = true;
#endif

// The printer just installed, of the sample model or its black-and-white
// sister: the printer's DEVMODE is the driver's own default for its model.
struct Model {
  const char* name;
  bool monochrome;
};

class UntouchedOkTest : public SheetFixture, public ::testing::WithParamInterface<Model> {
 protected:
  UntouchedOkTest() {
    if (GetParam().monochrome) package_file_ = WriteMonochromePackage(machine_.root());
  }

  Bytes PrintSample(const Bytes& devmode, const std::string& name) const {
    return PrintDocument(devmode, name, VORLUI_TEST_SAMPLE_DOCUMENT);
  }
};

// The printer's own DEVMODE, which a job gets when nobody opened the sheet,
// and what the sheet answers when it is opened on it and left with OK
// untouched, the three ways a user opens it: the same, byte for byte, but
// for the file an application's sheet put its settings extension in (374,
// 439) and the user's store the printing preferences put it in (439). The
// job printed with either, at one time (its stamps alike), is the same job,
// byte for byte. On the way the font options show what prints: the TrueType
// fonts downloaded.
TEST_P(UntouchedOkTest, AnUntouchedSheetLeftWithOkAnswersAndPrintsThePrintersOwnDevmode) {
  constexpr int kFontOptionsButton = 3311, kFontOptionsDialog = 869, kDownload = 1036, kSubstitute = 1037;
  constexpr int kDialogCancel = 1091;
  LoadDriverSettings();
  const Bytes printer_default = DriverDevmode();
  ASSERT_EQ(printer_default.size(), 1532u);
  const Bytes default_job = PrintSample(printer_default, "default");
  ASSERT_FALSE(default_job.empty());
  struct Way {
    const char* name;
    std::function<Bytes()> open;
    bool names_its_file;  // 374 and 439 name the snapshot file
    bool for_the_user;    // 439 names the user's store
  };
  // The printing defaults first: until the printing preferences keep the
  // user's own, the user's documents start from the printer's DEVMODE.
  const Way ways[] = {
      {"application",
       [&] {
         HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
         Bytes devmode = printer_default;
         EXPECT_EQ(ApplicationSheet(printer, nullptr, devmode), IDOK);
         ClosePrinter(printer);
         return devmode;
       },
       true, false},
      {"printing_defaults",
       [&] {
         EXPECT_EQ(vplat::open_printing_defaults(nullptr, printer_), CPSUI_OK);
         return DriverDevmode();
       },
       false, false},
      {"printing_preferences",
       [&] {
         EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
         return DriverDevmode();
       },
       false, true},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    bool download = false, substitute = true;
    SheetSteps steps({
        choose_tab(u"Other Settings"),
        [&](HWND frame) {
          ui::ScopedModalScript script([&](HWND dialog) {
            if (ui::dialog_template_id(dialog) != kFontOptionsDialog) return false;
            download = Checked(dialog, kDownload);
            substitute = Checked(dialog, kSubstitute);
            return ui::click(GetDlgItem(dialog, kDialogCancel));
          });
          EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), kFontOptionsButton)));
        },
        click_button(u"OK"),
    });
    const Bytes after = way.open();
    EXPECT_EQ(steps.done(), 3u);
    EXPECT_TRUE(download);
    EXPECT_FALSE(substitute);
    ASSERT_EQ(after.size(), printer_default.size());
    const std::vector<vorl::DDMID> expected_ids =
        way.names_its_file ? std::vector<vorl::DDMID>{vorl::DDMID::SnapshotFilePath, vorl::DDMID::SettingsInUserStore}
        : way.for_the_user ? std::vector<vorl::DDMID>{vorl::DDMID::SettingsInUserStore}
                           : std::vector<vorl::DDMID>{};
    EXPECT_EQ(DifferingIds(printer_default, after), expected_ids)
        << "setting: printer default / after OK\n"
        << testing::PrintToString(DifferingSettings(printer_default, after));
    // Every other byte, the public fields' included, is the printer's.
    Bytes expected = printer_default;
    Bytes answered = after;
    if (way.names_its_file) {
      const SettingsView of_expected = SettingsView::OfDevmode(expected.data(), nullptr);
      const SettingsView of_answered = SettingsView::OfDevmode(answered.data(), nullptr);
      EXPECT_EQ(of_answered.Int(vorl::DDMID::SettingsInUserStore).value_or(-1), 1);
      const std::u16string file(of_answered.Text(vorl::DDMID::SnapshotFilePath).value_or(u""));
      EXPECT_NE(file.find(u"KVF"), std::u16string::npos) << vplat::to_utf8(file);
      for (const vorl::DDMID id : {vorl::DDMID::SnapshotFilePath, vorl::DDMID::SettingsInUserStore})
        ASSERT_EQ(of_expected.CopyFrom(of_answered, id), SettingStatus::Ok);
    }
    if (way.for_the_user) {
      const SettingsView of_expected = SettingsView::OfDevmode(expected.data(), nullptr);
      ASSERT_EQ(of_expected.SetNumber(vorl::DDMID::SettingsInUserStore, 1), SettingStatus::Ok);
    }
    EXPECT_BYTES_EQ(expected, answered);
    if (way.names_its_file || kPrintEveryWay) EXPECT_BYTES_EQ(default_job, PrintSample(after, way.name));
  }
  // The job as the printer prints it, three pages.
  if (!std::filesystem::exists(RenderTool())) GTEST_SKIP() << "render-pclxl not found at " << RenderTool();
  std::filesystem::path out;
  const std::string failure = Render(default_job, 50, 3, out);
  ASSERT_TRUE(failure.empty()) << failure;
  for (int n = 1; n <= 3; ++n)
    std::filesystem::copy_file(out / ("page-" + std::to_string(n) + ".png"),
                               Picture(std::string("untouched_ok_") + GetParam().name + "_page-" +
                                       std::to_string(n) + ".png"),
                               std::filesystem::copy_options::overwrite_existing);
}

INSTANTIATE_TEST_SUITE_P(Models, UntouchedOkTest,
                         ::testing::Values(Model{"sample", false}, Model{"monochrome", true}),
                         [](const ::testing::TestParamInfo<Model>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorlui_test
