// A sheet opened on settings that break the model's rules repairs them and
// says so once its first page shows: an envelope printed on both sides, a
// paper the model does not have (which becomes the model's default, Letter
// where the user's country uses it). The repaired settings are what OK keeps.
#include <string>

#include "pclcommon/settings/settings_view.h"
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

class OpenChecksTest : public SheetFixture {};

TEST_F(OpenChecksTest, ASheetOpenedOnBrokenSettingsRepairsThemAndSaysSo) {
  HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
  ASSERT_NE(printer, nullptr);
  std::u16string name = printer_;
  const struct {
    const char* what;
    short paper, duplex;
    std::u16string notice;  // empty: none
    short kept_paper, kept_duplex;
  } cases[] = {
      {"an envelope on both sides", kEnvelope10, DMDUP_VERTICAL,
       u"These settings were changed to suit your choice:\nDuplex Printing: Off\n", kEnvelope10, DMDUP_SIMPLEX},
      {"a paper the model lacks", kA4Small, DMDUP_SIMPLEX,
       u"These settings were changed to suit your choice:\nPaper Size: Letter\n", DMPAPER_LETTER, DMDUP_SIMPLEX},
      {"settings the model allows", DMPAPER_A4, DMDUP_VERTICAL, u"", DMPAPER_A4, DMDUP_VERTICAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes dm(1532);
    auto* devmode = reinterpret_cast<PDEVMODEW>(dm.data());
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), devmode, nullptr, DM_OUT_BUFFER), IDOK);
    devmode->dmPaperSize = c.paper;
    devmode->dmDuplex = c.duplex;
    devmode->dmFields |= DM_PAPERSIZE | DM_DUPLEX;
    Bytes in = dm;
    vplat::clear_message_boxes();
    SheetSteps steps({click_button(u"OK")});
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer, name.data(), devmode, reinterpret_cast<PDEVMODEW>(in.data()),
                                  DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
              IDOK);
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

}  // namespace
}  // namespace vorlui_test
