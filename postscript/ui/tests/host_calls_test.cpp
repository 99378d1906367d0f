// tamsui as the host loads it through COM and calls it: a document sheet
// and a device sheet opened through compstui as the spooler opens them, and
// a print job through GDI, each checked against the host's record of its
// calls into tamsui; the document sheet's picture, with tamsui's user-size
// item in the host's tree.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "sheet_steps.h"
#include "ui_fixture.h"
#include "vplat/gdi.h"
#include "vplat/bytes.h"
#include "vplat/machine.h"
#include "vplat/user/driver.h"

using namespace tamsui_test;

namespace {

namespace ui = vplat::ui;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;
using vplat::testing::tab_titles;
using vplat::testing::tree_lines;

// The host making tamsui and sizing its DEVMODE part, then `then`.
std::vector<std::string> MadeThen(std::vector<std::string> then) {
  std::vector<std::string> lines = {"ui.create 0x00000000",      "ui.QueryInterface newer",
                                    "ui.PublishDriverInterface 0x00000000", "ui.GetInfo 1 0x00000000",
                                    "ui.DevMode 1 0x00000000",   "ui.DevMode 2 0x00000000"};
  lines.insert(lines.end(), then.begin(), then.end());
  return lines;
}

using HostCallsTest = SheetTest;

TEST_F(HostCallsTest, TheDocumentSheetCallsTamsuiInTheHostsOrder) {
  std::vector<std::u16string> tabs;
  EXPECT_EQ(CPSUI_CANCEL, Document({
                              [&](HWND frame) { tabs = tab_titles(frame); },
                              choose_tab(u"Paramètres détaillés"),
                              click_button(u"Cancel"),
                          }));
  // tamsui hides the host's document pages: its own tree sheet shows the
  // items, the host's tree does not show them a second time.
  EXPECT_EQ((std::vector<std::u16string>{u"Paramètres détaillés", u"Papier/sortie", u"Graphique", u"Disposition"}),
            tabs);
  // The host still hands tamsui its items, which no tree of the host shows.
  EXPECT_EQ(MadeThen({
                "ui.HideStandardUI 1 0x00000000",
                "ui.CommonUIProp 1 first 0x00000000",
                "ui.CommonUIProp 1 second 0x00000000",
                "ui.DocumentPropertySheets 0 0x00000000",
                "ui.DocumentPropertySheets 2 0x00000000",
                "ui.Release",
                "DllCanUnloadNow 0x00000000",
            }),
            Calls());
}

}  // namespace

