// The binding of a control to its feature, and the base control.
#include "pages/control.h"

#include "features/feature_model.h"
#include "features/keyword_ref.h"
#include "vplat/kernel/strings.h"

namespace tamsui {

// ---------------------------------------------------------------- FeatureBinding

bool FeatureBinding::Attach(FeatureModel* model, const char* keyword) {
  if (!model || !keyword) return false;
  model_ = model;
  item_ = model->FindItem(keyword);
  return true;
}

const WCHAR* FeatureBinding::GetDisplayName() const { return item_ ? item_->pName : nullptr; }

// The -1 also makes the range tests of the index methods below refuse every index, so they follow
// pOptType only when it is set.
int FeatureBinding::GetOptionCount() const { return item_ && item_->pOptType ? item_->pOptType->Count : -1; }

const WCHAR* FeatureBinding::GetOptionDisplayName(int index) const {
  if (index < 0 || index >= GetOptionCount()) return nullptr;
  return item_->pOptType->pOptParam[index].pData;
}

LONG FeatureBinding::GetSelectedIndex() const { return item_ ? item_->Sel : -1; }

const WCHAR* FeatureBinding::GetText() const { return item_ ? item_->pSel : nullptr; }

int FeatureBinding::GetOptionState(int index) const {
  if (index < 0 || index >= GetOptionCount()) return feature_state::kNormal;
  const BYTE flags = item_->pOptType->pOptParam[index].Flags;
  // The marks are tested in order of precedence: an option marked both hidden and disabled reports
  // hidden, and a warning icon counts only when neither of those is set.
  if (flags & OPTPF_HIDE) return feature_state::kHidden;
  if (flags & OPTPF_DISABLED) return feature_state::kDisabled;
  if (flags & OPTPF_OVERLAY_WARNING_ICON) return feature_state::kConstrained;
  return feature_state::kNormal;
}

int FeatureBinding::FindOptionByName(const WCHAR* text) const {
  const int count = GetOptionCount();
  if (count < 0) return -1;
  for (int i = 0; i < count; ++i) {
    const WCHAR* name = GetOptionDisplayName(i);
    // The match is exact, case included. A null text matches nothing and so gives the count, as an
    // unknown name does.
    if (name && text && wcscmp(name, text) == 0) return i;
  }
  return count;
}

int FeatureBinding::GetItemState() const {
  if (!item_) return feature_state::kHidden;
  const auto* ref = reinterpret_cast<const KeywordRef*>(item_->UserData);
  // An item without a KeywordRef has no marks to read and counts as normal. With one, hidden is
  // tested before disabled and wins.
  if (!ref) return feature_state::kNormal;
  if (ref->state & keyword_state::kHidden) return feature_state::kHidden;
  if (ref->state & keyword_state::kShownDisabled) return feature_state::kDisabled;
  return feature_state::kNormal;
}

DWORD FeatureBinding::GetHelpIndex() const { return item_ ? item_->HelpIndex : 0; }

const char* FeatureBinding::GetKeyword() const {
  const auto* ref = item_ ? reinterpret_cast<const KeywordRef*>(item_->UserData) : nullptr;
  return ref ? ref->keyword : nullptr;
}

// Counts the options not hidden from 0 through the selection and takes one off. With option 1 of
// five hidden and Sel 3, options 0, 2 and 3 count, which gives 2. A hidden selection gives the
// place of the nearest visible option before it, or -1 when there is none.
int FeatureBinding::GetVisibleSelectedIndex() const {
  if (!item_) return -1;
  const int count = GetOptionCount();
  int visible = 0;
  for (LONG i = 0; i <= item_->Sel && i < count; ++i) {
    if (GetOptionState(static_cast<int>(i)) != feature_state::kHidden) ++visible;
  }
  return visible - 1;
}

const char* FeatureBinding::GetSelectedOption() const {
  const KeywordInfo* info = model_ && GetKeyword() ? model_->FindKeywordInfo(GetKeyword()) : nullptr;
  // Sel indexes the keyword's own option list here, while the display names come from pOptParam,
  // so both lists must keep the same order.
  return info && item_->Sel >= 0 ? info->options.At(item_->Sel) : nullptr;
}

int FeatureBinding::FindOption(const char* option) const {
  const KeywordInfo* info = model_ && GetKeyword() ? model_->FindKeywordInfo(GetKeyword()) : nullptr;
  if (!info) return 0;
  const int count = info->options.Count();
  for (int i = 0; i < count; ++i) {
    const char* candidate = info->options.At(i);
    if (candidate && option && std::string_view(candidate) == option) return i;
  }
  return count;
}

bool FeatureBinding::SelectIndex(int index) {
  const char* keyword = GetKeyword();
  const KeywordInfo* info = model_ && keyword ? model_->FindKeywordInfo(keyword) : nullptr;
  // The index is turned into an option keyword, and a negative one is dropped before the lookup.
  // The change goes through the model; item_->Sel is not written here.
  const char* option = info && index >= 0 ? info->options.At(index) : nullptr;
  return option && model_->SelectOption(keyword, option);
}

bool FeatureBinding::SetNumber(LONG number) {
  const char* keyword = GetKeyword();
  // The keyword comes from item_, which Attach takes from the model, so a keyword that is not null
  // means model_ is set too.
  return keyword && model_->SetNumber(keyword, number);
}

bool FeatureBinding::SetText(const WCHAR* text) {
  const char* keyword = GetKeyword();
  return keyword && model_->SetText(keyword, text);
}

// ---------------------------------------------------------------- Control

Control::Control(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic)
    : dialog_(dialog),
      keyword_(descriptor.keyword),
      control_id_(descriptor.control_id),
      label_id_(descriptor.label_id),
      flags_(descriptor.flags),
      help_topic_(help_topic) {
  // A group of buttons (id 0) has no window of its own.
  control_ = control_id_ != 0 ? FindDialogControl(dialog, control_id_) : nullptr;
  // The lookups run in the constructor's body because FindDialogControl writes unmade_. That
  // member is declared last, so its initializer would set an error stored from the initializer
  // list back to 0.
  if (label_id_ != 0) label_ = FindDialogControl(dialog, label_id_);
}

HWND Control::FindDialogControl(HWND dialog, int id) {
  const HWND window = GetDlgItem(dialog, id);
  // The first failed lookup decides the error; a later one does not replace it.
  if (!window && !unmade_) {
    const DWORD error = GetLastError();
    // unmade_ must not stay 0 after a failed lookup, since 0 means the control was made, so a last
    // error of 0 is replaced.
    unmade_ = error != ERROR_SUCCESS ? error : ERROR_CONTROL_ID_NOT_FOUND;
  }
  return window;
}

// Only the binding is owned here; the model and the sheet's parameter block belong to others.
Control::~Control() { delete binding_; }

INT_PTR Control::Initialize() { return 0; }
INT_PTR Control::Refresh() { return 0; }

INT_PTR Control::Disable() {
  // The label follows the control: when the control has no window or is already disabled, the
  // label is left as it is.
  if (control_ && IsWindowEnabled(control_)) {
    SetWindowState(control_, feature_state::kDisabled);
    SetWindowState(label_, feature_state::kDisabled);
  }
  return 1;
}

INT_PTR Control::OnDrawItem(const DRAWITEMSTRUCT&) { return 0; }
INT_PTR Control::OnCommand(MessageRecord&) { return 0; }
INT_PTR Control::OnControlNotify(MessageRecord&) { return 0; }
INT_PTR Control::OnDateTimeChange(MessageRecord&) { return 0; }
bool Control::Validate() { return true; }

int Control::FeatureState() const { return binding_ ? binding_->GetItemState() : feature_state::kHidden; }

void Control::RefreshState() { SetWindowState(control_, FeatureState()); }
void Control::RefreshLabelState() { SetWindowState(label_, FeatureState()); }
// The null test matters because control_ is null for a button group, and a null window must not
// match it.
bool Control::IsControlWindow(HWND window) const { return window && window == control_; }
bool Control::HasId(int id) const { return id == control_id_; }
bool Control::IsLabelWindow(HWND window) const { return window && window == label_; }
DWORD Control::GetHelpTopic(int) const { return help_topic_; }

bool Control::Attach(OEMUIPSPARAM* param) {
  if (!param || unmade_) return false;
  param_ = param;
  const auto* context = static_cast<const SheetContext*>(param->pOEMUserData);
  model_ = context ? context->feature_model : nullptr;
  binding_ = new FeatureBinding;
  if (!binding_) {
    // Recorded so that a caller can tell this false from the one for an unknown keyword, which
    // leaves Unmade at 0.
    unmade_ = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  if (!binding_->Attach(model_, keyword_) || !binding_->HasItem()) {
    // An unknown keyword: the page works without the control.
    RefreshState();
    // The binding is kept but has no item, so FeatureState reports hidden and both calls hide
    // their windows.
    RefreshLabelState();
    return false;
  }
  // A topic given to the constructor wins; the item's own help index only fills in for 0.
  if (help_topic_ == 0) help_topic_ = binding_->GetHelpIndex();
  return true;
}

void Control::PostChanged(MessageRecord& record) const {
  // The flag lives in the record, so several controls or handlers working on one message still
  // post a single change. Posting rather than sending lets the current handler finish first.
  if (record.change_posted || !record.window) return;
  PostMessageW(record.window, kChangedMessage, 0, 0);
  record.change_posted = true;
}

}  // namespace tamsui
