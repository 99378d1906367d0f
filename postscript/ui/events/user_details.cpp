// The print-time owner prompt: the "Enter User Details" dialog asks for the
// job owner (or the billing identity) and its password, and what the user
// enters is kept in the user's record, from which the job information takes
// it.
#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "core/accounting_state.h"
#include "core/activation_context.h"
#include "core/dialog_helpers.h"
#include "core/resource_ids.h"
#include "core/field_rules.h"
#include "drivershared/scrambler.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "events/doc_event_context.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/log/log.h"
#include "pscommon/module/module.h"
#include "pscommon/module/printer_functions.h"
#include "vplat/user/shell.h"

namespace tamsui {
namespace {

constexpr const char* kContext = "UserDetails";

namespace id {
using namespace res::owner_items;
constexpr int kOwnerRadio = 10301;
constexpr int kBillingRadio = 10302;
constexpr int kOwnerEdit = field::kPromptOwnerNameEdit;
}  // namespace id

constexpr DWORD kHelpTopic = 10414;
// The printer takes no billing identity.

struct FieldRow {
  int edit;
  int label;
  UINT message;
};
constexpr FieldRow kOwnerSet[] = {
    {id::kOwnerEdit, id::kOwnerLabel, 23102},
    {id::kPasswordEdit, id::kPasswordLabel, 23133},
    {id::kAccountEdit, id::kAccountLabel, 23134},
};
constexpr FieldRow kBillingSet[] = {
    {id::kBillingIdEdit, id::kBillingIdLabel, 23138},
    {id::kBillingPasswordEdit, id::kBillingPasswordLabel, 23139},
};

AccountingDialogState* StateOf(HWND dialog) {
  return reinterpret_cast<AccountingDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// The owner set or the billing set, as the billing flag says; the other is
// hidden and cannot be reached.
void ShowSets(HWND dialog, AccountingDialogState& state) {
  for (const FieldRow& row : kOwnerSet) {
    ShowDlgItem(dialog, row.label, state.billing ? SW_HIDE : SW_SHOW);
    ShowDlgItem(dialog, row.edit, state.billing ? SW_HIDE : SW_SHOW);
    EnableDlgItem(dialog, row.label, !state.billing);
    EnableDlgItem(dialog, row.edit, !state.billing);
  }
  for (const FieldRow& row : kBillingSet) {
    ShowDlgItem(dialog, row.label, state.billing ? SW_SHOW : SW_HIDE);
    ShowDlgItem(dialog, row.edit, state.billing ? SW_SHOW : SW_HIDE);
    EnableDlgItem(dialog, row.label, state.billing);
    EnableDlgItem(dialog, row.edit, state.billing);
  }
  if (state.billing) {
    for (const FieldRow& row : kBillingSet) PutAccountingText(dialog, state, row.edit, true);
  } else {
    for (const FieldRow& row : kOwnerSet) PutAccountingText(dialog, state, row.edit, true);
  }
  WCHAR first[2] = {};
  GetDlgItemTextW(dialog, state.billing ? id::kBillingIdEdit : id::kOwnerEdit, first, 2);
  EnableDlgItem(dialog, id::kOk, first[0] != 0);
}

// Only the shown set is checked: the hidden one is not what the user
// answers with, and its empty owner name would otherwise keep the dialog
// from ever ending.
bool ValidateUserDetails(HWND dialog, AccountingDialogState& state) {
  const auto check = [&](const FieldRow& row) {
    if (ValidateField(dialog, state.rules, static_cast<WORD>(row.edit), row.message)) return true;
    EnableDlgItem(dialog, row.label, true);
    PutAccountingText(dialog, state, row.edit, true);
    return false;
  };
  if (state.billing) {
    for (const FieldRow& row : kBillingSet)
      if (!check(row)) return false;
  } else {
    for (const FieldRow& row : kOwnerSet)
      if (!check(row)) return false;
  }
  return true;
}

// The identity's EN_CHANGE: OK only with a text; a keystroke past the
// longest text is undone; a text with characters the rule refuses stays
// in the box but is not taken.
void OnIdentityChange(HWND dialog, AccountingDialogState& state, int edit) {
  WCHAR text[1024] = {};
  GetDlgItemTextW(dialog, edit, text, 1024);
  EnableDlgItem(dialog, id::kOk, text[0] != 0);
  const std::span<WCHAR> field = AccountingFieldText(state, edit);
  FieldRule rule{};
  if (std::u16string_view(text) != field.data() && FindValidationRule(state.rules, static_cast<WORD>(edit), &rule)) {
    pscommon::FieldReason reason = pscommon::FieldReason::None;
    (void)pscommon::ValidateFieldTextW(text, rule.flags, rule.minimum, rule.maximum, &reason);
    using pscommon::FieldReason;
    if (reason == FieldReason::TooLong || (reason == FieldReason::None && !TakeAccountingText(state, edit, text)))
      SendDlgItemMessageW(dialog, edit, EM_UNDO, 0, 0);
  }
  SendDlgItemMessageW(dialog, edit, EM_EMPTYUNDOBUFFER, 0, 0);
  WipeSecret(text, sizeof text);
}

INT_PTR OnInitDialog(HWND dialog, AccountingDialogState& state) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(&state));
  state.changed = false;
  for (const int edit : {id::kOwnerEdit, id::kPasswordEdit, id::kAccountEdit, id::kBillingIdEdit,
                         id::kBillingPasswordEdit})
    LimitDlgItemText(dialog, state.rules, edit);
  if (state.store && state.store->HasCapability(pscommon::kCapabilityNoBilling)) {
    state.billing = FALSE;
    for (const int hidden : {id::kSeparator, id::kOwnerRadio, id::kBillingRadio}) {
      ShowDlgItem(dialog, hidden, SW_HIDE);
      EnableDlgItem(dialog, hidden, false);
    }
  } else {
    CheckRadioButton(dialog, id::kOwnerRadio, id::kBillingRadio, state.billing ? id::kBillingRadio : id::kOwnerRadio);
  }
  ShowSets(dialog, state);
  return TRUE;
}

INT_PTR OnCommand(HWND dialog, AccountingDialogState& state, WPARAM wParam) {
  const int control = LOWORD(wParam);
  const WORD notice = HIWORD(wParam);
  switch (control) {
    case id::kOwnerRadio:
    case id::kBillingRadio:
      if (notice != BN_CLICKED || IsDlgButtonChecked(dialog, control) != BST_CHECKED) return 0;
      if ((control == id::kBillingRadio) == static_cast<bool>(state.billing)) return 0;
      if (!ValidateUserDetails(dialog, state)) {
        CheckRadioButton(dialog, id::kOwnerRadio, id::kBillingRadio,
                         state.billing ? id::kBillingRadio : id::kOwnerRadio);
        return 0;
      }
      state.billing = control == id::kBillingRadio;
      ShowSets(dialog, state);
      return 0;
    case id::kOwnerEdit:
    case id::kBillingIdEdit:
      if (notice == EN_CHANGE) OnIdentityChange(dialog, state, control);
      return 0;
    case id::kPasswordEdit:
    case id::kAccountEdit:
    case id::kBillingPasswordEdit:
      if (notice == EN_CHANGE) KeepAccountingEditChange(dialog, state, wParam);
      return 0;
    case id::kOk:
      if (ValidateUserDetails(dialog, state)) EndDialog(dialog, 1);
      return 0;
    case id::kCancel:
    case IDCANCEL:
      EndDialog(dialog, 0);
      return 0;
    case id::kHelp:
      HtmlHelpW(dialog, state.help_file, HH_HELP_CONTEXT, kHelpTopic);
      return 0;
    default:
      return 0;
  }
}

INT_PTR CALLBACK UserDetailsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* state = reinterpret_cast<AccountingDialogState*>(lParam);
    return state ? OnInitDialog(dialog, *state) : FALSE;
  }
  AccountingDialogState* state = StateOf(dialog);
  if (!state) return FALSE;
  switch (message) {
    case WM_COMMAND:
      OnCommand(dialog, *state, wParam);
      return TRUE;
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

// Dialog 10300 on a copy of `state`, which takes the copy only after OK.
bool RunUserDetailsDialog(HWND owner, HMODULE module, AccountingDialogState& state) {
  AccountingDialogState copy = state;
  if (!copy.display_previous) {
    for (auto* text : {copy.user_id, copy.account_id, copy.billing_id}) text[0] = 0;
    WipeSecret(copy.password, sizeof copy.password);
    WipeSecret(copy.billing_password, sizeof copy.billing_password);
  }
  INT_PTR ended = 0;
  {
    ActivationScope scope;
    ended = DialogBoxParamW(module, MAKEINTRESOURCEW(res::kUserDetailsTemplate), owner, UserDetailsDialogProc,
                            reinterpret_cast<LPARAM>(&copy));
  }
  if (ended != 1) return false;
  state = copy;
  return true;
}

}  // namespace

