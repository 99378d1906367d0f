// The printer page over its state: the owner settings of the printer data
// (in administrator mode) and of the user (in user mode), the speed switch
// and the address, written to printer data when the sheet applies.
#include "pages/printer_page.h"

#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/accounting_state.h"
#include "core/dialog_helpers.h"
#include "core/resource_ids.h"
#include "core/field_rules.h"
#include "core/printer_support.h"
#include "core/sheet_context.h"
#include "drivershared/scrambler.h"
#include "pages/accounting_settings_dialog.h"
#include "pages/device_options.h"
#include "pscommon/log/log.h"
#include "pscommon/module/printer_functions.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "pscommon/printerdata/printer_values.h"
#include "vplat/user/prsht.h"
#include "vplat/user/shell.h"

namespace tamsui {
namespace {

// Runs the printer's property page from one state object. InitPrinterPage makes that object on the
// host's heap and hangs it in the SheetContext, StateOf finds it again through the page's
// DWLP_USER, and WM_DESTROY frees it. Commands change the state first and then redraw the controls
// from it with the Update functions; a change marks the sheet as changed. The mode decides which
// of two owner records the controls show and edit, so it has to be settled before they are
// refreshed. PSN_APPLY hands the state to SavePrinterPage, which writes it to the printer's data.
constexpr const char* kContext = "PrinterPage";

namespace id {
using namespace res::owner_items;
constexpr int kModeLabel = 10102;
constexpr int kModeCombo = 10103;
constexpr int kDetails = 10104;
constexpr int kSpeedCheck = 10107;
constexpr int kSpeedText = 10108;
constexpr int kSpeedIcon = 10109;
constexpr int kSpeedGroup = 10110;
constexpr int kAddressLabel = 10111;
constexpr int kAddress = 10112;
constexpr int kQueryDevice = 10113;
constexpr int kComponentCheck = 10114;
constexpr int kOwnerEdit = field::kOwnerNameEdit;
}  // namespace id

// High-speed printing is offered where it takes something away.
constexpr DWORD kSpeedCapabilities = pscommon::kCapabilityStoredJobs | pscommon::kCapabilityOwnerPassword;
// The page's own topic, for the sheet's Help button.
constexpr DWORD kPageHelpTopic = 10101;
constexpr UINT kOwnerNameMessage = 23101;
constexpr UINT kOwnerPasswordMessage = 23112;
constexpr UINT kSpeedCaption = 20109;
// The parts of the high-speed question, in the order they are joined; ConfirmSpeedPriority leaves
// out those whose function the printer lacks.
constexpr UINT kSpeedLines[] = {20110, 20111, 20112, 20113, 20114, 20115, 20116};
constexpr UINT kSpeedWithComponent = 23153;
constexpr UINT kComponentChanges = 23304;
constexpr std::size_t kSpeedLineChars = 511;
// Owner choices that enter a name.
constexpr WORD kChoiceEntered = 1;
constexpr WORD kChoiceEnteredWithAddress = 3;
// With this choice the name and password are hidden, and ValidateOwnerFields checks nothing.
constexpr int kChoiceNone = 4;

// Each value equals the entry's place in the list. The page relies on it when it passes owner_mode
// to CB_SETCURSEL as an index, so a new entry has to keep that order.
const ComboEntry kOwnerChoicesWithArchive[] = {
    {ComboStringId(20102), 0}, {ComboStringId(20103), 1}, {ComboStringId(20105), 2},
    {ComboStringId(20106), 3}, {ComboStringId(20104), 4}, {nullptr, 0},
};
// Offered when the archive value is not 1: only the login name (0) or an entered name (1).
const ComboEntry kOwnerChoices[] = {{ComboStringId(20102), 0}, {ComboStringId(20103), 1}, {nullptr, 0}};
const ComboEntry kModes[] = {{ComboStringId(20100), 0}, {ComboStringId(20101), 1}, {nullptr, 0}};

// Built by placement new in heap memory, so it must be ended by an explicit destructor call before
// HeapFree, or what its members own is lost.
struct PrinterPageState {
  explicit PrinterPageState(HANDLE printer) : store(printer) {}

  OEMUIPSPARAM* uips = nullptr;
  bool permission = false;
  // While true, the notifications that filling the controls sets off do not mark the sheet as
  // changed.
  bool initialising = true;
  WORD archive = 0;
  WCHAR address[32] = {};
  // The stored address, or what the device query, the defaults or a hand
  // change of the installable options made of it, goes back on OK; one that
  // could not be read is left as it is.
  bool address_known = false;
  // The reverse of the high-speed check box: a ticked box means false here.
  bool processing_on = true;
  pscommon::PrinterDataStore store;
  WORD mode = 0;  // 0 administrator, 1 user
  AccountingDialogState records[2];  // printer data, the user's
  std::array<FieldRule, 3> rules{};
  bool accounting = false;  // the printer keeps the job-accounting record
  bool component_available = false;
  // While true, processing has to stay on, and the mode combo and the details button are disabled.
  bool component_in_use = false;
  // What the last device query answered, until the sheet applies it.
  std::vector<DeviceOptionEntry> device_options;

