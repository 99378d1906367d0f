// Walking the driver's sheets as a user walks them: "Printing Preferences"
// (the printers folder's document sheet) and the printer's properties, every
// tab, every nested page and every dialog a push button opens (a job type's
// dialog after the type is chosen). Each window is found together with the
// way that leads to it, so that a test can open it again in a sheet of its
// own and leave it as a user would.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vplat/windows.h"

namespace vorlui_test {

// The push buttons every page and dialog of the driver routes to its
// common actions, and the one a page's window never has.
inline constexpr int kOkButton = 1092, kCancelButton = 1091, kDefaultsButton = 1090, kHelpButton = 1341;

// One step on the way to a window: a tab of a sheet chosen by its title, an
// item of a combo box chosen by its text, or a push button clicked.
struct WalkStep {
  enum class Kind { kTab, kChoose, kClick };
  Kind kind = Kind::kClick;
  int control = 0;      // the combo box or push button
  std::u16string text;  // the tab's title or the item's text

  bool operator==(const WalkStep&) const = default;
};

// The sheet a way starts in.
enum class WalkSheet { kPreferences, kDevice };

// The way to a page or dialog: its sheet, then per window the steps taken
// there; the last step of every window but the last opens the next one.
// A page of a sheet is reached by its tab (the last window's last step).
struct WalkWay {
  WalkSheet sheet = WalkSheet::kPreferences;
  std::vector<std::vector<WalkStep>> levels;

  bool operator==(const WalkWay&) const = default;
  // "preferences: tab Basic / click 1352" for messages.
  std::string Describe() const;
};

// A page or dialog met on a walk.
struct WalkVisit {
  HWND window = nullptr;      // the page or the dialog
  HWND picture_of = nullptr;  // what a picture shows: a page's sheet, or the dialog
  bool dialog = false;        // a dialog opened by a button (not a page of a sheet)
  int template_id = 0;
  WalkWay way;
};

// The lower-case class name and the style of a window.
std::u16string ClassOf(HWND w);
DWORD StyleOf(HWND w);
bool IsPushButton(HWND w);
bool IsGroupBox(HWND w);

// The push buttons of a window that may open something: not its OK,
// Cancel, Defaults or Help.
std::vector<HWND> OpeningButtons(HWND window, bool dialog);

// Which tabs of the sheets a walk takes; asked with an empty tab whether a
// sheet is opened at all. Null: every tab of both sheets.
using WalkTabs = std::function<bool(WalkSheet sheet, const std::u16string& tab)>;

// Walks both sheets of `printer`; `visit` runs the first time each template
// shows on this walk, before the buttons of the window are tried. Every
// window is left with Cancel. With `tabs` only the pages of the tabs it
// takes, and what their buttons open, are walked.
void WalkSheets(const std::u16string& printer, const std::function<void(const WalkVisit&)>& visit,
                const WalkTabs& tabs = nullptr);

// Walks the document sheet `open` opens (an application's, say) as
// WalkSheets walks Printing Preferences, but chooses nothing: the dialogs
// that open only once a choice is made are left out, and every question a
// button asks on its way is answered No. Every dialog is left with Cancel
// and the sheet with OK, so that `open` sees what an untouched sheet
// answers.
void WalkUntouched(const std::function<void()>& open, const std::function<void(const WalkVisit&)>& visit);

// The visible push button of a window (not of its pages) whose text, its
// '&' marks aside, is `text`; null when none.
HWND ButtonNamed(HWND window, const std::u16string& text);

// How a window is left.
enum class Leave { kOk, kCancel, kClose, kSysClose, kEscape };
const char* LeaveName(Leave leave);
// Leaves a dialog or sheet as `how` says: its OK or Cancel button (the
// driver's own or the common one), WM_CLOSE, the title bar's close
// (WM_SYSCOMMAND SC_CLOSE) or the Escape key with the focus inside it.
// Whether the window was left (its modal loop was told to end).
bool LeaveWindow(HWND window, Leave how);
// Whether a dialog or sheet is still there for the user: its loop was not
// ended.
bool StillOpen(HWND window);

// Opens the way's sheet in a session of its own, takes its steps and runs
// `at` on the window reached: the page (with the sheet's frame) or the
// dialog (then `frame` is the dialog). `at` leaves the target as it likes
// (it answers how, or nothing when it left it itself or let it be); every
// window above it is then left with OK, so that the choices are kept. The
// sheet's answer (CPSUI_OK, CPSUI_CANCEL; TRUE or FALSE for the device
// sheet), or nothing when the way could not be followed to its end (a step
// failed: the reason in `*failure`).
using AtTarget = std::function<std::optional<Leave>(HWND target, HWND frame)>;
// The same from a window of the way that is open already (`level` its
// place on the way): its steps are taken, and so on to the target. Whether
// the way was followed to its end.
bool FollowFrom(HWND window, const WalkWay& way, std::size_t level, const AtTarget& at, std::string* failure = nullptr);
std::optional<long> OpenAt(const std::u16string& printer, const WalkWay& way, const AtTarget& at,
                           std::string* failure = nullptr);

}  // namespace vorlui_test
