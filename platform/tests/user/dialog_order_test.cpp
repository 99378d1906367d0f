// A dialog made from a compiled template (dialogs.json, template 100),
// driven headless: the messages its procedure receives, in order, from
// creation to EndDialog. The expected orders are the platform's documented
// ones: WM_SETFONT before the controls and WM_INITDIALOG (with the first
// tab stop in wParam, which gets the focus when the procedure answers
// TRUE); a modal dialog shown when its loop first goes idle; a click that
// focuses a button before it notifies; a control's kill-focus
// notification sent when the focus already moved on; Enter for the default
// (or the focused) push button and Escape or the close box for IDCANCEL;
// F1 and right clicks passed up as WM_HELP and WM_CONTEXTMENU; EndDialog
// during WM_INITDIALOG destroying the dialog before it shows and before the
// focus is set.
#include <functional>

#include "user_fixture.h"

namespace {

using namespace usertest;
namespace ui = vplat::ui;

using Step = std::function<void(HWND dialog)>;

// Travels as the lParam of DialogBoxParamW and is kept by options_proc in DWLP_USER: the first
// three members go in, the rest come back. The tests keep it on the stack, which works because
// DialogBoxParamW returns after the dialog has ended.
struct Options {
  bool timer = false;        // WM_INITDIALOG sets timer 7 to 500 ms
  bool end_at_init = false;  // WM_INITDIALOG ends the dialog with 42
  HMODULE module = nullptr;
  INT_PTR nested = 0;        // what the nested dialog answered
  std::u16string text;       // the edit box's text at OK or Cancel
  // Button states as IsDlgButtonChecked gives them, read while the controls still exist. They keep
  // 0 if the dialog ends by another way than IDOK or IDCANCEL.
  UINT small = 0, large = 0, collate = 0;
};

// The procedure of the nested dialog. The window gets its label at WM_SETFONT, which comes before
// WM_INITDIALOG, and the controls theirs at WM_INITDIALOG, once they exist.
INT_PTR CALLBACK more_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETFONT) log().name(dialog, "inner");
  if (message == WM_INITDIALOG) {
    log().name(GetDlgItem(dialog, 1101), "staple");
    log().name(GetDlgItem(dialog, IDOK), "inner.ok");
    log().name(GetDlgItem(dialog, IDCANCEL), "inner.cancel");
  }
  // Logging follows the naming, so that the line for WM_INITDIALOG can already say focus=staple.
  log().add(dialog, message, wParam, lParam);
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// Logs each message it gets, then acts on it. WM_SETFONT arrives before DWLP_USER is set, so
// options is null then; a new case in the switch may use the pointer only for messages that follow
// WM_INITDIALOG.
INT_PTR CALLBACK options_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETFONT) log().name(dialog, "dlg");
  if (message == WM_INITDIALOG) {
    const std::pair<int, const char*> names[] = {{1001, "edit"}, {1002, "small"}, {1003, "large"}, {1004, "collate"},
                                                 {1005, "more"}, {IDOK, "ok"},    {IDCANCEL, "cancel"}};
    for (const auto& [id, name] : names) log().name(GetDlgItem(dialog, id), name);
    // Must come before the read of DWLP_USER below, because the WM_INITDIALOG case uses options in
    // this same call.
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
  }
  log().add(dialog, message, wParam, lParam);
  auto* options = reinterpret_cast<Options*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      CheckRadioButton(dialog, 1002, 1003, 1002);
      if (options->timer) SetTimer(dialog, 7, 500, nullptr);
      // The procedure still goes on to answer TRUE. The pending end wins: the dialog is destroyed
      // without taking the focus.
      if (options->end_at_init) EndDialog(dialog, 42);
      return TRUE;
    case WM_TIMER:
      // A timer set by SetTimer repeats until it is killed, so without this the WM_TIMER line
      // would come again when the test moves the time on.
      KillTimer(dialog, wParam);
      return TRUE;
    case WM_COMMAND:
      // The edit box's EN_ notifications come as WM_COMMAND too, with their code in the high word.
      // They are logged above and otherwise left alone.
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // Holds 63 characters and the terminator; GetDlgItemTextW cuts a longer text. The copy is
        // made before EndDialog, as the edit box is gone when the test looks at the result.
        WCHAR text[64];
        GetDlgItemTextW(dialog, 1001, text, 64);
        options->text = text;
        options->small = IsDlgButtonChecked(dialog, 1002);
        options->large = IsDlgButtonChecked(dialog, 1003);
        options->collate = IsDlgButtonChecked(dialog, 1004);
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      if (LOWORD(wParam) == 1005) {
        // Runs the nested dialog's whole loop inside this click. The outer procedure returns from
        // WM_COMMAND once the inner dialog has ended, with the inner answer already stored.
        options->nested = DialogBoxParamW(options->module, MAKEINTRESOURCEW(101), dialog, more_proc, 0);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// Runs the steps one per turn of the user, on the dialog of each template.
class Script {
 public:
  // The callback holds this, so a Script must stay where it was built. scoped_ is declared last:
  // it is constructed after the two maps the callback uses and destroyed before them.
  Script(std::vector<Step> outer, std::vector<Step> inner)
      : steps_{{100, std::move(outer)}, {101, std::move(inner)}},
        scoped_([this](HWND dialog) {
          // A template without an entry gets an empty list and the index 0, so the callback
          // answers false and the dialog counts as unscripted.
          auto& list = steps_[ui::dialog_template_id(dialog)];
          auto& next = next_[ui::dialog_template_id(dialog)];
          if (next >= list.size()) return false;
          // The index moves on before the step runs. A step may open a nested dialog, whose turns
          // come back into this callback while the step is still running; references into a
          // std::map stay valid even if that adds an entry.
          list[next++](dialog);
          return true;
        }) {}

 private:
  std::map<int, std::vector<Step>> steps_;
  std::map<int, std::size_t> next_;
  ui::ScopedModalScript scoped_;
};

// Builds a step and presses nothing yet. The key is captured by value, because the step runs long
// after this call has returned.
Step press(UINT key, bool shift = false) {
  return [=](HWND) { ui::press(key, shift); };
}
// Looks the control up when the step runs, as the dialog does not exist yet when the tables of
// steps are built.
Step click(int id) {
  return [=](HWND dialog) { ui::click(GetDlgItem(dialog, id)); };
}

const std::vector<std::string> kOpened = {
    "dlg WM_SETFONT",
    "dlg WM_INITDIALOG focus=edit",
    "dlg WM_COMMAND edit EN_SETFOCUS focus=edit",  // focused before the dialog shows
    "dlg WM_SHOWWINDOW 1",                          // shown when the loop first goes idle
};

std::vector<std::string> opened_then(std::vector<std::string> rest) {
  std::vector<std::string> all = kOpened;
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

class DialogOrder : public UserTest {};

TEST_F(DialogOrder, MessagesFromCreationToEndDialog) {
  // steps run one per turn of the user; expected is the complete log, not a part of it. A row ends
  // with EN_KILLFOCUS focus=dlg just where the edit box still has the focus at the end. Once Tab
  // or a click has moved it to a button, that line came earlier and names the button.
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> expected;
    INT_PTR result;
  } cases[] = {
      {"Enter presses the default button; ending takes the focus to the dialog",
       {press(VK_RETURN)},
       opened_then({
           "dlg WM_COMMAND ok BN_CLICKED",
           "dlg WM_COMMAND edit EN_KILLFOCUS focus=dlg",
           "dlg WM_DESTROY",
       }),
       IDOK},
      {"Tab: the edit box's kill-focus notification already sees the next tab stop",
       {press(VK_TAB), press(VK_ESCAPE)},
       opened_then({
           "dlg WM_COMMAND edit EN_KILLFOCUS focus=small",
           "dlg WM_COMMAND cancel BN_CLICKED",
           "dlg WM_DESTROY",
       }),
       IDCANCEL},
      {"Shift+Tab goes round to the last tab stop; Enter presses the focused push button",
       {press(VK_TAB, true), press(VK_RETURN)},
       opened_then({
           "dlg WM_COMMAND edit EN_KILLFOCUS focus=cancel",
           "dlg WM_COMMAND cancel BN_CLICKED",
           "dlg WM_DESTROY",
       }),
       IDCANCEL},
      {"An arrow key moves within the radio group and clicks the auto radio button",
       {press(VK_TAB), press(VK_DOWN), press(VK_RETURN)},
       opened_then({
           "dlg WM_COMMAND edit EN_KILLFOCUS focus=small",
           "dlg WM_COMMAND large BN_CLICKED",
           "dlg WM_COMMAND ok BN_CLICKED",
           "dlg WM_DESTROY",
       }),
       IDOK},
      {"A click focuses the check box, checks it, then notifies",
       {click(1004), click(IDOK)},
       opened_then({
           "dlg WM_COMMAND edit EN_KILLFOCUS focus=collate",
           "dlg WM_COMMAND collate BN_CLICKED",
           "dlg WM_COMMAND ok BN_CLICKED",
           "dlg WM_DESTROY",
       }),
       IDOK},
      {"The space bar clicks the focused check box",
       {press(VK_TAB), press(VK_TAB), press(VK_SPACE), press(VK_ESCAPE)},
       opened_then({
           "dlg WM_COMMAND edit EN_KILLFOCUS focus=small",
           "dlg WM_COMMAND collate BN_CLICKED",
           "dlg WM_COMMAND cancel BN_CLICKED",
           "dlg WM_DESTROY",
       }),
       IDCANCEL},
      {"The close box is Cancel",
       {[](HWND dialog) {
         // Posted and then pumped, so the whole way from WM_SYSCOMMAND to the IDCANCEL command
         // runs within this one step.
         PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
         ui::pump();
       }},
       opened_then({
           "dlg WM_SYSCOMMAND SC_CLOSE",
           "dlg WM_CLOSE",
           "dlg WM_COMMAND cancel BN_CLICKED",
           "dlg WM_COMMAND edit EN_KILLFOCUS focus=dlg",
           "dlg WM_DESTROY",
       }),
       IDCANCEL},
      {"F1 and a right click are passed up to the dialog",
       {press(VK_F1), [](HWND dialog) { ui::right_click(GetDlgItem(dialog, 1004)); }, press(VK_ESCAPE)},
       opened_then({
           "dlg WM_HELP item=edit",
           "dlg WM_CONTEXTMENU window=collate",
           "dlg WM_COMMAND cancel BN_CLICKED",
           "dlg WM_COMMAND edit EN_KILLFOCUS focus=dlg",
           "dlg WM_DESTROY",
       }),
       IDCANCEL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one log, so each must start with it empty.
    log().clear();
    Options options;
    options.module = module();
    Script script(c.steps, {});
    EXPECT_EQ(DialogBoxParamW(module(), MAKEINTRESOURCEW(100), nullptr, options_proc, reinterpret_cast<LPARAM>(&options)),
              c.result);
    expect_lines(c.expected, log().lines());
    // Shows that the steps themselves ended the dialog. One left open would be cancelled by the
    // loop, which also gives IDCANCEL and could pass for a real Cancel.
    EXPECT_TRUE(ui::unscripted_dialogs().empty());
  }
}

TEST_F(DialogOrder, ChecksAndTextReachTheProcedureAtOk) {
  Options options;
  options.module = module();
  Script script({click(1004), [](HWND dialog) { ui::choose(GetDlgItem(dialog, 1002), u"Large"); },
                 [](HWND dialog) { ui::type(GetDlgItem(dialog, 1001), u"Memo"); }, click(IDOK)},
                {});
  EXPECT_EQ(DialogBoxParamW(module(), MAKEINTRESOURCEW(100), nullptr, options_proc, reinterpret_cast<LPARAM>(&options)),
            IDOK);
  // WM_INITDIALOG had checked Small; choosing Large cleared it, as the two are auto radio buttons
  // of one group.
  EXPECT_EQ(options.small, BST_UNCHECKED);
  EXPECT_EQ(options.large, BST_CHECKED);
  EXPECT_EQ(options.collate, BST_CHECKED);
  // Tabbing into the edit box selected its text, so typing replaced it.
  EXPECT_EQ(options.text, u"Memo");
}

TEST_F(DialogOrder, ANestedModalDialogDisablesItsOwnerAndGivesTheFocusBack) {
  Options options;
  options.module = module();
  HWND outer = nullptr;
  // The four steps run in the order outer 1, inner 1, inner 2, outer 2: the click on 1005 in the
  // first does not return until the inner dialog has ended.
  Script script(
      {[&](HWND dialog) {
         outer = dialog;
         ui::click(GetDlgItem(dialog, 1005));
       },
       [&](HWND dialog) {
         log().note("nested answered " + std::to_string(options.nested) + ", focus=" + log().label(GetFocus()));
         ui::click(GetDlgItem(dialog, IDOK));
       }},
      {[&](HWND dialog) {
         log().note("outer enabled=" + std::to_string(IsWindowEnabled(outer)) + " focus=" + log().label(GetFocus()));
         // more_proc answers FALSE to this command and the dialog stays open, so the inner OK
         // needs a step of its own.
         ui::click(GetDlgItem(dialog, 1101));
       },
       click(IDOK)});
  EXPECT_EQ(DialogBoxParamW(module(), MAKEINTRESOURCEW(100), nullptr, options_proc, reinterpret_cast<LPARAM>(&options)),
            IDOK);
  expect_lines(opened_then({
                   "dlg WM_COMMAND edit EN_KILLFOCUS focus=more",
                   "dlg WM_COMMAND more BN_CLICKED",
                   "inner WM_SETFONT",
                   "inner WM_INITDIALOG focus=staple",
                   "inner WM_SHOWWINDOW 1",
                   "note outer enabled=0 focus=staple",
                   "inner WM_COMMAND staple BN_CLICKED",
                   "inner WM_COMMAND inner.ok BN_CLICKED",
                   "inner WM_DESTROY",
                   "note nested answered 1, focus=more",
                   "dlg WM_COMMAND ok BN_CLICKED",
                   "dlg WM_DESTROY",
               }),
               log().lines());
}

TEST_F(DialogOrder, ATimerFiresWhenItsTimeHasCome) {
  const SYSTEMTIME noon{2024, 5, 0, 14, 12, 0, 0, 0};
  // In place before the dialog opens, since WM_INITDIALOG starts the timer and its 500 ms count
  // from there.
  vplat::ScopedClock clock(noon, 100000);
  Options options;
  options.module = module();
  options.timer = true;
  // The steps bring the time to 499, 500 and 1500 ms after the start. The timer is silent at the
  // first, due at the second and already killed at the third, so WM_TIMER is logged once, between
  // the two notes.
  Script script({[](HWND) {
                   ui::advance_time(499);
                   log().note("after 499 ms");
                 },
                 [](HWND) { ui::advance_time(1); },
                 [](HWND) {
                   ui::advance_time(1000);
                   log().note("after 1500 ms");
                 },
                 press(VK_ESCAPE)},
                {});
  EXPECT_EQ(DialogBoxParamW(module(), MAKEINTRESOURCEW(100), nullptr, options_proc, reinterpret_cast<LPARAM>(&options)),
            IDCANCEL);
  expect_lines(opened_then({
                   "note after 499 ms",
                   "dlg WM_TIMER 7",  // the procedure kills it
                   "note after 1500 ms",
                   "dlg WM_COMMAND cancel BN_CLICKED",
                   "dlg WM_COMMAND edit EN_KILLFOCUS focus=dlg",
                   "dlg WM_DESTROY",
               }),
               log().lines());
}

TEST_F(DialogOrder, EndDialogDuringInitDestroysTheDialogBeforeItShowsOrTakesTheFocus) {
  Options options;
  options.module = module();
  options.end_at_init = true;
  // No script is set up: the dialog ends before its loop would wait for the user. The 42 given to
  // EndDialog comes back unchanged.
  EXPECT_EQ(DialogBoxParamW(module(), MAKEINTRESOURCEW(100), nullptr, options_proc, reinterpret_cast<LPARAM>(&options)),
            42);
  // kOpened is not used here, because its EN_SETFOCUS and WM_SHOWWINDOW lines must be missing.
  expect_lines({"dlg WM_SETFONT", "dlg WM_INITDIALOG focus=edit", "dlg WM_DESTROY"}, log().lines());
}

TEST_F(DialogOrder, ADialogNobodyActsOnIsCancelledAndRecorded) {
  Options options;
  options.module = module();
  // Without a script nobody takes the first turn, and the loop cancels the dialog instead of
  // waiting for ever. The record tells this IDCANCEL from one that a step caused.
  EXPECT_EQ(DialogBoxParamW(module(), MAKEINTRESOURCEW(100), nullptr, options_proc, reinterpret_cast<LPARAM>(&options)),
            IDCANCEL);
  EXPECT_EQ(ui::unscripted_dialogs(), std::vector<std::u16string>{u"Print options"});
}

}  // namespace
