// compstui.dll, loaded by name as a driver loads it: a sheet function that
// adds the three test pages (by handle, as the PCL driver does, or as page
// records beside an item sheet whose tree shows a few options with their
// values, as the PostScript plug-in does), what the pages, the function and
// the item callback hear while a user works in the sheet, the results, and
// what compstui refuses.
#include <cstring>

#include "sheet_pages.h"
#include "system_modules.h"
#include "user_fixture.h"
#include "vplat/machine.h"
#include "vplat/user/compstui.h"

namespace usertest {
namespace {

namespace ui = vplat::ui;

// The names stand in the numeric order of the PROPSHEETUI_REASON constants, because the reason
// itself is the index. A reason of 4 or more gives "?" instead of reading past the array. The
// tests compare log lines exactly, so respelling a name here changes what they must expect.
const char* reason_name(WORD reason) {
  static const char* const kNames[] = {"INIT", "GET_INFO_HEADER", "DESTROY", "SET_RESULT"};
  return reason < 4 ? kNames[reason] : "?";
}

// Indexed by the CPSUICB_REASON value in the same way, with twelve names for 0 to 11. A name put
// in the middle would shift the ones after it and mislabel their reasons.
const char* callback_name(WORD reason) {
  static const char* const kNames[] = {"SEL_CHANGED", "PUSHBUTTON",  "ECB_CHANGED",    "DLGPROC",
                                       "UNDO_CHANGES", "EXTPUSH",    "APPLYNOW",       "OPTITEM_SETFOCUS",
                                       "ITEMS_REVERTED", "ABOUT",    "SETACTIVE",      "KILLACTIVE"};
  return reason < 12 ? kNames[reason] : "?";
}

// Each UTF-16 unit is cut down to one char, which keeps the text intact as long as it is ASCII, as
// the item names and values of this test tree are.
std::string narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

// The sheet function of a test driver, and the item sheet it may add.
struct Driver {
  enum class Mode { kPageHandles, kItemTree };
  Mode mode = Mode::kPageHandles;
  // Owned by the fixture, not by the driver. Assigning Driver{} clears it, so whoever resets the
  // driver has to set it again before opening a sheet.
  HMODULE module = nullptr;
  HANDLE sheet = nullptr;  // hComPropSheet
  // Caught at INIT together with the sheet handle, so that applying_page can call compstui later,
  // when no PROPSHEETUI_INFO is at hand.
  PFNCOMPROPSHEET com = nullptr;
  // The position in this list is the number logged as "for added N". With page handles, 0 to 2 are
  // the pages; with the item tree, 0 is the tree and 1 to 3 are the pages.
  std::vector<LONG_PTR> added;  // what the ADD functions answered
  // Zero or less makes the function return at INIT before it adds anything.
  LONG init_answer = 1;
  LONG header_answer = 1;
  // compstui writes here through the pointer given with the tree: the number of pages when it
  // takes the item sheet, or an ERR_CPSUI code when it refuses.
  LONG item_sheet_result = 0;
  LONG item_answer = CPSUICB_ACTION_NONE;  // the item callback's answer

  // The item sheet: a small tree of options.
  OPTPARAM sizes[3] = {};
  OPTPARAM copies[2] = {};
  OPTPARAM toner[2] = {};
  OPTPARAM name[2] = {};
  OPTPARAM push[1] = {};
  OPTTYPE types[5] = {};
  EXTCHKBOX collate{};
  // The edit item points straight at this buffer, so what the user types lands here. Its 16
  // characters have to agree with the size that build_tree puts in name[1].IconID.
  char16_t job_name[16] = u"Report";
  // compstui works on these records in place, so the tests can read the user's choices from Sel
  // and Flags after the sheet has closed.
  OPTITEM items[7] = {};
  DLGPAGE page{};
  COMPROPSHEETUI tree{};

