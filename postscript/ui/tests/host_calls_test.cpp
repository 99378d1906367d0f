// tamsui as the host loads it through COM and calls it: a document sheet
// and a device sheet opened through compstui as the spooler opens them, and
// a print job through GDI, each checked against the host's record of its
// calls into tamsui; the document sheet's picture, with tamsui's user-size
// item in the host's tree.
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "sheet_steps.h"
#include "ui_fixture.h"
#include "vplat/gdi.h"
#include "vplat/bytes.h"
#include "vplat/machine.h"
#include "vplat/pshost/oem_ps.h"
#include "vplat/pshost/plugin_ids.h"
#include "vplat/spooler.h"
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

// An older private part, its header and the body bytes set at their
// offsets; the rest of the body is zero.
struct OlderPart {
  const char* version;
  std::size_t size;
  std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> body;
};

std::vector<std::uint8_t> Le16(std::uint16_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
std::vector<std::uint8_t> Le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}
std::vector<std::uint8_t> Utf16(std::u16string_view text) {
  std::vector<std::uint8_t> out;
  for (char16_t c : text) out.insert(out.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)});
  out.insert(out.end(), {0, 0});
  return out;
}

std::vector<std::uint8_t> PartBytes(const OlderPart& part) {
  std::vector<std::uint8_t> bytes = Le32(static_cast<std::uint32_t>(part.size));
  bytes.insert(bytes.end(), {'Q', 'M', 'W', 'T'});
  bytes.insert(bytes.end(), part.version, part.version + 4);
  bytes.resize(part.size, 0);
  for (const auto& [offset, value] : part.body) std::copy(value.begin(), value.end(), bytes.begin() + 12 + offset);
  return bytes;
}

TEST_F(HostCallsTest, BothPlugInsConvertEveryOlderPrivatePartThroughTheChain) {
  // The host's own DEVMODE gives the public part and the host's part that
  // an older DEVMODE carries in front of the plug-in's.
  LONG needed = 0;
  EXPECT_FALSE(vplat::convert_devmode(kPrinter, nullptr, nullptr, &needed, CDM_DRIVER_DEFAULT));
  std::vector<std::uint8_t> defaults(static_cast<std::size_t>(needed));
  ASSERT_TRUE(vplat::convert_devmode(kPrinter, nullptr, reinterpret_cast<DEVMODEW*>(defaults.data()), &needed,
                                     CDM_DRIVER_DEFAULT));
  const auto& public_part = *reinterpret_cast<const DEVMODEW*>(defaults.data());
  const std::size_t host_end = defaults.size() - pscommon::kPrivateDevmodeSize;

  const struct {
    OlderPart part;
    WORD printer_type;
    DWORD flags;
    WORD tray;
    std::u16string document;
  } cases[] = {
      // 0010: the words at 132 and 134 are the monitor switches, the tray
      // code sits at 786; its text never reaches a current field.
      {{"0010", 800, {{0, Le16(7)}, {2, Utf16(u"Ancien")}, {132, Le16(1)}, {134, Le16(1)}, {786, Le16(0x0102)}}},
       7, 0x3, 0x0102, u""},
      // 0020: its flag word at 132, tray code at 136, and the 0030 fields
      // it already holds (the document name's two halves at 140 and 424).
      {{"0020", 516, {{0, Le16(8)}, {132, Le32(0x4 | 0x1)}, {136, Le16(0x0203)}, {140, Utf16(u"Plan")}}},
       8, 0x5, 0x0203, u"Plan"},
      // 0030 with Secure set: the document name joins its two texts.
      {{"0030", 776, {{0, Le16(9)}, {132, Le32(0x4 | 0x200)}, {136, Le16(0x0304)}, {140, Utf16(u"Plan")},
                      {424, Utf16(u"Q3")}, {450, Le16(0x0E1E)}}},
       9, 0x204, 0x0304, u"PlanQ3"},
  };
  const std::u16string tamsrend_path = std::u16string(vplat::kDriverDirectory) + u"\\tamsrend.dll";
  Install(TAMSUI_TEST_TAMSREND, u"tamsrend.dll");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part.version);
    const std::vector<std::uint8_t> older = PartBytes(c.part);
    std::vector<std::uint8_t> in(defaults.begin(), defaults.begin() + static_cast<std::ptrdiff_t>(host_end));
    in.insert(in.end(), older.begin(), older.end());
    vbytes::store_u16(in.data() + offsetof(DEVMODEW, dmDriverExtra),
                      static_cast<WORD>(in.size() - public_part.dmSize));

    // tamsui, as the host asks it for the spooler's conversion.
    std::vector<std::uint8_t> out(defaults.size());
    needed = static_cast<LONG>(out.size());
    ASSERT_TRUE(vplat::convert_devmode(kPrinter, reinterpret_cast<const DEVMODEW*>(in.data()),
                                       reinterpret_cast<DEVMODEW*>(out.data()), &needed, CDM_CONVERT));
    const std::span<const std::uint8_t> part(out.data() + host_end, pscommon::kPrivateDevmodeSize);
    ASSERT_TRUE(pscommon::IsCurrentPrivateDevmode(part));
    EXPECT_EQ(pscommon::GetDevmodePrinterType(part), c.printer_type);
    EXPECT_EQ(vbytes::load_u32(part.data() + 12 + 20), c.flags);
    EXPECT_EQ(pscommon::GetDevmodeTrayMediaCode(part), c.tray);
    WCHAR document[32] = {};
    std::memcpy(document, part.data() + 12 + 28, 50);
    EXPECT_EQ(std::u16string(document), c.document);

    // tamsrend, handed the same caller's DEVMODE, answers alike.
    HMODULE rend = LoadLibraryW(tamsrend_path.c_str());
    ASSERT_NE(rend, nullptr);
    const auto get = reinterpret_cast<PFN_DllGetClassObject>(GetProcAddress(rend, "DllGetClassObject"));
    IClassFactory* factory = nullptr;
    ASSERT_EQ(get(CLSID_OEMRENDER, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IPrintOemPS2* plugin = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemPS2, reinterpret_cast<void**>(&plugin)), S_OK);
    factory->Release();
    std::array<std::uint8_t, pscommon::kPrivateDevmodeSize> rendered{};
    ASSERT_TRUE(pscommon::InitPrivateDevmode(rendered));
    DEVMODEW public_out = public_part;
    OEMDMPARAM param{sizeof param, nullptr, OpenPrinter(), nullptr, reinterpret_cast<PDEVMODEW>(in.data()),
                     &public_out, in.data() + host_end, rendered.data(), static_cast<DWORD>(rendered.size())};
    EXPECT_EQ(plugin->DevMode(OEMDM_CONVERT, &param), S_OK);
    plugin->Release();
    FreeLibrary(rend);
    EXPECT_TRUE(std::equal(rendered.begin(), rendered.end(), part.begin()));
  }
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
