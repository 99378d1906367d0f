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
                              choose_tab(u"Advanced"),
                              click_button(u"Cancel"),
                          }));
  EXPECT_EQ((std::vector<std::u16string>{u"Advanced", u"Paramètres détaillés", u"Papier/sortie", u"Graphique",
                                         u"Disposition"}),
            tabs);
  // The sheet opens on the paper tab; the host's tree shows when its tab
  // is chosen.
  EXPECT_EQ(MadeThen({
                "ui.HideStandardUI 1 0x00000000",
                "ui.CommonUIProp 1 first 0x00000000",
                "ui.CommonUIProp 1 second 0x00000000",
                "ui.DocumentPropertySheets 0 0x00000000",
                "ui.OEMCUIPCallback 10 answer 0",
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

TEST_F(UserSizeTest, TheUserSizeItemFollowsTheHostsPaperSizeAndReachesThePrivateDevmode) {
  std::vector<std::string> before;
  std::vector<std::string> chosen;
  std::vector<std::string> after;
  EXPECT_EQ(CPSUI_OK,
            Document({
                choose_tab(u"Advanced"),
                [&](HWND frame) { before = tree_lines(current_page(frame)); },
                ChooseItem(u"User paper size: PostScript Custom Page Size"),
                [&](HWND frame) {
                  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(current_page(frame), 1002)));
                  chosen = tree_lines(current_page(frame));
                },
                // The host's paper size on its custom size enables the item.
                ChooseItem(u"Paper Size: A4"),
                ChooseOption(u"PostScript Custom Page Size"),
                ChooseItem(u"User paper size: PostScript Custom Page Size"),
                [&](HWND frame) {
                  after = tree_lines(current_page(frame));
                  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(current_page(frame), 1002)));
                },
                SavePicture("document_sheet_user_size.png"),
                click_button(u"OK"),
            }));
  // tamsui's one item comes after the host's, one level further in. While
  // the host's paper is not its custom size, the item is disabled and keeps
  // its choice.
  ASSERT_FALSE(before.empty());
  EXPECT_EQ("      User paper size: PostScript Custom Page Size", before.back());
  EXPECT_EQ(before.back(), chosen.back());
  EXPECT_EQ("      User paper size: PostScript Custom Page Size", after.back());
  EXPECT_NE(after.end(), std::find(after.begin(), after.end(), "    Paper Size: PostScript Custom Page Size"));
  // The host hands every event of its tree to tamsui's callback; OK
  // applies (6), then the sheet's result (3) and its end (2) follow.
  EXPECT_EQ(MadeThen({
                "ui.HideStandardUI 1 0x00000000",
                "ui.CommonUIProp 1 first 0x00000000",
                "ui.CommonUIProp 1 second 0x00000000",
                "ui.DocumentPropertySheets 0 0x00000000",
                "ui.OEMCUIPCallback 10 answer 0",  // the tree shows
                "ui.OEMCUIPCallback 7 answer 0",   // the user-size item
                "ui.OEMCUIPCallback 7 answer 0",   // the paper size
                "ui.OEMCUIPCallback 0 answer 0",   // its custom size chosen
                "ui.OEMCUIPCallback 7 answer 0",   // the user-size item again
                "ui.OEMCUIPCallback 11 answer 0",  // the tree lets go
                "ui.OEMCUIPCallback 6 answer 4",   // applied
                "ui.DocumentPropertySheets 3 0x00000000",
                "ui.DocumentPropertySheets 3 0x00000000",  // the paper tab's result
                "ui.DocumentPropertySheets 2 0x00000000",
                "ui.Release",
                "DllCanUnloadNow 0x00000000",
            }),
            Calls());

  // The private part behind the public part and the host's: the user size
  // on, its name, and the host's custom size in points.
  DEVMODEW pub{};
  std::memcpy(&pub, devmode_.data(), sizeof pub);
  const std::span<std::uint8_t> whole(devmode_.data(), pub.dmSize + pub.dmDriverExtra);
  const auto part = pscommon::FindPrivateDevmode(whole);
  ASSERT_FALSE(part.empty());
  pscommon::DevmodeValues values(part, nullptr, nullptr);
  bool on = false;
  ASSERT_TRUE(values.GetFlag("$IntUserSize", &on));
  EXPECT_TRUE(on);
  WCHAR name[32] = {};
  ASSERT_TRUE(values.Get("$IntUserSizeName", pscommon::KeywordValueType::WideText, name, sizeof name));
  EXPECT_EQ(std::u16string(u"PostScript Custom Page Size"), std::u16string(name));
  const std::uint32_t width_um = vbytes::load_u32(devmode_.data() + pub.dmSize + 0x1C);
  const std::uint32_t height_um = vbytes::load_u32(devmode_.data() + pub.dmSize + 0x20);
  int width = 0;
  int height = 0;
  ASSERT_TRUE(values.GetNumber("$IntUserPtWidth", &width));
  ASSERT_TRUE(values.GetNumber("$IntUserPtHeight", &height));
  EXPECT_GT(width_um, 0u);
  EXPECT_EQ(static_cast<int>((width_um * 72 + 12700) / 25400), width);
  EXPECT_EQ(static_cast<int>((height_um * 72 + 12700) / 25400), height);
}

}  // namespace