  void build_tree();
  static LONG CALLBACK function(PPROPSHEETUI_INFO info, LPARAM lParam);
  static LONG CALLBACK item_callback(PCPSUICBPARAM p);
};

// One shared instance, because the sheet function, the item callback and the page procedure are
// plain functions without an object of their own. Resetting by assignment keeps its address, but
// it clears the records, so build_tree has to run again afterwards.
Driver& driver() {
  static Driver d;
  return d;
}

// Goes into the same list that the page procedures write to, so page notifications, function
// calls, callbacks and the marks of the test's steps come out in one common order.
void note(const std::string& line) { sheet_pages().lines.push_back(line); }

// Fills the records from the bottom up: parameters, types, items, page, then the tree that points
// at them all. The pointers lead into this very object, so a copied Driver would still refer to
// the arrays of the first one.
void Driver::build_tree() {
  auto option = [](OPTPARAM& p, const char16_t* text) {
    p.cbSize = sizeof p;
    p.pData = const_cast<LPWSTR>(text);
  };
  option(sizes[0], u"A4");
  option(sizes[1], u"Letter");
  option(sizes[2], u"Legal");
  option(copies[0], u"copies");
  // An up-down control takes two parameters: the first holds the unit shown behind the number, the
  // second the range, here 1 in IconID to 99 in lParam. With Sel 1 the tree line reads "Copies: 1
  // copies".
  copies[1].cbSize = sizeof(OPTPARAM);
  copies[1].IconID = 1;  // the range of the number
  copies[1].lParam = 99;
  option(toner[0], u"Off");
  option(toner[1], u"On");
  option(name[0], u"");
  name[1].cbSize = sizeof(OPTPARAM);
  name[1].IconID = 16;  // the text buffer's characters
  option(push[0], u"");
  auto type = [](OPTTYPE& t, BYTE kind, OPTPARAM* params, WORD count) {
    t.cbSize = sizeof t;
    t.Type = kind;
    t.Count = count;
    t.pOptParam = params;
  };
  // The count has to match the parameters given. A list with a count of 0 is refused, as
  // AnItemSheetCompstuiCannotShowIsRefusedWithItsReason checks.
  type(types[0], TVOT_LISTBOX, sizes, 3);
  type(types[1], TVOT_UDARROW, copies, 2);
  type(types[2], TVOT_COMBOBOX, toner, 2);
  type(types[3], TVOT_EDITBOX, name, 2);
  type(types[4], TVOT_PUSHBUTTON, push, 1);
  collate.cbSize = sizeof collate;
  collate.pTitle = const_cast<LPWSTR>(u"Collate");
  // What sel means depends on the type: for Paper Size, 0 is the index of "A4"; for Copies, 1 is
  // the number itself; for Toner Save, 1 is the index of "On".
  auto item = [this](int i, BYTE level, const char16_t* item_name, OPTTYPE* t, LONG sel) {
    OPTITEM& it = items[i];
    // The whole record is cleared first, so nothing is left over from an earlier build. For that
    // reason the check box, the text pointer and the hide flag are set after the call for their
    // item.
    it = OPTITEM{};
    it.cbSize = sizeof it;
    it.Level = level;
    // Asks compstui to report changes of this item to item_callback; the expected SEL_CHANGED and
    // ECB_CHANGED lines rest on it.
    it.Flags = OPTIF_CALLBACK;
    it.pName = const_cast<LPWSTR>(item_name);
    it.pOptType = t;
    it.Sel = sel;
  };
  item(0, 0, u"Paper Size", &types[0], 0);
  item(1, 0, u"Copies", &types[1], 1);
  items[1].pExtChkBox = &collate;
  // A heading without a type and so without a value. The items after it are at level 1, which
  // places them beneath it in the tree.
  item(2, 0, u"Printer Features", nullptr, 0);
  item(3, 1, u"Toner Save", &types[2], 1);
  item(4, 1, u"Job Name", &types[3], 0);
  // pSel shares its storage with Sel in the Windows structure, so this replaces the 0 that item()
  // has just stored.
  items[4].pSel = job_name;
  item(5, 1, u"Restore Defaults", &types[4], 0);
  // Uses the same type record as Toner Save, since a type holds the choices and the item holds the
  // selection. The hide flag set next keeps it out of the tree, which is why the expected tree
  // lines don't mention it.
  item(6, 1, u"Service Mode", &types[2], 0);
  items[6].Flags |= OPTIF_HIDE;
  page = DLGPAGE{};
  page.cbSize = sizeof page;
  page.pTabName = const_cast<LPWSTR>(u"Advanced");
  // One of compstui's standard pages. A template id of the caller's own, such as 200, is refused
  // with ERR_CPSUI_INVALID_PDLGPAGE.
  page.DlgTemplateID = DP_STD_TREEVIEWPAGE;
  tree = COMPROPSHEETUI{};
  tree.cbSize = sizeof tree;
  // The first flag lets the user change the items; the second sends the About button to
  // item_callback, where it is logged as "callback ABOUT".
  tree.Flags = CPSUIF_UPDATE_PERMISSION | CPSUIF_ABOUT_CALLBACK;
  tree.hInstCaller = module;
  tree.pCallerName = const_cast<LPWSTR>(u"Test Driver");
  // An arbitrary mark that item_callback expects to get back on each call.
  tree.UserData = 0x7E57;
  tree.pfnCallBack = &Driver::item_callback;
  tree.pOptItem = items;
  // Has to equal the length of items; the hidden seventh item counts too.
  tree.cOptItem = 7;
  tree.pDlgPage = &page;
  tree.cDlgPage = 1;
  tree.pOptItemName = const_cast<LPWSTR>(u"Orvo 7400 Settings");
}

// Called by compstui for each stage of the sheet's life: INIT adds the pages, GET_INFO_HEADER
// gives the title, SET_RESULT passes a result on and DESTROY ends it. The stages are logged, and
// the fields of the shared Driver decide how it answers.
LONG CALLBACK Driver::function(PPROPSHEETUI_INFO info, LPARAM lParam) {
  Driver& d = driver();
  std::string line = std::string("function ") + reason_name(info->Reason);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      note(line);
      d.sheet = info->hComPropSheet;
      d.com = info->pfnComPropSheet;
      // Stored in compstui's own record at INIT and checked at GET_INFO_HEADER, which shows that
      // the same record comes back.
      info->UserData = 0x5EE7;
      // The value a sheet reports when nobody sets a result, so a cancelled sheet gives 0. A later
      // SET_RESULT replaces it.
      info->Result = 0;
      // Leaves before any page is added. With -1 the caller gets ERR_CPSUI_GETLASTERROR, and the
      // function still hears DESTROY.
      if (d.init_answer <= 0) return d.init_answer;
      // The tree goes in before the pages, so it takes index 0 in added and its tab is applied
      // first, whatever page the sheet opens on.
      if (d.mode == Mode::kItemTree) {
        d.build_tree();
        d.added.push_back(d.com(d.sheet, CPSFUNC_ADD_PCOMPROPSHEETUIW, reinterpret_cast<LPARAM>(&d.tree),
                                reinterpret_cast<LPARAM>(&d.item_sheet_result)));
      }
      for (int i = 0; i < 3; ++i) {
        PROPSHEETPAGEW p = SheetPages::page(d.module, i);
        if (d.mode == Mode::kPageHandles) {
          // The answer is kept even when creating the page fails, so a refused page still takes
          // its place in the list.
          d.added.push_back(
              d.com(d.sheet, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(CreatePropertySheetPageW(&p)), 0));
        } else {
          d.added.push_back(d.com(d.sheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&p), 0));
        }
      }
      // The item tree's driver opens on its first dialog page.
      if (d.mode == Mode::kItemTree) d.com(d.sheet, CPSFUNC_SET_HSTARTPAGE, d.added[1], 0);
      // Reports success whether or not the additions worked. The "adds no page" case needs this:
      // compstui goes on to ask for the header and finds by itself that there is nothing to show.
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      note(line);
      EXPECT_EQ(0x5EE7u, info->UserData);
      auto* h = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
      // With this flag compstui completes the title itself: "Orvo 7400" appears in the caption as
      // "Orvo 7400 Properties".
      h->Flags = PSUIHDRF_PROPTITLE;
      h->pTitle = const_cast<LPWSTR>(u"Orvo 7400");
      h->hInst = d.module;
      // A negative answer stops the sheet before a page is made; the log then goes straight to
      // DESTROY.
      return d.header_answer;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      const auto* r = reinterpret_cast<const SETRESULT_INFO*>(lParam);
      // Turns the handle into its position in added, so the log doesn't depend on handle values. A
      // handle that isn't in the list would be logged as the list's size.
      const auto from = std::find(d.added.begin(), d.added.end(), reinterpret_cast<LONG_PTR>(r->hSetResult));
      note(line + " " + std::to_string(r->Result) + " for added " + std::to_string(from - d.added.begin()));
      // Hands the result on: what is stored here reaches the DWORD that the caller of
      // CommonPropertySheetUIW passed in.
      info->Result = static_cast<ULONG_PTR>(r->Result);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      note(line);
      return 1;
  }
  return -1;
}