  // The record the controls show and edit. A change of mode changes the answer, so a reference
  // taken earlier then names the other record.
  AccountingDialogState& Current() { return records[mode == 0 ? 0 : 1]; }
  SheetContext& Context() const { return *static_cast<SheetContext*>(uips->pOEMUserData); }
};

// Null before the page is initialised, after its state could not be made and once it is destroyed,
// so callers have to check.
PrinterPageState* StateOf(HWND page) {
  const auto* uips = reinterpret_cast<const OEMUIPSPARAM*>(GetWindowLongPtrW(page, DWLP_USER));
  const auto* context = uips ? static_cast<const SheetContext*>(uips->pOEMUserData) : nullptr;
  return context ? static_cast<PrinterPageState*>(context->printer_page_state) : nullptr;
}

bool Has(const PrinterPageState& state, DWORD bits) { return state.store.HasCapability(bits); }

// The name a job is sent under when the owner is the logged-on user.
std::u16string DefaultOwnerText() {
  // Room for a user name of 256 characters and its terminator.
  WCHAR user[257] = {};
  DWORD user_chars = 257;
  WCHAR computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD computer_chars = MAX_COMPUTERNAME_LENGTH + 1;
  std::u16string text = GetUserNameW(user, &user_chars) ? user : u"UnknownUser";
  text += u'\\';
  text += GetComputerNameW(computer, &computer_chars) ? computer : u"Unknownhost";
  // Cut to 31 characters: a user name of 20, the backslash and a computer name of 15 make 36, so
  // the last 5 are dropped.
  if (text.size() > 31) text.resize(31);
  return text;
}

// The list depends on the printer's archive value. The choice is open only with permission, in
// user mode too, unlike the name and the password.
void FillOwnerCombo(HWND page, PrinterPageState& state) {
  FillComboFromList(page, state.uips ? static_cast<SheetContext*>(state.uips->pOEMUserData)->resource_module : nullptr,
                    id::kOwnerModeCombo, state.Current().owner_mode,
                    state.archive == 1 ? kOwnerChoicesWithArchive : kOwnerChoices);
  EnableDlgItem(page, id::kOwnerModeLabel, state.permission);
  EnableDlgItem(page, id::kOwnerModeCombo, state.permission);
}

void UpdateOwnerText(HWND page, PrinterPageState& state) {
  LimitDlgItemText(page, state.rules.data(), id::kOwnerEdit);
  const WORD choice = state.Current().owner_mode;
  // Without permission the printer's own record can only be looked at; the user's record stays
  // open to editing.
  const bool locked = !state.permission && state.mode == 0;
  if (choice == 0 || choice == 2) {
    ShowDlgItem(page, id::kOwnerLabel, SW_SHOW);
    ShowDlgItem(page, id::kOwnerEdit, SW_SHOW);
    // Setting the text raises EN_CHANGE, but OnOwnerEdit ignores it for these choices, so the
    // login name does not overwrite the entered name kept in the record.
    SetDlgItemTextW(page, id::kOwnerEdit, DefaultOwnerText().c_str());
    EnableDlgItem(page, id::kOwnerLabel, false);
    EnableDlgItem(page, id::kOwnerEdit, false);
  } else if (choice == 1 || choice == 3) {
    ShowDlgItem(page, id::kOwnerLabel, SW_SHOW);
    ShowDlgItem(page, id::kOwnerEdit, SW_SHOW);
    SetDlgItemTextW(page, id::kOwnerEdit, state.Current().user_id);
    EnableDlgItem(page, id::kOwnerLabel, !locked);
    EnableDlgItem(page, id::kOwnerEdit, !locked);
  } else {
    for (const int hidden : {id::kOwnerLabel, id::kOwnerEdit}) {
      ShowDlgItem(page, hidden, SW_HIDE);
      // Disabled as well as hidden, because a hidden control that is still enabled can be reached
      // through its label's access key.
      EnableDlgItem(page, hidden, false);
    }
  }
}

// Fills the password from the current record. A printer without owner passwords has both controls
// taken away; otherwise they are hidden only for the choice without an owner.
void UpdatePasswordText(HWND page, PrinterPageState& state) {
  if (!Has(state, pscommon::kCapabilityOwnerPassword)) {
    for (const int hidden : {id::kPasswordLabel, id::kPasswordEdit}) {
      ShowDlgItem(page, hidden, SW_HIDE);
      EnableDlgItem(page, hidden, false);
    }
    return;
  }
  LimitDlgItemText(page, state.rules.data(), id::kPasswordEdit);
  const bool shown = state.Current().owner_mode != kChoiceNone;
  SetDlgItemTextW(page, id::kPasswordEdit, state.Current().password);
  for (const int control : {id::kPasswordLabel, id::kPasswordEdit}) {
    ShowDlgItem(page, control, shown ? SW_SHOW : SW_HIDE);
    // In user mode the password is the user's own, so it can be edited without the permission.
    EnableDlgItem(page, control, shown && (state.permission || state.mode == 1));
  }
}

void UpdateSpeedCheck(HWND page, const PrinterPageState& state) {
  SetCheckAndEnable(page, id::kSpeedCheck, !state.processing_on, state.permission);
}

// The mode combo and the details button are never shown on this page;
// they are kept filled and enabled as their state says.
void UpdateModeCombo(HWND page, PrinterPageState& state) {
  // High-speed printing goes with administrator mode only. As this can change which record is
  // current, callers run it before they refresh the owner controls.
  if (!state.processing_on) state.mode = 0;
  FillComboFromList(page, state.Context().resource_module, id::kModeCombo, state.mode, kModes);
  const bool enabled = state.permission && state.processing_on && !state.component_in_use;
  EnableDlgItem(page, id::kModeLabel, enabled);
  EnableDlgItem(page, id::kModeCombo, enabled);
}

void UpdateDetailsButton(HWND page, const PrinterPageState& state) {
  EnableDlgItem(page, id::kDetails, !state.component_in_use);
}

void UpdateComponentCheck(HWND page, const PrinterPageState& state) {
  if (state.component_available) {
    SetCheckAndEnable(page, id::kComponentCheck, state.component_in_use, state.permission);
    return;
  }
  ShowDlgItem(page, id::kComponentCheck, SW_HIDE);
  EnableDlgItem(page, id::kComponentCheck, false);
}

// An empty address hides the edit and its label together, so the user does not see a blank field.
void ShowDeviceAddress(HWND page, const PrinterPageState& state) {
  SetDlgItemTextW(page, id::kAddress, state.address);
  const bool shown = state.address[0] != 0;
  for (const int control : {id::kAddressLabel, id::kAddress}) {
    ShowDlgItem(page, control, shown ? SW_SHOW : SW_HIDE);
    EnableDlgItem(page, control, shown);
  }
}

// Without the job-owner function there is nothing to refresh: InitPrinterPage has hidden these
// controls, and this must not show them again.
void UpdateOwnerControls(HWND page, PrinterPageState& state) {
  if (!Has(state, pscommon::kCapabilityJobOwner)) return;
  FillOwnerCombo(page, state);
  UpdateOwnerText(page, state);
  UpdatePasswordText(page, state);
}

// The control's text against its rule in the page's table; the rule's
// message when it fails.
bool ValidateDlgField(PrinterPageState& state, HWND page, WORD control, UINT message) {
  return ValidateField(page, state.rules.data(), control, message);
}

// Checks what the controls hold now, not the record. When a text fails, the record's last accepted
// text is put back in the edit, and the caller must give up what it was about to do.
bool ValidateOwnerFields(HWND page, PrinterPageState& state) {
  if (state.Current().owner_mode == kChoiceNone) return true;
  // The login name is shown, not entered: only an entered name is checked.
  const WORD choice = state.Current().owner_mode;
  if ((choice == 1 || choice == 3) && !ValidateDlgField(state, page, id::kOwnerEdit, kOwnerNameMessage)) {
    UpdateOwnerText(page, state);
    return false;
  }
  // The password is checked for the login-name choices as well, since its edit is shown for them
  // too.
  if (Has(state, pscommon::kCapabilityOwnerPassword) &&
      !ValidateDlgField(state, page, id::kPasswordEdit, kOwnerPasswordMessage)) {
    UpdatePasswordText(page, state);
    return false;
  }
  return true;
}

// Loads the owner settings of both sources; false when they cannot be read.
bool LoadOwnerRecords(PrinterPageState& state, bool defaults) {
  using pscommon::PrinterDataSource;
  // For the defaults both records are read from the same source, so printer and user start out
  // alike.
  const PrinterDataSource sources[2] = {defaults ? PrinterDataSource::Defaults : PrinterDataSource::PrinterData,
                                        defaults ? PrinterDataSource::Defaults : PrinterDataSource::User};
  for (int i = 0; i < 2; ++i) {
    OwnerSettings owner;
    const bool loaded = LoadOwnerSettings(state.store, sources[i], &owner);
    // A stored password that does not fit is not shown; the rest is.
    state.records[i].owner_mode = static_cast<WORD>(owner.mode_index);
    std::copy(std::begin(owner.name), std::end(owner.name), state.records[i].user_id);
    // The old password is cleared first, so it does not stay behind when the new one cannot be
    // loaded.
    std::fill(std::begin(state.records[i].password), std::end(state.records[i].password), u'\0');
    if (loaded) std::copy(std::begin(owner.password), std::end(owner.password), state.records[i].password);
    // The local copy is overwritten so the password does not linger on the stack.
    WipeSecret(owner.password, sizeof owner.password);
  }
  state.mode = IsOwnerModeWithName(state.store, !defaults) ? 1 : 0;
  return true;
}

// Reads the stored settings into the state. Only a failed archive query makes it return false;
// after other failed reads the page goes on with what it has.
bool InitPrinterPageState(PrinterPageState& state, HANDLE printer) {
  if (!QueryArchiveSupport(&state.archive, printer)) return false;
  // The table is handed on as a bare pointer without a count, so the closing entry of zeros has to
  // stay last. The first two entries are for the owner name and the password.
  state.rules = {{{id::kOwnerEdit, 0, 0xC000F, 0, 1, 32}, {id::kPasswordEdit, 0, 0x1, 0, 4, 12}, {0, 0, 0, 0, 0, 0}}};
  WORD type = 0;
  // The model may change the general rules, so this follows the table's filling. An unknown model
  // keeps them as they are.
  if (GetPrinterType(printer, &type)) ApplyModelValidationRules(type, state.rules.data());
  state.component_available = IsJobAccountingComponentAvailable(printer);
  state.component_in_use =
      state.component_available && state.store.IsJobAccountingEnabled(pscommon::PrinterDataSource::PrinterData);
  state.accounting = Has(state, pscommon::kCapabilityJobAccountRecord);
  if (state.accounting) {
    using pscommon::PrinterDataSource;
    // With the job-accounting record, the mode and both records come from the accounting data;
    // only a printer without it takes them from the owner settings.
    state.mode = IsAccountModeSet(state.store, PrinterDataSource::PrinterData) ? 1 : 0;
    (void)LoadAccountingState(state.store, PrinterDataSource::PrinterData, AccountFields::Fixed, state.records[0]);
    (void)LoadAccountingState(state.store, PrinterDataSource::User, AccountFields::Fixed, state.records[1]);
    // The record keeps only whether a name is entered; the owner mode
    // keeps which of the owner choices it is.
    if (Has(state, pscommon::kCapabilityJobOwner)) {
      // The choice is stored once for the printer, so both records get the same one.
      const WORD choice = static_cast<WORD>(GetOwnerModeIndex(state.store, true));
      for (AccountingDialogState& record : state.records) record.owner_mode = choice;
    }
  } else if (Has(state, pscommon::kCapabilityJobOwner)) {
    (void)LoadOwnerRecords(state, false);
  }
  // Up to 31 characters and the terminator: 64 bytes.
  DWORD size = sizeof state.address;
  if (pscommon::GetNetAddress(printer, state.address, &size)) {
    state.address_known = true;
  } else {
    // Drops whatever the failed read may have left in the buffer.
    state.address[0] = 0;
    // A missing value needs no room: it is known to be empty.
    state.address_known = size == 0;
  }
  // The component needs the plug-ins' own processing.
  state.processing_on = !state.store.IsPSFeatureDisabled(0) || state.component_in_use;
  return true;
}

// Returns TRUE even on failure, so the dialog still opens. A page left without state then ignores
// its commands and notices.
INT_PTR InitPrinterPage(HWND page, const PROPSHEETPAGEW* sheet_page) {
  auto* uips = reinterpret_cast<OEMUIPSPARAM*>(sheet_page ? sheet_page->lParam : 0);
  // What is kept is the sheet's parameter, not the state: StateOf and WM_DESTROY both go through
  // it to the SheetContext.
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(uips));
  auto* context = uips ? static_cast<SheetContext*>(uips->pOEMUserData) : nullptr;
  if (!context) return TRUE;
  // Taken from the host's heap; WM_DESTROY has to give it back to the same one.
  void* memory = HeapAlloc(uips->hOEMHeap, HEAP_ZERO_MEMORY, sizeof(PrinterPageState));
  if (!memory) {
    PS_LOG(Error, kContext, "Cannot allocate a memory. SIZE[%ld]", static_cast<long>(sizeof(PrinterPageState)));
    return TRUE;
  }
  auto* state = new (memory) PrinterPageState(uips->hPrinter);
  state->uips = uips;
  state->permission = context->permission;
  if (!InitPrinterPageState(*state, uips->hPrinter)) {
    // Without its state the page shows what it holds and writes nothing.
    PS_LOG(Error, kContext, "Cannot get a tab data.");
    state->~PrinterPageState();
    HeapFree(uips->hOEMHeap, 0, memory);
    return TRUE;
  }
  // Set before the controls are filled, so the notifications this causes already find the state.
  // They leave the sheet unchanged because initialising is still true.
  context->printer_page_state = state;
  UpdateComponentCheck(page, *state);
  // Comes before the owner controls because it may set the mode back to administrator, and they
  // show the record of that mode.
  UpdateModeCombo(page, *state);
  UpdateDetailsButton(page, *state);
  UpdateOwnerControls(page, *state);
  if (!Has(*state, pscommon::kCapabilityJobOwner)) {
    for (const int hidden : {id::kOwnerModeLabel, id::kOwnerModeCombo, id::kOwnerLabel, id::kOwnerEdit,
                             id::kPasswordLabel, id::kPasswordEdit}) {
      ShowDlgItem(page, hidden, SW_HIDE);
      EnableDlgItem(page, hidden, false);
    }
  }
  // A model the module does not know cannot be asked for its options; the
  // rest of the page still works.
  WORD type = 0;
  DWORD option_count = 0;
  // The query is offered only for a known model that reports at least one option.
  const bool device_query = GetPrinterType(uips->hPrinter, &type) &&
                            pscommon::CallPrinterFunction(pscommon::PrinterFunctionId::DeviceOptionCount, type,
                                                          nullptr, &option_count) &&
                            option_count != 0;
  if (!state->permission) {
    EnableDlgItem(page, id::kQueryDevice, false);
    EnableDlgItem(page, id::kAddress, false);
  }
  if (device_query) {
    ShowDeviceAddress(page, *state);
  } else {
    // Destroyed rather than hidden. ClearPrinterPageAddress looks for the page by its address
    // control, so it does not find a page without one and returns false.
    for (const int gone : {id::kQueryDevice, id::kAddressLabel, id::kAddress})
      if (const HWND control = GetDlgItem(page, gone)) DestroyWindow(control);
  }
  UpdateSpeedCheck(page, *state);
  // The mode combo, its label and the details button are not offered here.
  for (const int hidden : {id::kModeLabel, id::kModeCombo, id::kDetails}) ShowDlgItem(page, hidden, SW_HIDE);
  if (!Has(*state, kSpeedCapabilities))
    for (const int hidden : {id::kSpeedCheck, id::kSpeedIcon, id::kSpeedText, id::kSpeedGroup})
      ShowDlgItem(page, hidden, SW_HIDE);
  // From here on changes are the user's own and mark the sheet.
  state->initialising = false;
  return TRUE;
}

// Asks the user to accept what high-speed printing gives up. On refusal the tick that the click
// has already set is taken back.
bool ConfirmSpeedPriority(HWND page, const PrinterPageState& state) {
  std::u16string text;
  const bool stored_jobs =
      Has(state, pscommon::kCapabilitySecurePrint) && Has(state, pscommon::kCapabilityProofPrint);
  for (const UINT line : kSpeedLines) {
    // Lines not named here are always wanted. On a printer without job owners, for instance, 20112
    // is dropped while 20110, 20114 and 20116 still appear.
    const bool wanted = (line != 20111 || Has(state, pscommon::kCapabilityJobAccountRecord)) &&
                        (line != 20112 || Has(state, pscommon::kCapabilityJobOwner)) &&
                        (line != 20113 || stored_jobs) &&
                        (line != 20115 || Has(state, pscommon::kCapabilityDocumentMonitor));
    WCHAR part[kSpeedLineChars + 1] = {};
    // A string that cannot be loaded is left out, and the question is asked with the rest.
    if (wanted && LoadResourceString(line, part, kSpeedLineChars + 1)) text += part;
  }
  WCHAR caption[kSpeedLineChars + 1] = {};
  (void)LoadResourceString(kSpeedCaption, caption, kSpeedLineChars + 1);
  if (MessageBoxW(page, text.c_str(), caption, MB_ICONINFORMATION | MB_YESNO) == IDYES) return true;
  CheckDlgButton(page, id::kSpeedCheck, BST_UNCHECKED);
  return false;
}

// Turns high-speed printing on or off, and returns true only when the state has changed. Each
// refusal sets the box back to match the state.
bool OnSpeedCheck(HWND page, PrinterPageState& state) {
  // Checked first, because the steps below replace the owner's name on the page.
  if (Has(state, pscommon::kCapabilityJobOwner) && !ValidateOwnerFields(page, state)) {
    UpdateSpeedCheck(page, state);
    return false;
  }
  const bool checked = IsDlgButtonChecked(page, id::kSpeedCheck) == BST_CHECKED;
  // The box and the flag are opposites: a ticked box with processing already off is no change.
  if (checked == !state.processing_on) return false;
  // The component needs the processing that high-speed printing turns off, so the two cannot be on
  // together.
  if (checked && state.component_in_use) {
    ShowResourceMessage(page, MAKEINTRESOURCEW(kSpeedWithComponent), MB_ICONWARNING);
    CheckDlgButton(page, id::kSpeedCheck, BST_UNCHECKED);
    return false;
  }
  if (checked) {
    if (!ConfirmSpeedPriority(page, state)) return false;
    // With processing off nobody can be asked at print time.
    state.records[0].prompt = FALSE;
  }
  state.processing_on = !checked;
  // Ticking the box puts the mode back to 0 here, so the owner controls refreshed below show the
  // printer's record.
  UpdateModeCombo(page, state);
  if (Has(state, pscommon::kCapabilityJobOwner)) {
    AccountingDialogState& printer_record = state.records[0];
    if (printer_record.owner_mode == 1) WipeSecret(printer_record.password, sizeof printer_record.password);
    // Both switching on and switching off put the printer's owner back to the login name.
    printer_record.owner_mode = 0;
    UpdateOwnerControls(page, state);
  }
  return true;
}

bool OnModeSelected(HWND page, PrinterPageState& state, DWORD value) {
  if (value == state.mode) return false;
  // The fields still belong to the record being left, so they are checked before the mode changes.
  if (Has(state, pscommon::kCapabilityJobOwner) && !ValidateOwnerFields(page, state)) return false;
  state.mode = static_cast<WORD>(value);
  UpdateOwnerControls(page, state);
  return true;
}

bool OnComponentCheck(HWND page, PrinterPageState& state) {
  const bool checked = IsDlgButtonChecked(page, id::kComponentCheck) == BST_CHECKED;
  if (checked == state.component_in_use) return false;
  state.component_in_use = checked;
  if (checked) {
    // The component cannot work with high-speed printing.
    ShowResourceMessage(page, MAKEINTRESOURCEW(kComponentChanges), MB_ICONINFORMATION);
    // Must be set before UpdateSpeedCheck, which takes the box's tick from it.
    state.processing_on = true;
    UpdateSpeedCheck(page, state);
  }
  UpdateModeCombo(page, state);
  UpdateDetailsButton(page, state);
  return true;
}

// The detailed user settings of the current record; true when the user
// ended them with OK.
bool OpenUserDetails(HWND page, PrinterPageState& state) {
  WORD type = 0;
  // The dialog's field rules depend on the model, so it does not open for an unknown one.
  if (!GetPrinterType(state.uips->hPrinter, &type)) return false;
  const FieldRuleTable rules = LoadModelValidationRules(type);
  const SheetContext& context = state.Context();
  AccountingDialogState& record = state.Current();
  if (!state.permission && state.mode != 1) {
    // Sets all eight low lock bits: the printer's record is not the user's to change without the
    // permission.
    record.locks = 0xFF;
  } else if (!state.processing_on) {
    // Without the plug-ins' processing nobody is asked at print time.
    record.locks = lock::kPromptOptions;
    record.prompt = FALSE;
  } else {
    record.locks = 0;
  }
  record.resource_module = context.resource_module;
  record.store = &state.store;
  record.help_file[0] = 0;
  std::copy_n(context.help_file, MAX_PATH - 1, record.help_file);
  record.help_pairs = context.help_table;
  // Asked for only once, since the name stays in the record for later openings. The count passed
  // in includes the terminator; a failure leaves the name empty.
  if (!record.login_name[0]) {
    DWORD chars = static_cast<DWORD>(std::size(record.login_name));
    if (!GetUserNameW(record.login_name, &chars)) record.login_name[0] = 0;
  }
  record.rules = rules.data();
  const bool changed = RunAccountingSettingsDialog(page, record);
  // The table goes with this call.
  record.rules = nullptr;
  return changed;
}

bool FetchDeviceOptions(HWND page, PrinterPageState& state) {
  // The last answer is dropped before asking, so a failed query leaves no old options to be
  // written on apply.
  state.device_options.clear();
  DeviceQueryResult answer{};
  if (!FetchPrinterDeviceOptions(page, *state.uips, state.Context(), &answer)) return false;
  state.device_options = std::move(answer.entries);
  // The address replaces the one in the state but reaches the printer's data only when the sheet
  // applies.
  std::copy(std::begin(answer.address), std::end(answer.address), state.address);
  state.address_known = true;
  SetDlgItemTextW(page, id::kAddress, state.address);
  for (const int control : {id::kAddressLabel, id::kAddress}) {
    ShowDlgItem(page, control, SW_SHOW);
    EnableDlgItem(page, control, true);
  }
  return true;
}

// Moves the current record to another owner choice; returns false when nothing changed or the name
// being left is not valid.
bool OnOwnerChoice(HWND page, PrinterPageState& state, DWORD value) {
  AccountingDialogState& record = state.Current();
  if (value == record.owner_mode) return false;
  const bool entered = record.owner_mode == 1 || record.owner_mode == 3;
  // An entered name must be valid before its choice is left. Otherwise the combo and the edit go
  // back to what the record holds.
  if (entered && !ValidateDlgField(state, page, id::kOwnerEdit, kOwnerNameMessage)) {
    FillOwnerCombo(page, state);
    UpdateOwnerText(page, state);
    return false;
  }
  // A password belongs to the choice it was typed for, so it does not carry over to the new one.
  WipeSecret(record.password, sizeof record.password);
  record.owner_mode = static_cast<WORD>(value);
  UpdateOwnerText(page, state);
  UpdatePasswordText(page, state);
  return true;
}

// Puts the defaults into the state and the controls; nothing is stored before the sheet applies.
// It is refused when the printer's own record is shown without the permission.
bool ResetPrinterPage(HWND page, PrinterPageState& state) {
  if (!state.permission && state.mode == 0) return false;
  if (state.accounting)
    state.mode = IsAccountModeSet(state.store, pscommon::PrinterDataSource::Defaults) ? 1 : 0;
  // Also sets the mode again, so for a printer with job owners this replaces the value set above.
  if (Has(state, pscommon::kCapabilityJobOwner)) (void)LoadOwnerRecords(state, true);
  if (state.permission && state.component_available)
    state.component_in_use = state.store.IsJobAccountingEnabled(pscommon::PrinterDataSource::Defaults);
  state.processing_on = true;
  // The mode combo goes before the owner controls, which show the record its mode selects.
  UpdateModeCombo(page, state);
  UpdateDetailsButton(page, state);
  UpdateComponentCheck(page, state);
  UpdateOwnerControls(page, state);
  UpdateSpeedCheck(page, state);
  return true;
}

// An edit's text kept in the current record when its rule lets it.
bool OnOwnerEdit(HWND page, PrinterPageState& state, WPARAM wParam, bool strict) {
  AccountingDialogState& record = state.Current();
  const int control = LOWORD(wParam);
  // For the other choices the edit shows the login name, which must not be taken as an entered
  // one.
  if (control == id::kOwnerEdit && record.owner_mode != 1 && record.owner_mode != 3) return false;
  // Starts as the text the record already holds; CheckEditChange works on it, and it is what the
  // record then takes.
  std::u16string saved(AccountingFieldText(record, control).data());
  // The record is touched only when the check passes, so a refused text leaves the kept one as it
  // was.
  const bool taken = CheckEditChange(page, wParam, state.rules.data(), strict, &saved) == 1 &&
                     TakeAccountingText(record, control, saved);
  // This may be the password, so the copy is wiped whether or not it was taken.
  WipeSecret(saved.data(), saved.size() * sizeof(char16_t));
  return taken;
}

INT_PTR OnPrinterPageCommand(HWND page, PrinterPageState& state, WPARAM wParam) {
  bool changed = false;
  switch (LOWORD(wParam)) {
    default:
      // Not one of the page's controls: the message is not handled here.
      return 0;
    case id::kDefaults:
      // Silences the many notifications of the refill; the sheet is told once, at the end of this
      // function.
      state.initialising = true;
      // The refill may disable or hide the control that has the focus, so the button takes it
      // first.
      SetFocus(GetDlgItem(page, id::kDefaults));
      (void)ResetPrinterPage(page, state);
      state.address[0] = 0;
      // Marks the empty address as known, so that applying the sheet writes it.
      state.address_known = true;
      ShowDeviceAddress(page, state);
      state.initialising = false;
      changed = true;
      break;
    case id::kOwnerModeCombo:
      if (HIWORD(wParam) == CBN_SELENDOK) {
        const HWND combo = GetDlgItem(page, id::kOwnerModeCombo);
        const LRESULT chosen = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        // A negative index means that nothing is selected. The choice itself is the entry's item
        // data.
        if (chosen >= 0)
          changed = OnOwnerChoice(page, state, static_cast<DWORD>(SendMessageW(combo, CB_GETITEMDATA, chosen, 0)));
      } else if (HIWORD(wParam) == CBN_CLOSEUP) {
        // When the list closes, the combo is set to the choice the state holds, so a cancelled or
        // refused pick does not stay visible.
        SendDlgItemMessageW(page, id::kOwnerModeCombo, CB_SETCURSEL, state.Current().owner_mode, 0);
      }
      break;
    case id::kModeCombo:
      if (HIWORD(wParam) == CBN_SELENDOK) {
        const HWND combo = GetDlgItem(page, id::kModeCombo);
        const LRESULT chosen = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        if (chosen >= 0)
          changed = OnModeSelected(page, state, static_cast<DWORD>(SendMessageW(combo, CB_GETITEMDATA, chosen, 0)));
      } else if (HIWORD(wParam) == CBN_CLOSEUP) {
        SendDlgItemMessageW(page, id::kModeCombo, CB_SETCURSEL, state.mode, 0);
      }
      break;
    case id::kDetails:
      if (HIWORD(wParam) == BN_CLICKED) changed = OpenUserDetails(page, state);
      break;
    case id::kSpeedCheck:
      if (HIWORD(wParam) == BN_CLICKED) changed = OnSpeedCheck(page, state);
      break;
    case id::kQueryDevice:
      if (HIWORD(wParam) == BN_CLICKED) changed = FetchDeviceOptions(page, state);
      break;
    case id::kComponentCheck:
      if (HIWORD(wParam) == BN_CLICKED) changed = OnComponentCheck(page, state);
      break;
    case id::kOwnerEdit:
      if (HIWORD(wParam) == EN_CHANGE) changed = OnOwnerEdit(page, state, wParam, false);
      break;
    case id::kPasswordEdit:
      if (HIWORD(wParam) == EN_CHANGE) changed = OnOwnerEdit(page, state, wParam, true);
      break;
  }
  // Tells the sheet that this page has something to apply, which enables its Apply button.
  if (changed && !state.initialising) SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
  return 1;
}

// Writes the whole state and returns true only when every write tried has succeeded.
bool SavePrinterPage(PrinterPageState& state, HANDLE printer) {
  using pscommon::PrinterDataSource;
  // The result is kept rather than returned at once, so a failure here does not stop the other
  // settings from being written.
  const bool component = !state.component_available ||
                         state.store.SetJobAccountingEnabled(state.component_in_use, PrinterDataSource::PrinterData);
  bool saved = true;
  if (state.accounting) {
    const bool owner = Has(state, pscommon::kCapabilityJobOwner);
    // Copies are saved because the choice is reduced below, while the page may stay open after
    // Apply and still needs the full one.
    AccountingDialogState records[2] = {state.records[0], state.records[1]};
    if (owner) {
      for (AccountingDialogState& record : records)
        record.owner_mode = record.owner_mode == kChoiceEntered || record.owner_mode == kChoiceEnteredWithAddress;
    }
    // The steps run in order, and the first that fails stops those after it.
    saved = SetAccountMode(state.store, state.mode == 1) &&
            SaveAccountingState(state.store, PrinterDataSource::PrinterData, AccountFields::Fixed, records[0]) &&
            SaveAccountingState(state.store, PrinterDataSource::User, AccountFields::Fixed, records[1]);
    if (saved && owner)
      saved = state.store.SetSpecifyJobOwner(OwnerModeCode(state.Current().owner_mode, state.mode == 1),
                                             PrinterDataSource::PrinterData);
  } else if (Has(state, pscommon::kCapabilityJobOwner)) {
    const AccountingDialogState& current = state.Current();
    const WORD choice = current.owner_mode;
    saved = state.store.SetSpecifyJobOwner(OwnerModeCode(choice, state.mode == 1), PrinterDataSource::PrinterData);
    const PrinterDataSource sources[2] = {PrinterDataSource::PrinterData, PrinterDataSource::User};
    // Both records are written whichever mode is current; a failure with the first leaves out the
    // second.
    for (int i = 0; i < 2 && saved; ++i) {
      OwnerSettings owner;
      std::copy(std::begin(state.records[i].user_id), std::end(state.records[i].user_id), owner.name);
      std::copy(std::begin(state.records[i].password), std::end(state.records[i].password), owner.password);
      saved = SaveOwnerSettings(state.store, sources[i], owner);
      WipeSecret(owner.password, sizeof owner.password);
    }
  }
  if (state.address_known && !pscommon::SetNetAddress(printer, state.address)) return false;
  // High-speed printing is stored as feature 0 being disabled, which InitPrinterPageState reads
  // back.
  const bool processing = state.processing_on ? state.store.EnablePSFeature(0) : state.store.DisablePSFeature(0);
  return component && saved && processing;
}

// Called for the sheet's descendant windows, and looks at the direct children of each. Returning
// FALSE ends the search at the first tree found.
BOOL CALLBACK FindHostTreePage(HWND window, LPARAM lParam) {
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    // A longer class name is cut to 31 characters, which cannot match the 13 of the tree's.
    WCHAR name[32] = {};
    GetClassNameW(child, name, 32);
    if (std::u16string_view(name) == u"SysTreeView32") {
      *reinterpret_cast<bool*>(lParam) = true;
      return FALSE;
    }
  }
  return TRUE;
}

