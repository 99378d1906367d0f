// The host's document and device sheets with the test plug-in, opened
// through compstui as the spooler opens them and worked by a user: the
// order of the host's calls, the item tree and what its callbacks hear, the
// DEVMODE written back, and the plug-in module released when the sheet goes.
#include <cstring>

#include "host_fixture.h"
#include "pshost/core/settings.h"
#include "sheet_steps.h"
#include "system_modules.h"
#include "vplat/bytes.h"
#include "vplat/fault.h"
#include "vplat/pshost/oem_ui.h"

using namespace pshost_test;

namespace {

namespace ui = vplat::ui;
using vplat::testing::chosen_tab;
using vplat::testing::choose_tab;
using vplat::testing::click_button;
using vplat::testing::current_page;
using vplat::testing::SheetSteps;
using vplat::testing::tab_titles;
using vplat::testing::tree_lines;
using vplat::testing::tree_view;

// Chooses an item of the current page's tree by its text.
SheetSteps::Step choose_item(const char16_t* text) {
  // Tree texts carry the item's present value, as in "Paper Size: A4", so a step must name the
  // value the item has when the step runs. The pointer is copied into the step, which runs only
  // once the sheet is up, so the text must live that long; string literals do.
  return [text](HWND frame) { EXPECT_TRUE(ui::choose(tree_view(current_page(frame)), text)); };
}

// Chooses an option of the chosen item in the tree page's list.
SheetSteps::Step choose_option(const char16_t* text) {
  // The list, control 1002, belongs to the item chosen last, so this step must come after a
  // choose_item step on the same page.
  return [text](HWND frame) { EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), 1002), text)); };
}

// Each test gets an open printer, compstui's entry point and an output buffer for the DEVMODE.
// document() and device() run a whole sheet before they return, so a test looks at live windows
// inside its steps and compares what it gathered, the log and the buffer afterwards.
class SheetTest : public HostTest {
 protected:
  // SetUp stores this buffer's address and size in header_, so it must not be resized after that.
  // It has to hold the public DEVMODEW, the host's part and the plug-in's 16 bytes together.
  std::vector<BYTE> out_ = std::vector<BYTE>(4096);
  DOCUMENTPROPERTYHEADER header_{};
  HANDLE printer_ = nullptr;
  // Points into the module held by compstui_module_, so it can be called only until TearDown frees
  // that module.
  PFN_CommonPropertySheetUIW compstui_ = nullptr;
  HMODULE compstui_module_ = nullptr;

  // The system modules go in before LoadLibraryW asks for compstui.dll. A failed ASSERT here skips
  // the test's body but not TearDown, which is why TearDown tests the handles for null before
  // letting them go.
  void SetUp() override {
    HostTest::SetUp();
    std::string error;
    ASSERT_TRUE(vplat::system::install_system_modules(&error)) << error;
    compstui_module_ = LoadLibraryW(u"compstui.dll");
    compstui_ = reinterpret_cast<PFN_CommonPropertySheetUIW>(GetProcAddress(compstui_module_, "CommonPropertySheetUIW"));
    ASSERT_NE(nullptr, compstui_);
    printer_ = open_printer();
    header_.cbSize = sizeof header_;
    header_.hPrinter = printer_;
    header_.pszPrinterName = w(kPrinter);
    header_.pdmOut = reinterpret_cast<PDEVMODEW>(out_.data());
    header_.cbOut = static_cast<DWORD>(out_.size());
    // Only an output buffer is asked for: header_ starts zeroed and no input DEVMODE is set, so
    // what a test finds in out_ was written by the sheet.
    header_.fMode = DM_OUT_BUFFER;
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    if (compstui_module_) FreeLibrary(compstui_module_);
    // A sheet or box that a failed step left open would otherwise still be among the top-level
    // windows when the next test starts.
    for (HWND h : ui::top_level_windows()) DestroyWindow(h);
    HostTest::TearDown();
  }

