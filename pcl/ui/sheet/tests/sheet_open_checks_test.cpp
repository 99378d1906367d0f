// A sheet opened on settings that break the model's rules repairs them and
// says so once its first page shows: an envelope printed on both sides, a
// paper the model does not have (which becomes the model's default, Letter
// where the user's country uses it). The repaired settings are what OK keeps.
#include <string>

#include "controls/margin_checks.h"
#include "vorldata/setting_values.h"
#include "controls/page_data.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/settings/settings_view.h"
#include "pclcommon/stores/paper_margins.h"
#include "sheet/sheet_host.h"
#include "sheet_fixture.h"
#include "sheet_steps.h"
#include "vplat/machine.h"
#include "vplat/message_box_services.h"
#include "vplat/user.h"
#include "vplat/user/driver.h"

namespace vorlui_test {
namespace {

using vplat::testing::click_button;
using vplat::testing::SheetSteps;

constexpr short kEnvelope10 = 20;  // one of the model's envelopes
constexpr short kA4Small = 10;     // a form the model has no paper for
constexpr UINT kIconBits = 0xF0;

class OpenChecksTest : public SheetFixture {
 protected:
  void SetUp() override {
    SheetFixture::SetUp();
    if (!HasFatalFailure()) LoadDriverSettings();
  }
  void TearDown() override {
    vplat::clear_message_boxes();
    SheetFixture::TearDown();
  }
};

// The first user-defined paper.
constexpr std::uint16_t kUserPaper = vorl::setting_value::kUserDefinedPaper;
constexpr const char16_t* kMachinePath = u"Software\\Hako Vimla\\KV RMQ Printer Driver\\";

TEST_F(OpenChecksTest, ASheetOpenedOnBrokenSettingsRepairsThemAndSaysSo) {
  HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
  ASSERT_NE(printer, nullptr);
  const struct {
    const char* what;
    short paper, duplex;
    std::u16string notice;  // empty: none
    short kept_paper, kept_duplex;
  } cases[] = {
      {"an envelope on both sides", kEnvelope10, DMDUP_VERTICAL,
       u"These settings were changed to suit your choice.\nBefore the change:\nDuplex Printing: Long Edge\n"
       u"After the change:\nDuplex Printing: Off\n",
       kEnvelope10, DMDUP_SIMPLEX},
      {"a paper the model lacks", kA4Small, DMDUP_SIMPLEX,
       u"These settings were changed to suit your choice.\nBefore the change:\nPaper Size: 10\n"
       u"After the change:\nPaper Size: Letter\n",
       DMPAPER_LETTER, DMDUP_SIMPLEX},
      {"settings the model allows", DMPAPER_A4, DMDUP_VERTICAL, u"", DMPAPER_A4, DMDUP_VERTICAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes dm = DriverDevmode(printer);
    ASSERT_EQ(dm.size(), 1532u);
    auto* devmode = reinterpret_cast<PDEVMODEW>(dm.data());
    devmode->dmPaperSize = c.paper;
    devmode->dmDuplex = c.duplex;
    devmode->dmFields |= DM_PAPERSIZE | DM_DUPLEX;
    vplat::clear_message_boxes();
    SheetSteps steps({click_button(u"OK")});
    ASSERT_EQ(ApplicationSheet(printer, nullptr, dm), IDOK);
    const auto boxes = vplat::message_boxes();
    if (c.notice.empty()) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(vplat::to_utf8(boxes[0].text), vplat::to_utf8(c.notice));
      EXPECT_EQ(boxes[0].type & kIconBits, static_cast<UINT>(MB_ICONWARNING));
    }
    EXPECT_EQ(devmode->dmPaperSize, c.kept_paper);
    EXPECT_EQ(devmode->dmDuplex, c.kept_duplex);
  }
  ClosePrinter(printer);
}

// Which margins are summed against which side of the paper (A4, 2100 by
// 2970), for a margin edited and for a size edited under the default
// margins (46 on each edge).
TEST_F(OpenChecksTest, TheMarginsOfAnAxisMustLeaveRoomOnThePaper) {
  HANDLE printer = OpenPrinter(PRINTER_ALL_ACCESS);
  ASSERT_NE(printer, nullptr);
  vorlui::PageData* data = vorlui::CreateSheetState(printer, nullptr, 0, vorlui::kDocumentSheet);
  ASSERT_NE(data, nullptr);
  data->sheet->model = OpenModelDatabase(printer);
  ASSERT_NE(data->sheet->model, nullptr);
  const SettingsContext context{data->sheet->model, SettingsView::OfBlock(data->current.settings, data->current.priv)};
  PaperMarginArray* array = LoadPaperMarginArray(printer);
  ASSERT_NE(array, nullptr);
  const struct {
    short orientation;
    int mode;
    int position;
    std::int32_t margins[4];
    std::uint16_t width, length;  // the edited size (mode 1)
    int answer;
  } cases[] = {
      // Portrait: positions 0 and 2 across the width, 1 and 3 along the length.
      {DMORIENT_PORTRAIT, vorlui::kMarginEdited, 0, {1000, 0, 1100, 0}, 0, 0, vorlui::kMarginsDoNotFit},
      {DMORIENT_PORTRAIT, vorlui::kMarginEdited, 2, {1000, 0, 1099, 0}, 0, 0, vorlui::kMarginsFit},
      {DMORIENT_PORTRAIT, vorlui::kMarginEdited, 1, {0, 1500, 0, 1470}, 0, 0, vorlui::kMarginsDoNotFit},
      {DMORIENT_PORTRAIT, vorlui::kMarginEdited, 3, {0, 1500, 0, 1469}, 0, 0, vorlui::kMarginsFit},
      // Landscape the other way round.
      {DMORIENT_LANDSCAPE, vorlui::kMarginEdited, 1, {0, 1000, 0, 1100}, 0, 0, vorlui::kMarginsDoNotFit},
      {DMORIENT_LANDSCAPE, vorlui::kMarginEdited, 0, {1500, 0, 1469, 0}, 0, 0, vorlui::kMarginsFit},
      {DMORIENT_LANDSCAPE, vorlui::kMarginEdited, 2, {1500, 0, 1470, 0}, 0, 0, vorlui::kMarginsDoNotFit},
      // Margins that would wrap a 16-bit sum, or a negative one, never fit.
      {DMORIENT_PORTRAIT, vorlui::kMarginEdited, 0, {65000, 0, 1000, 0}, 0, 0, vorlui::kMarginsDoNotFit},
      {DMORIENT_PORTRAIT, vorlui::kMarginEdited, 0, {-100, 0, 100, 0}, 0, 0, vorlui::kMarginsDoNotFit},
      // A size edited: the two default margins of its axis must fit.
      {DMORIENT_PORTRAIT, vorlui::kSizeEdited, 0, {}, 92, 0, vorlui::kMarginsDoNotFit},
      {DMORIENT_PORTRAIT, vorlui::kSizeEdited, 0, {}, 93, 0, vorlui::kMarginsFit},
      {DMORIENT_LANDSCAPE, vorlui::kSizeEdited, 1, {}, 0, 92, vorlui::kMarginsDoNotFit},
      {DMORIENT_LANDSCAPE, vorlui::kSizeEdited, 1, {}, 0, 93, vorlui::kMarginsFit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " mode " << c.mode << " position "
                                    << c.position);
    ASSERT_EQ(context.settings.SetNumber(vorl::DDMID::Orientation, c.orientation), SettingStatus::Ok);
    const std::uint16_t size[2] = {c.width, c.length};
    EXPECT_EQ(vorlui::CheckMarginValue(printer, context, DMPAPER_A4, c.position,
                                       c.mode == vorlui::kMarginEdited ? c.margins : nullptr, size, array, 0, c.mode),
              c.answer);
  }
  (void)FreePaperMarginArray(array);
  vorlui::FreeSheetState(data);
  ClosePrinter(printer);
}

// A user paper whose stored margins leave no room on it gets the default
// margins back when a sheet opens over settings that keep the margins in
// the user's store, and the notice names it; with the margins kept in
// printer data the user's are left alone.
TEST_F(OpenChecksTest, ASheetPutsBackTheDefaultMarginsOfAPaperTheyDoNotFit) {
  HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
  ASSERT_NE(printer, nullptr);
  const struct {
    const char* what;
    std::int32_t in_user_store;
    std::u16string notice;
    std::int32_t kept;
  } cases[] = {
      {"kept in the user's store", 1,
       u"These settings were changed to suit your choice.\nBefore the change:\nUser Defined 1 (210 x 297mm): 110.0 mm\n"
       u"After the change:\nUser Defined 1 (210 x 297mm): 4.6 mm (margins set back to the default)\n",
       46},
      {"kept in printer data", 0, u"", 1100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int32_t wide[4] = {1100, 1100, 1100, 1100};
    ASSERT_EQ(WritePaperMarginHkcu(printer, kUserPaper, wide, kMachinePath, 1), kMarginOk);
    Bytes dm = DriverDevmode(printer);
    ASSERT_EQ(dm.size(), 1532u);
    ASSERT_EQ(SettingsView::OfDevmode(dm.data(), nullptr).SetNumber(vorl::DDMID::MarginsInUserStore, c.in_user_store),
              SettingStatus::Ok);
    vplat::clear_message_boxes();
    SheetSteps steps({click_button(u"OK")});
    ASSERT_EQ(ApplicationSheet(printer, nullptr, dm), IDOK);
    const auto boxes = vplat::message_boxes();
    if (c.notice.empty()) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(vplat::to_utf8(boxes[0].text), vplat::to_utf8(c.notice));
    }
    std::int32_t stored[4] = {};
    ASSERT_EQ(ReadUserPaperMargins(printer, kUserPaper, stored, kMachinePath, 1), kMarginOk);
    for (std::int32_t m : stored) EXPECT_EQ(m, c.kept);
  }
  ClosePrinter(printer);
}

}  // namespace
}  // namespace vorlui_test