// Hears what happens to the items and logs the reason with the name of the current item. For a
// changed selection or check box it adds the values, so the log shows what the item held when the
// callback ran.
LONG CALLBACK Driver::item_callback(PCPSUICBPARAM p) {
  Driver& d = driver();
  EXPECT_EQ(0x7E57u, p->UserData);
  // The callback gets the driver's own array and not a copy, so reading an item here or after the
  // sheet closes gives the live values.
  EXPECT_EQ(d.items, p->pOptItem);
  std::string line = std::string("callback ") + callback_name(p->Reason) + " " +
                     narrow(vplat::wview(p->pCurItem->pName));
  // The type is looked at for a changed selection and not before, because the heading item has no
  // type record to read.
  if (p->Reason == CPSUICB_REASON_SEL_CHANGED) {
    // An edit box keeps its value as text, so the old and new values are read through pointers
    // ("was Report now Memo"). The other types use numbers ("0 -> 1").
    line += p->pCurItem->pOptType->Type == TVOT_EDITBOX
                ? " was " + narrow(vplat::wview(p->pOldSel)) + " now " + narrow(vplat::wview(p->pCurItem->pSel))
                : " " + std::to_string(p->OldSel) + " -> " + std::to_string(p->pCurItem->Sel);
  }
  // The extra check box has its state in the item's flags, not in Sel.
  if (p->Reason == CPSUICB_REASON_ECB_CHANGED)
    line += (p->pCurItem->Flags & OPTIF_ECB_CHECKED) ? " checked" : " unchecked";
  note(line);
  // The configured answer is given for APPLYNOW alone, so a test that refuses the apply doesn't
  // disturb the other callbacks.
  return p->Reason == CPSUICB_REASON_APPLYNOW ? d.item_answer : CPSUICB_ACTION_NONE;
}