  LONG document(std::vector<SheetSteps::Step> steps) {
    // The steps object has to exist before compstui is called and live until it returns, because
    // the call runs the sheet to its end and the steps work it from within. Tests compare the
    // returned CPSUI_OK or CPSUI_CANCEL; `result` is there only because the call takes a place for
    // it.
    SheetSteps s(std::move(steps));
    DWORD result = 0;
    return compstui_(nullptr, document_sheets_, reinterpret_cast<LPARAM>(&header_), &result);
  }
  // The header comes from the caller, unlike document()'s shared one, because the device tests
  // differ in its flags: 0 for a user who may change the printer, DPS_NOPERMISSION for one who may
  // not.
  LONG device(DEVICEPROPERTYHEADER& header, std::vector<SheetSteps::Step> steps) {
    SheetSteps s(std::move(steps));
    DWORD result = 0;
    return compstui_(nullptr, device_sheets_, reinterpret_cast<LPARAM>(&header), &result);
  }
  // Makes the printer's own defaults print two-sided.
  bool print_two_sided_by_default() {
    auto dm = full_devmode();
    auto* pub = reinterpret_cast<DEVMODEW*>(dm.data());
    pub->dmDuplex = DMDUP_VERTICAL;
    // A DEVMODE field counts only when its bit in dmFields is set; without DM_DUPLEX the new
    // dmDuplex could be passed over.
    pub->dmFields |= DM_DUPLEX;
    // The structure holds only a pointer into `dm`, so that buffer must stay alive until
    // SetPrinterW returns. Level 8 sets the defaults of the printer itself, where level 9 would
    // set those of one user.
    PRINTER_INFO_8W defaults{pub};
    return SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&defaults), 0) != FALSE;
  }
};

// The pixels of a colour in a window's picture.
int count_colour(HWND window, COLORREF colour) {
  // The snapshot is the caller's to delete. With no picture the count is -1, which a test can tell
  // from a picture without the colour, whose count is 0.
  HBITMAP picture = ui::snapshot(window);
  if (!picture) return -1;
  BITMAP info{};
  GetObjectW(picture, sizeof info, &info);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, picture);
  int n = 0;
  for (int y = 0; y < info.bmHeight; ++y)
    for (int x = 0; x < info.bmWidth; ++x) n += GetPixel(dc, x, y) == colour ? 1 : 0;
  // GDI does not delete a bitmap that is still selected into a device context, so the old one goes
  // back first.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(picture);
  return n;
}

// The log's lines after the plug-in added its sheet at INIT.
std::vector<std::string> after_init(const std::vector<std::string>& log) {
  // When the line is missing the whole log comes back, so the comparison that follows fails and
  // shows what was logged instead of an empty list.
  auto it = std::find(log.begin(), log.end(), "ui.added its sheet yes");
  return it == log.end() ? log : std::vector<std::string>(it + 1, log.end());
}

