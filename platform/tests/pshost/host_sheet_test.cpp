// The host's document and device sheets with the test plug-in: the order
// of the host's calls, the item tree and its callbacks, the DEVMODE written
// back, and the plug-in module released when the sheet goes.
#include <cstring>

#include "host_fixture.h"
#include "vplat/bytes.h"
#include "pshost/core/settings.h"
#include "sheet_recorder.h"
#include "vplat/pshost/oem_ui.h"

using namespace pshost_test;

namespace {

// The index of the host's item of a feature in a tree; -1 when none.
int item_of(const COMPROPSHEETUI& tree, const char* keyword) {
  for (int i = 0; i < tree.cOptItem; ++i) {
    const auto* data = reinterpret_cast<const HOSTITEMDATA*>(tree.pOptItem[i].UserData);
    if (data && data->pszKeyword && std::strcmp(data->pszKeyword, keyword) == 0) return i;
  }
  return -1;
}

class SheetTest : public HostTest {
 protected:
  std::vector<BYTE> out_ = std::vector<BYTE>(4096);
  DOCUMENTPROPERTYHEADER header_{};
  HANDLE printer_ = nullptr;

  void SetUp() override {
    HostTest::SetUp();
    printer_ = open_printer();
    header_.cbSize = sizeof header_;
    header_.hPrinter = printer_;
    header_.pszPrinterName = w(kPrinter);
    header_.pdmOut = reinterpret_cast<PDEVMODEW>(out_.data());
    header_.cbOut = static_cast<DWORD>(out_.size());
    header_.fMode = DM_OUT_BUFFER;
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    HostTest::TearDown();
  }
};

TEST_F(SheetTest, TheDocumentSheetCallsThePlugInInTheHostsOrder) {
  vplat::testing::SheetRecorder compstui;
  PROPSHEETUI_INFO info = compstui.info(PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&header_));
  ASSERT_EQ(1, document_sheets_(&info, 0));
  ASSERT_EQ(2u, compstui.item_sheets().size());
  const COMPROPSHEETUI& tree = *compstui.item_sheets()[0];
  const std::vector<std::string> expected = ui_plugin_made({
      "ui.HideStandardUI 1",
      "ui.CommonUIProp 1 first, host items " + std::to_string(tree.cOptItem - 1),
      "ui.CommonUIProp 1 second, items 1",
      "ui.DocumentPropertySheets 0",
      "ui.core Duplex 0x00000000 None",
      "ui.sheet part value 7",
      "ui.added its sheet yes",
  });
  EXPECT_EQ(expected, log());
  // The host's tree first, then the plug-in's own sheet, both through the
  // function compstui handed the host.
  ASSERT_EQ(2u, compstui.calls().size());
  EXPECT_EQ(CPSFUNC_ADD_PCOMPROPSHEETUIW, compstui.calls()[0].function);
  EXPECT_EQ(CPSFUNC_ADD_PCOMPROPSHEETUIW, compstui.calls()[1].function);
  // The plug-in's item comes last; the standard document pages are hidden.
  EXPECT_EQ(std::u16string(u"Test Option"), std::u16string(tree.pOptItem[tree.cOptItem - 1].pName));
  ASSERT_EQ(1, tree.cDlgPage);
  EXPECT_EQ(DP_STD_TREEVIEWPAGE, tree.pDlgPage[0].DlgTemplateID);
  // The paper size item: named by resource 418 with the custom size button 417.
  const int size = item_of(tree, "PageSize");
  ASSERT_GE(size, 0);
  EXPECT_EQ(418u, reinterpret_cast<ULONG_PTR>(tree.pOptItem[size].pName));
  EXPECT_EQ(417u, reinterpret_cast<ULONG_PTR>(tree.pOptItem[size].pExtPush->pTitle));
  EXPECT_EQ(DMPUB_FORMNAME, tree.pOptItem[size].DMPubID);
  // Installable options belong to the device sheet.
  EXPECT_EQ(-1, item_of(tree, "Option1"));

  info.Reason = PROPSHEETUI_REASON_DESTROY;
  document_sheets_(&info, 0);
}

