// The first device page: how jobs are marked with their owner, the
// annotation lock, and the administrator switch that only the holder of
// the settings password may change.
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "controls/button_actions.h"
#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/edit_boxes.h"
#include "controls/feature_slots.h"
#include "controls/option_lists.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "controls/page_rows.h"
#include "controls/sheet_state.h"
#include "core/utilities/ansi_text.h"
#include "core/utilities/ui_text.h"
#include "drivershared/scrambler.h"
#include "pages/device/device_pages.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/settings/settings_records.h"

using vorl::DDMID;

namespace vorlui {
namespace {

using vorlres::StringId;

constexpr std::int32_t kPasswordBox = 3501;
constexpr int kPasswordOk = 1092;
constexpr int kPasswordCancel = 1091;

// ---------------------------------------------------------------- the owner

// The owner-kind combo edits the kind of the owner mode in force.
void SelectOwnerKindOfMode(ControlEvent* event, const ControlItem* item) {
  if (!item) return;
  const std::int32_t mode = EventSettingsView(event).Int(DDMID::AccountMode).value_or(0);
  const DDMID wanted = mode != 0 ? DDMID::AccountOwnerKind : DDMID::OwnerKind;
  for (std::int32_t j = 0; j < item->option_count; ++j)
    if (item->options[j].id == wanted) (void)SetOptionSelection(EventGetPage(event), item, j);
}

INT_PTR OwnerKindHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                      const void* extra) {
  HWND page = EventGetPage(event);
  const std::int32_t mode = EventSettingsView(event).Int(DDMID::AccountMode).value_or(0);
  const bool show = IsShowMessage(message, lParam);
  if (show) SelectOwnerKindOfMode(event, item);
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  if (show && item && !EventGetEditPermission(event) && mode == 0)
    SetControlState(GetDlgItem(page, item->control_id), 1);
  return result;
}

// The owner dialog's kind combo marks the kind of the owner mode; the
// dialog's own hook decides whether it may be changed.
INT_PTR OwnerKindDialogHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                            const void* extra) {
  if (IsShowMessage(message, lParam)) SelectOwnerKindOfMode(event, item);
  return RunNextHandler(event, message, wParam, lParam, item, extra);
}

// Which setting the owner-name box edits, by the owner mode and the owner
// kind: the automatic name (shown, never typed), one of the two typed
// names, or none.
struct OwnerNameRow {
  std::int32_t mode;
  DDMID kind_setting;
  std::int32_t kind;
  DDMID name_setting;
};
constexpr std::array<OwnerNameRow, 4> OwnerNameTable = {{
    {0, DDMID::OwnerKind, 0, DDMID::AutomaticOwnerName},
    {1, DDMID::AccountOwnerKind, 0, DDMID::AutomaticOwnerName},
    {0, DDMID::OwnerKind, 7, DDMID::OwnerName},
    {1, DDMID::AccountOwnerKind, 7, DDMID::AccountOwnerName},
}};

// The names a printer takes: letters, digits, blanks, '-', '.', '_' and
// double-byte characters. Quotes and control characters never get into a
// name typed here.
constexpr UINT kNameSingleRanges[] = {vorlres::id(StringId::kIdDigitRange), vorlres::id(StringId::kLetterRanges),
                                      vorlres::id(StringId::kNameSymbolRanges), 0};
constexpr UINT kNameDoubleRanges[] = {vorlres::id(StringId::kDoubleByteRanges), 0};
constexpr CharacterSetDescriptor kOwnerNameCharacters{kNameSingleRanges, kNameDoubleRanges, nullptr, nullptr,
                                                      vorlres::label(StringId::kOwnerNameMessage)};
// The box's limit is the range of the setting it edits; this one holds
// until the page first shows (the sheet's pages run on one thread).
constexpr std::int32_t kOwnerNameChars = 32;
// Checked as a whole when it is left, not stored key by key: a name with a
// refused character must never reach the setting on its way.
EditDescriptor gOwnerNameEdit{kEditDropZero | kEditLenient, kOwnerNameChars, &kOwnerNameCharacters,
                              nullptr, kCheckAtKillActive | kCheckAtKillFocus | kCheckAtSubDialogOk};