// The pages' own apply, as a driver's page engine does it: the first page
// tells compstui the sheet's result.
INT_PTR CALLBACK applying_page(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  // lParam is read as a notification record after the message is known to be WM_NOTIFY; for other
  // messages it can hold something else. A zero in DWLP_USER picks out the first page.
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_APPLY &&
      GetWindowLongPtrW(page, DWLP_USER) == 0) {
    // The page handles the notification first and its answer is kept. CPSFUNC_SET_RESULT calls the
    // sheet function before it returns, so the other order would log "function SET_RESULT" ahead
    // of "Paper PSN_APPLY".
    const INT_PTR handled = SheetPages::proc(page, message, wParam, lParam);
    // added[0] is the first page's handle when the pages are added by handle; the function then
    // logs it as "added 0".
    driver().com(driver().sheet, CPSFUNC_SET_RESULT, driver().added[0], CPSUI_OK);
    return handled;
  }
  return SheetPages::proc(page, message, wParam, lParam);
}

using vplat::testing::tree_lines;
using vplat::testing::tree_view;

class CompstuiTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    std::string error;
    // The modules have to be in place before the next line can find compstui.dll by name.
    ASSERT_TRUE(vplat::system::install_system_modules(&error)) << error;
    compstui_ = LoadLibraryA("compstui.dll");
    ASSERT_NE(nullptr, compstui_) << GetLastError();
    run_ = reinterpret_cast<PFN_CommonPropertySheetUIW>(GetProcAddress(compstui_, "CommonPropertySheetUIW"));
    ASSERT_NE(nullptr, run_);
    // The log and the driver are statics that outlive a test, so both start afresh here. The
    // module is set last because the reset clears it.
    sheet_pages() = SheetPages{};
    driver() = Driver{};
    driver().module = module();
  }
  void TearDown() override {
    // The handle is null when loading failed or when a test has already freed the library itself.
    if (compstui_) FreeLibrary(compstui_);
    UserTest::TearDown();
  }

  // Runs the sheet until it closes, so a test queues its SheetSteps before calling this. Only the
  // mode is changed; the answers that a test has set in the driver stay.
  LONG open(Driver::Mode mode, DWORD* result = nullptr) {
    driver().mode = mode;
    // Starts at a value the sheets here don't report, so a result that was never written can be
    // told from a real 0.
    DWORD r = 0xFFFF;
    const LONG answer = run_(nullptr, &Driver::function, 0x1A17, &r);
    if (result) *result = r;
    return answer;
  }

  const std::vector<std::string>& lines() const { return sheet_pages().lines; }

  HMODULE compstui_ = nullptr;
  PFN_CommonPropertySheetUIW run_ = nullptr;
};

TEST_F(CompstuiTest, PagesAddedByHandleShowInTheirOrderAndTheFunctionHearsTheResult) {
  // The first step replaces the procedure of the page then showing, which is Paper. So the result
  // is set once for Apply and once for OK, both times right after Paper's own PSN_APPLY.
  std::vector<SheetSteps::Step> steps_taken = {[](HWND frame) {
    char16_t caption[64] = {};
    GetWindowTextW(frame, caption, 64);
    EXPECT_EQ(std::u16string(u"Orvo 7400 Properties"), caption);
    // The pages call compstui's function with their own apply.
    SetWindowLongPtrW(current_page(frame), DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&applying_page));
  }};
  for (auto& s : through_finishing_to(u"Quality")) steps_taken.push_back(s);
  steps_taken.push_back(click_button(u"Apply"));
  steps_taken.push_back(click_button(u"OK"));
  SheetSteps steps(steps_taken);
  DWORD result = 0;
  EXPECT_EQ(CPSUI_OK, open(Driver::Mode::kPageHandles, &result));
  EXPECT_EQ(static_cast<DWORD>(CPSUI_OK), result);
  // One step of its own, six to reach Quality, then Apply and OK: 1 + 6 + 2 = 9.
  EXPECT_EQ(9u, steps.done());
  expect_lines(joined({{"function INIT", "function GET_INFO_HEADER"},
                       through_finishing_lines(),
                       {
                           "Quality WM_INITDIALOG",
                           "Quality PSN_SETACTIVE",
                           "Quality PSN_KILLACTIVE",
                           "Paper PSN_APPLY apply",
                           "function SET_RESULT 1 for added 0",
                           "Finishing PSN_APPLY apply",
                           "Quality PSN_APPLY apply",
                           "Quality PSN_SETACTIVE",
                           "Quality PSN_KILLACTIVE",
                           "Paper PSN_APPLY ok",
                           "function SET_RESULT 1 for added 0",
                           "Finishing PSN_APPLY ok",
                           "Quality PSN_APPLY ok",
                           "Paper WM_DESTROY",
                           "Finishing WM_DESTROY",
                           "Quality WM_DESTROY",
                           "function DESTROY",
                       }}),
               lines());
}