TEST_F(SheetTest, ItemChangesReachTheDevmodeAndThePlugInGoesWithTheSheet) {
  vplat::testing::SheetRecorder compstui;
  PROPSHEETUI_INFO info = compstui.info(PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&header_));
  ASSERT_EQ(1, document_sheets_(&info, 0));
  const COMPROPSHEETUI& tree = *compstui.item_sheets()[0];
  clear_log();
  const int duplex = item_of(tree, "Duplex");
  ASSERT_GE(duplex, 0);
  tree.pOptItem[duplex].Sel = 2;  // DuplexTumble, as the user picks it
  EXPECT_EQ(CPSUICB_ACTION_NONE, compstui.item_callback(tree, CPSUICB_REASON_SEL_CHANGED, duplex, 0));
  compstui.item_callback(tree, CPSUICB_REASON_SEL_CHANGED, tree.cOptItem - 1, 0);
  EXPECT_EQ(CPSUICB_ACTION_ITEMS_APPLIED, compstui.item_callback(tree, CPSUICB_REASON_APPLYNOW, 0));
  SETRESULT_INFO result{sizeof(SETRESULT_INFO), 0, nullptr, CPSUI_OK};
  info.Reason = PROPSHEETUI_REASON_SET_RESULT;
  EXPECT_EQ(1, document_sheets_(&info, reinterpret_cast<LPARAM>(&result)));
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  EXPECT_EQ(1, document_sheets_(&info, 0));
  const std::vector<std::string> expected = {
      "ui.callback reason 0 item Duplex", "ui.callback reason 0 item (plug-in)", "ui.callback reason 6 item -",
      "ui.DocumentPropertySheets 3",      "ui.DocumentPropertySheets 2",         "ui.destroyed",
      "DllCanUnloadNow S_OK",
  };
  EXPECT_EQ(expected, log());
  // Nothing of the plug-in is left, so its module went.
  EXPECT_FALSE(plugin_loaded());

  // The caller's DEVMODE: the public part, the host's part, the plug-in's.
  DEVMODEW pub{};
  std::memcpy(&pub, out_.data(), sizeof pub);
  EXPECT_EQ(DMDUP_HORIZONTAL, pub.dmDuplex);
  EXPECT_EQ(vplat::pshost::kHostPartSize + 16, pub.dmDriverExtra);
  EXPECT_EQ(vplat::pshost::kHostPartSignature, vbytes::load_u32(out_.data() + sizeof pub));
  EXPECT_EQ(42u, vbytes::load_u32(out_.data() + sizeof pub + vplat::pshost::kHostPartSize + 12));
}

TEST_F(SheetTest, APlugInThatCannotBeUnloadedKeepsItsModule) {
  vplat::set_machine_fact("vpstest.keep", "1");
  vplat::testing::SheetRecorder compstui;
  PROPSHEETUI_INFO info = compstui.info(PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&header_));
  ASSERT_EQ(1, document_sheets_(&info, 0));
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  document_sheets_(&info, 0);
  EXPECT_TRUE(logged("DllCanUnloadNow S_FALSE"));
  EXPECT_TRUE(plugin_loaded());
}

TEST_F(SheetTest, WhatThePlugInAsksDecidesTheStandardPagesAndTheCallsItGets) {
  struct Case {
    const char* what;
    const char* hide;
    const char* v1;
    int pages;
    bool asked_to_hide;
  };
  const Case cases[] = {
      {"a plug-in that hides them", "1", "0", 1, true},
      {"a plug-in that keeps them", "0", "0", 3, true},
      {"a plug-in of the first interface", "1", "1", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vplat::set_machine_fact("vpstest.hide", c.hide);
    vplat::set_machine_fact("vpstest.v1", c.v1);
    clear_log();
    vplat::testing::SheetRecorder compstui;
    PROPSHEETUI_INFO info = compstui.info(PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&header_));
    ASSERT_EQ(1, document_sheets_(&info, 0));
    EXPECT_EQ(c.pages, compstui.item_sheets()[0]->cDlgPage);
    EXPECT_EQ(c.asked_to_hide, logged("ui.HideStandardUI 1"));
    // CommonUIProp is the first interface's; every plug-in gets it.
    EXPECT_TRUE(logged("ui.CommonUIProp 1 second, items 1"));
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    document_sheets_(&info, 0);
  }
}