// Windows makes a sheet's page when it is first shown, so this can be false although the sheet has
// a tree page.
bool HasHostTreePage(HWND sheet) {
  bool found = false;
  if (sheet) EnumChildWindows(sheet, &FindHostTreePage, reinterpret_cast<LPARAM>(&found));
  return found;
}

INT_PTR OnPrinterPageNotify(HWND page, PrinterPageState& state, const NMHDR* header) {
  if (!header) return 0;
  switch (header->code) {
    case PSN_APPLY:
      if (!SavePrinterPage(state, state.uips->hPrinter))
        PS_LOG(Error, kContext, "The printer page's settings could not all be written.");
      // The host's device tree, once made, saves the options the device
      // query selected in it; otherwise they are written here.
      if (!state.device_options.empty() && !HasHostTreePage(GetParent(page)) &&
          !WriteFeatureKeywords(state.uips->hPrinter, state.device_options))
        PS_LOG(Error, kContext, "The device's installed options could not be written.");
      // Cleared so that a second Apply does not write the same answer again.
      state.device_options.clear();
      return 0;
    case PSN_HELP:
      HtmlHelpW(page, state.Context().help_file, HH_HELP_CONTEXT, kPageHelpTopic);
      return 0;
    case PSN_SETACTIVE:
      // Coming to the page asks nothing of the user: only leaving it does.
      ShowDeviceAddress(page, state);
      return 0;
    case PSN_KILLACTIVE:
      if (Has(state, pscommon::kCapabilityJobOwner) && !ValidateOwnerFields(page, state)) {
        // The sheet reads its answer from DWLP_MSGRESULT, where TRUE keeps this page active. It
        // counts only when the dialog procedure returns nonzero, hence the 1.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

// The page is recognised by holding the address control, and FALSE stops at the first such window.
BOOL CALLBACK FindPageWithAddress(HWND window, LPARAM lParam) {
  if (!GetDlgItem(window, id::kAddress)) return TRUE;
  *reinterpret_cast<HWND*>(lParam) = window;
  return FALSE;
}

}  // namespace

// Empties the address in the state and on the page, to be written when the sheet applies. It
// returns false when the page has no window, no address control or no state, and the caller then
// has to deal with the address itself.
bool ClearPrinterPageAddress(HWND sheet) {
  HWND page = nullptr;
  if (sheet) EnumChildWindows(sheet, &FindPageWithAddress, reinterpret_cast<LPARAM>(&page));
  PrinterPageState* state = page ? StateOf(page) : nullptr;
  if (!state) return false;
  state->address[0] = 0;
  state->address_known = true;
  ShowDeviceAddress(page, *state);
  return true;
}

INT_PTR CALLBACK PrinterPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled before the state is looked up, because this message is what creates it.
  if (message == WM_INITDIALOG) return InitPrinterPage(page, reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
  PrinterPageState* state = StateOf(page);
  switch (message) {
    case WM_COMMAND:
      return state ? OnPrinterPageCommand(page, *state, wParam) : 0;
    // Needs no state, so the combos are also drawn on a page whose state could not be made.
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      return HandleComboMessage(page, message, wParam, lParam, nullptr, nullptr, nullptr);
    case WM_NOTIFY:
      return state ? OnPrinterPageNotify(page, *state, reinterpret_cast<const NMHDR*>(lParam)) : 0;
    case WM_HELP:
    case WM_CONTEXTMENU: {
      // WM_HELP names the control in the HELPINFO at lParam, WM_CONTEXTMENU in wParam.
      const HWND control = message == WM_HELP && lParam
                               ? static_cast<HWND>(reinterpret_cast<const HELPINFO*>(lParam)->hItemHandle)
                               : reinterpret_cast<HWND>(wParam);
      if (state) (void)ShowControlHelp(state->Context().help_file, state->Context().help_table, control);
      return 1;
    }
    case WM_DESTROY:
      if (state) {
        auto* uips = reinterpret_cast<OEMUIPSPARAM*>(GetWindowLongPtrW(page, DWLP_USER));
        // Cleared before the memory goes, so a message that arrives later finds no state instead
        // of a freed one.
        static_cast<SheetContext*>(uips->pOEMUserData)->printer_page_state = nullptr;
        const HANDLE heap = uips->hOEMHeap;
        // Placement new is undone by hand: first the destructor, then the memory, returned to the
        // heap it came from.
        state->~PrinterPageState();
        HeapFree(heap, 0, state);
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace tamsui
