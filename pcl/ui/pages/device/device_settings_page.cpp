// The first device page: how jobs are marked with their owner, the
// annotation lock, and the administrator switch that only the holder of
// the settings password may change.
#include <array>
#include <cstring>
#include <vector>

#include "controls/button_actions.h"
#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/option_lists.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "controls/page_rows.h"
#include "controls/sheet_state.h"
#include "core/utilities/ui_text.h"
#include "drivershared/scrambler.h"
#include "pages/device/device_pages.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/settings/settings_records.h"

using vorl::DDMID;

namespace vorlui {
namespace {

using vorlres::StringId;

constexpr std::int32_t kPasswordBox = 3501;
constexpr int kPasswordOk = 1092;
constexpr int kPasswordCancel = 1091;

// ---------------------------------------------------------------- the owner

INT_PTR OwnerKindHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                      const void* extra) {
  HWND page = EventGetPage(event);
  const std::int32_t mode = EventSettingsView(event).Int(DDMID::AccountMode).value_or(0);
  const bool show = IsShowMessage(message, lParam);
  if (show && item) {
    const DDMID wanted = mode != 0 ? DDMID::AccountOwnerKind : DDMID::OwnerKind;
    for (std::int32_t j = 0; j < item->option_count; ++j)
      if (item->options[j].id == wanted) (void)SetOptionSelection(page, item, j);
  }
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  if (show && item && !EventGetEditPermission(event) && mode == 0)
    SetControlState(GetDlgItem(page, item->control_id), 1);
  return result;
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
      HWND box = GetDlgItem(dialog, kPasswordBox);
      SetFocus(box);
      SendMessageW(box, EM_SETSEL, 0, -1);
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

constexpr std::array<ControlItem, 7> kDeviceItems = {{
    {3474, 1, kOwnerMode, kTypeCombo, nullptr, &kPlainValues, kNone, kNone, nullptr},
    {1061, 2, kOwnerKinds, kTypeCombo, &OwnerKindHook, &kPlainValues, kNone, kNone, nullptr},
    {1063, 1, kAnnotationLock, kTypeCombo, nullptr, &kPlainValues, kNone, kNone, nullptr},
    {3476, 1, kAdministratorSwitch, kTypeCheckBox, &PasswordGuardedCheckHook, nullptr, kNone, kNone, nullptr},
    {1064, 0, nullptr, kTypePushButton, nullptr, &kFontSubstitutionAction, kNone, kNone, nullptr},
    {1065, 0, nullptr, kTypePushButton, nullptr, &kCustomPaperAction, kNone, kNone, nullptr},
    {1090, 0, nullptr, kTypePushButton, nullptr, &kDefaultsAction, kNone, kNone, nullptr},
}};

constexpr std::uint32_t kPageHelpContext = 9999;

}  // namespace

FeatureSlot kDevicePageSlot{kDeviceItems.data(), kDeviceItems.size(), kPageHelpContext, nullptr, nullptr, 0};

}  // namespace vorlui
