// The settings of a stored job (secure, proof or delayed print): the user
// id, the password, the document name and the start time.
#include <algorithm>
#include <string>
#include <string_view>

#include "core/dialog_helpers.h"
#include "drivershared/scrambler.h"
#include "features/feature_model.h"
#include "pages/controls.h"
#include "pages/tab_dialogs.h"
#include "pscommon/job/stored_job_rules.h"
#include "vplat/user/commctrl.h"

namespace tamsui {
namespace {

constexpr int kUserIdLabel = 11103;
constexpr int kUserIdEdit = 11104;
constexpr int kPasswordLabel = 11105;
constexpr int kPasswordEdit = 11106;
constexpr int kDocumentNameLabel = 11109;
constexpr int kDocumentNameEdit = 11110;
constexpr UINT kEmptyTextMessage = 23119;
constexpr UINT kUserIdFixedMessage = 23151;
constexpr UINT kJobTurnsNormalMessage = 23145;
constexpr UINT kPinFixedMessage = 23175;
constexpr UINT kNoPinTurnsNormalMessage = 23176;

bool Is(const char* a, const char* b) { return a && b && std::string_view(a) == b; }

// The rows of the texts the dialogs' edit boxes take, read by every road
// that sets them.
constexpr const pscommon::StoredJobText& kUserIdText = *pscommon::FindStoredJobText("$StoredJobUserId");
constexpr const pscommon::StoredJobText& kPasswordText = *pscommon::FindStoredJobText("$StoredJobPassword");
constexpr const pscommon::StoredJobText& kDocumentNameText = *pscommon::FindStoredJobText("$DocumentName");
static_assert(kUserIdText.rule.id == kUserIdEdit && kPasswordText.rule.id == kPasswordEdit &&
              kDocumentNameText.rule.id == kDocumentNameEdit);

class StoredJobUserIdEdit : public EditControl {
 public:
  StoredJobUserIdEdit(HWND dialog)
      : EditControl({"$StoredJobUserId", kUserIdEdit, kUserIdLabel, control_flag::kKeepEnabled}, dialog, 0,
                    kUserIdText.rule, kUserIdText.strict) {}

 protected:
  void ShowEmptyMessage() override { ShowRuleMessage(kEmptyTextMessage); }
};

// Usable only with a user id; without one it is emptied. A secure job is
// held only with its PIN: OK refuses an empty one in the words that refuse
// an empty user id, the PIN then at least a digit long. Typing may still
// empty the box on the way to another PIN.
class StoredJobPasswordEdit : public EditControl {
 public:
  StoredJobPasswordEdit(HWND dialog, bool needed)
      : EditControl({"$StoredJobPassword", kPasswordEdit, kPasswordLabel, control_flag::kKeepEnabled}, dialog, 0,
                    kPasswordText.rule, kPasswordText.strict),
        needed_(needed) {}

  INT_PTR Initialize() override {
    const INT_PTR answer = EditControl::Initialize();
    if (needed_) minimum_ = std::max<WORD>(minimum_, 1);
    return answer;
  }
  bool Validate() override {
    const WCHAR* pin = binding_->GetText();
    if (!needed_ || (pin && pin[0] != 0)) return EditControl::Validate();
    ShowEmptyMessage();
    return false;
  }

  void RefreshState() override {
    if (FeatureState() == feature_state::kHidden) return;
    const bool has_user = HasUserId();
    if (!has_user) {
      set_by_program_ = true;
      SetWindowTextW(control_, u"");
    }
    EnableWindow(control_, has_user);
  }
  void RefreshLabelState() override {
    if (FeatureState() == feature_state::kHidden) return;
    EnableWindow(label_, HasUserId());
  }

 private:
  bool HasUserId() const {
    const WCHAR* user = nullptr;
    return model_ && model_->GetSelectedText("$StoredJobUserId", &user) && user && user[0] != 0;
  }

 protected:
  void ShowEmptyMessage() override { ShowRuleMessage(kEmptyTextMessage); }

