// A printer just installed, its preferences opened by an application and
// from the printers folder and left untouched: the favourites box shows the
// "Standard" favourite as it is, without the mark of a change, as the
// printer's settings are the model's own; the first change brings the mark.
// Left with OK, it answers the printer's own DEVMODE byte for byte and
// prints the printer's own job, for the sample printer and its
// black-and-white sister.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "controls/sheet_state.h"
#include "pages/favourites/favourites.h"
#include "pclcommon/settings/settings_view.h"
#include "runner.h"
#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vorldata/setting_table.h"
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

// The single bit of a flag setting in its word; 0 for any other setting.
std::uint32_t FlagMask(vorl::DDMID id) {
  for (std::size_t n = 0; n < vorl::kFlagMaskListCount; ++n)
    for (const vorl::FlagMaskRow& row : vorl::FlagMaskList(n))
      if (row.id == id && row.mask) return row.mask;
  return 0;
}

// Each setting the DEVMODE holds (its public fields and the driver's own
// part, as the setting type table places them) whose bytes differ between
// the two, with both values in hex.
std::vector<std::string> DifferingSettings(const Bytes& a, const Bytes& b) {
  std::vector<std::string> out;
  auto hex = [](const Bytes& dm, std::size_t at, std::size_t n) {
    std::string s;
    char byte[4];
    for (std::size_t i = 0; i < n; ++i) {
      std::snprintf(byte, sizeof byte, "%02X", dm[at + i]);
      s += byte;
    }
    return s;
  };
  for (const vorl::SettingRangeEntry& entry : vorl::SettingTypeTable()) {
    if (!entry.rows) break;
    if (entry.store != vorl::SettingStore::Devmode) continue;
    for (const vorl::SettingTypeRow* row = entry.rows; vorl::to_u16(row->id) != 0; ++row) {
      std::uint32_t size = 0;
      if (row->type == vorl::SettingValueType::Text || row->type == vorl::SettingValueType::LogFont)
        size = static_cast<std::uint32_t>(row->max_size);
      else if (!vorl::GetDataTypeSize(row->type, size))
        continue;
      if (row->offset + size > a.size() || row->offset + size > b.size()) continue;
      char id[16];
      std::snprintf(id, sizeof id, "0x%04X ", vorl::to_u16(row->id));
      if (const std::uint32_t mask = vorl::is_flag_id(vorl::to_u16(row->id)) ? FlagMask(row->id) : 0) {
        std::uint32_t wa = 0, wb = 0;
        std::memcpy(&wa, &a[row->offset], 4);
        std::memcpy(&wb, &b[row->offset], 4);
        if ((wa & mask) != (wb & mask))
          out.push_back(id + std::to_string((wa & mask) != 0) + " / " + std::to_string((wb & mask) != 0));
        continue;
      }
      if (!std::equal(a.begin() + static_cast<long>(row->offset), a.begin() + static_cast<long>(row->offset + size),
                      b.begin() + static_cast<long>(row->offset)))
        out.push_back(id + hex(a, row->offset, size) + " / " + hex(b, row->offset, size));
    }
  }
  return out;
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

  // The sample document printed with the DEVMODE as an application hands it
  // to the printer, its own settings left out, at one fixed time: the job's
  // stream.
  Bytes PrintSample(const Bytes& devmode, const std::string& name) const {
    const std::filesystem::path file = machine_.root() / (name + ".devmode"), out = machine_.root() / (name + ".prn");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(devmode.data()), static_cast<std::streamsize>(devmode.size()));
    runner::Options o;
    o.package = package_file_;
    o.machine = machine_.root();
    o.document = VORLUI_TEST_SAMPLE_DOCUMENT;
    o.devmode = file;
    o.output = out;
    std::ostringstream report, err;
    {
      const vplat::ScopedClock clock(SYSTEMTIME{2024, 5, 3, 16, 9, 30, 0, 0}, 0);
      EXPECT_EQ(runner::run(o, report, err), 0) << err.str();
    }
    std::ifstream in(out, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

// The printer's own DEVMODE, which a job gets when nobody opened the sheet,
// and what the sheet answers when it is opened on it and left with OK
// untouched, the three ways a user opens it: the same, byte for byte, but
// for the file an application's sheet put its settings extension in (374,
// 439). The job printed with either, at one time (its stamps alike), is the
// same job, byte for byte. On the way the font options show what prints:
// the TrueType fonts downloaded.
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
  };
  const Way ways[] = {
      {"application",
       [&] {
         HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
         Bytes devmode = printer_default;
         EXPECT_EQ(ApplicationSheet(printer, nullptr, devmode), IDOK);
         ClosePrinter(printer);
         return devmode;
       },
       true},
      {"printing_preferences",
       [&] {
         EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), CPSUI_OK);
         return DriverDevmode();
       },
       false},
      {"printing_defaults",
       [&] {
         EXPECT_EQ(vplat::open_printing_defaults(nullptr, printer_), CPSUI_OK);
         return DriverDevmode();
       },
       false},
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
    std::vector<std::string> ids;
    for (const std::string& d : DifferingSettings(printer_default, after)) ids.push_back(d.substr(0, 6));
    const std::vector<std::string> expected_ids =
        way.names_its_file ? std::vector<std::string>{"0x0176", "0x01B7"} : std::vector<std::string>{};
    EXPECT_EQ(ids, expected_ids)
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