TEST_F(CompstuiTest, CancelAnswersCancelAndTheResultTheFunctionKept) {
  // The sheet is cancelled while Paper is showing. The other two pages have not been made by then,
  // so they have no lines in the log.
  SheetSteps steps({click_button(u"Cancel")});
  DWORD result = 0xFFFF;
  EXPECT_EQ(CPSUI_CANCEL, open(Driver::Mode::kPageHandles, &result));
  // The 0 comes from what the function stored at INIT; the 0xFFFF that open starts with would mean
  // nothing was written.
  EXPECT_EQ(0u, result);
  expect_lines({"function INIT", "function GET_INFO_HEADER", "Paper WM_INITDIALOG", "Paper PSN_SETACTIVE",
                "Paper PSN_QUERYCANCEL", "Paper PSN_RESET", "Paper WM_DESTROY", "function DESTROY"},
               lines());
}

TEST_F(CompstuiTest, TheItemTreeShowsTheOptionsWithTheirValuesAndTellsTheCallback) {
  std::vector<std::string> tree_at_start, tree_at_end;
  // The steps work on the tree page through its control ids: 1002 takes a choice from a list, 1004
  // a number, 1007 a text, 1008 is the push button, 1009 the extra check box and 1011 the About
  // button. Which control applies depends on the item chosen in the tree, so an item is chosen
  // before its control is used.
  SheetSteps steps({
      // The sheet opens on the first dialog page, after the tree.
      [](HWND frame) { EXPECT_EQ(u"Paper", chosen_tab(frame)); },
      choose_tab(u"Advanced"),
      [&](HWND frame) {
        // Read while the sheet is open, because the tree window is gone once open returns; the
        // comparison follows afterwards.
        tree_at_start = tree_lines(current_page(frame));
        // Marks the log, so the callbacks that follow can be tied to this action of the user.
        note("user chooses Letter");
      },
      [](HWND frame) { EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), 1002), u"Letter")); },
      [](HWND frame) {
        note("user chooses Copies");
        // The line is found by its full text with the current value, so this has to come before
        // the number is changed to 3.
        EXPECT_TRUE(ui::choose(tree_view(current_page(frame)), u"Copies: 1 copies"));
      },
      [](HWND frame) { EXPECT_TRUE(ui::type(GetDlgItem(current_page(frame), 1004), u"3")); },
      [](HWND frame) { EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), 1009))); },
      [](HWND frame) { EXPECT_TRUE(ui::choose(tree_view(current_page(frame)), u"Job Name: Report")); },
      [](HWND frame) { EXPECT_TRUE(ui::type(GetDlgItem(current_page(frame), 1007), u"Memo")); },
      [](HWND frame) { EXPECT_TRUE(ui::choose(tree_view(current_page(frame)), u"Restore Defaults")); },
      [](HWND frame) {
        // The push button has no text among its parameters and shows the name of its item.
        HWND push = GetDlgItem(current_page(frame), 1008);
        char16_t text[32] = {};
        GetWindowTextW(push, text, 32);
        EXPECT_EQ(std::u16string(u"Restore Defaults"), text);
        EXPECT_TRUE(ui::click(push));
      },
      [](HWND frame) { EXPECT_TRUE(ui::click(GetDlgItem(current_page(frame), 1011))); },
      [&](HWND frame) {
        tree_at_end = tree_lines(current_page(frame));
        std::string error;
        EXPECT_TRUE(ui::save_png(frame, picture_file("compstui_item_tree.png"), &error)) << error;
        note("user presses OK");
      },
      click_button(u"OK"),
  });
  // applying_page is not installed in this test, so the single SET_RESULT in the log comes from
  // the tree, which is why it reads "for added 0".
  EXPECT_EQ(CPSUI_OK, open(Driver::Mode::kItemTree));
  EXPECT_EQ(14u, steps.done());
  EXPECT_EQ(1, driver().item_sheet_result);  // one page
  const std::vector<std::string> start = {
      "Orvo 7400 Settings",
      "  Paper Size: A4",
      "  Copies: 1 copies",
      "  Printer Features",
      "    Toner Save: On",
      "    Job Name: Report",
      "    Restore Defaults",
  };
  expect_lines(start, tree_at_start);
  const std::vector<std::string> end = {
      "Orvo 7400 Settings",
      "  Paper Size: Letter",
      "  Copies: 3 copies",
      "  Printer Features",
      "    Toner Save: On",
      "    Job Name: Memo",
      "    Restore Defaults",
  };
  expect_lines(end, tree_at_end);
  // Sel is the index into the sizes for the list, so 1 is "Letter", but the plain number for the
  // copies, so 3 is three copies.
  EXPECT_EQ(1, driver().items[0].Sel);
  EXPECT_EQ(3, driver().items[1].Sel);
  EXPECT_TRUE(driver().items[1].Flags & OPTIF_ECB_CHECKED);
  expect_lines(
      {
          "function INIT",
          "function GET_INFO_HEADER",
          "Paper WM_INITDIALOG",
          "Paper PSN_SETACTIVE",
          "Paper PSN_KILLACTIVE",
          // The tree page is made and shows its first item.
          "callback SETACTIVE Paper Size",
          "user chooses Letter",
          "callback SEL_CHANGED Paper Size 0 -> 1",
          "user chooses Copies",
          "callback OPTITEM_SETFOCUS Copies",
          "callback SEL_CHANGED Copies 1 -> 3",
          "callback ECB_CHANGED Copies checked",
          "callback OPTITEM_SETFOCUS Job Name",
          "callback SEL_CHANGED Job Name was Report now Memo",
          "callback OPTITEM_SETFOCUS Restore Defaults",
          "callback PUSHBUTTON Restore Defaults",
          "callback ABOUT Restore Defaults",
          "user presses OK",
          // OK: the tree page lets go, then every page made is applied; the
          // tree answers for its item sheet, which sets the result.
          "callback KILLACTIVE Restore Defaults",
          "callback APPLYNOW Restore Defaults",
          "function SET_RESULT 1 for added 0",
          "Paper PSN_APPLY ok",
          "Paper WM_DESTROY",
          "function DESTROY",
      },
      lines());
}