TEST_F(SheetTest, TheDocumentSheetCallsThePlugInInTheHostsOrder) {
  // A plug-in that keeps the standard pages: the host's tree shows.
  vplat::set_machine_fact("vpstest.hide", "0");
  std::vector<std::string> tree;
  std::vector<std::u16string> tabs;
  HWND custom_size = nullptr;
  std::u16string custom_size_text(32, u'\0');
  // The windows are gone once document() returns, so the steps copy titles, tree lines and the
  // button's text into locals captured by reference. The tree is read after the tab is chosen,
  // since tree_lines works on the page then in front.
  EXPECT_EQ(CPSUI_CANCEL, document({
                              choose_tab(u"Advanced"),
                              [&](HWND frame) {
                                tabs = tab_titles(frame);
                                tree = tree_lines(current_page(frame));
                              },
                              choose_item(u"Paper Size: A4"),
                              [&](HWND frame) {
                                custom_size = GetDlgItem(current_page(frame), 1010);
                                // The string starts as 32 null characters. Cutting it to the
                                // length GetWindowTextW returns drops the terminator and the rest,
                                // so "Custom Page Size..." becomes 19 characters and can equal the
                                // literal.
                                custom_size_text.resize(static_cast<std::size_t>(
                                    GetWindowTextW(custom_size, custom_size_text.data(), 32)));
                                EXPECT_TRUE(IsWindowVisible(custom_size));
                              },
                              click_button(u"Cancel"),
                          }));
  EXPECT_EQ((std::vector<std::u16string>{u"Layout", u"Paper/Quality", u"Advanced", u"Plug-in"}), tabs);
  // An assertion that ends the test, because begin() + 4 and back() below are not valid on a
  // shorter tree.
  ASSERT_GT(tree.size(), 4u);
  EXPECT_EQ((std::vector<std::string>{"Orvo 7400 PS", "  Document Options", "    Paper Size: A4",
                                      "    Paper Source: Cassette 1"}),
            std::vector<std::string>(tree.begin(), tree.begin() + 4));
  // The plug-in's item comes last; installable options belong to the device sheet.
  EXPECT_EQ("    Test Option: Off", tree.back());
  EXPECT_EQ(tree.end(), std::find_if(tree.begin(), tree.end(),
                                     [](const std::string& l) { return l.find("Optional Paper Trays") != l.npos; }));
  // The paper size item carries the custom size button, named by the
  // host's own string.
  EXPECT_EQ(u"Custom Page Size...", custom_size_text);

  const auto l = log();
  // Counts the lines that start with at least four spaces, rfind at position 0 being a prefix
  // test, and takes off one for the plug-in's own item at the end. With 10 such lines host_items
  // is 9, and the log line expected below says 11.
  const auto host_items = std::count_if(tree.begin(), tree.end(), [](const std::string& t) { return t.rfind("    ", 0) == 0; }) - 1;
  // The whole log is compared, so an added, missing or moved call fails the test. Cancel brings
  // DocumentPropertySheets 2 with no 3 before it, whereas OK brings 3 and then 2.
  EXPECT_EQ(ui_plugin_made({
                "ui.HideStandardUI 1",
                "ui.CommonUIProp 1 first, host items " + std::to_string(host_items + 2),
                "ui.CommonUIProp 1 second, items 1",
                "ui.DocumentPropertySheets 0",
                "ui.core Duplex 0x00000000 None",
                "ui.sheet part value 7",
                "ui.added its sheet yes",
                // The layout page shows itself and goes for the tree page,
                // then the user chooses the paper size.
                "ui.callback reason 10 item -",
                "ui.callback reason 11 item -",
                "ui.callback reason 10 item -",
                "ui.callback reason 7 item PageSize",
                "ui.DocumentPropertySheets 2",
                "ui.destroyed",
                "DllCanUnloadNow S_OK",
            }),
            l);
}

TEST_F(SheetTest, ItemChangesReachTheDevmodeAndThePlugInGoesWithTheSheet) {
  vplat::set_machine_fact("vpstest.hide", "0");
  std::vector<std::string> tree;
  // Each choose_item names the value from before the change. After "Short Edge" is chosen the line
  // reads "Duplex: Short Edge", so a later step looking for "Duplex: Off" would find nothing.
  EXPECT_EQ(CPSUI_OK, document({
                          choose_tab(u"Advanced"),
                          choose_item(u"Duplex: Off"),
                          choose_option(u"Short Edge"),
                          choose_item(u"Test Option: Off"),
                          choose_option(u"On"),
                          [&](HWND frame) { tree = tree_lines(current_page(frame)); },
                          click_button(u"OK"),
                      }));
  EXPECT_NE(tree.end(), std::find(tree.begin(), tree.end(), "    Duplex: Short Edge"));
  EXPECT_NE(tree.end(), std::find(tree.begin(), tree.end(), "    Test Option: On"));
  // In the callbacks, choosing an item gives reason 7 and choosing one of its options gives reason
  // 0, so the two pairs of steps above leave 7, 0 for Duplex and 7, 0 for the plug-in's item.
  const std::vector<std::string> expected = {
      "ui.callback reason 10 item -",
      "ui.callback reason 11 item -",
      "ui.callback reason 10 item -",
      "ui.callback reason 7 item Duplex",
      "ui.callback reason 0 item Duplex",
      "ui.callback reason 7 item (plug-in)",
      "ui.callback reason 0 item (plug-in)",
      // OK: the tree lets go and the sheet's first page (the layout page)
      // applies; compstui then tells the host's sheet function the result,
      // which the host hands to the plug-in.
      "ui.callback reason 11 item (plug-in)",
      "ui.callback reason 6 item -",
      "ui.DocumentPropertySheets 3",
      "ui.DocumentPropertySheets 2",
      "ui.destroyed",
      "DllCanUnloadNow S_OK",
  };
  // Only the lines after INIT are compared here; the test of the host's order covers the ones
  // before.
  EXPECT_EQ(expected, after_init(log()));
  // Nothing of the plug-in is left, so its module went.
  EXPECT_FALSE(plugin_loaded());

  // The caller's DEVMODE: the public part, the host's part, the plug-in's.
  DEVMODEW pub{};
  // The buffer is plain bytes, so the public part is copied out rather than read through a cast
  // pointer.
  std::memcpy(&pub, out_.data(), sizeof pub);
  // Binding on the short edge is DMDUP_HORIZONTAL in a DEVMODE, and on the long edge
  // DMDUP_VERTICAL; the names are easily swapped.
  EXPECT_EQ(DMDUP_HORIZONTAL, pub.dmDuplex);
  EXPECT_EQ(vplat::pshost::kHostPartSize + 16, pub.dmDriverExtra);
  EXPECT_EQ(vplat::pshost::kHostPartSignature, vbytes::load_u32(out_.data() + sizeof pub));
  // The parts lie one after another: the public DEVMODEW, kHostPartSize bytes of the host, then 16
  // bytes of the plug-in. Offset 12 in the last part is therefore its final four bytes.
  EXPECT_EQ(42u, vbytes::load_u32(out_.data() + sizeof pub + vplat::pshost::kHostPartSize + 12));
}

