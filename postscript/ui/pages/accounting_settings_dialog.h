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

// A string id of the resource module as an entry's text.
inline const WCHAR* ComboStringId(UINT id) { return reinterpret_cast<const WCHAR*>(static_cast<ULONG_PTR>(id)); }

// The dialog on a copy of `state`; true when it ended with changes made,
// `state` then taking the copy.
bool RunAccountingSettingsDialog(HWND owner, AccountingDialogState& state);

// Fills the combo box from `list` with `selection` chosen, its items as
// high as the dialog's font.
void FillComboFromList(HWND dialog, HMODULE module, int combo, int selection, const ComboEntry* list);

// The owner-drawn combo boxes' items: the text beside the room an icon
// would take, in the highlight colours when chosen; as high as the
// message font.
void DrawIconComboItem(const DRAWITEMSTRUCT& item);
void MeasureComboItem(MEASUREITEMSTRUCT& item);

}  // namespace tamsui