const EditDescriptor* gOwnerNameCell = &gOwnerNameEdit;

}  // namespace

DDMID OwnerNameSetting(std::int32_t mode, std::int32_t kind, bool automatic_shown) {
  if (kind == 0 && !automatic_shown) return DDMID::NoSetting;
  for (const OwnerNameRow& row : OwnerNameTable)
    if (row.mode == mode && row.kind == kind) return row.name_setting;
  return DDMID::NoSetting;
}

std::optional<std::u16string> BuildDefaultOwnerName(std::size_t limit, const EditDescriptor& descriptor,
                                                    bool user_only) {
  std::array<std::vector<std::uint8_t>, 4> lists;
  const CharacterTables tables = CharacterTablesOf(descriptor.charset, lists);
  // An empty name is never taken, whatever the box accepts from the user.
  const std::uint32_t flags = descriptor.flags & (kEditDropZero | kEditSignAccepted | kEditSignRefused);
  const auto usable = [&](const std::u16string& name) {
    return !name.empty() && ValidateInputText(name, tables, flags, static_cast<std::size_t>(descriptor.max_length));
  };
  WCHAR buffer[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  std::u16string user = GetJobUserName(buffer, &size) ? std::u16string(buffer) : std::u16string();
  if (!usable(user)) user = u"UnknownUser";
  std::u16string text = user;
  if (!user_only) {
    WCHAR host_buffer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD host_size = MAX_COMPUTERNAME_LENGTH + 1;
    std::u16string host = GetComputerNameW(host_buffer, &host_size) ? std::u16string(host_buffer) : std::u16string();
    if (!usable(host)) host = u"UnknownHost";
    text += u'\\';
    text += host;
  }
  TruncateAnsiBytes(limit, text);
  if (text.empty()) return std::nullopt;
  return text;
}

namespace {

bool IsOwnerNameSetting(DDMID id) { return id == DDMID::OwnerName || id == DDMID::AccountOwnerName; }

// The box's label: the static text just before it in tab order, as a
// label's mnemonic finds its control. Null when the box has none.
HWND OwnerNameLabel(HWND box) {
  HWND before = box ? GetWindow(box, GW_HWNDPREV) : nullptr;
  WCHAR kind[16] = {};
  if (!before || GetClassNameW(before, kind, 16) <= 0) return nullptr;
  return _wcsicmp(kind, u"Static") == 0 ? before : nullptr;
}

// The owner-name box follows the owner mode and kind: it edits the typed
// name they select, shows the automatic name read-only, or stays empty.
INT_PTR OwnerNameHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                      const void*) {
  HWND page = EventGetPage(event);
  if (!item || !page) return 0;
  SheetState* sheet = GetSheetState(page);
  const SettingsView settings = EventSettingsView(event);
  const std::int32_t mode = settings.Int(DDMID::AccountMode).value_or(0) != 0 ? 1 : 0;
  const std::int32_t kind = settings.Int(mode != 0 ? DDMID::AccountOwnerKind : DDMID::OwnerKind).value_or(0);
  const DDMID name = OwnerNameSetting(mode, kind, sheet && HasFeatureFlag(sheet, ModelFeature::kAutomaticOwnerShown));
  const bool show = IsShowMessage(message, lParam);
  if (IsNotify(message, lParam, PSN_SETACTIVE) && sheet) SetSheetSavedValue(sheet, static_cast<std::int16_t>(kind));
  // Models that ask for the owner at print time take an empty name only
  // when they ask.
  // A box the user cannot type in is never the reason to keep the dialog
  // open.
  if (message == kMsgSubDialogOk && sheet && HasFeatureFlag(sheet, ModelFeature::kOwnerFromSettings) &&
      settings.Int(mode != 0 ? DDMID::AccountOwnerPrompt : DDMID::OwnerPrompt).value_or(0) == 0) {
    HWND box = GetDlgItem(page, item->control_id);
    const bool typed_in = IsWindowEnabled(box) && !(GetWindowLongW(box, GWL_STYLE) & ES_READONLY);
    if (typed_in && GetWindowTextLengthW(box) == 0) {
      (void)ShowResourceMessageBox(page, static_cast<int>(vorlres::id(StringId::kMessageCaption)), nullptr,
                                   MB_ICONWARNING, static_cast<int>(vorlres::id(StringId::kOwnerNameMissing)), nullptr);
      FocusRefusedEntry(box);
      return 1;
    }
  }
  if (show) {
    std::int32_t index = -1;
    if (IsOwnerNameSetting(name)) {
      std::int32_t low = 0, high = kOwnerNameChars;
      if (FindOptionIndex(item, name, &index) && SetOptionSelection(page, item, index) &&
          GetItemValueRange(event, item, &low, &high) == 1 && high > 0)
        gOwnerNameEdit.max_length = high;
    } else if (FindOptionIndex(item, name, &index)) {
      (void)SetOptionSelection(page, item, index);
    }
  }
  // Only a typed name is read back and stored; the automatic name and the
  // empty box are never taken for one.
  const bool typed = IsOwnerNameSetting(name);
  INT_PTR result = 0;
  if (typed || show || IsNotify(message, lParam, PSN_APPLY) || IsNotify(message, lParam, PSN_RESET))
    result = RunNextHandler(event, message, wParam, lParam, item, item->extra);
  if (show) {
    HWND box = GetDlgItem(page, item->control_id);
    SendMessageW(box, EM_LIMITTEXT, static_cast<WPARAM>(gOwnerNameEdit.max_length), 0);
    if (name == DDMID::AutomaticOwnerName) {
      const auto automatic = BuildDefaultOwnerName(static_cast<std::size_t>(gOwnerNameEdit.max_length), gOwnerNameEdit,
                                                   sheet && HasFeatureFlag(sheet, ModelFeature::kOwnerFromSettings));
      SetWindowTextW(box, automatic ? automatic->c_str() : u"");
    } else if (!typed) {
      SetWindowTextW(box, u"");
    }
    SendMessageW(box, EM_SETREADONLY, typed ? FALSE : TRUE, 0);
    if (!EventGetEditPermission(event) && mode == 0) {
      EnableWindow(box, FALSE);
      if (HWND label = OwnerNameLabel(box)) EnableWindow(label, FALSE);
    }
  }
  return result;
}

// The defaults button of the first device page. A user who may not change
// the printer's settings still owns the account's identity: the button
// gives that back its defaults, and only in the account mode.
INT_PTR DevicePageDefaultsHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlItem* item, const void* extra) {
  if (EventGetEditPermission(event)) return RunNextHandler(event, message, wParam, lParam, item, extra);
  HWND page = EventGetPage(event);
  const std::int32_t mode = EventSettingsView(event).Int(DDMID::AccountMode).value_or(0);
  INT_PTR result = 0;
  if (message != WM_COMMAND) {
    result = RunNextHandler(event, message, wParam, lParam, item, extra);
  } else {
    std::uint8_t* settings = nullptr;
    std::uint8_t* priv = nullptr;
    if (!EventGetSettings(event, &settings, &priv)) return 1;
    std::vector<std::uint16_t> reset = {static_cast<std::uint16_t>(DDMID::AccountOwnerName),
                                        static_cast<std::uint16_t>(DDMID::AccountUserName),
                                        static_cast<std::uint16_t>(DDMID::AccountPassword)};
    if (mode == 1) reset.push_back(static_cast<std::uint16_t>(DDMID::AccountOwnerKind));
    for (std::uint16_t id : reset)
      if (!ApplySettingDefault(EventGetModel(event), settings, static_cast<DDMID>(id), priv)) return 1;
    EventSetChange(event, 1, NewIdList(reset.data(), static_cast<std::int32_t>(reset.size())), item);
    if (item && page) SetFocus(GetDlgItem(page, item->control_id));
  }
  if (mode == 0 && item && page) EnableWindow(GetDlgItem(page, item->control_id), FALSE);
  return result;
}