TEST_F(SheetTest, APlugInThatCannotBeUnloadedKeepsItsModule) {
  // With this fact set the plug-in answers S_FALSE when asked whether it can be unloaded, and the
  // host must then leave the module loaded even though the sheet has gone.
  vplat::set_machine_fact("vpstest.keep", "1");
  EXPECT_EQ(CPSUI_CANCEL, document({click_button(u"Cancel")}));
  EXPECT_TRUE(logged("DllCanUnloadNow S_FALSE"));
  EXPECT_TRUE(plugin_loaded());
}

TEST_F(SheetTest, WhatThePlugInAsksDecidesTheStandardPagesAndTheCallsItGets) {
  struct Case {
    const char* what;
    const char* hide;
    const char* v1;
    std::vector<std::u16string> tabs;
    bool asked_to_hide;
  };
  // The third case still asks for hiding with "1", yet all the standard pages are expected: a
  // plug-in of the first interface is never asked HideStandardUI, so its wish has no way to reach
  // the host.
  const Case cases[] = {
      // The plug-in shows the document's items in its own sheet: the host's
      // tree would show them a second time.
      {"a plug-in that hides them", "1", "0", {u"Plug-in"}, true},
      {"a plug-in that keeps them", "0", "0", {u"Layout", u"Paper/Quality", u"Advanced", u"Plug-in"}, true},
      {"a plug-in of the first interface", "1", "1", {u"Layout", u"Paper/Quality", u"Advanced", u"Plug-in"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both facts are set on each pass so that no case depends on what the one before it left.
    vplat::set_machine_fact("vpstest.hide", c.hide);
    vplat::set_machine_fact("vpstest.v1", c.v1);
    // logged() looks through the whole log, so without this the call to HideStandardUI in the
    // first case would still be found in the third, which expects none.
    clear_log();
    std::vector<std::u16string> tabs;
    document({[&](HWND frame) { tabs = tab_titles(frame); }, click_button(u"Cancel")});
    EXPECT_EQ(c.tabs, tabs);
    // Checks both ways: the line must be there when the plug-in should have been asked and absent
    // when it should not.
    EXPECT_EQ(c.asked_to_hide, logged("ui.HideStandardUI 1"));
    // CommonUIProp is the first interface's; every plug-in gets it.
    EXPECT_TRUE(logged("ui.CommonUIProp 1 second, items 1"));
  }
}

TEST_F(SheetTest, TheHostRecordsItsCallsIntoThePlugInWhenAsked) {
  // Opens the file again on each call, so it shows what has been recorded up to then. If the file
  // does not exist the stream fails at once and the result is empty, which is what the first check
  // expects with recording off.
  const auto recorded = [] {
    std::vector<std::string> lines;
    std::ifstream in(*vplat::map_path(u"c:\\pshost-calls.log"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  };
  document({click_button(u"Cancel")});
  EXPECT_TRUE(recorded().empty());
  vplat::set_machine_fact("pshost.record", "1");
  // Makes the last recorded answer 0x00000001, which is S_FALSE, so the recording is seen to carry
  // an answer other than zero.
  vplat::set_machine_fact("vpstest.keep", "1");
  document({click_button(u"Cancel")});
  // Each call with its mode or reason and the plug-in's answer, in the
  // order of the plug-in's own log.
  EXPECT_EQ((std::vector<std::string>{
                "ui.create 0x00000000",
                "ui.QueryInterface newer",
                "ui.PublishDriverInterface 0x00000000",
                "ui.GetInfo 1 0x00000000",
                "ui.DevMode 1 0x00000000",
                "ui.DevMode 2 0x00000000",
                "ui.HideStandardUI 1 0x00000000",
                "ui.CommonUIProp 1 first 0x00000000",
                "ui.CommonUIProp 1 second 0x00000000",
                "ui.DocumentPropertySheets 0 0x00000000",
                // The plug-in hides the standard pages: no tree of the host's calls back.
                "ui.DocumentPropertySheets 2 0x00000000",
                "ui.Release",
                "DllCanUnloadNow 0x00000001",
            }),
            recorded());
}

TEST_F(SheetTest, APlugInWithoutItemsOfItsOwnIsStillCalledToFillTheTree) {
  vplat::set_machine_fact("vpstest.hide", "0");
  vplat::set_machine_fact("vpstest.items", "0");
  std::vector<std::string> tree;
  document({choose_tab(u"Advanced"), [&](HWND frame) { tree = tree_lines(current_page(frame)); },
            click_button(u"Cancel")});
  // The second call is made even though the plug-in has no items to give; a host that skipped it
  // on a count of 0 would fail here.
  EXPECT_TRUE(logged("ui.CommonUIProp 1 second, items 0"));
  // An empty tree would satisfy the next check without proving anything, so the test first makes
  // sure that the tree was read.
  ASSERT_GT(tree.size(), 4u);
  EXPECT_EQ(tree.end(), std::find(tree.begin(), tree.end(), "    Test Option: Off"));
}

TEST_F(SheetTest, TheStandardDocumentPagesShowTheirItemsAsRows) {
  vplat::set_machine_fact("vpstest.hide", "0");
  std::vector<std::u16string> labels;
  EXPECT_EQ(CPSUI_OK, document({
                          [&](HWND frame) {
                            // No tab is chosen beforehand: the layout page is the one the sheet
                            // opens on.
                            EXPECT_EQ(u"Layout", chosen_tab(frame));
                            // The lambda captures nothing because EnumChildWindows takes a plain
                            // function pointer; the vector travels in the LPARAM instead.
                            // Returning TRUE keeps the enumeration going.
                            const auto add = [](HWND w, LPARAM p) -> BOOL {
                              char16_t c[32] = {};
                              GetClassNameW(w, c, 32);
                              char16_t t[64] = {};
                              GetWindowTextW(w, t, 64);
                              if (std::u16string(c) == u"Static") reinterpret_cast<std::vector<std::u16string>*>(p)->push_back(t);
                              return TRUE;
                            };
                            EnumChildWindows(current_page(frame), add, reinterpret_cast<LPARAM>(&labels));
                            // Duplex is the first row's combo box.
                            EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), 1101), u"Long Edge"));
                          },
                          click_button(u"OK"),
                      }));
  // The labels are compared in the order the windows are enumerated, and a further static control
  // on the page would fail the test too.
  EXPECT_EQ((std::vector<std::u16string>{u"Duplex", u"Orientation", u"Pages per Sheet"}), labels);
  DEVMODEW pub{};
  std::memcpy(&pub, out_.data(), sizeof pub);
  EXPECT_EQ(DMDUP_VERTICAL, pub.dmDuplex);
}

