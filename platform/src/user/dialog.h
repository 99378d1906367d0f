// Dialogs inside the room: what the dialog manager keeps per dialog, making
// a dialog from a parsed template, the modal loop, and the keyboard
// navigation among a dialog's controls. Internal to the platform library.
#pragma once

#include <functional>
#include <optional>

#include "user/window.h"
#include "vplat/resource_format.h"

namespace vplat::user {

struct DialogState {
  HFONT font = nullptr;
  bool own_font = false;  // made from the template: deleted with the dialog
  SIZE base{};            // dialog base units (pixels per 4 horizontal and 8 vertical units)
  HWND saved_focus = nullptr;
  WORD def_id = 0;  // DM_SETDEFID's, or the template's default push button
  bool modal = false;
  bool owner_disabled = false;  // by the modal loop, which enables it again
  bool ended = false;
  INT_PTR result = 0;
  int template_id = 0;
  // What the modal loop does when the user's turn comes and no script acts;
  // null: the dialog is cancelled as with Escape (and recorded).
  std::function<void(HWND)> unattended;
};

// The dialog manager's record of a window (made on first use: any window
// whose procedure is DefDlgProcW is a dialog).
DialogState& dialog_state(HWND dialog);
bool is_dialog(HWND hwnd);

// The base units of a font (the system font for null).
SIZE base_units(HFONT font);
// The dialog template `name` of a module, read through the bounds-checked
// parser; nullopt with the last error set when missing or damaged.
std::optional<rsrc::DialogTemplate> load_template(HINSTANCE instance, LPCWSTR name, int* template_id);
// Makes a dialog: `parent` is the parent of a child dialog, else the owner.
// Null when the dialog or one of its controls cannot be made (unless
// DS_NOFAILCREATE).
HWND create_dialog(HINSTANCE instance, const rsrc::DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param,
                   bool modal, int template_id);
// A modal dialog that ends or goes gives its owner back: the owner its loop
// disabled is enabled again, so that it can take the activation.
void give_owner_back(HWND dialog);
// Runs a made modal dialog until EndDialog, disabling `owner` meanwhile;
// destroys it and answers the EndDialog value.
INT_PTR run_modal(HWND dialog, HWND owner);
// What EndDialog does, for the window manager's own dialogs (its loops,
// message boxes and property sheets), which end without fail as the
// platform's do: a fault armed for the application's calls does not fire in
// them.
BOOL end_dialog(HWND dialog, INT_PTR result);

// The dialog's direct child with this id (GetDlgItem without touching the
// last error); null when none.
HWND control_by_id(HWND dialog, int id);

// A control the keyboard can reach: visible and enabled itself.
bool usable(HWND hwnd);
// The next or previous control with WS_TABSTOP (null `from`: the first)
// among the dialog's controls and those of its child dialogs
// (WS_EX_CONTROLPARENT).
HWND next_tab_item(HWND dialog, HWND from, bool previous);
// A control's group among its siblings, in z-order: from the one with
// WS_GROUP at or before it up to the next with WS_GROUP.
std::vector<HWND> group_of(HWND control);
// The next or previous usable control of the group of `from`.
HWND next_group_item(HWND dialog, HWND from, bool previous);

// Test driver hooks (driver.cpp): the modal script's turn, and the record
// of dialogs nobody acted on.
bool run_modal_script(HWND dialog);
void record_unscripted(HWND dialog);

}  // namespace vplat::user
