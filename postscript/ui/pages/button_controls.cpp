// Check boxes, radio groups and push buttons.
#include <string_view>

#include "core/activation_context.h"
#include "features/feature_model.h"
#include "pages/controls.h"

namespace tamsui {
namespace {

bool Same(const char* a, const char* b) { return a && b && std::string_view(a) == b; }

}  // namespace

// ---------------------------------------------------------------- check boxes

INT_PTR CheckBoxControl::Initialize() { return Refresh(); }

INT_PTR CheckBoxControl::Refresh() {
  const bool checked = Same(binding_->GetSelectedOption(), CheckedOption());
  SendMessageW(control_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  RefreshState();
  return 1;
}

INT_PTR CheckBoxControl::OnCommand(MessageRecord& record) {
  if (HIWORD(record.wParam) != BN_CLICKED) return 0;
  const bool checked = SendMessageW(control_, BM_GETCHECK, 0, 0) == BST_CHECKED;
  (void)binding_->SelectIndex(binding_->FindOption(checked ? CheckedOption() : UncheckedOption()));
  // Refused or not, the page refreshes to what the model holds.
  PostChanged(record);
  return 1;
}

// ---------------------------------------------------------------- radio groups

RadioGroupControl::RadioGroupControl(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic,
                                     const RadioEntry* entries)
    : Control(descriptor, dialog, help_topic) {
  for (; entries && count_ < kMaxButtons && entries[count_].control_id != 0; ++count_) {
    entries_[count_] = entries[count_];
    buttons_[count_] = FindDialogControl(dialog, entries[count_].control_id);
  }
}

INT_PTR RadioGroupControl::Initialize() { return Refresh(); }

INT_PTR RadioGroupControl::Refresh() {
  const char* selected = binding_->GetSelectedOption();
  // The group's own buttons, found as it was made: the selected one checked
  // and the others cleared (none when no button stands for the selection).
  int checked = -1;
  for (int i = 0; i < count_ && checked < 0; ++i)
    if (Same(entries_[i].option, selected)) checked = i;
  if (checked >= 0)
    for (int i = 0; i < count_; ++i) SendMessageW(buttons_[i], BM_SETCHECK, i == checked ? BST_CHECKED : BST_UNCHECKED, 0);
  RefreshState();
  return 1;
}

INT_PTR RadioGroupControl::OnCommand(MessageRecord& record) {
  const char* selected = binding_->GetSelectedOption();
  for (int i = 0; i < count_; ++i) {
    if (SendMessageW(buttons_[i], BM_GETCHECK, 0, 0) != BST_CHECKED || Same(entries_[i].option, selected)) continue;
    (void)binding_->SelectIndex(binding_->FindOption(entries_[i].option));
    // A refusal shows again what the model holds.
    PostChanged(record);
    return 1;
  }
  return 0;
}

// Every button, not only the first, is shown disabled.
INT_PTR RadioGroupControl::Disable() {
  for (int i = 0; i < count_; ++i) {
    if (IsWindowEnabled(buttons_[i])) SetWindowState(buttons_[i], feature_state::kDisabled);
  }
  return 1;
}

void RadioGroupControl::RefreshState() {
  const int state = FeatureState();
  for (int i = 0; i < count_; ++i) SetWindowState(buttons_[i], state);
}

bool RadioGroupControl::IsControlWindow(HWND window) const {
  for (int i = 0; i < count_; ++i)
    if (window && buttons_[i] == window) return true;
  return false;
}

bool RadioGroupControl::HasId(int id) const {
  for (int i = 0; i < count_; ++i)
    if (entries_[i].control_id == id) return true;
  return false;
}

DWORD RadioGroupControl::GetHelpTopic(int id) const {
  for (int i = 0; i < count_; ++i)
    if (entries_[i].control_id == id) return entries_[i].help_topic;
  return 0;
}

// ---------------------------------------------------------------- push buttons

INT_PTR ButtonControl::Initialize() { return Refresh(); }

INT_PTR ButtonControl::Refresh() {
  RefreshState();
  return 1;
}

INT_PTR ButtonControl::Disable() { return 1; }

DialogButtonControl::DialogButtonControl(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic,
                                         WORD template_id, DWORD dialog_help_topic)
    : ButtonControl(descriptor, dialog, help_topic), template_id_(template_id), dialog_help_topic_(dialog_help_topic) {}

INT_PTR DialogButtonControl::OnCommand(MessageRecord& record) {
  if (HIWORD(record.wParam) != BN_CLICKED) return 0;
  const INT_PTR answer = OpenDialog(record);
  return answer != kNotShown && answer != kNoDialog ? 1 : 0;
}

INT_PTR DialogButtonControl::OpenDialog(MessageRecord& record) {
  SubDialog* sub_dialog = CreateDialog(param_);
  if (!sub_dialog && template_id_ == 0) return kNoDialog;
  DWORD error = GetLastError();
  INT_PTR result = kNotShown;
  const auto* context = static_cast<const SheetContext*>(param_->pOEMUserData);
  if (sub_dialog && template_id_ != 0 && context) {
    const ActivationScope activation;
    result = DialogBoxParamW(context->resource_module, MAKEINTRESOURCEW(template_id_), dialog_, SubDialogProc,
                             reinterpret_cast<LPARAM>(sub_dialog));
    error = GetLastError();
  }
  // A dialog that could not be made never asked for what it needs, nor
  // changed anything: the user is told, and the caller takes it as the
  // dialog's Cancel.
  if (result == kNotShown)
    TellNotShown(dialog_, error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
  else
    PostChanged(record);
  delete sub_dialog;
  if (model_) model_->SetOwner(dialog_);
  return result;
}

}  // namespace tamsui