TEST_F(SheetTest, OptionsThePlugInSetsShowInTheHostsItems) {
  vplat::set_machine_fact("vpstest.hide", "0");
  // The plug-in sets options by keyword, "Duplex" and "DuplexTumble", while the tree shows the
  // same choice by its display text, "Duplex: Short Edge".
  vplat::set_machine_fact("vpstest.set", "Duplex DuplexTumble");
  std::vector<std::string> tree;
  document({choose_tab(u"Advanced"), [&](HWND frame) { tree = tree_lines(current_page(frame)); },
            click_button(u"Cancel")});
  EXPECT_TRUE(logged("ui.core SetOptions 0x00000000 result 0"));
  EXPECT_NE(tree.end(), std::find(tree.begin(), tree.end(), "    Duplex: Short Edge"));

  // A document sheet does not set installable options.
  vplat::set_machine_fact("vpstest.set", "Option1 1TrayModule");
  clear_log();
  document({click_button(u"Cancel")});
  // 0x80070057 is E_INVALIDARG: the call itself is turned down.
  EXPECT_TRUE(logged("ui.core SetOptions 0x80070057 result 0"));
}

TEST_F(SheetTest, TheDeviceSheetKeepsInstallableOptionsInPrinterData) {
  // The plug-in makes this change itself while the sheet is being set up. That is why the first
  // step already finds "2 Tray Module" in the tree before the user has chosen anything.
  vplat::set_machine_fact("vpstest.update", "Option1 2");
  DEVICEPROPERTYHEADER header{sizeof(DEVICEPROPERTYHEADER), 0, printer_, w(kPrinter)};
  std::vector<std::string> tree;
  std::vector<std::u16string> tabs;
  EXPECT_EQ(CPSUI_OK, device(header, {
                                         [&](HWND frame) {
                                           tabs = tab_titles(frame);
                                           tree = tree_lines(current_page(frame));
                                         },
                                         choose_item(u"Optional Paper Trays: 2 Tray Module"),
                                         click_button(u"OK"),
                                     }));
  // compstui names the heading the host gives by compstui's own text.
  EXPECT_EQ((std::vector<std::u16string>{u"Advanced"}), tabs);
  // Guards tree[1] and tree[2] below.
  ASSERT_GE(tree.size(), 3u);
  EXPECT_EQ("  Installable Options", tree[1]);
  EXPECT_EQ("    Optional Paper Trays: 2 Tray Module", tree[2]);
  // The colon matters: the device tree has a "Duplex Unit:" item, which must not be taken for the
  // document's "Duplex:".
  EXPECT_EQ(tree.end(), std::find_if(tree.begin(), tree.end(),
                                     [](const std::string& l) { return l.rfind("    Duplex:", 0) == 0; }));
  // Unlike the document test, nothing is taken off or added: the count of indented lines is the
  // number expected in the log.
  const auto host_items = std::count_if(tree.begin(), tree.end(), [](const std::string& t) { return t.rfind("    ", 0) == 0; });
  // There is a single page, so reason 10 comes once. The user's choice of the item gives 7 and OK
  // gives 11 and 6, then the sheet function hears 3 and 2.
  const std::vector<std::string> expected = ui_plugin_made({
      "ui.CommonUIProp 2 first, host items " + std::to_string(host_items),
      "ui.CommonUIProp 2 second, items 1",
      "ui.DevicePropertySheets 0",
      "ui.core DrvUpdateUISetting 0x00000000",
      "ui.callback reason 10 item -",
      "ui.callback reason 7 item Option1",
      "ui.callback reason 11 item Option1",
      "ui.callback reason 6 item Option1",
      "ui.DevicePropertySheets 3",
      "ui.DevicePropertySheets 2",
      "ui.destroyed",
      "DllCanUnloadNow S_OK",
  });
  EXPECT_EQ(expected, log());
  // The options are read again from the printer, so this sees what was stored. The value is the
  // keyword "2TrayModule", not the text shown in the tree.
  EXPECT_EQ("2TrayModule", installed_options(printer_)->option("Option1"));
}

