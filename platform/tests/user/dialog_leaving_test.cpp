// Leaving a dialog and moving the focus in it, as the platform's dialog
// manager does: Escape, the close box (SC_CLOSE, then WM_CLOSE) and
// WM_CLOSE itself reach the dialog procedure as WM_COMMAND IDCANCEL, also
// when the template has no control 2, and close does nothing while a
// Cancel button is there and disabled. The dialog manager selects an edit
// box's whole text when it moves the focus there (the first tab stop as
// the dialog opens or first shows, Tab and Shift+Tab, also into and out of
// an editable combo box, WM_NEXTDLGCTL); SetFocus alone leaves the
// selection as it was.
#include <functional>
#include <string>
#include <vector>

#include "user_fixture.h"

namespace {

using namespace usertest;
namespace ui = vplat::ui;

constexpr int kRenameDialog = 105, kName = 1501, kFolder = 1502, kKeep = 1503, kPaper = 1504;
constexpr int kOptionsDialog = 100;
constexpr LPARAM kSetsNoFocus = 1;

using Step = std::function<void(HWND dialog)>;

// Logs what it is sent and ends with the id of IDOK and IDCANCEL.
INT_PTR CALLBACK leaving_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETFONT) log().name(dialog, "dlg");
  if (message == WM_INITDIALOG) {
    log().name(GetDlgItem(dialog, kName), "name");
    log().name(GetDlgItem(dialog, kFolder), "folder");
    log().name(GetDlgItem(dialog, IDOK), "ok");
    log().name(GetDlgItem(dialog, IDCANCEL), "cancel");
    SetDlgItemTextW(dialog, kPaper, u"Letter");
    // The options dialog with its Cancel button there but disabled.
    if (HWND cancel = GetDlgItem(dialog, IDCANCEL)) EnableWindow(cancel, FALSE);
  }
  if (kDialogMessages.contains(message) && message != WM_SETFONT && message != WM_INITDIALOG &&
      message != WM_SHOWWINDOW)
    log().add(dialog, message, wParam, lParam);
  // lParam kSetsNoFocus: the procedure answers FALSE and sets no focus.
  if (message == WM_INITDIALOG) return lParam == kSetsNoFocus ? FALSE : TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// Runs one step each time the dialog waits for the user; when they run out
// it is left to the loop (which records it as unscripted).
class Steps {
 public:
  explicit Steps(std::vector<Step> steps)
      : steps_(std::move(steps)), script_([this](HWND dialog) {
          if (next_ >= steps_.size()) return false;
          steps_[next_++](dialog);
          return true;
        }) {}

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  ui::ScopedModalScript script_;
};

void post_and_pump(HWND dialog, UINT message, WPARAM wParam) {
  PostMessageW(dialog, message, wParam, 0);
  ui::pump();
}

class DialogLeaving : public UserTest {};

