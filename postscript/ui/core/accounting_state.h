// The job-owner and job-accounting details that the printer page, the
// detailed user settings dialog and the print-time owner prompt edit: the
// owner and billing identities with their passwords, whether the user is
// asked at print time, and what the dialogs may change.
#pragma once

#include <span>
#include <string_view>

#include "core/field_rules.h"
#include "core/sheet_context.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "vplat/windows.h"

namespace tamsui {

// The two sets of fields a record holds: the fixed identities the detailed
// settings and the printer page edit, and the pop-up identities the
// print-time prompt asks for.
enum class AccountFields { Fixed, Prompt };

// What a dialog may not change.
namespace lock {
inline constexpr BYTE kDefaultSettings = 0x1;
inline constexpr BYTE kPromptOptions = 0x2;
inline constexpr BYTE kOwnerMode = 0x4;
inline constexpr BYTE kUserId = 0x8;
inline constexpr BYTE kPassword = 0x10;
inline constexpr BYTE kAccountId = 0x20;
inline constexpr BYTE kBilling = 0x40;
inline constexpr BYTE kDefaultsButton = 0x80;
}  // namespace lock

struct AccountingDialogState {
  AccountingDialogState() = default;
  AccountingDialogState(const AccountingDialogState&) = default;
  AccountingDialogState& operator=(const AccountingDialogState&) = default;
  // The passwords do not outlive the record.
  ~AccountingDialogState();

  HMODULE resource_module = nullptr;
  const pscommon::PrinterDataStore* store = nullptr;
  WCHAR help_file[MAX_PATH] = {};
  const HelpPair* help_pairs = nullptr;
  bool changed = false;
  BYTE locks = 0;
  WORD owner_mode = 0;  // 1: an owner name is entered
  BOOL prompt = FALSE;  // the user is asked at print time
  BOOL billing = FALSE;  // the billing identity was chosen in the prompt
  WCHAR user_id[33] = {};
  WCHAR password[13] = {};
  WCHAR account_id[33] = {};
  WCHAR billing_id[33] = {};
  WCHAR billing_password[14] = {};
  WCHAR login_name[33] = {};
  BOOL display_previous = FALSE;
  BOOL hide_user_id = FALSE;
  BOOL hide_account_id = FALSE;
  const FieldRule* rules = nullptr;  // owned by the caller
};

// Reads the record of `source` into the dialog's fields of `state`. A
// stored password longer than its field is refused, not cut: that field is
// left empty and the answer is false (the other fields are read).
[[nodiscard]] bool LoadAccountingState(const pscommon::PrinterDataStore& store, pscommon::PrinterDataSource source,
                                       AccountFields fields, AccountingDialogState& state);
// Writes the dialog's fields of `state` over the record of `source`,
// keeping the fields the dialog does not edit.
[[nodiscard]] bool SaveAccountingState(const pscommon::PrinterDataStore& store, pscommon::PrinterDataSource source,
                                       AccountFields fields, const AccountingDialogState& state);

// The record's text a dialog's edit shows (either owner-name box gives the
// user id); empty for other controls.
std::span<WCHAR> AccountingFieldText(AccountingDialogState& state, int edit);
// Puts `text` into the record's field of the edit; false, the field as it
// was, when the edit has no field or the text does not fit it (a model's
// rule may allow more than the field holds).
[[nodiscard]] bool TakeAccountingText(AccountingDialogState& state, int edit, std::u16string_view text);
// Puts the record's text into the edit; in the print-time prompt
// (`prompting`) an identity the settings hide shows as stars.
void PutAccountingText(HWND dialog, AccountingDialogState& state, int edit, bool prompting);
// An edit's EN_CHANGE checked against its rule (CheckEditChange): a text
// that passes goes into the record's field (a change), a keystroke past
// the longest text is undone.
void KeepAccountingEditChange(HWND dialog, AccountingDialogState& state, WPARAM wParam);
// The help topic of a control of the dialog, when the record's table has
// one.
void ShowAccountingHelp(const AccountingDialogState& state, HWND control);

}  // namespace tamsui
