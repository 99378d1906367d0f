// The detailed user settings: fixed owner and billing identities, or the
// prompt at print time with what it shows.
#include "pages/accounting_settings_dialog.h"

#include <cstdlib>
#include <string>

#include "core/activation_context.h"
#include "core/dialog_helpers.h"
#include "core/resource_ids.h"
#include "drivershared/scrambler.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "vplat/user/shell.h"

namespace tamsui {
namespace {

namespace id {
using namespace res::owner_items;
constexpr int kDefaultRadio = 10201;
constexpr int kPromptRadio = 10202;
constexpr int kOwnerEdit = field::kOwnerNameEdit;
constexpr int kDisplayPrevious = 10215;
constexpr int kHideAccountId = 10216;
constexpr int kHideUserId = 10217;
}  // namespace id

constexpr DWORD kHelpTopic = 10400;

// Each value must equal the entry's position, because the mode is passed as a combo index both
// when the list is filled and when it closes.
const ComboEntry kOwnerModes[] = {
    {ComboStringId(20200), 0},  // "Use Login Name"
    {ComboStringId(20201), 1},  // "Enter Owner Name"
    {nullptr, 0},
};

// An edit control with the string id ValidateField is given for it.
struct FieldRow {
  int edit;
  UINT message;
};
// The order in which fields are checked. Checking stops at the first bad field, so this also
// decides which one is reported when several are wrong.
constexpr FieldRow kFieldOrder[] = {
    {id::kOwnerEdit, 23102},     {id::kPasswordEdit, 23133},        {id::kAccountEdit, 23134},
    {id::kBillingIdEdit, 23138}, {id::kBillingPasswordEdit, 23139},
};

// Null until OnInitDialog has stored the pointer; the dialog procedure tests for that before it
// calls the handlers that rely on it.
AccountingDialogState* StateOf(HWND dialog) {
  return reinterpret_cast<AccountingDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

bool Locked(const AccountingDialogState& state, BYTE bit) { return (state.locks & bit) != 0; }

void EnablePair(HWND dialog, int label, int edit, bool enable) {
  EnableDlgItem(dialog, label, enable);
  EnableDlgItem(dialog, edit, enable);
}

void RefreshRadios(HWND dialog, const AccountingDialogState& state) {
  CheckRadioButton(dialog, id::kDefaultRadio, id::kPromptRadio, state.prompt ? id::kPromptRadio : id::kDefaultRadio);
  EnableDlgItem(dialog, id::kDefaultRadio, !Locked(state, lock::kDefaultSettings));
  EnableDlgItem(dialog, id::kPromptRadio, !Locked(state, lock::kPromptOptions));
}

// The owner mode belongs to the fixed identities, so it is greyed while the prompt is chosen, as
// well as when locked.
void RefreshOwnerMode(HWND dialog, const AccountingDialogState& state) {
  FillComboFromList(dialog, state.resource_module, id::kOwnerModeCombo, state.owner_mode, kOwnerModes);
  EnablePair(dialog, id::kOwnerModeLabel, id::kOwnerModeCombo, !state.prompt && !Locked(state, lock::kOwnerMode));
}

// An entered name is edited; the login name is only shown.
void RefreshOwnerName(HWND dialog, AccountingDialogState& state) {
  if (state.owner_mode == 1) {
    PutAccountingText(dialog, state, id::kOwnerEdit, false);
    SendDlgItemMessageW(dialog, id::kOwnerEdit, EM_SETREADONLY, FALSE, 0);
    EnablePair(dialog, id::kOwnerLabel, id::kOwnerEdit, !state.prompt && !Locked(state, lock::kUserId));
  } else {
    // A zero password character shows the text in clear, so the login name is readable even if the
    // edit masked an entered name before.
    SendDlgItemMessageW(dialog, id::kOwnerEdit, EM_SETPASSWORDCHAR, 0, 0);
    SetDlgItemTextW(dialog, id::kOwnerEdit, state.login_name);
    SendDlgItemMessageW(dialog, id::kOwnerEdit, EM_SETREADONLY, TRUE, 0);
    // Left enabled even in prompt mode or under a lock; being read-only is what keeps the login
    // name from being edited.
    EnablePair(dialog, id::kOwnerLabel, id::kOwnerEdit, true);
  }
}

// Rewrites the edit from the state, then lets it be used only with fixed settings and a clear lock
// bit. Both billing fields share one bit, so they lock together.
void RefreshField(HWND dialog, AccountingDialogState& state, int label, int edit, BYTE bit) {
  PutAccountingText(dialog, state, edit, false);
  EnablePair(dialog, label, edit, !state.prompt && !Locked(state, bit));
}

// The reverse of the identity fields: these boxes can be used only while the prompt is chosen.
void RefreshChecks(HWND dialog, const AccountingDialogState& state) {
  const bool enabled = state.prompt && !Locked(state, lock::kPromptOptions);
  SetCheckAndEnable(dialog, id::kDisplayPrevious, state.display_previous, enabled);
  SetCheckAndEnable(dialog, id::kHideUserId, state.hide_user_id, enabled);
  SetCheckAndEnable(dialog, id::kHideAccountId, state.hide_account_id, enabled);
}

// Without a store the answer is false, so the billing fields are shown.
bool NoBilling(const AccountingDialogState& state) {
  return state.store && state.store->HasCapability(pscommon::kCapabilityNoBilling);
}

void RefreshAll(HWND dialog, AccountingDialogState& state) {
  RefreshRadios(dialog, state);
  RefreshOwnerMode(dialog, state);
  RefreshOwnerName(dialog, state);
  RefreshField(dialog, state, id::kPasswordLabel, id::kPasswordEdit, lock::kPassword);
  RefreshField(dialog, state, id::kAccountLabel, id::kAccountEdit, lock::kAccountId);
  // Skipped without billing because RefreshField could enable again the controls that OnInitDialog
  // hid and disabled.
  if (!NoBilling(state)) {
    RefreshField(dialog, state, id::kBillingIdLabel, id::kBillingIdEdit, lock::kBilling);
    RefreshField(dialog, state, id::kBillingPasswordLabel, id::kBillingPasswordEdit, lock::kBilling);
  }
  RefreshChecks(dialog, state);
}

void RefreshFieldOf(HWND dialog, AccountingDialogState& state, int edit) {
  switch (edit) {
    case id::kOwnerEdit: RefreshOwnerName(dialog, state); break;
    case id::kPasswordEdit: RefreshField(dialog, state, id::kPasswordLabel, edit, lock::kPassword); break;
    case id::kAccountEdit: RefreshField(dialog, state, id::kAccountLabel, edit, lock::kAccountId); break;
    case id::kBillingIdEdit: RefreshField(dialog, state, id::kBillingIdLabel, edit, lock::kBilling); break;
    case id::kBillingPasswordEdit:
      RefreshField(dialog, state, id::kBillingPasswordLabel, edit, lock::kBilling);
      break;
    default: break;
  }
}

// The billing fields are checked with what they hold even when hidden.
bool ValidateAccountingSettings(HWND dialog, AccountingDialogState& state) {
  for (const FieldRow& row : kFieldOrder) {
    if (ValidateField(dialog, state.rules, static_cast<WORD>(row.edit), row.message)) continue;
    RefreshFieldOf(dialog, state, row.edit);
    return false;
  }
  return true;
}

// Returns 1 when the mode changed and 0 when the same entry was picked again. A change wipes the
// stored password, so that field is redrawn along with the owner name; account and billing values
// stay. StateOf must not be null here, which the dialog procedure has checked before the combo
// message is passed on.
INT_PTR OnOwnerModeChosen(HWND dialog, int, DWORD value) {
  AccountingDialogState& state = *StateOf(dialog);
  if (value == state.owner_mode) return 0;
  state.owner_mode = static_cast<WORD>(value);
  WipeSecret(state.password, sizeof state.password);
  RefreshOwnerName(dialog, state);
  RefreshField(dialog, state, id::kPasswordLabel, id::kPasswordEdit, lock::kPassword);
  state.changed = true;
  return 1;
}

// Sets the box back to the mode the state holds, so a list closed without a choice does not leave
// another entry showing.
void OnOwnerModeCloseUp(HWND dialog, int combo) {
  SendDlgItemMessageW(dialog, combo, CB_SETCURSEL, StateOf(dialog)->owner_mode, 0);
}

// The owner modes show no icon beside their names.
HICON OwnerModeIcon(DWORD) { return nullptr; }

void OnRadio(HWND dialog, AccountingDialogState& state, int control) {
  if (IsDlgButtonChecked(dialog, control) != BST_CHECKED) return;
  // The fields are checked before the mode switches. On failure state.prompt is still the old
  // value, so redrawing the radios undoes the click.
  if (!ValidateAccountingSettings(dialog, state)) {
    RefreshRadios(dialog, state);
    return;
  }
  state.prompt = control == id::kPromptRadio;
  RefreshAll(dialog, state);
  state.changed = true;
}

INT_PTR OnInitDialog(HWND dialog, AccountingDialogState& state) {
  // Stored first, because filling the controls below sends notices back to this dialog, and their
  // handlers need the state.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&state));
  state.changed = false;
  for (const FieldRow& row : kFieldOrder) LimitDlgItemText(dialog, state.rules, row.edit);
  if (NoBilling(state)) {
    for (const int hidden : {id::kSeparator, id::kBillingIdLabel, id::kBillingIdEdit, id::kBillingPasswordLabel,
                             id::kBillingPasswordEdit}) {
      ShowDlgItem(dialog, hidden, SW_HIDE);
      // Hiding alone would leave the control reachable through its label's mnemonic, so it is
      // disabled too.
      EnableDlgItem(dialog, hidden, false);
    }
  }
  RefreshAll(dialog, state);
  EnableDlgItem(dialog, id::kDefaults, !Locked(state, lock::kDefaultsButton));
  return TRUE;
}

void OnCommand(HWND dialog, AccountingDialogState& state, WPARAM wParam) {
  const int control = LOWORD(wParam);
  switch (control) {
    case id::kOk:
      // OK without changes ends with 0, exactly like Cancel, so the caller keeps its own state in
      // both cases.
      if (ValidateAccountingSettings(dialog, state)) EndDialog(dialog, state.changed ? IDOK : 0);
      return;
    case id::kCancel:
    case IDCANCEL:
      EndDialog(dialog, 0);
      return;
    case id::kDefaults:
      SetFocus(GetDlgItem(dialog, id::kDefaults));
      (void)LoadAccountingState(*state.store, pscommon::PrinterDataSource::Defaults, AccountFields::Fixed, state);
      RefreshAll(dialog, state);
      // Counts as a change without comparing values, so a following OK hands the copy back.
      state.changed = true;
      return;
    case id::kHelp:
      HtmlHelpW(dialog, state.help_file, HH_HELP_CONTEXT, kHelpTopic);
      return;
    case id::kDefaultRadio:
    case id::kPromptRadio:
      if (HIWORD(wParam) == BN_CLICKED) OnRadio(dialog, state, control);
      return;
    case id::kOwnerModeCombo:
      (void)HandleComboMessage(dialog, WM_COMMAND, wParam, 0, OnOwnerModeChosen, OnOwnerModeCloseUp, OwnerModeIcon);
      return;
    case id::kOwnerEdit:
      // In login name mode the edit is filled by RefreshOwnerName, which also raises EN_CHANGE.
      // Ignoring it there keeps the login name from being taken as the entered owner name.
      if (state.owner_mode == 1 && HIWORD(wParam) == EN_CHANGE) KeepAccountingEditChange(dialog, state, wParam);
      return;
    case id::kPasswordEdit:
    case id::kAccountEdit:
    case id::kBillingIdEdit:
    case id::kBillingPasswordEdit:
      if (HIWORD(wParam) == EN_CHANGE) KeepAccountingEditChange(dialog, state, wParam);
      return;
    case id::kDisplayPrevious:
      // The |= keeps an earlier change on record when this click changes nothing.
      state.changed |= UpdateCheckValue(dialog, control, &state.display_previous) != 0;
      return;
    case id::kHideAccountId:
      state.changed |= UpdateCheckValue(dialog, control, &state.hide_account_id) != 0;
      return;
    case id::kHideUserId:
      state.changed |= UpdateCheckValue(dialog, control, &state.hide_user_id) != 0;
      return;
    default:
      return;
  }
}

INT_PTR CALLBACK AccountingSettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* state = reinterpret_cast<AccountingDialogState*>(lParam);
    return state ? OnInitDialog(dialog, *state) : FALSE;
  }
  AccountingDialogState* state = StateOf(dialog);
  // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no state and are left to the
  // default handling.
  if (!state) return FALSE;
  switch (message) {
    case WM_COMMAND:
      OnCommand(dialog, *state, wParam);
      return TRUE;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      return HandleComboMessage(dialog, message, wParam, lParam, OnOwnerModeChosen, OnOwnerModeCloseUp, OwnerModeIcon);
    case WM_HELP:
      if (const auto* info = reinterpret_cast<const HELPINFO*>(lParam))
        ShowAccountingHelp(*state, static_cast<HWND>(info->hItemHandle));
      return TRUE;
    case WM_CONTEXTMENU:
      ShowAccountingHelp(*state, reinterpret_cast<HWND>(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// `selection` is a position in the filled list, not an item's value. The list is emptied first, so
// the function can be called again on each refresh.
void FillComboFromList(HWND dialog, HMODULE module, int combo, int selection, ComboEntryList list) {
  const HWND box = GetDlgItem(dialog, combo);
  SendMessageW(box, CB_RESETCONTENT, 0, 0);
  HDC dc = GetDC(dialog);
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  // With a font 16 pixels high at 96 dots per inch this gives 13.
  const int height = MulDiv(metrics.tmHeight - 3, GetDeviceCaps(dc, LOGPIXELSY), 96);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  // Index -1 sets the height of the selection field, index 0 that of the list items.
  SendMessageW(box, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
  SendMessageW(box, CB_SETITEMHEIGHT, 0, height);
  for (const ComboEntry* entry = list; entry && entry->text; ++entry) {
    WCHAR loaded[256] = {};
    const WCHAR* text = entry->text;
    // A value below 0x10000 cannot be a valid text pointer on Windows, so it is read as a string
    // id. An entry whose string does not load is left out.
    if (reinterpret_cast<ULONG_PTR>(text) < 0x10000) {
      if (!module || LoadStringW(module, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)), loaded, 256) <= 0)
        continue;
      text = loaded;
    }
    const LRESULT at = SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // A negative position means the item was not added. The value is stored beside the text and
    // later reaches the drawing and selection callbacks.
    if (at >= 0) SendMessageW(box, CB_SETITEMDATA, at, entry->value);
  }
  SendMessageW(box, CB_SETCURSEL, selection, 0);
}

void DrawIconComboItem(const DRAWITEMSTRUCT& item, ComboIconFunction icon) {
  // An item id of -1 means an empty combo with nothing to draw. An action that only moves the
  // focus is skipped as well, so no focus rectangle is drawn.
  if (item.itemID == static_cast<UINT>(-1) || !(item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
  const bool chosen = (item.itemState & ODS_SELECTED) != 0;
  const COLORREF text_colour = SetTextColor(item.hDC, GetSysColor(chosen ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const COLORREF back_colour = SetBkColor(item.hDC, GetSysColor(chosen ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  WCHAR text[256] = {};
  SendMessageW(item.hwndItem, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(text));
  TEXTMETRICW metrics{};
  GetTextMetricsW(item.hDC, &metrics);
  const int height = item.rcItem.bottom - item.rcItem.top;
  // Leaves a space about as wide as the text is high for the icon: with a text height of 16 the
  // text starts 20 pixels in, while the 11 pixel icon covers 3 to 14. In an item 20 high the text
  // starts 2 below the top.
  const int x = item.rcItem.left + metrics.tmHeight + 4;
  const int y = item.rcItem.top + (height - metrics.tmHeight) / 2;
  // ETO_OPAQUE fills the whole item with the background colour, so the icon has to be drawn after
  // this or it would be painted over.
  ExtTextOutW(item.hDC, x, y, ETO_CLIPPED | ETO_OPAQUE, &item.rcItem, text, lstrlenW(text), nullptr);
  if (const HICON picture = icon ? icon(static_cast<DWORD>(item.itemData)) : nullptr) {
    const HBRUSH ground = GetSysColorBrush(chosen ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    DrawIconEx(item.hDC, item.rcItem.left + 3, item.rcItem.top + 3, picture, 11, 11, 0, ground, DI_NORMAL);
  }
  // The device context belongs to the caller, so its colours are put back.
  SetTextColor(item.hDC, text_colour);
  SetBkColor(item.hDC, back_colour);
}

// On any failure itemHeight keeps the value it came with.
void MeasureComboItem(MEASUREITEMSTRUCT& item) {
  if (item.CtlType != ODT_COMBOBOX) return;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return;
  const HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  HDC dc = GetDC(nullptr);
  const HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW text{};
  if (font && GetTextMetricsW(dc, &text)) item.itemHeight = static_cast<UINT>(text.tmHeight + text.tmExternalLeading);
  // The font has to leave the device context before it is deleted, as a selected font must not be.
  if (old) SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  if (font) DeleteObject(font);
}

INT_PTR HandleComboMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, ComboSelectFunction on_select,
                           ComboCloseUpFunction on_close_up, ComboIconFunction icon) {
  switch (message) {
    case WM_DRAWITEM:
      if (const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) DrawIconComboItem(*item, icon);
      return 1;
    case WM_MEASUREITEM:
      if (auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)) MeasureComboItem(*item);
      return 1;
    case WM_COMMAND: {
      const int combo = LOWORD(wParam);
      // CBN_SELENDOK comes when the user accepts an entry, unlike CBN_SELCHANGE, which also comes
      // while moving through the list. With no current item or no callback the answer is 0.
      if (HIWORD(wParam) == CBN_SELENDOK) {
        const HWND box = GetDlgItem(dialog, combo);
        const LRESULT chosen = SendMessageW(box, CB_GETCURSEL, 0, 0);
        if (chosen < 0 || !on_select) return 0;
        return on_select(dialog, combo, static_cast<DWORD>(SendMessageW(box, CB_GETITEMDATA, chosen, 0)));
      }
      if (HIWORD(wParam) == CBN_CLOSEUP && on_close_up) on_close_up(dialog, combo);
      return 0;
    }
    default:
      return 0;
  }
}

bool RunAccountingSettingsDialog(HWND owner, AccountingDialogState& state) {
  // The dialog edits this copy through its address, which stays valid because the dialog is modal
  // and returns before the function does.
  AccountingDialogState copy = state;
  INT_PTR ended = 0;
  {
    ActivationScope scope;
    ended = DialogBoxParamW(state.resource_module, MAKEINTRESOURCEW(res::kAccountingSettingsTemplate), owner, AccountingSettingsDialogProc,
                            reinterpret_cast<LPARAM>(&copy));
  }
  // 0 covers Cancel as well as OK without changes, and -1 a dialog that could not be created; the
  // caller's state is untouched in each case.
  if (ended == 0 || ended == -1) return false;
  state = copy;
  return true;
}

}  // namespace tamsui