TEST_F(CompstuiTest, ThePagesBesideAnItemTreeHearTheirNotificationsInOrder) {
  // Passing over Paper and Finishing first makes sure both pages exist, so Apply and Cancel have
  // notifications to send them. Quality is made later, after the Apply, and so misses it.
  auto steps_taken = through_finishing_to(u"Advanced");
  steps_taken.push_back([](HWND frame) {
    note("user chooses Legal");
    EXPECT_TRUE(ui::choose(GetDlgItem(current_page(frame), 1002), u"Legal"));
  });
  steps_taken.push_back(click_button(u"Apply"));
  steps_taken.push_back(choose_tab(u"Quality"));
  steps_taken.push_back(click_button(u"Cancel"));
  SheetSteps steps(steps_taken);
  DWORD result = 0;
  // Cancel after an Apply keeps what was applied.
  EXPECT_EQ(CPSUI_OK, open(Driver::Mode::kItemTree, &result));
  EXPECT_EQ(static_cast<DWORD>(CPSUI_OK), result);
  // Six steps to reach Advanced and four added here: choosing Legal, Apply, the Quality tab and
  // Cancel.
  EXPECT_EQ(10u, steps.done());
  // Index 2 is "Legal". Cancel leaves it alone because it was applied before.
  EXPECT_EQ(2, driver().items[0].Sel);
  expect_lines(joined({{"function INIT", "function GET_INFO_HEADER"},
                       through_finishing_lines(),
                       {
                           "callback SETACTIVE Paper Size",
                           "user chooses Legal",
                           "callback SEL_CHANGED Paper Size 0 -> 2",
                           // Apply: the tree lets go, then the pages made
                           // are applied in their order, the tree first; the
                           // tree is active again.
                           "callback KILLACTIVE Paper Size",
                           "callback APPLYNOW Paper Size",
                           "function SET_RESULT 1 for added 0",
                           "Paper PSN_APPLY apply",
                           "Finishing PSN_APPLY apply",
                           "callback SETACTIVE Paper Size",
                           "callback KILLACTIVE Paper Size",
                           "Quality WM_INITDIALOG",
                           "Quality PSN_SETACTIVE",
                           // Cancel: the pages made are reset; the tree page
                           // has nothing to undo.
                           "Quality PSN_QUERYCANCEL",
                           "Paper PSN_RESET",
                           "Finishing PSN_RESET",
                           "Quality PSN_RESET",
                           "Paper WM_DESTROY",
                           "Finishing WM_DESTROY",
                           "Quality WM_DESTROY",
                           "function DESTROY",
                       }}),
               lines());
}

TEST_F(CompstuiTest, AnItemSheetThatRefusesTheApplyKeepsTheSheetOpen) {
  // Set before opening, and it holds because open changes nothing but the mode.
  driver().item_answer = CPSUICB_ACTION_NO_APPLY_EXIT;
  SheetSteps steps({
      choose_tab(u"Advanced"),
      click_button(u"OK"),
      [](HWND frame) {
        // OK has been pressed by now. The refused apply leaves the sheet open on the same tab.
        EXPECT_EQ(u"Advanced", chosen_tab(frame));
        // From here the callback would accept an apply, but the sheet is closed with Cancel. As
        // nothing was applied before, the answer is CPSUI_CANCEL and the result 0.
        driver().item_answer = CPSUICB_ACTION_ITEMS_APPLIED;
      },
      click_button(u"Cancel"),
  });
  DWORD result = 0;
  EXPECT_EQ(CPSUI_CANCEL, open(Driver::Mode::kItemTree, &result));
  EXPECT_EQ(4u, steps.done());
  EXPECT_EQ(0u, result);
}