// The owner dialog on a sheet the user may not edit, in the user's owner
// mode: every owner control is shown, none may be changed.
constexpr std::int32_t kOwnerDialogControls[] = {1061, 1343, 1347, 3523, 3531, 3532, 3525,
                                                 3526, 3527, 3521, 3524, 3533, 3534};

INT_PTR OwnerDialogHook(ControlEvent* event, UINT message, WPARAM, LPARAM lParam, const ControlItem*, const void*) {
  if (!IsNotify(message, lParam, PSN_SETACTIVE) || EventGetEditPermission(event)) return 0;
  if (EventSettingsView(event).Int(DDMID::AccountMode).value_or(0) != 0) return 0;
  HWND page = EventGetPage(event);
  for (std::int32_t id : kOwnerDialogControls)
    if (HWND control = GetDlgItem(page, id)) EnableWindow(control, FALSE);
  return 0;
}

// ---------------------------------------------------------------- the settings password

// The password's 13 characters at the end of the printer's record, each
// byte stored inverted.
constexpr std::size_t kPasswordOffset = 4440;
constexpr std::size_t kPasswordChars = 13;
constexpr int kTypedChars = 12;
static_assert(kPasswordOffset + kPasswordChars * 2 <= kPrinterDataRecordBytes);

// Whether the typed text is the stored password. The plain form lives only
// in this call's buffers and is wiped before it returns.
bool PasswordMatches(const std::uint8_t* record, const char16_t* typed) {
  std::array<std::uint8_t, kPasswordChars * 2> stored{};
  std::array<std::uint8_t, kPasswordChars * 2> entered{};
  for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<std::uint8_t>(~record[kPasswordOffset + i]);
  for (std::size_t i = 0; i < kPasswordChars && typed[i]; ++i) {
    entered[2 * i] = static_cast<std::uint8_t>(typed[i] & 0xFF);
    entered[2 * i + 1] = static_cast<std::uint8_t>(typed[i] >> 8);
  }
  std::uint8_t differ = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) differ |= stored[i] ^ entered[i];
  WipeSecret(stored.data(), stored.size());
  WipeSecret(entered.data(), entered.size());
  return differ == 0;
}