 private:
  bool needed_;
};

// Typed only when the name is not taken from the document.
class DocumentNameEdit : public EditControl {
 public:
  DocumentNameEdit(HWND dialog)
      : EditControl({"$DocumentName", kDocumentNameEdit, kDocumentNameLabel, control_flag::kKeepEnabled}, dialog, 0,
                    kDocumentNameText.rule, kDocumentNameText.strict) {}

  void RefreshState() override {
    if (FeatureState() != feature_state::kHidden) EnableWindow(control_, !IsAutomatic());
  }
  void RefreshLabelState() override {
    if (FeatureState() != feature_state::kHidden) EnableWindow(label_, !IsAutomatic());
  }

 private:
  bool IsAutomatic() const {
    char option[32] = {};
    return model_ && model_->GetSelectedOption("$SpecifyDocName", option, sizeof option) && Is(option, "Auto");
  }
};

// Whether a start time (hour x 256 + minute) is a time of the day.
bool IsTimeOfDay(LONG v) { return v >= 0 && (v >> 8) <= 23 && (v & 0xFF) <= 59; }

// The start time as hour x 256 + minute.
class StartTimeControl : public Control {
 public:
  StartTimeControl(HWND dialog)
      : Control({"$StartPrintTime", 11112, 11111, control_flag::kKeepEnabled}, dialog, 0) {}