TEST_F(SheetTest, OptionsThePlugInSetsShowInTheHostsItems) {
  vplat::set_machine_fact("vpstest.set", "Duplex DuplexTumble");
  vplat::testing::SheetRecorder compstui;
  PROPSHEETUI_INFO info = compstui.info(PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&header_));
  ASSERT_EQ(1, document_sheets_(&info, 0));
  EXPECT_TRUE(logged("ui.core SetOptions 0x00000000 result 0"));
  const COMPROPSHEETUI& tree = *compstui.item_sheets()[0];
  EXPECT_EQ(2, tree.pOptItem[item_of(tree, "Duplex")].Sel);
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  document_sheets_(&info, 0);

  // A document sheet does not set installable options.
  vplat::set_machine_fact("vpstest.set", "Option1 1TrayModule");
  clear_log();
  PROPSHEETUI_INFO again = compstui.info(PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&header_));
  ASSERT_EQ(1, document_sheets_(&again, 0));
  EXPECT_TRUE(logged("ui.core SetOptions 0x80070057 result 0"));
  again.Reason = PROPSHEETUI_REASON_DESTROY;
  document_sheets_(&again, 0);
}

TEST_F(SheetTest, TheDeviceSheetKeepsInstallableOptionsInPrinterData) {
  vplat::set_machine_fact("vpstest.update", "Option1 2");
  DEVICEPROPERTYHEADER header{sizeof(DEVICEPROPERTYHEADER), 0, printer_, w(kPrinter)};
  vplat::testing::SheetRecorder compstui;
  PROPSHEETUI_INFO info = compstui.info(PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&header));
  ASSERT_EQ(1, device_sheets_(&info, 0));
  const COMPROPSHEETUI& tree = *compstui.item_sheets()[0];
  EXPECT_EQ(-1, item_of(tree, "Duplex"));
  const int trays = item_of(tree, "Option1");
  ASSERT_GE(trays, 0);
  EXPECT_EQ(2, tree.pOptItem[trays].Sel);
  EXPECT_EQ(CPSUICB_ACTION_ITEMS_APPLIED, compstui.item_callback(tree, CPSUICB_REASON_APPLYNOW, trays));
  const int host_items = tree.cOptItem - 1;  // the tree goes with the sheet
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  device_sheets_(&info, 0);
  const std::vector<std::string> expected = ui_plugin_made({
      "ui.CommonUIProp 2 first, host items " + std::to_string(host_items),
      "ui.CommonUIProp 2 second, items 1",
      "ui.DevicePropertySheets 0",
      "ui.core DrvUpdateUISetting 0x00000000",
      "ui.callback reason 6 item Option1",
      "ui.DevicePropertySheets 2",
      "ui.destroyed",
      "DllCanUnloadNow S_OK",
  });
  EXPECT_EQ(expected, log());
  vplat::pshost::Settings s(vplat::pshost::load_feature_set(std::u16string(vplat::kDriverDirectory) + u"\\OR7400QE.PPD"),
                            u"");
  s.load_installed(printer_);
  EXPECT_EQ("2TrayModule", s.option("Option1"));
}

TEST_F(SheetTest, WithoutPermissionTheDeviceSheetWritesNothing) {
  vplat::set_machine_fact("vpstest.update", "Option1 2");
  DEVICEPROPERTYHEADER header{sizeof(DEVICEPROPERTYHEADER), DPS_NOPERMISSION, printer_, w(kPrinter)};
  vplat::testing::SheetRecorder compstui;
  PROPSHEETUI_INFO info = compstui.info(PROPSHEETUI_REASON_INIT, reinterpret_cast<LPARAM>(&header));
  ASSERT_EQ(1, device_sheets_(&info, 0));
  const COMPROPSHEETUI& tree = *compstui.item_sheets()[0];
  EXPECT_EQ(0, tree.Flags & CPSUIF_UPDATE_PERMISSION);
  compstui.item_callback(tree, CPSUICB_REASON_APPLYNOW, 0);
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  device_sheets_(&info, 0);
  std::u16string name = u"FeatureKeyword";
  DWORD type = 0, needed = 0;
  BYTE data[8];
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetPrinterDataW(printer_, name.data(), &type, data, sizeof data, &needed));
}

}  // namespace