TEST_F(CompstuiTest, WhatCompstuiRefuses) {
  struct Case {
    const char* what;
    // Adjusts a freshly reset driver, so a case can't be affected by the one before it.
    std::function<void(Driver&)> prepare;
    LONG answer;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a function that fails its start",
       [](Driver& d) { d.init_answer = -1; },
       ERR_CPSUI_GETLASTERROR,
       {"function INIT", "function DESTROY"}},
      {"a function without a header",
       [](Driver& d) { d.header_answer = -1; },
       ERR_CPSUI_GETLASTERROR,
       {"function INIT", "function GET_INFO_HEADER", "function DESTROY"}},
      {"a function that adds no page",
       [](Driver& d) { d.init_answer = 0x7FFF; },
       ERR_CPSUI_NO_PROPSHEETPAGE,
       {"function INIT", "function GET_INFO_HEADER", "function DESTROY"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once for the whole test, so the log and the driver are reset here for each case.
    sheet_pages() = SheetPages{};
    driver() = Driver{};
    driver().module = module();
    c.prepare(driver());
    // 0x7FFF serves as a mark between the table and this loop and does not reach the sheet
    // function: it is replaced by 1, so INIT succeeds while creating the pages fails.
    if (driver().init_answer == 0x7FFF) {
      // Adds nothing: every page handle is refused.
      driver().init_answer = 1;
      driver().mode = Driver::Mode::kPageHandles;
      // Holds for this block; the failure ends with it, so later cases can make their pages again.
      vplat::ScopedFailure no_pages("CreatePropertySheetPageW");
      EXPECT_EQ(c.answer, run_(nullptr, &Driver::function, 0, nullptr));
    } else {
      EXPECT_EQ(c.answer, open(Driver::Mode::kPageHandles));
    }
    expect_lines(c.lines, lines());
    // A refused start must leave no window behind.
    EXPECT_TRUE(ui::top_level_windows().empty());
  }
}

TEST_F(CompstuiTest, AnItemSheetCompstuiCannotShowIsRefusedWithItsReason) {
  struct Case {
    const char* what;
    // Breaks one thing in a tree that is otherwise complete, so the error can be put down to that
    // change.
    std::function<void(COMPROPSHEETUI&)> spoil;
    LONG error;
  };
  const Case cases[] = {
      {"a record of another size", [](COMPROPSHEETUI& t) { t.cbSize = 60; }, ERR_CPSUI_INVALID_PDATA},
      {"no module", [](COMPROPSHEETUI& t) { t.hInstCaller = nullptr; }, ERR_CPSUI_NULL_HINST},
      {"no caller name", [](COMPROPSHEETUI& t) { t.pCallerName = nullptr; }, ERR_CPSUI_NULL_CALLERNAME},
      {"a tree without a name", [](COMPROPSHEETUI& t) { t.pOptItemName = nullptr; }, ERR_CPSUI_NULL_OPTITEMNAME},
      {"no pages", [](COMPROPSHEETUI& t) { t.cDlgPage = 0; }, ERR_CPSUI_INVALID_PDLGPAGE},
      {"a page of the caller's own template", [](COMPROPSHEETUI& t) { t.pDlgPage->DlgTemplateID = 200; },
       ERR_CPSUI_INVALID_PDLGPAGE},
      {"an item of another size", [](COMPROPSHEETUI& t) { t.pOptItem[3].cbSize = 40; },
       ERR_CPSUI_INVALID_OPTITEM_CBSIZE},
      {"a list without options", [](COMPROPSHEETUI& t) { t.pOptItem[0].pOptType->Count = 0; },
       ERR_CPSUI_INVALID_OPTTYPE_COUNT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Driver& d = driver();
    d = Driver{};
    d.module = module();
    // Reset, build, then spoil: building last would put back the value that the case has just
    // broken.
    d.build_tree();
    c.spoil(d.tree);
    // Asked as a sheet function asks while compstui starts it.
    struct Probe {
      // Adds the spoiled tree and nothing else, and answers 1 even when it was refused. So the
      // whole call ends with ERR_CPSUI_NO_PROPSHEETPAGE, while the reason for the refusal stands
      // in item_sheet_result.
      static LONG CALLBACK function(PPROPSHEETUI_INFO info, LPARAM) {
        Driver& d = driver();
        if (info->Reason == PROPSHEETUI_REASON_INIT)
          d.added.push_back(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                                  reinterpret_cast<LPARAM>(&d.tree),
                                                  reinterpret_cast<LPARAM>(&d.item_sheet_result)));
        return 1;
      }
    };
    EXPECT_EQ(ERR_CPSUI_NO_PROPSHEETPAGE, run_(nullptr, &Probe::function, 0, nullptr));
    ASSERT_EQ(1u, d.added.size());
    // A refused sheet gets 0 in place of a handle; the cause is told separately, through the
    // result pointer.
    EXPECT_EQ(0, d.added[0]);
    EXPECT_EQ(c.error, d.item_sheet_result);
  }
}

TEST_F(CompstuiTest, CompstuiFailsWhereATestAsksIt) {
  // Makes the entry point itself fail with this error. The empty log below shows that the sheet
  // function is not even started.
  vplat::ScopedFailure failure("CommonPropertySheetUIW", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(ERR_CPSUI_GETLASTERROR, open(Driver::Mode::kPageHandles));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
  EXPECT_TRUE(lines().empty());
}

TEST_F(CompstuiTest, AMissingCompstuiCannotBeLoaded) {
  // The library is released first, so the later load has to look for the file and can't be
  // answered by a module already in memory. Clearing the pointer keeps TearDown from freeing it a
  // second time.
  FreeLibrary(compstui_);
  compstui_ = nullptr;
  ASSERT_TRUE(DeleteFileW(u"c:\\windows\\system32\\compstui.dll"));
  EXPECT_EQ(nullptr, LoadLibraryA("compstui.dll"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
}

// A sheet function that adds another (the printers folder adds the
// driver's): the inner one starts when added, the result travels up, and
// the inner one goes first.
struct Outer {
  // Plays the outer of two nested functions. It adds Driver::function instead of pages, gives the
  // title for the whole sheet and passes the inner result on to its own caller.
  static LONG CALLBACK function(PPROPSHEETUI_INFO info, LPARAM lParam) {
    Driver& d = driver();
    std::string line = std::string("outer ") + reason_name(info->Reason);
    switch (info->Reason) {
      case PROPSHEETUI_REASON_INIT:
        note(line);
        // Has to come before the add: the driver's INIT runs inside that call and fills this list
        // with its pages.
        d.added.clear();
        // The driver starts here and adds its pages.
        inner() = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW,
                                        reinterpret_cast<LPARAM>(&Driver::function), 0x1A17);
        // A null handle means the driver was not taken, and the outer function then fails its own
        // start.
        return inner() ? 1 : -1;
      case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        note(line);
        auto* h = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
        // The title is used as it stands, without the "Properties" that PSUIHDRF_PROPTITLE brings.
        // The log shows that this function is asked for the header and the added driver is not.
        h->Flags = PSUIHDRF_EXACT_PTITLE;
        h->pTitle = const_cast<LPWSTR>(u"Orvo 7400 Printing Preferences");
        return 1;
      }
      case PROPSHEETUI_REASON_SET_RESULT: {
        const auto* r = reinterpret_cast<const SETRESULT_INFO*>(lParam);
        // Compares the sender with the handle kept at INIT, to show that the result came up
        // through the driver.
        note(line + " " + std::to_string(r->Result) +
             (reinterpret_cast<LONG_PTR>(r->hSetResult) == inner() ? " from the driver" : " from elsewhere"));
        // Without this the result would stop here; it carries the driver's CPSUI_OK to the DWORD
        // the test reads.
        info->Result = static_cast<ULONG_PTR>(r->Result);
        return 1;
      }
      default:
        note(line);
        return 1;
    }
  }
  // Kept from INIT until SET_RESULT, which arrives in a separate call. The value outlasts the
  // sheet and is replaced at the next INIT.
  static LONG_PTR& inner() {
    static LONG_PTR h = 0;
    return h;
  }
};

TEST_F(CompstuiTest, AnAddedFunctionStartsAtOnceAndItsResultGoesUp) {
  SheetSteps steps({
      [](HWND frame) {
        char16_t caption[64] = {};
        GetWindowTextW(frame, caption, 64);
        EXPECT_EQ(std::u16string(u"Orvo 7400 Printing Preferences"), caption);
        // The driver's first page needs the applying procedure here too, as its CPSFUNC_SET_RESULT
        // starts the result on its way up.
        SetWindowLongPtrW(current_page(frame), DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&applying_page));
      },
      click_button(u"OK"),
  });
  // Set by hand because open would run Driver::function as the outermost function, and this test
  // needs Outer there.
  driver().mode = Driver::Mode::kPageHandles;
  DWORD result = 0;
  EXPECT_EQ(CPSUI_OK, run_(nullptr, &Outer::function, 0, &result));
  EXPECT_EQ(static_cast<DWORD>(CPSUI_OK), result);
  expect_lines(
      {
          "outer INIT",
          "function INIT",
          "outer GET_INFO_HEADER",
          "Paper WM_INITDIALOG",
          "Paper PSN_SETACTIVE",
          "Paper PSN_KILLACTIVE",
          "Paper PSN_APPLY ok",
          "function SET_RESULT 1 for added 0",
          "outer SET_RESULT 1 from the driver",
          "Paper WM_DESTROY",
          "function DESTROY",
          "outer DESTROY",
      },
      lines());
}

}  // namespace
}  // namespace usertest
