// The "Detailed User Settings" dialog: the owner and billing identities a
// job is sent with, or whether the user is asked for them at print time.
#pragma once

#include "core/accounting_state.h"
#include "vplat/windows.h"

namespace tamsui {

// One entry of an owner-drawn combo box: a string id of the resource
// module (below 0x10000) or a text, and the item's value. A list ends with
// an entry whose text is null.
struct ComboEntry {
  const WCHAR* text;
  DWORD value;
};

// A list of entries, ended by an entry whose text is null.
using ComboEntryList = const ComboEntry*;

// A string id of the resource module as an entry's text.
inline const WCHAR* ComboStringId(UINT id) { return reinterpret_cast<const WCHAR*>(static_cast<ULONG_PTR>(id)); }

// The dialog on a copy of `state`; true when it ended with changes made,
// `state` then taking the copy.
bool RunAccountingSettingsDialog(HWND owner, AccountingDialogState& state);

// Fills the combo box from `list` with `selection` chosen, its items as
// high as the dialog's font.
void FillComboFromList(HWND dialog, HMODULE module, int combo, int selection, ComboEntryList list);

// The icon an owner-drawn combo shows beside an item, by its value; null for
// none.
using ComboIconFunction = HICON (*)(DWORD value);
// What an owner-drawn combo's dialog does with a choice and a close-up.
using ComboSelectFunction = INT_PTR (*)(HWND dialog, int combo, DWORD value);
using ComboCloseUpFunction = void (*)(HWND dialog, int combo);

// The owner-drawn combo boxes' items: the text beside the room an icon
// takes, with the icon `icon` gives (when it gives one), in the highlight
// colours when chosen.
void DrawIconComboItem(const DRAWITEMSTRUCT& item, ComboIconFunction icon);
// An item as high as the message font with its external leading.
void MeasureComboItem(MEASUREITEMSTRUCT& item);
// A combo's messages: WM_DRAWITEM and WM_MEASUREITEM (answer 1), and its
// CBN_SELENDOK (on_select's answer with the chosen item's value) and
// CBN_CLOSEUP (on_close_up, answer 0) notices; 0 for anything else.
INT_PTR HandleComboMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, ComboSelectFunction on_select,
                           ComboCloseUpFunction on_close_up, ComboIconFunction icon);

}  // namespace tamsui
