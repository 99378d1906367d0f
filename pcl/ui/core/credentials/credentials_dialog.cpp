// The print-time credentials dialog: its fields, what it checks when a text
// is left or typed, the mode buttons, OK, Cancel and help.
#include "core/credentials/credentials_dialog.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/utilities/ansi_text.h"
#include "core/utilities/edit_flags.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/base/text_services.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_records.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"

using vorl::DDMID;
using vorlres::StringId;
using vorlres::id;

namespace vorlui {
namespace {

constexpr int kUserButton = 3552;
constexpr int kAccountButton = 3553;
constexpr int kOkButton = 1092;
constexpr int kCancelButton = 1091;
constexpr int kHelpButton = 1341;
constexpr int kUserIdEdit = 1343;
constexpr int kUserPin = 1347;
constexpr int kUserText = 3523;
constexpr int kAccountIdEdit = 3531;
constexpr int kAccountPin = 3532;

// What ValidateInputText takes of a field's flags.
constexpr std::uint16_t kCharacterChecks = kEditDropZero | kEditLenient;

constexpr std::uint8_t kModeUser = 0;
constexpr std::uint8_t kModeAccount = 1;

// One edit of the dialog and the setting it edits.
struct CredentialField {
  int control;
  DDMID id;
  std::uint16_t flags;  // EditFlags
  int max_chars;
  std::array<UINT, 4> single_ranges;  // string ids, ended by 0
  std::array<UINT, 2> double_ranges;
  StringId error;
};


// In the order the edits are filled.
constexpr std::array<CredentialField, 5> kFields = {{
    {kUserPin, DDMID::IdentityPassword, kEditScrambled | kEditLenient | kEditLive, 12,
     {id(StringId::kIdDigitRange), id(StringId::kLetterRanges), 0, 0},
     {id(StringId::kNoDoubleByteRanges), 0}, StringId::kLetterDigitLengthMessage},
    {kAccountPin, DDMID::AccountNamePassword, kEditScrambled | kEditFollowsUnit | kEditLenient | kEditLive, 12, {id(StringId::kDigitRange), 0, 0, 0},
     {id(StringId::kNoDoubleByteRanges), 0}, StringId::kDigitLengthMessage},
    {kUserIdEdit, DDMID::IdentityUserName, kEditLenient | kEditLive, 32,
     {id(StringId::kIdDigitRange), id(StringId::kLetterRanges), id(StringId::kNameSymbolRanges), 0},
     {id(StringId::kDoubleByteRanges), 0}, StringId::kLengthRangeMessage},
    {kAccountIdEdit, DDMID::AccountName, kEditDropZero | kEditLenient | kEditLive, 24,
     {id(StringId::kIdDigitRange), id(StringId::kLetterRanges), id(StringId::kNameSymbolRanges), 0},
     {id(StringId::kDoubleByteRanges), 0}, StringId::kLengthRangeMessage},
    {kUserText, DDMID::IdentityText3, kEditLenient | kEditLive, 32,
     {id(StringId::kIdDigitRange), id(StringId::kLetterRanges), 0, 0},
     {id(StringId::kNoDoubleByteRanges), 0}, StringId::kLetterDigitLengthMessage},
}};

constexpr int kUserGroup[] = {1299, kUserIdEdit, 1300, kUserPin, 3522, kUserText};
constexpr int kAccountGroup[] = {3529, kAccountIdEdit, 3530, kAccountPin};

// {control, help id} pairs ended by 0, as the help calls take them.
constexpr DWORD kHelpIds[] = {kUserButton, 42710, kAccountButton, 42720, 1299, 40080, kUserIdEdit, 40080,
                              1300, 40090, kUserPin, 40090, 3522, 42530, kUserText, 42530,
                              3529, 42580, kAccountIdEdit, 42580, 3530, 42590, kAccountPin, 42590,
                              kOkButton, 1520, kCancelButton, 1530, 1090, 1540, kHelpButton, 7777,
                              0, 0};
constexpr DWORD kDialogHelpContext = 42730;

constexpr DDMID kResetOnOpen[] = {DDMID::IdentityIsAccount, DDMID::IdentityUserName, DDMID::IdentityPassword,
                                  DDMID::IdentityText3, DDMID::AccountName, DDMID::AccountNamePassword};

// A plain text wiped before its memory goes back.
struct PlainText {
  std::u16string text;
  ~PlainText() { WipeString(text); }
};

const CredentialField* FieldOf(int control) {
  for (const CredentialField& field : kFields)
    if (field.control == control) return &field;
  return nullptr;
}

CredentialsDialogData* DataOf(HWND dialog) {
  return reinterpret_cast<CredentialsDialogData*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

SettingsView ViewOf(const CredentialsDialogData* data) { return SettingsView::OfBlock(data->settings, data->priv); }

// The setting's text as the user sees it (an encoded one decoded): false
// when it cannot be read.
bool ReadShownText(const CredentialsDialogData* data, const CredentialField& field, PlainText& out) {
  const auto stored = ViewOf(data).Text(field.id);
  if (!stored) return false;
  if (!(field.flags & kEditScrambled)) {
    out.text.assign(*stored);
    return true;
  }
  // A text that cannot be decoded shows empty.
  out.text = ScrambleTextCopy(kScrambleTextDecode, *stored).value_or(std::u16string());
  return true;
}

// Stores the text the user gave, encoded first where the setting keeps it so.
bool StoreText(const CredentialsDialogData* data, const CredentialField& field, const std::u16string& text) {
  if (!(field.flags & kEditScrambled)) return ViewOf(data).SetText(field.id, text) == SettingStatus::Ok;
  const auto encoded = ScrambleTextCopy(kScrambleTextEncode, text);
  return encoded && ViewOf(data).SetText(field.id, *encoded) == SettingStatus::Ok;
}

void ShowStoredText(HWND dialog, const CredentialsDialogData* data, const CredentialField& field) {
  PlainText shown;
  if (ReadShownText(data, field, shown)) SetDlgItemTextW(dialog, field.control, shown.text.c_str());
}

PlainText ReadEdit(HWND dialog, const CredentialField& field) {
  PlainText text;
  std::vector<WCHAR> buffer(static_cast<std::size_t>(field.max_chars) + 2, 0);
  GetDlgItemTextW(dialog, field.control, buffer.data(), static_cast<int>(buffer.size()));
  text.text = buffer.data();
  std::fill(buffer.begin(), buffer.end(), u'\0');
  return text;
}

// The lengths the model allows a setting's text: its options 1 (the most)
// and 2 (the least); without them the field's own maximum and no minimum.
void LengthLimits(const CredentialsDialogData* data, const CredentialField& field, std::int32_t& low,
                  std::int32_t& high) {
  low = 0;
  high = field.max_chars;
  const auto option_number = [&](std::uint16_t index, std::int32_t& out) {
    std::unique_ptr<ModelOptionValueCopy> option;
    if (!GetFeatureOption(data->model, field.id, index, option, nullptr) || !option) return false;
    const void* value = option->value_data();
    const std::int32_t width = GetSettingValueSize(value, option->value_type, -1);
    if (option->value_type == model_type::kText || !value || width <= 0 ||
        option->value.size() < static_cast<std::size_t>(width))
      return false;
    out = TypedValueToInt(option->value_type, value);
    return true;
  };
  std::int32_t most = 0, least = 0;
  if (option_number(1, most) && option_number(2, least)) {
    // Whichever way round the model lists them.
    low = std::min(most, least);
    high = std::min<std::int32_t>(std::max(most, least), field.max_chars);
  }
}

bool TextAllowed(const CredentialsDialogData* data, const CredentialField& field, const std::u16string& text) {
  const std::vector<std::uint8_t> single = LoadHexByteList(field.single_ranges.data());
  const std::vector<std::uint8_t> wide = LoadHexByteList(field.double_ranges.data());
  const CharacterTables tables{single, wide, {}, {}};
  std::int32_t low = 0, high = 0;
  LengthLimits(data, field, low, high);
  const std::int32_t n = GetAnsiByteLength(text);
  if (n == 0) return (field.flags & kEditLenient) != 0;
  return n >= low && n <= high &&
         ValidateInputText(text, tables, field.flags & kCharacterChecks, static_cast<std::size_t>(high));
}

// The field's message with the lengths it allows. The messages are shared
// with the edit boxes of the pages and take their numbers in the same order.
void ShowCredentialError(HWND dialog, const CredentialsDialogData* data, const CredentialField& field) {
  std::int32_t low = 0, high = 0;
  LengthLimits(data, field, low, high);
  const std::array<ULONG_PTR, 4> args = RangeMessageArguments(vorlres::id(field.error), low, high);
  WCHAR text[256] = {};
  const bool formatted = FormatResourceString(text, 256, vorlres::id(field.error), args.data()) == 1;
  // A warning with one button: whatever it answers, the field stays as it is.
  (void)ShowResourceMessageBox(dialog, static_cast<int>(vorlres::id(StringId::kMessageCaption)), nullptr,
                               MB_ICONWARNING, formatted ? kGivenText : static_cast<int>(vorlres::id(field.error)),
                               formatted ? text : nullptr);
}

// Set while a field's message is up: the focus it takes must not check again.
bool g_showing_error = false;

std::u16string& AcceptedOf(CredentialsDialogData* data, const CredentialField& field) {
  return data->accepted[static_cast<std::size_t>(&field - kFields.data())];
}

// Keeps what the field's setting holds now as its last accepted value.
void Accept(CredentialsDialogData* data, const CredentialField& field) {
  const auto stored = ViewOf(data).Text(field.id);
  AcceptedOf(data, field).assign(stored ? *stored : std::u16string_view());
}

// The text the user leaves a field with: stored when it is allowed; else
// the field's message, and the last accepted value comes back. Typing
// stores each keystroke, so a refused text must not stay stored.
void CommitCredentialText(HWND dialog, CredentialsDialogData* data, const CredentialField& field) {
  if (g_showing_error) return;
  const PlainText text = ReadEdit(dialog, field);
  PlainText accepted;
  accepted.text = (field.flags & kEditScrambled)
                      ? ScrambleTextCopy(kScrambleTextDecode, AcceptedOf(data, field)).value_or(std::u16string())
                      : AcceptedOf(data, field);
  // A field left as it was last accepted is not checked again.
  if (accepted.text == text.text) return;
  if (static_cast<int>(text.text.size()) <= field.max_chars && TextAllowed(data, field, text.text) &&
      StoreText(data, field, text.text)) {
    Accept(data, field);
    return;
  }
  g_showing_error = true;
  ShowCredentialError(dialog, data, field);
  // The accepted value came from the same field, so it fits.
  static_cast<void>(ViewOf(data).SetText(field.id, AcceptedOf(data, field)));
  // The accepted value is shown before the focus comes back, so that the
  // refused text cannot be refused again when the focus moves.
  SetDlgItemTextW(dialog, field.control, accepted.text.c_str());
  FocusRefusedEntry(GetDlgItem(dialog, field.control));
  g_showing_error = false;
}

std::uint8_t Mode(const CredentialsDialogData* data) {
  return ViewOf(data).Unsigned(DDMID::IdentityIsAccount).value_or(0) == kModeAccount ? kModeAccount : kModeUser;
}

bool TextEmpty(const CredentialsDialogData* data, DDMID id) {
  const auto text = ViewOf(data).Text(id);
  return !text || text->empty();
}

void UpdateOkButton(HWND dialog, const CredentialsDialogData* data, int changed) {
  if (Mode(data) == kModeUser && changed == kUserIdEdit) {
    EnableWindow(GetDlgItem(dialog, kOkButton), !TextEmpty(data, DDMID::IdentityUserName));
  } else if (Mode(data) == kModeAccount && changed == kAccountIdEdit) {
    const BOOL enable = !TextEmpty(data, DDMID::AccountName);
    for (int control : {kOkButton, 3530, kAccountPin}) EnableWindow(GetDlgItem(dialog, control), enable);
  }
}

void TakeTypedText(HWND dialog, const CredentialsDialogData* data, const CredentialField& field) {
  const PlainText text = ReadEdit(dialog, field);
  std::int32_t low = 0, high = 0;
  LengthLimits(data, field, low, high);
  if (GetAnsiByteLength(text.text) > high || static_cast<int>(text.text.size()) > field.max_chars ||
      !StoreText(data, field, text.text))
    ShowStoredText(dialog, data, field);
  if (field.control == kUserIdEdit || field.control == kAccountIdEdit) UpdateOkButton(dialog, data, field.control);
}

void FillEdits(HWND dialog, CredentialsDialogData* data) {
  for (const CredentialField& field : kFields) {
    SendDlgItemMessageW(dialog, field.control, EM_LIMITTEXT, static_cast<WPARAM>(field.max_chars), 0);
    ShowStoredText(dialog, data, field);
    Accept(data, field);
  }
  const bool account = Mode(data) == kModeAccount;
  for (int control : kUserGroup) ShowWindow(GetDlgItem(dialog, control), account ? SW_HIDE : SW_SHOW);
  for (int control : kAccountGroup) ShowWindow(GetDlgItem(dialog, control), account ? SW_SHOW : SW_HIDE);
}

void SetMasking(HWND dialog, const CredentialsDialogData* data) {
  const SettingsView view = ViewOf(data);
  // Each prompt has its own pair: the IDs' switch and the third text's. The
  // account prompt's third text follows 5173, not the IDs' 5171: the user's
  // settings keep 5173 as that text's own switch, which would otherwise
  // change nothing, and masking the IDs would hide the text with them.
  const DDMID ids_setting = data->variant == 1 ? DDMID::OwnerIdsMasked : DDMID::AccountMasked1;
  const DDMID text_setting = data->variant == 1 ? DDMID::OwnerNameMasked : DDMID::AccountMasked2;
  const auto mask = [&](int control, bool masked) {
    SendDlgItemMessageW(dialog, control, EM_SETPASSWORDCHAR, masked ? u'*' : 0, 0);
  };
  const bool ids_masked = view.Unsigned(ids_setting).value_or(0) != 0;
  mask(kUserIdEdit, ids_masked);
  mask(kAccountIdEdit, ids_masked);
  mask(kUserText, view.Unsigned(text_setting).value_or(0) != 0);
  // A PIN is never shown, whatever the settings say.
  mask(kUserPin, true);
  mask(kAccountPin, true);
}

BOOL OnInitDialog(HWND dialog, CredentialsDialogData* data) {
  if (!data) return FALSE;
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(data));
  const SettingsView view = ViewOf(data);
  const DDMID start = data->variant == 1 ? DDMID::OwnerPromptStartsFromDefaults : DDMID::AccountPromptStartsFromDefaults;
  // The fields lie inside the job's whole buffers, where a default's write
  // cannot miss.
  if (view.Unsigned(start).value_or(1) == 0)
    for (DDMID id : kResetOnOpen) (void)ApplySettingDefault(data->model, data->settings, id, data->priv);
  SetMasking(dialog, data);
  if (data->fax_prompt) {
    static_cast<void>(view.SetNumber(DDMID::IdentityIsAccount, kModeUser));
    CheckDlgButton(dialog, kUserButton, BST_CHECKED);
    CheckDlgButton(dialog, kAccountButton, BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, kUserButton), FALSE);
    EnableWindow(GetDlgItem(dialog, kAccountButton), FALSE);
  } else {
    const bool account = Mode(data) == kModeAccount;
    CheckDlgButton(dialog, kUserButton, account ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(dialog, kAccountButton, account ? BST_CHECKED : BST_UNCHECKED);
  }
  FillEdits(dialog, data);
  return TRUE;
}

void OpenCredentialHelp(HWND window, const CredentialsDialogData* data, UINT command, ULONG_PTR help) {
  std::u16string file;
  if (!GetDriverHelpFile(data->printer, file) || file.size() < 4) return;
  const std::u16string_view extension = std::u16string_view(file).substr(file.size() - 4);
  if (extension == u".hlp") {
    WinHelpW(window, file.c_str(), command, help);
  } else if (extension == u".chm") {
    const UINT mapped = command == HELP_CONTEXT       ? HH_HELP_CONTEXT
                        : command == HELP_CONTEXTMENU ? HH_TP_HELP_CONTEXTMENU
                                                      : HH_TP_HELP_WM_HELP;
    HtmlHelpW(window, file.c_str(), mapped, help);
  }
}

BOOL OnCommand(HWND dialog, CredentialsDialogData* data, WPARAM wParam) {
  const int control = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  switch (control) {
    case IDOK:
    case kOkButton: {
      const bool account = Mode(data) == kModeAccount;
      const std::initializer_list<DDMID> other =
          account ? std::initializer_list<DDMID>{DDMID::IdentityUserName, DDMID::IdentityPassword, DDMID::IdentityText3}
                  : std::initializer_list<DDMID>{DDMID::AccountName, DDMID::AccountNamePassword};
      // As at the opening: the write of a default into the whole buffers cannot miss.
      for (DDMID id : other) (void)ApplySettingDefault(data->model, data->settings, id, data->priv);
      EndDialog(dialog, TRUE);
      return TRUE;
    }
    case IDCANCEL:
    case kCancelButton:
      // One button: the dialog ends cancelled whatever the box answers.
      (void)ShowResourceMessageBox(dialog, static_cast<int>(vorlres::id(StringId::kMessageCaption)), nullptr,
                                   MB_ICONWARNING, static_cast<int>(vorlres::id(StringId::kOwnerPromptCancelled)),
                                   nullptr);
      EndDialog(dialog, FALSE);
      return TRUE;
    case kUserButton:
    case kAccountButton:
      if (code != BN_CLICKED) return FALSE;
      if (ViewOf(data).SetNumber(DDMID::IdentityIsAccount, control == kAccountButton ? kModeAccount : kModeUser) !=
          SettingStatus::Ok)
        return FALSE;
      FillEdits(dialog, data);
      return FALSE;
    case kHelpButton:
      OpenCredentialHelp(dialog, data, HELP_CONTEXT, kDialogHelpContext);
      return FALSE;
    default:
      break;
  }
  const CredentialField* field = FieldOf(control);
  if (!field) return FALSE;
  if (code == EN_KILLFOCUS) {
    CommitCredentialText(dialog, data, *field);
  } else if (code == EN_CHANGE && GetFocus() == GetDlgItem(dialog, control)) {
    // Only what the user types is taken, not what the dialog writes.
    TakeTypedText(dialog, data, *field);
  }
  return FALSE;
}

}  // namespace

INT_PTR CALLBACK CredentialsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return OnInitDialog(dialog, reinterpret_cast<CredentialsDialogData*>(lParam));
  CredentialsDialogData* data = DataOf(dialog);
  if (!data) return FALSE;
  switch (message) {
    case WM_COMMAND:
      return OnCommand(dialog, data, wParam);
    case WM_HELP: {
      const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      if (info) OpenCredentialHelp(static_cast<HWND>(info->hItemHandle), data, HELP_WM_HELP,
                                   reinterpret_cast<ULONG_PTR>(kHelpIds));
      return TRUE;
    }
    case WM_CONTEXTMENU:
      OpenCredentialHelp(reinterpret_cast<HWND>(wParam), data, HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(kHelpIds));
      return TRUE;
    default:
      return FALSE;
  }
}

int RunCredentialsDialog(CredentialsDialogData* data) {
  HMODULE resources = GetResourceModule();
  if (!data || !resources) return -1;
  const INT_PTR result =
      DialogBoxParamW(resources, MAKEINTRESOURCEW(vorlres::id(vorlres::DialogId::kCredentialsDialog)),
                      GetActiveWindow(), CredentialsDialogProc, reinterpret_cast<LPARAM>(data));
  if (result == -1) return -1;
  return result ? 1 : 0;
}

}  // namespace vorlui