TEST_F(SheetTest, WithoutPermissionTheDeviceSheetWritesNothing) {
  vplat::set_machine_fact("vpstest.update", "Option1 2");
  // The plug-in makes the same update as in the test above, so the tree shows two trays here as
  // well; only the flag differs, and it must keep OK from storing them.
  DEVICEPROPERTYHEADER header{sizeof(DEVICEPROPERTYHEADER), DPS_NOPERMISSION, printer_, w(kPrinter)};
  EXPECT_EQ(CPSUI_OK, device(header, {
                                         choose_item(u"Optional Paper Trays: 2 Tray Module"),
                                         [](HWND frame) {
                                           // The options cannot be changed.
                                           EXPECT_FALSE(IsWindowEnabled(GetDlgItem(current_page(frame), 1002)));
                                         },
                                         click_button(u"OK"),
                                     }));
  std::u16string name = u"FeatureKeyword";
  DWORD type = 0, needed = 0;
  BYTE data[8];
  // Eight bytes are enough because no value is expected. Had one been stored, the call would give
  // success or, for a longer value, ERROR_MORE_DATA, and either would fail the check.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetPrinterDataW(printer_, name.data(), &type, data, sizeof data, &needed));
}

TEST_F(SheetTest, TheDeviceSheetRefusesAnOptionThePrintersDefaultsRuleOut) {
  // Has to happen before the sheet opens, since the refusal comes from the clash between the
  // printer's "Duplex: Long Edge" and a missing duplex unit.
  ASSERT_TRUE(print_two_sided_by_default()) << GetLastError();

  const std::filesystem::path pictures = std::filesystem::path(VPSHOST_PAGES_DIR) / "device_sheet";
  std::filesystem::create_directories(pictures);
  DEVICEPROPERTYHEADER header{sizeof(DEVICEPROPERTYHEADER), 0, printer_, w(kPrinter)};
  bool refused = false;
  int marked = 0;
  std::vector<std::string> tree;
  EXPECT_EQ(CPSUI_OK, device(header, {
                                         choose_item(u"Duplex Unit: Installed"),
                                         // "Not Installed" carries the mark of an option ruled out.
                                         [&](HWND frame) {
                                           marked = count_colour(GetDlgItem(current_page(frame), 1002), RGB(208, 0, 0));
                                           std::string error;
                                           EXPECT_TRUE(ui::save_png(frame, pictures / "marked.png", &error)) << error;
                                         },
                                         [&](HWND frame) {
                                           // The script must be in place before the option is
                                           // chosen: the refusal is a modal box, so ui::choose
                                           // does not come back until something closes it. The
                                           // script reads the text, saves a picture and presses
                                           // OK.
                                           ui::ScopedModalScript box([&](HWND dialog) {
                                             refused = ui::find_text(dialog,
                                                                     u"Duplex Unit: Not Installed cannot be used with "
                                                                     u"Duplex: Long Edge.") != nullptr;
                                             std::string error;
                                             EXPECT_TRUE(ui::save_png(dialog, pictures / "refusal.png", &error)) << error;
                                             return ui::click(GetDlgItem(dialog, IDOK));
                                           });
                                           EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), 1002), u"Not Installed"));
                                         },
                                         [&](HWND frame) {
                                           tree = tree_lines(current_page(frame));
                                           std::string error;
                                           EXPECT_TRUE(ui::save_png(frame, pictures / "after.png", &error)) << error;
                                         },
                                         click_button(u"OK"),
                                     }));
  EXPECT_TRUE(refused);
  // The mark is drawn in RGB(208, 0, 0), and more than ten pixels of it are wanted so that a stray
  // one does not count. A failed snapshot gives -1 and fails as well.
  EXPECT_GT(marked, 10);
  // The unit stays installed, in the sheet and in printer data.
  EXPECT_NE(tree.end(), std::find(tree.begin(), tree.end(), "    Duplex Unit: Installed"));
  // "True" is the keyword stored for what the sheet shows as "Installed".
  EXPECT_EQ("True", installed_options(printer_)->option("Option3"));
}