INT_PTR CALLBACK SettingsPasswordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      SendDlgItemMessageW(dialog, kPasswordBox, EM_LIMITTEXT, kTypedChars, 0);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDCANCEL || id == kPasswordCancel) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      if (id != IDOK && id != kPasswordOk) return FALSE;
      auto* event = reinterpret_cast<ControlEvent*>(GetWindowLongPtrW(dialog, DWLP_USER));
      const std::uint8_t* priv = event ? EventGetPrivateSettings(event) : nullptr;
      WCHAR typed[kTypedChars + 1] = {};
      GetDlgItemTextW(dialog, kPasswordBox, typed, kTypedChars + 1);
      const bool matches = priv && PasswordMatches(priv, typed);
      WipeSecret(typed, sizeof typed);
      if (matches) {
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      (void)ShowResourceMessageBox(dialog, static_cast<int>(vorlres::id(StringId::kMessageCaption)), nullptr,
                                   MB_ICONWARNING, static_cast<int>(vorlres::id(StringId::kWrongPassword)), nullptr);
      FocusRefusedEntry(GetDlgItem(dialog, kPasswordBox));
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// The switch changes as the user clicks it, and changes back unless the
// settings password is given.
INT_PTR PasswordGuardedCheckHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlItem* item, const void* extra) {
  if (message != WM_COMMAND) return RunNextHandler(event, message, wParam, lParam, item, extra);
  std::uint8_t* settings = nullptr;
  std::uint8_t* priv = nullptr;
  if (!EventGetSettings(event, &settings, &priv) || !settings || !priv) return 1;
  std::vector<std::uint8_t> settings_copy(settings, settings + kSettingsBlockBytes);
  std::vector<std::uint8_t> priv_copy(priv, priv + kPrinterDataRecordBytes);
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  const INT_PTR answer = DialogBoxParamW(GetResourceInstance(), MAKEINTRESOURCEW(vorlres::id(vorlres::DialogId::kSettingsPassword)),
                                         EventGetPage(event), SettingsPasswordDialogProc, reinterpret_cast<LPARAM>(event));
  // Only the password keeps the change: a dialog that could not be shown
  // takes it back as Cancel does.
  if (answer != IDOK) {
    std::memcpy(settings, settings_copy.data(), settings_copy.size());
    std::memcpy(priv, priv_copy.data(), priv_copy.size());
    (void)SyncItemSelection(event, item);
    (void)RunNextHandler(event, kMsgRefresh, 0, 0, item, extra);
    EventSetChange(event, 1, nullptr, item);
    RefreshPage(event, nullptr);
    EventSetChange(event, 0, nullptr, nullptr);
  }
  // The copies hold the stored password and the job's secrets too.
  WipeSecret(priv_copy.data(), priv_copy.size());
  WipeSecret(settings_copy.data(), settings_copy.size());
  return result;
}