  INT_PTR Initialize() override {
    SendMessageW(control_, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(u"' 'HH' : 'mm"));
    return Refresh();
  }
  INT_PTR Refresh() override {
    SYSTEMTIME time{};
    SendMessageW(control_, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
    LONG v = binding_->GetSelectedIndex();
    // A start time that is no time of the day cannot be shown: the dialog
    // shows the feature's default and keeps it, so that OK keeps what the
    // picker shows.
    if (!IsTimeOfDay(v)) {
      LONG fallback = 0;
      if (!model_ || !model_->GetDefaultNumber("$StartPrintTime", &fallback) || !IsTimeOfDay(fallback)) fallback = 0;
      v = fallback;
      (void)binding_->SetNumber(v);
    }
    time.wHour = static_cast<WORD>(v >> 8);
    time.wMinute = static_cast<WORD>(v & 0xFF);
    SendMessageW(control_, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    RefreshState();
    RefreshLabelState();
    return 0;
  }
  INT_PTR OnDateTimeChange(MessageRecord&) override {
    SYSTEMTIME time{};
    SendMessageW(control_, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
    (void)binding_->SetNumber(time.wHour * 256 + time.wMinute);
    return 0;
  }
};

// Whether the text that Cancel puts back is empty; a text that cannot be
// read is not.
bool SavedTextEmpty(FeatureModel* model, const char* keyword) {
  WCHAR saved[129] = {};
  const bool empty = model && model->GetSavedText(keyword, saved, 128) && saved[0] == 0;
  WipeSecret(saved, sizeof saved);
  return empty;
}

// A stored job cancelled without a text it is kept only with cannot stay a
// stored job (`turns_normal` says so); a job type fixed by the
// configuration keeps the dialog open (false, `fixed` says why).
bool CancelWithoutText(HWND owner, FeatureModel* model, UINT fixed, UINT turns_normal) {
  if (model->HasConfigOverride("$JobType")) {
    ShowResourceMessage(owner, MAKEINTRESOURCEW(fixed), MB_ICONWARNING);
    return false;
  }
  ShowResourceMessage(owner, MAKEINTRESOURCEW(turns_normal), MB_ICONWARNING);
  return true;
}

// Cancel of the secure and proof dialogs: a job cancelled without a user id
// cannot stay a stored job.
bool CheckStoredJobUserId(HWND owner, FeatureModel* model) {
  if (!SavedTextEmpty(model, "$StoredJobUserId")) return true;
  return CancelWithoutText(owner, model, kUserIdFixedMessage, kJobTurnsNormalMessage);
}

// Cancel of the secure dialog with a user id: nor a secure job without its
// PIN.
bool CheckStoredJobPin(HWND owner, FeatureModel* model) {
  if (SavedTextEmpty(model, "$StoredJobUserId") || !SavedTextEmpty(model, "$StoredJobPassword")) return true;
  return CancelWithoutText(owner, model, kPinFixedMessage, kNoPinTurnsNormalMessage);
}

// Whether a secure job is held only with the dialog's PIN.
bool PinNeeded(StoredJobKind kind) {
  return kind == StoredJobKind::Secure && pscommon::StoredJobNeedsText("Secure", kPasswordText.keyword);
}

// The base of the three stored-job dialogs.
class StoredJobDialog : public SubDialog {
 public:
  StoredJobDialog(OEMUIPSPARAM* param, DWORD help_topic, StoredJobKind kind)
      : SubDialog(param, help_topic), kind_(kind) {}

  bool CreateControls() override {
    if (kind_ == StoredJobKind::Delay) {
      AddControl(new StartTimeControl(window_));
    } else {
      AddControl(new StoredJobUserIdEdit(window_));
      if (kind_ == StoredJobKind::Secure) AddControl(new StoredJobPasswordEdit(window_, PinNeeded(kind_)));
    }
    AddControl(new ComboControl({"$SpecifyDocName", 11108, 11107, control_flag::kKeepEnabled}, window_, 0));
    AddControl(new DocumentNameEdit(window_));
    return true;
  }

  INT_PTR OnCancel(MessageRecord& record) override {
    if (kind_ != StoredJobKind::Delay && !CheckStoredJobUserId(window_, model_)) return 1;
    if (PinNeeded(kind_) && !CheckStoredJobPin(window_, model_)) return 1;
    return SubDialog::OnCancel(record);
  }

 private:
  StoredJobKind kind_;
};

class SecurePrintDialog : public StoredJobDialog {
 public:
  SecurePrintDialog(OEMUIPSPARAM* param, DWORD help_topic)
      : StoredJobDialog(param, help_topic, StoredJobKind::Secure) {}
};

class ProofPrintDialog : public StoredJobDialog {
 public:
  ProofPrintDialog(OEMUIPSPARAM* param, DWORD help_topic) : StoredJobDialog(param, help_topic, StoredJobKind::Proof) {}
};

class DelayedPrintDialog : public StoredJobDialog {
 public:
  DelayedPrintDialog(OEMUIPSPARAM* param, DWORD help_topic)
      : StoredJobDialog(param, help_topic, StoredJobKind::Delay) {}
};

}  // namespace

bool StoredJobLacksItsTexts(FeatureModel* model, const char* job_type, bool unread_is_missing) {
  const StoredJobKind kind = StoredJobKindOf(job_type);
  if (!model || kind == StoredJobKind::None || kind == StoredJobKind::Delay) return false;
  // A text that cannot be read is not known to be missing, unless its dialog
  // never stood to give it one.
  auto lacks = [model, unread_is_missing](std::string_view keyword) {
    const WCHAR* text = nullptr;
    if (!model->GetSelectedText(std::string(keyword).c_str(), &text)) return unread_is_missing;
    return !text || text[0] == 0;
  };
  if (lacks("$StoredJobUserId")) return true;
  const auto has = [&](const pscommon::StoredJobNeed& need) { return !lacks(need.keyword); };
  return pscommon::MissingStoredJobText(job_type, has) != nullptr;
}

SubDialog* NewStoredJobDialog(OEMUIPSPARAM* param, StoredJobKind kind, DWORD help_topic) {
  switch (kind) {
    case StoredJobKind::Secure: return new SecurePrintDialog(param, help_topic);
    case StoredJobKind::Proof: return new ProofPrintDialog(param, help_topic);
    case StoredJobKind::Delay: return new DelayedPrintDialog(param, help_topic);
    case StoredJobKind::None: return nullptr;
  }
  return nullptr;
}

}  // namespace tamsui
