// The owner and accounting details read from and written to a record of
// "OEMJobAccountInfo".
#include "core/accounting_state.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "drivershared/scrambler.h"
#include "pscommon/log/log.h"
#include "vplat/user/shell.h"

namespace tamsui {
namespace {

using pscommon::JobAccountInfo;


// A text into a field; one that does not fit leaves the field empty.
template <std::size_t N, std::size_t M>
bool CopyField(const char16_t (&from)[M], WCHAR (&to)[N]) {
  const std::size_t length = std::char_traits<char16_t>::length(from);
  std::memset(to, 0, sizeof to);
  if (length >= N) return false;
  std::memcpy(to, from, length * sizeof(WCHAR));
  return true;
}

// Stored passwords are scrambled on printers that ask for it.
template <std::size_t N>
bool LoadPassword(const pscommon::PrinterDataStore& store, const char16_t (&stored)[17], WCHAR (&field)[N]) {
  char16_t plain[17] = {};
  bool read = true;
  if (store.HasCapability(pscommon::kCapabilityScrambledSecrets) && stored[0] != 0)
    read = UnscramblePassword17(stored, plain);
  else
    std::memcpy(plain, stored, sizeof plain);
  plain[16] = 0;
  const bool fits = read && CopyField(plain, field);
  WipeSecret(plain, sizeof plain);
  return fits;
}

template <std::size_t N>
bool SavePassword(const pscommon::PrinterDataStore& store, const WCHAR (&field)[N], char16_t (&stored)[17]) {
  static_assert(N <= 17);
  std::memset(stored, 0, sizeof stored);
  if (!store.HasCapability(pscommon::kCapabilityScrambledSecrets) || field[0] == 0) {
    std::memcpy(stored, field, sizeof field);
    return true;
  }
  return ScramblePassword17(field, stored);
}

template <std::size_t N, std::size_t M>
void StoreField(const WCHAR (&from)[N], char16_t (&to)[M]) {
  static_assert(N <= M);
  std::memset(to, 0, sizeof to);
  std::memcpy(to, from, sizeof from);
  to[M - 1] = 0;
}

void SetFlag(std::uint32_t& flags, std::uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

}  // namespace

AccountingDialogState::~AccountingDialogState() {
  WipeSecret(password, sizeof password);
  WipeSecret(billing_password, sizeof billing_password);
}

bool LoadAccountingState(const pscommon::PrinterDataStore& store, pscommon::PrinterDataSource source, AccountFields fields,
                         AccountingDialogState& state) {
  JobAccountInfo record{};
  if (!store.ReadJobAccountInfo(record, source)) {
    WipeSecret(&record, sizeof record);
    return false;
  }
  bool fits = true;
  if (fields == AccountFields::Prompt) {
    (void)CopyField(record.popup_user_id, state.user_id);
    (void)CopyField(record.popup_account_id, state.account_id);
    (void)CopyField(record.popup_charge_user_id, state.billing_id);
    fits = LoadPassword(store, record.popup_password, state.password) && fits;
    fits = LoadPassword(store, record.popup_charge_password, state.billing_password) && fits;
    state.billing = (record.flags & pscommon::kJobAccountBilling) != 0;
  } else {
    (void)CopyField(record.user_id, state.user_id);
    (void)CopyField(record.account_id, state.account_id);
    (void)CopyField(record.charge_user_id, state.billing_id);
    fits = LoadPassword(store, record.password, state.password) && fits;
    fits = LoadPassword(store, record.charge_password, state.billing_password) && fits;
    state.owner_mode = (record.flags & pscommon::kJobAccountOwnerName) ? 1 : 0;
    state.prompt = (record.flags & pscommon::kJobAccountPrompt) != 0;
    state.display_previous = (record.flags & pscommon::kJobAccountDisplayPrevious) != 0;
    state.hide_user_id = (record.flags & pscommon::kJobAccountHideUserId) != 0;
    state.hide_account_id = (record.flags & pscommon::kJobAccountHideAccountId) != 0;
  }
  WipeSecret(&record, sizeof record);
  if (!fits) PS_LOG(Error, "AccountingState", "A stored password is longer than its field and is not used.");
  return fits;
}

bool SaveAccountingState(const pscommon::PrinterDataStore& store, pscommon::PrinterDataSource source, AccountFields fields,
                         const AccountingDialogState& state) {
  JobAccountInfo record{};
  (void)store.ReadJobAccountInfo(record, source);
  bool made = true;
  if (fields == AccountFields::Prompt) {
    StoreField(state.user_id, record.popup_user_id);
    StoreField(state.account_id, record.popup_account_id);
    StoreField(state.billing_id, record.popup_charge_user_id);
    made = SavePassword(store, state.password, record.popup_password) &&
           SavePassword(store, state.billing_password, record.popup_charge_password);
    SetFlag(record.flags, pscommon::kJobAccountBilling, state.billing);
  } else {
    StoreField(state.user_id, record.user_id);
    StoreField(state.account_id, record.account_id);
    StoreField(state.billing_id, record.charge_user_id);
    made = SavePassword(store, state.password, record.password) &&
           SavePassword(store, state.billing_password, record.charge_password);
    SetFlag(record.flags, pscommon::kJobAccountOwnerName, state.owner_mode == 1);
    SetFlag(record.flags, pscommon::kJobAccountPrompt, state.prompt);
    SetFlag(record.flags, pscommon::kJobAccountDisplayPrevious, state.display_previous);
    SetFlag(record.flags, pscommon::kJobAccountHideUserId, state.hide_user_id);
    SetFlag(record.flags, pscommon::kJobAccountHideAccountId, state.hide_account_id);
  }
  const bool saved = made && store.WriteJobAccountInfo(record, source);
  WipeSecret(&record, sizeof record);
  return saved;
}

std::span<WCHAR> AccountingFieldText(AccountingDialogState& state, int edit) {
  switch (edit) {
    case field::kOwnerNameEdit:
    case field::kPromptOwnerNameEdit: return state.user_id;
    case field::kPasswordEdit: return state.password;
    case field::kAccountIdEdit: return state.account_id;
    case field::kBillingIdEdit: return state.billing_id;
    case field::kBillingPasswordEdit: return state.billing_password;
    default: return {};
  }
}

bool TakeAccountingText(AccountingDialogState& state, int edit, std::u16string_view text) {
  const std::span<WCHAR> field = AccountingFieldText(state, edit);
  if (field.empty() || text.size() >= field.size()) return false;
  std::fill(field.begin(), field.end(), u'\0');
  std::copy(text.begin(), text.end(), field.begin());
  return true;
}

void PutAccountingText(HWND dialog, AccountingDialogState& state, int edit, bool prompting) {
  const std::span<WCHAR> text = AccountingFieldText(state, edit);
  if (text.empty()) return;
  const bool identity = edit == field::kOwnerNameEdit || edit == field::kPromptOwnerNameEdit ||
                        edit == field::kBillingIdEdit;
  if (identity || edit == field::kAccountIdEdit) {
    const bool masked = prompting && (identity ? state.hide_user_id : state.hide_account_id);
    SendDlgItemMessageW(dialog, edit, EM_SETPASSWORDCHAR, masked ? u'*' : 0, 0);
  }
  SetDlgItemTextW(dialog, edit, text.data());
}

void KeepAccountingEditChange(HWND dialog, AccountingDialogState& state, WPARAM wParam) {
  const int edit = LOWORD(wParam);
  const std::span<WCHAR> field = AccountingFieldText(state, edit);
  if (field.empty()) return;
  std::u16string saved(field.data());
  if (CheckEditChange(dialog, wParam, state.rules, false, &saved) == 1) {
    if (TakeAccountingText(state, edit, saved)) state.changed = true;
    else SendDlgItemMessageW(dialog, edit, EM_UNDO, 0, 0);
  }
  WipeSecret(saved.data(), saved.size() * sizeof(char16_t));
}

void ShowAccountingHelp(const AccountingDialogState& state, HWND control) {
  (void)ShowControlHelp(state.help_file, state.help_pairs, control);
}

}  // namespace tamsui
