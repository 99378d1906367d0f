// The test driver of the headless window manager: finding windows, acting on
// them as a user would (click, type, keys, choose), running the queue,
// moving time for timers, scripting modal dialogs and message boxes, and
// saving a picture of a window as PNG. For tests and tools; deliverables
// never include this header.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vplat/types.h"

namespace vplat {

namespace fact {
// System colours and metrics of the window manager: "SysColor:<index>" as
// "#RRGGBB", "SystemMetric:<index>" as a number; the user-interface font as
// "UiFontFace" (default "Segoe UI") and "UiFontPoints" (default 9).
inline constexpr std::string_view kSysColorPrefix = "SysColor:";
inline constexpr std::string_view kSystemMetricPrefix = "SystemMetric:";
inline constexpr std::string_view kUiFontFace = "UiFontFace";
inline constexpr std::string_view kUiFontPoints = "UiFontPoints";
}  // namespace fact

namespace ui {

// ---------------------------------------------------------------- finding windows

// What a window must have; unset fields match anything. Texts and class
// names compare without regard to case, a text without its '&' marks.
struct Match {
  std::optional<int> id;
  std::u16string class_name;
  std::optional<std::u16string> text;
};
// The first window below `root` (null: every top-level window of the
// calling thread and their descendants) that matches, searching in z-order,
// each window before its descendants; null when none.
VPLAT_API HWND find(HWND root, const Match& what);
VPLAT_API HWND find_id(HWND root, int id);
VPLAT_API HWND find_text(HWND root, std::u16string_view text);
// The top-level windows of the calling thread, in z-order.
VPLAT_API std::vector<HWND> top_level_windows();

// ---------------------------------------------------------------- acting

// A left click in the middle of the window: the mouse messages a user's
// click makes, then the queue is run. False (nothing done) when a user
// could not click there: the window or one of its parents is hidden or
// disabled.
VPLAT_API bool click(HWND hwnd);
// A left click at a point of the window's client area.
VPLAT_API bool click_at(HWND hwnd, POINT client);
// A double click at a point (the middle when none): down, up, double click,
// up (a second down for a class without CS_DBLCLKS).
VPLAT_API bool double_click(HWND hwnd, std::optional<POINT> client = std::nullopt);
// A right click (the window and its parents get WM_CONTEXTMENU).
VPLAT_API bool right_click(HWND hwnd);
// The left button pressed at `from`, the mouse moved to `to` a few pixels
// at a time, and let go there.
VPLAT_API bool drag(HWND hwnd, POINT from, POINT to);
// The mouse moved over a point of the window (the middle when none), as a
// user points at something; the queue runs. Timers that wait for the mouse
// to rest (tooltips) run with advance_time.
VPLAT_API bool move_mouse(HWND hwnd, std::optional<POINT> client = std::nullopt);
// Moves the focus to the window as the Tab key would (in a dialog, an edit
// box has its text selected) and types the text (into the part of the
// window that took the focus, as a combo box's edit part); false as for
// click.
VPLAT_API bool type(HWND hwnd, std::u16string_view text);
// Keys on the window with the focus: key down, key up, the characters they
// make; `shift` holds the shift key.
VPLAT_API bool press(UINT virtual_key, bool shift = false);
// Chooses an item of a control as a user would (a radio button of a group
// by its text; a list box, combo box, tree view or tab control by an item's
// text, clicking it: a combo box's list is opened first, a tree view's item
// must be in sight, its parents expanded). False when the control has no
// such item or cannot choose.
VPLAT_API bool choose(HWND control, std::u16string_view item);
// Runs the calling thread's queue until it holds nothing (posted messages,
// paints, due timers), with the dialog keys handled as a dialog's loop does.
VPLAT_API void pump();
// Moves the fixed machine clock (kernel.h fix_clock) and runs the queue,
// so that due timers fire.
VPLAT_API void advance_time(DWORD milliseconds);
// While one lives, the queue delivers no WM_PAINT: windows paint when a
// picture of them is taken (snapshot, save_png) or UpdateWindow asks. For
// tests that drive many controls and look at their state, not their pixels.
class VPLAT_API ScopedPaintOnDemand {
 public:
  ScopedPaintOnDemand();
  ~ScopedPaintOnDemand();
  ScopedPaintOnDemand(const ScopedPaintOnDemand&) = delete;
  ScopedPaintOnDemand& operator=(const ScopedPaintOnDemand&) = delete;
};

// ---------------------------------------------------------------- modal dialogs

// (Message boxes take their answers from message_box_services.h.)

// What a test does when a modal loop (a dialog box or a message box) has
// nothing left to do and waits for the user: called with the waiting
// dialog; it acts (click, type, press, EndDialog) and answers true, or
// answers false to leave the dialog alone. A dialog nobody acts on is
// cancelled as with the Escape key, and if that does not end it, ended with
// -1; either way it is recorded (unscripted_dialogs).
using ModalScript = std::function<bool(HWND dialog)>;
// Installs a script for its lifetime (restoring the one before).
class VPLAT_API ScopedModalScript {
 public:
  explicit ScopedModalScript(ModalScript script);
  ~ScopedModalScript();
  ScopedModalScript(const ScopedModalScript&) = delete;
  ScopedModalScript& operator=(const ScopedModalScript&) = delete;

 private:
  ModalScript previous_;
};
// The template a dialog was made from: its resource id (0 for a named one
// or a message box).
VPLAT_API int dialog_template_id(HWND dialog);
// Dialogs that ended without a script acting on them (their captions).
VPLAT_API std::vector<std::u16string> unscripted_dialogs();
VPLAT_API void clear_unscripted_dialogs();

// ---------------------------------------------------------------- pictures

// A copy of the window as it looks: its pending painting done first, then
// the window with every visible descendant drawn over it. The caller
// deletes the bitmap (DeleteObject); null for no window.
VPLAT_API HBITMAP snapshot(HWND hwnd);
// The snapshot as a PNG file.
VPLAT_API bool save_png(HWND hwnd, const std::filesystem::path& file, std::string* error = nullptr);
// The pixels drawing into windows and bitmaps has visited in this process
// (tested against a clip or written; each dash of a dashed line made counts
// as one): painting's work, as a count that does not depend on the machine's
// speed.
VPLAT_API std::uint64_t pixels_visited();

}  // namespace ui
}  // namespace vplat