bool PromptJobOwner(DocEventContext& context, HWND owner) {
  using pscommon::PrinterDataSource;
  AccountingDialogState state;
  const pscommon::PrinterDataStore& store = context.store;
  // A stored password that does not fit is not shown; the user types it.
  const PrinterDataSource settings =
      store.GetJobAccountMode(PrinterDataSource::PrinterData) != 0 ? PrinterDataSource::User
                                                                   : PrinterDataSource::PrinterData;
  (void)LoadAccountingState(store, settings, AccountFields::Fixed, state);
  (void)LoadAccountingState(store, PrinterDataSource::User, AccountFields::Prompt, state);
  state.resource_module = pscommon::GetPrinterFunctionModule();
  state.store = &store;
  (void)pscommon::GetPrinterModuleFilePath(state.help_file, std::size(state.help_file), u".chm");
  state.help_pairs = kHelpTable;
  if (!state.prompt) return true;
  const FieldRuleTable rules = LoadModelValidationRules(pscommon::GetDevmodePrinterType(context.private_part));
  state.rules = rules.data();
  if (!RunUserDetailsDialog(owner, state.resource_module, state)) return false;
  // The job takes the details from the user's record: unsaved, it would go
  // out without them.
  if (!SaveAccountingState(store, PrinterDataSource::User, AccountFields::Prompt, state)) {
    PS_LOG(Error, kContext, "The user details cannot be kept: the job is not printed.");
    return false;
  }
  return true;
}

}  // namespace tamsui