namespace {

TEST_F(HostCallsTest, TheDeviceSheetCallsTamsuiInTheHostsOrderAndHidesTheInstallableOptions) {
  std::vector<std::string> tree;
  EXPECT_EQ(CPSUI_CANCEL, Device({
                              [&](HWND frame) { tree = tree_lines(current_page(frame)); },
                              click_button(u"Cancel"),
                          }));
  // The printer's name heads the tree; the installable options under it
  // are hidden, heading and all.
  EXPECT_EQ((std::vector<std::string>{"Orvo 7400 PS"}), tree);
  EXPECT_EQ(MadeThen({
                "ui.CommonUIProp 2 first 0x00000000",
                "ui.CommonUIProp 2 second 0x00000000",
                "ui.DevicePropertySheets 0 0x00000000",
                "ui.OEMCUIPCallback 10 answer 1",
                "ui.DevicePropertySheets 2 0x00000000",
                "ui.Release",
                "DllCanUnloadNow 0x00000000",
            }),
            Calls());
}

TEST_F(HostCallsTest, APrintJobCallsTamsuiInTheHostsOrder) {
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(nullptr, dc) << GetLastError();
  DOCINFOW info{sizeof(DOCINFOW), u"Letter", nullptr, nullptr, 0};
  EXPECT_GT(StartDocW(dc, &info), 0);
  EXPECT_GT(StartPage(dc), 0);
  EXPECT_TRUE(Rectangle(dc, 600, 600, 1800, 1200));
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  // The host makes tamsui at the first event of the DC and lets it go at
  // DOCUMENTEVENT_DELETEDC; tamsui handles the events of its DC's life and
  // of the document's start, and its own escape passes by as an event.
  EXPECT_EQ((std::vector<std::string>{
                "ui.create 0x00000000",
                "ui.QueryInterface newer",
                "ui.PublishDriverInterface 0x00000000",
                "ui.GetInfo 1 0x00000000",
                "ui.DocumentEvent 1 result 1 0x00000000",   // CREATEDCPRE
                "ui.DocumentEvent 2 result 1 0x00000000",   // CREATEDCPOST
                "ui.DocumentEvent 5 result 1 0x00000000",   // STARTDOCPRE
                "ui.DocumentEvent 11 result 0 0x00000000",  // ESCAPE: the job information
                "ui.DocumentEvent 13 result 1 0x00000000",  // STARTDOCPOST
                "ui.DocumentEvent 6 result 0 0x00000000",   // STARTPAGE
                "ui.DocumentEvent 7 result 0 0x00000000",   // ENDPAGE
                "ui.DocumentEvent 8 result 0 0x00000000",   // ENDDOCPRE
                "ui.DocumentEvent 12 result 0 0x00000000",  // ENDDOCPOST
                "ui.DocumentEvent 10 result 1 0x00000000",  // DELETEDC
                "ui.Release",
                "DllCanUnloadNow 0x00000000",
            }),
            Calls());
}

TEST_F(HostCallsTest, WithThePlugInsFeaturesOffItsDocumentEventsAreNotImplemented) {
  HANDLE printer = OpenPrinter();
  const DWORD all_off = 0xFFFFFFFF;
  ASSERT_EQ(ERROR_SUCCESS, SetPrinterDataW(printer, w(u"OEMDisablePSFeatures"), REG_DWORD,
                                           reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&all_off)), sizeof all_off));
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
  ASSERT_NE(nullptr, dc);
  DeleteDC(dc);
  const auto calls = Calls();
  EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "ui.DocumentEvent 1 result 0 0x80004001"));
}

}  // namespace

namespace {

// The same with a printer-function module whose model names "PageSize" as
// its user-size feature.
class UserSizeTest : public SheetTest {
 protected:
  void SetUp() override { SetUpMachine(TAMSUI_TEST_FUNCTIONS); }
};

TEST_F(UserSizeTest, TheUserSizeItemStaysInTheHostsTreeThatTamsuisOwnSheetHides) {
  std::vector<std::u16string> tabs;
  EXPECT_EQ(CPSUI_OK, Document({
                          [&](HWND frame) { tabs = tab_titles(frame); },
                          click_button(u"OK"),
                      }));
  // tamsui adds its item to the host's items; the host, told to hide its
  // document pages, shows no tree of them, so the item's callbacks never
  // come and OK writes no user size.
  EXPECT_EQ(tabs.end(), std::find(tabs.begin(), tabs.end(), u"Advanced"));
  const auto calls = Calls();
  EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "ui.CommonUIProp 1 second 0x00000000"));
  EXPECT_EQ(calls.end(), std::find_if(calls.begin(), calls.end(), [](const std::string& c) {
              return c.rfind("ui.OEMCUIPCallback", 0) == 0;
            }));
  DEVMODEW pub{};
  std::memcpy(&pub, devmode_.data(), sizeof pub);
  const std::span<std::uint8_t> whole(devmode_.data(), pub.dmSize + pub.dmDriverExtra);
  const auto part = pscommon::FindPrivateDevmode(whole);
  ASSERT_FALSE(part.empty());
  pscommon::DevmodeValues values(part, nullptr, nullptr);
  bool on = true;
  ASSERT_TRUE(values.GetFlag("$IntUserSize", &on));
  EXPECT_FALSE(on);
}

}  // namespace
