// tamsui's own tree sheet of the document sheet, over the feature model:
// what the user sees and what a choice there writes.
#include <filesystem>

#include "sheet_steps.h"
#include "system_modules.h"
#include "ui_fixture.h"
#include "vplat/user/driver.h"

using namespace tamsui_test;

namespace {

namespace ui = vplat::ui;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;
using vplat::testing::tree_lines;
using vplat::testing::tree_view;

class OptionTreeSheetTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    std::string error;
    ASSERT_TRUE(vplat::system::install_system_modules(&error)) << error;
    compstui_module_ = LoadLibraryW(u"compstui.dll");
    compstui_ = reinterpret_cast<PFN_CommonPropertySheetUIW>(GetProcAddress(compstui_module_, "CommonPropertySheetUIW"));
    ASSERT_NE(nullptr, compstui_);
    ASSERT_TRUE(InitializePrinter());
  }
  void TearDown() override {
    if (compstui_module_) FreeLibrary(compstui_module_);
    UiTest::TearDown();
  }
  LONG Document(std::vector<SheetSteps::Step> steps) {
    devmode_.assign(8192, 0);
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = OpenPrinter();
    header.pszPrinterName = w(kPrinter);
    header.pdmOut = reinterpret_cast<PDEVMODEW>(devmode_.data());
    header.cbOut = static_cast<DWORD>(devmode_.size());
    header.fMode = DM_OUT_BUFFER;
    SheetSteps s(std::move(steps));
    DWORD result = 0;
    return compstui_(nullptr, HostEntry<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets"),
                     reinterpret_cast<LPARAM>(&header), &result);
  }
  PFN_CommonPropertySheetUIW compstui_ = nullptr;
  HMODULE compstui_module_ = nullptr;
  std::vector<BYTE> devmode_;
};

TEST_F(OptionTreeSheetTest, TheTreeSheetShowsTheVisibleRowsOfThePrintersFeatures) {
  std::vector<std::string> tree;
  const std::filesystem::path pictures(TAMSUI_TEST_PICTURES);
  std::filesystem::create_directories(pictures);
  EXPECT_EQ(CPSUI_CANCEL, Document({
                              choose_tab(u"Paramètres détaillés"),
                              [&](HWND frame) {
                                tree = tree_lines(current_page(frame));
                                std::string error;
                                EXPECT_TRUE(ui::save_png(frame, pictures / "option_tree_sheet.png", &error)) << error;
                              },
                              click_button(u"Cancel"),
                          }));
  // The sample model offers neither banner sheets, image rotation, mail
  // notification nor the document monitor (its capability bits), so their
  // rows have no item; "Collate" and the print mode of a colour printer are
  // items the tree does not show. The host's features without a row follow
  // the last row of the tree, one level further in.
  const std::vector<std::string> expected = {
      "Orvo Laser Printer 7400qe PS Paramètres détaillés des documents",
      "  Papier/sortie",
      "    Copies: 1 Copies",
      "    Orientation: Portrait",
      "  Graphics",
      "    Image Color Management",
      "      ICM Method: ICM Disabled",
      "      ICM Intent: Graphics",
      "    TrueType Font: Substitute with Device Font",
      "    Scaling: 100 %",
      "    Color Printing Mode: True Color (24 bpp)",
      "  Document Options",
      "    PostScript Options",
      "      PostScript Output Option: Optimize for Speed",
      "      TrueType Font Download Option: Automatic",
      "      PostScript Language Level: 3",
      "      Send PostScript Error Handler: Yes",
      "      Mirrored Output: No",
      "      Negative Output: No",
      "    MP Tray Feed Edge: Auto",
      "    Offset Jobs: Off",
      "    Covers",
      "      Front Cover: None",
      "      Back Cover: None",
      "      Tab Paper: None",
      "    Slip Sheets",
      "      Slip Sheet Tray: None",
      "      Print on Slip Sheets: Off",
      "      Slip Sheet Media: Plain",
      "    Image Quality",
      "      Halftone: Auto",
      "      Smoothing: On",
      "      Gray Balance: Auto",
      "      Color Adjustment: None",
      "      Halftone Mode: Auto",
      "      Sharpness: Normal",
      "    Détails",
      "      Print Twice on a Sheet: Off",
      "      Page Order: Front to Back",
      "      Skip Blank Pages: Off",
      "      Toner Saver: Off",
      "      Substitute Paper: Auto",
      "      Custom Size Correction: Off",
      "      Paper Feed Type: Auto",
      "      Mixed Size Printing: Off",
      "      1-Bit Output: Off",
      "      Enable Metafile Spooling: Enabled",
      "    A propos de",
      "  Aide",
      "  Réglages défaut",
      "    RGB Color Correction: Perceptual",
      "    CMYK Simulation: None",
  };
  EXPECT_EQ(expected, tree);
}

}  // namespace