TEST_F(SheetTest, TheDeviceSheetKeepsTheDuplexUnitWhenThePrintersDefaultsCannotBeRead) {
  ASSERT_TRUE(print_two_sided_by_default()) << GetLastError();
  // The user takes the unit away and presses OK.
  auto take_unit_away = [&] {
    DEVICEPROPERTYHEADER header{sizeof(DEVICEPROPERTYHEADER), 0, printer_, w(kPrinter)};
    return device(header, {choose_item(u"Duplex Unit: Installed"),
                           [](HWND frame) {
                             // Closes the refusal if one appears. The results of the choice and of
                             // the sheet are not checked here, because a failed read may keep the
                             // sheet from opening; the callers look at the stored option instead.
                             ui::ScopedModalScript box([](HWND dialog) { return ui::click(GetDlgItem(dialog, IDOK)); });
                             ui::choose(GetDlgItem(current_page(frame), 1002), u"Not Installed");
                           },
                           click_button(u"OK")});
  };
  // The first run has no failure in it and serves to count the reads of the printer, so the
  // counter has to start from zero just before it.
  vplat::reset_call_counts();
  take_unit_away();
  const unsigned long reads = vplat::call_count("GetPrinterW");
  // With no reads counted the loop below would not run at all and the test would pass without
  // trying anything.
  ASSERT_GT(reads, 0u);
  // Whichever read of the printer fails, the sheet either does not open or
  // weighs the choice against the printer's two-sided default.
  for (unsigned long k = 0; k < reads; ++k) {
    SCOPED_TRACE("GetPrinterW failing after " + std::to_string(k) + " calls");
    vplat::ScopedFailure failure("GetPrinterW", 0, 1, static_cast<int>(k));
    take_unit_away();
    EXPECT_EQ("True", installed_options(printer_)->option("Option3"));
  }
}