TEST_F(DialogLeaving, EscapeTheCloseBoxAndWmCloseAreIdCancelAlsoWithoutACancelButton) {
  struct Case {
    const char* name;
    Step leave;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"Escape",
       [](HWND) { ui::press(VK_ESCAPE); },
       {"dlg WM_COMMAND id=2 BN_CLICKED", "dlg WM_COMMAND name EN_KILLFOCUS focus=dlg", "dlg WM_DESTROY"}},
      {"the close box",
       [](HWND dialog) { post_and_pump(dialog, WM_SYSCOMMAND, SC_CLOSE); },
       {"dlg WM_SYSCOMMAND SC_CLOSE", "dlg WM_CLOSE", "dlg WM_COMMAND id=2 BN_CLICKED",
        "dlg WM_COMMAND name EN_KILLFOCUS focus=dlg", "dlg WM_DESTROY"}},
      {"WM_CLOSE",
       [](HWND dialog) { post_and_pump(dialog, WM_CLOSE, 0); },
       {"dlg WM_CLOSE", "dlg WM_COMMAND id=2 BN_CLICKED", "dlg WM_COMMAND name EN_KILLFOCUS focus=dlg",
        "dlg WM_DESTROY"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log().clear();
    Steps steps({c.leave});
    EXPECT_EQ(DialogBoxParamW(module(), MAKEINTRESOURCEW(kRenameDialog), nullptr, leaving_proc, 0), IDCANCEL);
    // (The first line is the name box taking the focus as the dialog opens.)
    std::vector<std::string> expected = {"dlg WM_COMMAND name EN_SETFOCUS focus=name"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    expect_lines(expected, log().lines());
    EXPECT_TRUE(ui::unscripted_dialogs().empty());
    ui::clear_unscripted_dialogs();
  }
}

TEST_F(DialogLeaving, ClosingDoesNothingWhileTheCancelButtonIsDisabled) {
  const Step closings[] = {
      [](HWND dialog) { post_and_pump(dialog, WM_SYSCOMMAND, SC_CLOSE); },
      [](HWND dialog) { post_and_pump(dialog, WM_CLOSE, 0); },
  };
  for (const Step& close : closings) {
    log().clear();
    bool open_after = false;
    Steps steps({close, [&](HWND dialog) {
                   open_after = IsWindowVisible(dialog) != FALSE;
                   ui::click(GetDlgItem(dialog, IDOK));
                 }});
    EXPECT_EQ(DialogBoxParamW(module(), MAKEINTRESOURCEW(kOptionsDialog), nullptr, leaving_proc, 0), IDOK);
    EXPECT_TRUE(open_after);
    for (const std::string& line : log().lines()) EXPECT_EQ(line.find("id=2"), std::string::npos) << line;
  }
}

TEST_F(DialogLeaving, TheDialogManagerSelectsTheWholeTextOfTheEditBoxItMovesTheFocusTo) {
  struct Case {
    const char* name;
    Step act;
    int focused;
    int start, end;  // the selection of the focused edit box; -1 for another control
    LPARAM init = 0;
  };
  // The folder box's caret put after "Pl" while another control has the focus.
  const auto caret_in_folder = [](HWND dialog) { SendDlgItemMessageW(dialog, kFolder, EM_SETSEL, 2, 2); };
  const Case cases[] = {
      {"the first tab stop as the dialog opens", [](HWND) {}, kName, 0, 16},
      {"the first tab stop as the dialog shows, when its procedure set no focus", [](HWND) {}, kName, 0, 16,
       kSetsNoFocus},
      {"Tab", [&](HWND dialog) { caret_in_folder(dialog); ui::press(VK_TAB); }, kFolder, 0, 5},
      {"Shift+Tab, from an editable combo box",
       [&](HWND dialog) {
         SetFocus(GetDlgItem(dialog, kPaper));
         caret_in_folder(dialog);
         ui::press(VK_TAB, true);
       },
       kFolder, 0, 5},
      {"WM_NEXTDLGCTL to a control",
       [&](HWND dialog) {
         caret_in_folder(dialog);
         SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kFolder)), TRUE);
       },
       kFolder, 0, 5},
      {"WM_NEXTDLGCTL to the next tab stop, round to the first",
       [](HWND dialog) {
         SetFocus(GetDlgItem(dialog, kKeep));
         SendDlgItemMessageW(dialog, kName, EM_SETSEL, 4, 4);
         SendMessageW(dialog, WM_NEXTDLGCTL, 0, FALSE);
       },
       kName, 0, 16},
      // The combo box's edit part takes the focus, its text selected; Tab
      // goes on from the combo box's place.
      {"Tab into an editable combo box",
       [](HWND dialog) {
         SetFocus(GetDlgItem(dialog, kFolder));
         ui::press(VK_TAB);
       },
       kPaper, 0, 6},
      {"Tab out of an editable combo box",
       [](HWND dialog) {
         SetFocus(GetDlgItem(dialog, kPaper));
         ui::press(VK_TAB);
       },
       kKeep, -1, -1},
      {"SetFocus alone",
       [&](HWND dialog) {
         caret_in_folder(dialog);
         SetFocus(GetDlgItem(dialog, kFolder));
       },
       kFolder, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int focused = 0;
    int start = -1, end = -1;
    Steps steps({[&](HWND dialog) {
      c.act(dialog);
      // A combo box's edit part answers for the combo box.
      const HWND focus = GetFocus();
      focused = GetDlgCtrlID(IsChild(GetDlgItem(dialog, kPaper), focus) ? GetParent(focus) : focus);
      if (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
        DWORD from = 0, to = 0;
        SendMessageW(focus, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        start = static_cast<int>(from);
        end = static_cast<int>(to);
      }
      EndDialog(dialog, IDOK);
    }});
    EXPECT_EQ(DialogBoxParamW(module(), MAKEINTRESOURCEW(kRenameDialog), nullptr, leaving_proc, c.init), IDOK);
    EXPECT_EQ(focused, c.focused);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
}

}  // namespace