// ---------------------------------------------------------------- the page

constexpr ControlOption kOwnerMode[] = {{DDMID::AccountMode, kEvalAlways}};
constexpr ControlOption kOwnerKinds[] = {{DDMID::OwnerKind, kEvalAlways}, {DDMID::AccountOwnerKind, kEvalAlways}};
constexpr ControlOption kOwnerNames[] = {{DDMID::AutomaticOwnerName, kEvalAlways},
                                         {DDMID::OwnerName, kEvalAlways},
                                         {DDMID::AccountOwnerName, kEvalAlways},
                                         {DDMID::NoSetting, kEvalAlways}};
constexpr ControlOption kAnnotationLock[] = {{DDMID::AnnotationLock, kEvalAlways}};
constexpr ControlOption kAdministratorSwitch[] = {{DDMID::UserBlackAndWhiteOnly, kEvalAlways}};
constexpr ListDescriptor kPlainValues{kListValues, 0, 0, 0, nullptr, nullptr, nullptr};
constexpr ButtonAction kDefaultsAction{ButtonActionCode::kDefaults, nullptr};
constexpr SubPageDescriptor kCustomPaperDialog{vorlres::id(vorlres::DialogId::kCustomPaperSizes),
                                               CustomPaperDialogProc, kCustomPaperDialogIndex, kNone, DDMID::None};
constexpr SubDialogAction kOpenCustomPaper{&kCustomPaperDialog, 0, DDMID::None};
constexpr ButtonAction kCustomPaperAction{ButtonActionCode::kModalDialog, &kOpenCustomPaper};
constexpr SubPageDescriptor kFontSubstitutionDialog{vorlres::id(vorlres::DialogId::kFontSubstitution),
                                                    FontSubstitutionDialogProc, kFontSubstitutionDialogIndex, kNone,
                                                    DDMID::None};
constexpr SubDialogAction kOpenFontSubstitution{&kFontSubstitutionDialog, 0, DDMID::None};
constexpr ButtonAction kFontSubstitutionAction{ButtonActionCode::kModalDialog, &kOpenFontSubstitution};

constexpr SubPageDescriptor kOwnerDialog{vorlres::id(vorlres::DialogId::kOwnerDialog), OwnerDialogProc,
                                         kOwnerDialogIndex, kNone, DDMID::None};
constexpr SubDialogAction kOpenOwnerDialog{&kOwnerDialog, 0, DDMID::None};
constexpr ButtonAction kOwnerDialogAction{ButtonActionCode::kModalDialog, &kOpenOwnerDialog};

