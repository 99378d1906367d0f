// A printer just installed, its preferences opened by an application and
// from the printers folder and left untouched: the favourites box shows the
// "Standard" favourite as it is, without the mark of a change, as the
// printer's settings are the model's own; the first change brings the mark.
// Left with OK, it answers the printer's own DEVMODE, field by field.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "controls/sheet_state.h"
#include "pages/favourites/favourites.h"
#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vorldata/setting_table.h"
#include "vplat/driver_ui.h"
#include "vplat/gdi_services.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

namespace ui = vplat::ui;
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

// The printer's own DEVMODE, which a job gets when nobody opened the sheet,
// and what the sheet answers when it is opened on it and left with OK
// untouched, by an application or from the printers folder: every setting
// alike but those the sheet's OK is there to write. An application's sheet
// names the file its settings extension went to (374, 439); the OK clears
// DM_SCALE while scaling (1324) is off, which the job's merge ignores alike.
// Still apart: the printer's own DEVMODE downloads TrueType faces (2) where
// the OK, following FontSubstitution, has the resident faces stand in (3).
TEST_F(FirstOpenTest, AnUntouchedSheetLeftWithOkAnswersThePrintersOwnDevmode) {
  const Bytes printer_default = DriverDevmode();
  ASSERT_EQ(printer_default.size(), 1532u);
  struct Way {
    const char* name;
    std::function<Bytes()> open;
    std::vector<std::string> differing;  // the ids of the settings that differ, in table order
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
       {"0x0176", "0x01B7", "0x0006", "0x0011"}},
      {"printers_folder",
       [&] {
         EXPECT_EQ(vplat::open_printing_preferences(nullptr, printer_), IDOK);
         return DriverDevmode();
       },
       {"0x0006", "0x0011"}},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    SheetSteps steps({click_button(u"OK")});
    const Bytes after = way.open();
    EXPECT_EQ(steps.done(), 1u);
    ASSERT_EQ(after.size(), printer_default.size());
    const std::vector<std::string> differing = DifferingSettings(printer_default, after);
    std::vector<std::string> ids;
    for (const std::string& d : differing) ids.push_back(d.substr(0, 6));
    EXPECT_EQ(ids, way.differing) << "setting: printer default / after OK\n" << testing::PrintToString(differing);
    const auto* a = reinterpret_cast<const DEVMODEW*>(printer_default.data());
    const auto* b = reinterpret_cast<const DEVMODEW*>(after.data());
    EXPECT_EQ(a->dmFields ^ b->dmFields, static_cast<DWORD>(DM_SCALE));
  }
}

}  // namespace
}  // namespace vorlui_test
