// The tree sheet's callback: its answer to each of compstui's reasons for
// the items of the plug-in's tree, with and without permission, the
// copies and collation rule it applies, and the relabelling of compstui's
// shared push button.
#include <functional>
#include <string>
#include <vector>

#include "features/keyword_ref.h"
#include "model_fixture.h"
#include "pscommon/module/printer_functions.h"
#include "sheet/tree_callback.h"
#include "vplat/launch_services.h"
#include "vplat/user/driver.h"

using namespace tamsui_test;
using namespace tamsui;

namespace {

// These must agree with the dialog template in the plug-in's resources: the button test creates
// the dialog from 130 and finds its tree and button by the two control ids.
constexpr int kTreeTemplate = 130;
constexpr int kTree = 1000;
constexpr int kSharedButton = 1008;

struct SheetCall {
  UINT function;
  LPARAM first;
  LPARAM second;
};
// Global because the recording function is a plain callback with no argument for a test's own
// data. It outlives a test, so it is emptied in SetUp and again before each row.
std::vector<SheetCall> g_sheet_calls;

LONG_PTR CALLBACK RecordSheetCall(HANDLE, UINT function, LPARAM first, LPARAM second) {
  g_sheet_calls.push_back({function, first, second});
  return 1;
}

// Plays compstui's part without opening its sheet: Call fills a callback parameter from the
// fixture's model and hands it straight to TreeSheetCallback. The tests then compare what the tree
// items show with what the host and the public DEVMODE hold.
class TreeCallbackTest : public SheetContextTest {
 protected:
  void SetUp() override {
    SheetContextTest::SetUp();
    context_.resource_module = pscommon::GetPrinterFunctionModule();
    context_.host_sheet_function = RecordSheetCall;
    // An arbitrary marker, recognised again in the apply row as the sheet whose result is set.
    context_.tree_sheet = 0x5151;
    g_sheet_calls.clear();
    vplat::clear_launches();
  }
  // Compstui has already written the new choice into the item when it calls back, so a test must
  // change Sel or Flags first and pass the earlier choice as old_sel. A null keyword means that
  // the reason has no current item.
  LONG Call(WORD reason, const char* keyword, LONG old_sel = 0, HWND window = nullptr) {
    CPSUICBPARAM param{};
    param.cbSize = sizeof param;
    param.Reason = reason;
    param.hDlg = window;
    param.pOptItem = model_->FindItem(nullptr);
    param.cOptItem = model_->GetItemCount();
    param.pCurItem = keyword ? model_->FindItem(keyword) : nullptr;
    param.OldSel = old_sel;
    param.UserData = reinterpret_cast<ULONG_PTR>(&uips_);
    return TreeSheetCallback(&param);
  }
  // An unknown keyword leaves info null and skips the loop, so it ends in the same recorded
  // failure and -1 as an unknown option.
  LONG IndexOf(const char* keyword, const char* option) {
    const KeywordInfo* info = model_->FindKeywordInfo(keyword);
    for (int i = 0; info && i < info->options.Count(); ++i)
      if (std::string(info->options.At(i)) == option) return i;
    ADD_FAILURE() << keyword << " has no " << option;
    return -1;
  }
  DWORD CopiesFlags() { return model_->FindItem("#Copies")->Flags; }
  // Reads the option the host holds, not the item's Sel, so that a row can tell a choice that was
  // passed on from one that is merely shown.
  std::string Host(const char* feature) { return host_->features[feature].current; }
};

// The rows share one model and run in order, so they build on each other: "KVHalftone" must still
// be "Auto" after the row without permission and becomes "Fine" in the next, and the Collate set
// by the collate box is what the two rows after it expect to find. Moving or removing a row can
// change what later rows see.
TEST_F(TreeCallbackTest, EachReasonGetsItsAnswer) {
  struct Case {
    const char* what;
    WORD reason;
    bool permission;
    const char* item;
    std::function<void()> before;
    LONG answer;
    std::function<void()> after;
  };
  // These pointers are used by the rows' functions throughout the loop, so the model must keep its
  // items in place while the rows run.
  OPTITEM* job_type = model_->FindItem("$JobType");
  OPTITEM* copies = model_->FindItem("#Copies");
  const LONG normal = IndexOf("$JobType", "Normal");
  const Case cases[] = {
      {"a list choice the model refuses goes back", CPSUICB_REASON_SEL_CHANGED, true, "$JobType",
       [&] { job_type->Sel = IndexOf("$JobType", "Secure"); }, 1,
       [&] {
         // The refusal shows in the restored Sel, not in the answer: 1 is also the answer to a
         // choice that is taken.
         EXPECT_EQ(normal, job_type->Sel);
         EXPECT_EQ("Normal", Selected("$JobType"));
       }},
      {"a list choice without permission is not taken", CPSUICB_REASON_SEL_CHANGED, false, "KVHalftone",
       [&] { model_->FindItem("KVHalftone")->Sel = 1; }, 0, [&] { EXPECT_EQ("Auto", Host("KVHalftone")); }},
      {"a list choice is taken", CPSUICB_REASON_SEL_CHANGED, true, "KVHalftone",
       [&] { model_->FindItem("KVHalftone")->Sel = 1; }, 1, [&] { EXPECT_EQ("Fine", Host("KVHalftone")); }},
      {"copies above one allow collation", CPSUICB_REASON_SEL_CHANGED, true, "#Copies", [&] { copies->Sel = 3; }, 1,
       [&] {
         // For copies Sel is the number itself and not an index into a list, so a Sel of 3 must
         // arrive as three copies.
         EXPECT_EQ(3, public_.dmCopies);
         EXPECT_EQ(0u, CopiesFlags() & OPTIF_EXT_DISABLED);
       }},
      {"the collate box sets Collate", CPSUICB_REASON_ECB_CHANGED, true, "#Copies",
       [&] { copies->Flags |= OPTIF_ECB_CHECKED; }, 1, [&] { EXPECT_EQ("True", Host("Collate")); }},
      {"the collate box without permission", CPSUICB_REASON_ECB_CHANGED, false, "#Copies",
       [&] { copies->Flags &= ~OPTIF_ECB_CHECKED; }, 0, [&] { EXPECT_EQ("True", Host("Collate")); }},
      {"one copy greys the collate box when the items come back, keeping Collate", CPSUICB_REASON_ITEMS_REVERTED,
       true, nullptr, [&] { ASSERT_TRUE(model_->SetNumericSelection("#Copies", 1)); }, 0,
       [&] {
         EXPECT_EQ("True", Host("Collate"));
         // The row before cleared the box's check while the host kept "True", so a checked box
         // here shows that it agrees with the host again. Greyed and checked together is the
         // intended state for one copy.
         EXPECT_EQ(OPTIF_EXT_DISABLED | OPTIF_ECB_CHECKED, CopiesFlags() & (OPTIF_EXT_DISABLED | OPTIF_ECB_CHECKED));
       }},
      {"the defaults button puts the items and Collate back", CPSUICB_REASON_PUSHBUTTON, true, "!DefaultButton",
       [&] {
         // Copies, halftone and Collate are first moved away from the values checked afterwards,
         // otherwise a button that did nothing could pass.
         ASSERT_TRUE(model_->SetNumericSelection("#Copies", 3));
         ASSERT_TRUE(model_->ApplyOption("KVHalftone", "Fine"));
         ASSERT_TRUE(model_->ApplyOption("Collate", "False"));
       },
       1,
       [&] {
         EXPECT_EQ("Auto", Host("KVHalftone"));
         // One copy by default: the host's default "True" for Collate
         // checks the box, greyed for one copy.
         EXPECT_EQ(1, public_.dmCopies);
         EXPECT_EQ("True", Host("Collate"));
         EXPECT_EQ(OPTIF_EXT_DISABLED | OPTIF_ECB_CHECKED, CopiesFlags() & (OPTIF_ECB_CHECKED | OPTIF_EXT_DISABLED));
       }},
      {"the help button shows the tree's topic", CPSUICB_REASON_PUSHBUTTON, false, "!HelpButton", [] {}, 0,
       [&] {
         const auto launches = vplat::launches();
         // Help opens although this row has no permission. The ASSERT leaves the function before
         // launches[0] is read if nothing was launched.
         ASSERT_EQ(1u, launches.size());
         EXPECT_EQ(vplat::LaunchRecord::Kind::kHtmlHelp, launches[0].kind);
         EXPECT_EQ(static_cast<UINT>(HH_HELP_CONTEXT), launches[0].command);
         EXPECT_EQ(11100u, launches[0].data);
       }},
      {"apply without permission", CPSUICB_REASON_APPLYNOW, false, nullptr, [] {}, 0,
       [&] { EXPECT_TRUE(g_sheet_calls.empty()); }},
      {"apply ends the tree's part with OK", CPSUICB_REASON_APPLYNOW, true, nullptr, [] {}, CPSUICB_ACTION_ITEMS_APPLIED,
       [&] {
         ASSERT_EQ(1u, g_sheet_calls.size());
         EXPECT_EQ(CPSFUNC_SET_RESULT, g_sheet_calls[0].function);
         EXPECT_EQ(0x5151, g_sheet_calls[0].first);
         EXPECT_EQ(CPSUI_OK, g_sheet_calls[0].second);
       }},
      {"a page made active without permission", CPSUICB_REASON_SETACTIVE, false, nullptr, [] {}, 0, [] {}},
      {"a page made active", CPSUICB_REASON_SETACTIVE, true, nullptr, [] {}, 1, [] {}},
      {"leaving the page", CPSUICB_REASON_KILLACTIVE, true, nullptr, [] {}, 0, [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    context_.permission = c.permission;
    g_sheet_calls.clear();
    vplat::clear_launches();
    // A failed ASSERT in a row's function leaves only that function; the call and the checks after
    // it still run, so the first failure of a row is the one to read.
    c.before();
    // Only the refused job type is put back to its old choice, so the other rows can pass 0.
    const LONG old_sel = c.item && std::string(c.item) == "$JobType" ? normal : 0;
    EXPECT_EQ(c.answer, Call(c.reason, c.item, old_sel));
    c.after();
  }
  // Message boxes are not cleared between rows, so this limit covers the whole table.
  EXPECT_TRUE(vplat::message_boxes().size() <= 1u) << "only the refused job type says why";
}

TEST_F(TreeCallbackTest, TheSharedButtonShowsTheTextOfTheFocusedItem) {
  // The dialog procedure handles nothing, so the changes to the layout and the button below come
  // from the callback.
  HWND sheet = CreateDialogParamW(resources_, MAKEINTRESOURCEW(kTreeTemplate), nullptr,
                                  [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(nullptr, sheet);
  HWND button = GetDlgItem(sheet, kSharedButton);
  // Before the page is made active the button is compstui's own.
  ASSERT_EQ(1, Call(CPSUICB_REASON_SETACTIVE, nullptr, 0, sheet));
  // The property keeps the button's former window procedure, so its presence shows that the button
  // has been subclassed.
  ASSERT_NE(nullptr, GetPropW(button, kOldProcProperty));
  RECT client{};
  GetClientRect(sheet, &client);
  RECT tree{};
  GetWindowRect(GetDlgItem(sheet, kTree), &tree);
  // GetWindowRect answers in screen coordinates; mapping both corners into the sheet lets them be
  // compared with its client area, which the tree must fill up to a margin of 5.
  MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&tree), 2);
  EXPECT_EQ(5, tree.left);
  EXPECT_EQ(5, tree.top);
  EXPECT_EQ(client.right - 5, tree.right);
  EXPECT_EQ(client.bottom - 5, tree.bottom);
  // A second activation keeps the one relabelling.
  ASSERT_EQ(1, Call(CPSUICB_REASON_SETACTIVE, nullptr, 0, sheet));

  EXPECT_EQ(0, Call(CPSUICB_REASON_OPTITEM_SETFOCUS, "!VersionButton", 0, sheet));
  const auto* ref = reinterpret_cast<const KeywordRef*>(model_->FindItem("!VersionButton")->UserData);
  // The sheet's property holds the very pointer stored in the item's UserData, not a copy, so the
  // model must outlive its use by the button.
  EXPECT_EQ(ref, GetPropW(sheet, kButtonInfoProperty));
  // Another text is set, as compstui does with its shared button, and the one read back must be
  // that of the focused item.
  SetWindowTextW(button, u"A propos de");
  WCHAR text[64] = {};
  GetWindowTextW(button, text, 64);
  EXPECT_EQ(std::u16string(u"About..."), text);
  // Sized to its text, whatever width it is given.
  SetWindowPos(button, nullptr, 0, 0, 300, 20, SWP_NOMOVE | SWP_NOZORDER);
  RECT size{};
  GetWindowRect(button, &size);
  HDC dc = GetDC(button);
  // A new device context starts with the system font, so the button's own font is selected before
  // measuring, or the widths would not match. DT_CALCRECT only fills the rectangle and draws
  // nothing.
  HGDIOBJ font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
  RECT measured{};
  DrawTextW(dc, u"About...", -1, &measured, DT_CALCRECT);
  SelectObject(dc, font);
  ReleaseDC(button, dc);
  EXPECT_EQ(measured.right - measured.left, size.right - size.left);

  DestroyWindow(sheet);
}

// The rule answers true only when it takes Collate away. Greying the box for one copy is not
// reported as a change, since the option stays as it was.
TEST_F(TreeCallbackTest, CollationFollowsCopiesAndTheStorage) {
  struct Case {
    LONG copies;
    const char* metafile;
    bool checked_before;
    bool changed;          // the rule's answer
    bool disabled_after;
    bool checked_after;
  };
  const Case cases[] = {
      {3, "True", true, false, false, true},
      {3, "True", false, false, false, false},
      // One copy greys the box and keeps the choice for more copies.
      {1, "True", true, false, true, true},
      {1, "True", false, false, true, false},
      // A printer that cannot collate takes it away.
      {3, "False", true, true, true, false},
      {1, "False", true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.copies << " copies, metafile " << c.metafile
                                    << (c.checked_before ? ", checked" : ""));
    ASSERT_TRUE(model_->SetNumericSelection("#Copies", c.copies));
    ASSERT_TRUE(model_->ApplyOption("%MetafileSpooling", c.metafile));
    ASSERT_TRUE(model_->ApplyOption("Collate", c.checked_before ? "True" : "False"));
    // The flags are set by hand after the model calls, so that the rule starts from exactly the
    // box state of its row, with no change marks left from those calls or an earlier row.
    model_->FindItem("#Copies")->Flags &= ~(OPTIF_ECB_CHECKED | OPTIF_EXT_DISABLED | OPTIF_CHANGED | OPTIF_CHANGEONCE);
    if (c.checked_before) model_->FindItem("#Copies")->Flags |= OPTIF_ECB_CHECKED;
    EXPECT_EQ(c.changed, ApplyCopiesCollateRule(*model_));
    EXPECT_EQ(c.disabled_after, (CopiesFlags() & OPTIF_EXT_DISABLED) != 0);
    EXPECT_EQ(c.checked_after, (CopiesFlags() & OPTIF_ECB_CHECKED) != 0);
    // The host must agree with the box: three copies with "False" and a checked box expect a
    // change and "False", and an unchecked, unchanged row expects the "False" it started with.
    EXPECT_EQ(c.checked_after ? "True" : c.changed ? "False" : c.checked_before ? "True" : "False", Host("Collate"));
  }
}

}  // namespace