// On a sheet the user may not edit, these controls are enabled or disabled
// by their hooks (by the owner mode), not locked with the rest.
constexpr std::uint32_t kStateFromHook = kItemLabelFollows;
// The owner dialog opens on any sheet, to show the owner at least.
constexpr std::uint32_t kStaysEnabled = kItemStaysEnabled;

constexpr std::array<ControlItem, 8> kDeviceItems = {{
    {3474, 1, kOwnerMode, kTypeCombo, nullptr, &kPlainValues, kNone, kNone, nullptr},
    {1061, 2, kOwnerKinds, kTypeCombo, &OwnerKindHook, &kPlainValues, kNone, kNone, &kStateFromHook},
    {1343, 4, kOwnerNames, kTypeEdit, &OwnerNameHook, &gOwnerNameCell, kNone, kNone, &kStateFromHook},
    {1063, 1, kAnnotationLock, kTypeCombo, nullptr, &kPlainValues, kNone, kNone, nullptr},
    {3476, 1, kAdministratorSwitch, kTypeCheckBox, &PasswordGuardedCheckHook, nullptr, kNone, kNone, nullptr},
    {1064, 0, nullptr, kTypePushButton, nullptr, &kFontSubstitutionAction, kNone, kNone, nullptr},
    {1065, 0, nullptr, kTypePushButton, nullptr, &kCustomPaperAction, kNone, kNone, nullptr},
    {1090, 0, nullptr, kTypePushButton, &DevicePageDefaultsHook, &kDefaultsAction, kNone, kNone, &kStateFromHook},
}};

// The same page on models that keep the owner in a dialog.
constexpr std::array<ControlItem, 6> kDeviceFeatureItems = {{
    {3474, 1, kOwnerMode, kTypeCombo, nullptr, &kPlainValues, kNone, kNone, nullptr},
    {3581, 0, nullptr, kTypePushButton, nullptr, &kOwnerDialogAction, kNone, kNone, &kStaysEnabled},
    {1064, 0, nullptr, kTypePushButton, nullptr, &kFontSubstitutionAction, kNone, kNone, nullptr},
    {1065, 0, nullptr, kTypePushButton, nullptr, &kCustomPaperAction, kNone, kNone, nullptr},
    {1090, 0, nullptr, kTypePushButton, &DevicePageDefaultsHook, &kDefaultsAction, kNone, kNone, &kStateFromHook},
    {1063, 1, kAnnotationLock, kTypeCombo, nullptr, &kPlainValues, kNone, kNone, nullptr},
}};

constexpr std::array<ControlItem, 4> kOwnerDialogItems = {{
    {1061, 2, kOwnerKinds, kTypeCombo, &OwnerKindDialogHook, &kPlainValues, kNone, kNone, &kStateFromHook},
    {1343, 4, kOwnerNames, kTypeEdit, &OwnerNameHook, &gOwnerNameCell, kNone, kNone, &kStateFromHook},
    {3533, 0, nullptr, kTypePushButton, nullptr, &kDefaultsAction, kNone, kNone, &kStateFromHook},
    // Last, so that it has the final word when the dialog shows.
    {kNone, 0, nullptr, kTypeNone, &OwnerDialogHook, nullptr, kNone, kNone, nullptr},
}};

constexpr std::uint32_t kPageHelpContext = 9999;

}  // namespace

FeatureSlot kDevicePageSlot{kDeviceItems.data(), kDeviceItems.size(), kPageHelpContext, nullptr, nullptr, 0};
FeatureSlot kDeviceFeaturePageSlot{kDeviceFeatureItems.data(), kDeviceFeatureItems.size(), kPageHelpContext, nullptr,
                                   nullptr, 0};
FeatureSlot kOwnerDialogSlot{kOwnerDialogItems.data(), kOwnerDialogItems.size(), kPageHelpContext, nullptr, nullptr,
                             0};

}  // namespace vorlui
