// The settings of a stored job (secure, proof or delayed print): the user
// id, the password, the document name and the start time.
#include <string_view>

#include "core/dialog_helpers.h"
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
constexpr UINT kEmptyUserIdMessage = 23119;
constexpr UINT kUserIdFixedMessage = 23151;
constexpr UINT kJobTurnsNormalMessage = 23145;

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
  void ShowEmptyMessage() override { ShowRuleMessage(kEmptyUserIdMessage); }
};

// Usable only with a user id; without one it is emptied.
class StoredJobPasswordEdit : public EditControl {
 public:
  StoredJobPasswordEdit(HWND dialog)
      : EditControl({"$StoredJobPassword", kPasswordEdit, kPasswordLabel, control_flag::kKeepEnabled}, dialog, 0,
                    kPasswordText.rule, kPasswordText.strict) {}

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
    const LONG v = binding_->GetSelectedIndex();
    time.wHour = v == -1 ? 0 : static_cast<WORD>((v >> 8) & 0xFF);
    time.wMinute = v == -1 ? 0 : static_cast<WORD>(v & 0xFF);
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

// Cancel of the secure and proof dialogs: a job cancelled without a user id
// cannot stay a stored job; a job type fixed by the configuration keeps the
// dialog open (false).
bool CheckStoredJobUserId(HWND owner, FeatureModel* model) {
  WCHAR saved[129] = {};
  if (!model || !model->GetSavedText("$StoredJobUserId", saved, 128) || saved[0] != 0) return true;
  if (model->HasConfigOverride("$JobType")) {
    ShowResourceMessage(owner, MAKEINTRESOURCEW(kUserIdFixedMessage), MB_ICONWARNING);
    return false;
  }
  ShowResourceMessage(owner, MAKEINTRESOURCEW(kJobTurnsNormalMessage), MB_ICONWARNING);
  return true;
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
      if (kind_ == StoredJobKind::Secure) AddControl(new StoredJobPasswordEdit(window_));
    }
    AddControl(new ComboControl({"$SpecifyDocName", 11108, 11107, control_flag::kKeepEnabled}, window_, 0));
    AddControl(new DocumentNameEdit(window_));
    return true;
  }

  INT_PTR OnCancel(MessageRecord& record) override {
    if (kind_ != StoredJobKind::Delay && !CheckStoredJobUserId(window_, model_)) return 1;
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