TEST_F(SheetTest, TheDocumentTreeRefusesAConstrainedPairAndMarksWhatIsRuledOut) {
  // A plug-in that keeps the standard pages: the host's tree shows the
  // document's items.
  vplat::set_machine_fact("vpstest.hide", "0");
  // Without a finisher the printer cannot staple.
  std::vector<std::u16string> refusals;
  // Both sheets below add to the same list, so the final comparison checks the texts, their order
  // and that no other refusal was met by these steps.
  auto refusal = [&](HWND dialog) {
    // The box's text is its static control 0xFFFF.
    refusals.push_back(vplat::testing::window_text(GetDlgItem(dialog, 0xFFFF)));
    return ui::click(GetDlgItem(dialog, IDOK));
  };
  auto choose_refused = [&](const char16_t* option) {
    // The option is captured by value because the parameter is gone when the step runs; the
    // refusal script is a local of the test and outlives both sheets, so a reference will do.
    return [&, option](HWND frame) {
      ui::ScopedModalScript box(refusal);
      EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), 1002), option));
    };
  };
  document({choose_tab(u"Advanced"), choose_item(u"Staple: None"), choose_refused(u"Upper Left Single Port"),
            click_button(u"Cancel")});
  // With one, stapling rules out A5.
  auto installed = installed_options(printer_);
  ASSERT_TRUE(installed->set_option(*installed->features().find("OROutputOptions"), "Finisher"));
  // The finisher must be saved to the printer before the second sheet opens, since that sheet does
  // not see this object, only what the printer holds.
  ASSERT_TRUE(installed->save_installed(printer_));
  std::vector<std::string> tree;
  EXPECT_EQ(CPSUI_OK, document({
                          choose_tab(u"Advanced"),
                          choose_item(u"Staple: None"),
                          choose_option(u"Upper Left Single Port"),
                          choose_item(u"Paper Size: A4"),
                          choose_refused(u"A5"),
                          [&](HWND frame) { tree = tree_lines(current_page(frame)); },
                          click_button(u"OK"),
                      }));
  // Each text names the option just chosen first and the one it clashes with second. Stapling is
  // thus the subject of the first and the obstacle in the second, where it had been accepted
  // before A5 was tried.
  EXPECT_EQ((std::vector<std::u16string>{
                u"Staple: Upper Left Single Port cannot be used with Output Options: None.",
                u"Page Size: A5 cannot be used with Staple: Upper Left Single Port.",
            }),
            refusals);
  EXPECT_NE(tree.end(), std::find(tree.begin(), tree.end(), "    Paper Size: A4"));
  EXPECT_NE(tree.end(), std::find(tree.begin(), tree.end(), "    Staple: Upper Left Single Port"));
  DEVMODEW out{};
  std::memcpy(&out, out_.data(), sizeof out);
  // The refused A5 must not reach the DEVMODE even though the sheet was closed with OK.
  EXPECT_EQ(DMPAPER_A4, out.dmPaperSize);
}

}  // namespace
