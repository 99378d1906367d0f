// A control object of a page: one dialog control (and its label) bound to
// one keyword of the feature model through a FeatureBinding, which reads the
// item the model built for the keyword and changes it through the model.
#pragma once

#include "pages/heap_object.h"
#include "pages/page.h"
#include "vplat/windows.h"

namespace tamsui {

class FeatureModel;

class FeatureBinding : public HeapObject {
 public:
  FeatureBinding() = default;
  virtual ~FeatureBinding() = default;
  FeatureBinding(const FeatureBinding&) = delete;
  FeatureBinding& operator=(const FeatureBinding&) = delete;

  // The model's item for the keyword, which may be null; false for a null
  // model or keyword.
  bool Attach(FeatureModel* model, const char* keyword);
  bool HasItem() const { return item_ != nullptr; }

  const WCHAR* GetDisplayName() const;
  // -1 without an item or its options.
  int GetOptionCount() const;
  const WCHAR* GetOptionDisplayName(int index) const;
  // The selection (a number item's number); -1 without an item.
  LONG GetSelectedIndex() const;
  const WCHAR* GetText() const;
  // feature_state: the option's hidden, disabled or constraint mark.
  int GetOptionState(int index) const;
  // The first option showing `text`; the count when none does.
  int FindOptionByName(const WCHAR* text) const;
  // feature_state of the item: hidden without one.
  int GetItemState() const;
  DWORD GetHelpIndex() const;
  const char* GetKeyword() const;
  // The selection's place among the options not hidden; -1 without an item.
  int GetVisibleSelectedIndex() const;
  // The option keyword of the selection; null when it has none.
  const char* GetSelectedOption() const;
  // The place of an option keyword; the count of options when absent.
  int FindOption(const char* option) const;
  [[nodiscard]] bool SelectIndex(int index);
  [[nodiscard]] bool SetNumber(LONG number);
  [[nodiscard]] bool SetText(const WCHAR* text);

 private:
  FeatureModel* model_ = nullptr;
  OPTITEM* item_ = nullptr;
};

// Which dialog control a control object binds, to which keyword.
struct ControlDescriptor {
  const char* keyword;
  int control_id;
  int label_id;  // 0: none
  DWORD flags;   // control_flag
};

namespace control_flag {
// The control stays enabled for a user without permission.
inline constexpr DWORD kKeepEnabled = 0x1;
}  // namespace control_flag

class Control : public HeapObject {
 public:
  Control(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  virtual INT_PTR Initialize();
  virtual INT_PTR Refresh();
  // Shows the control and its label disabled.
  virtual INT_PTR Disable();
  virtual INT_PTR OnDrawItem(const DRAWITEMSTRUCT& draw);
  virtual INT_PTR OnCommand(MessageRecord& record);
  virtual INT_PTR OnControlNotify(MessageRecord& record);
  virtual INT_PTR OnDateTimeChange(MessageRecord& record);
  virtual bool Validate();
  virtual void RefreshState();
  virtual void RefreshLabelState();
  virtual bool IsControlWindow(HWND window) const;
  virtual bool HasId(int id) const;
  virtual bool IsLabelWindow(HWND window) const;
  virtual DWORD GetHelpTopic(int id) const;
  // Binds the control to the sheet's model; false (its windows hidden) when
  // the model has no item for the keyword, or when the control cannot be
  // made (Unmade).
  virtual bool Attach(OEMUIPSPARAM* param);
  // The error that left the control unable to work (one of its windows not
  // found on the dialog, or its binding not made for want of memory); 0
  // when it was made.
  DWORD Unmade() const { return unmade_; }

  DWORD Flags() const { return flags_; }
  HWND ControlWindow() const { return control_; }
  HWND LabelWindow() const { return label_; }
  int Id() const { return control_id_; }
  const char* Keyword() const { return keyword_; }

 protected:
  // Posts kChangedMessage to the record's window, once per record.
  void PostChanged(MessageRecord& record) const;
  // The dialog's control of `id`, found once as the control is made. The
  // dialog's template has every control its page names, so one that cannot
  // be found leaves the control unmade, with the lookup's error.
  HWND FindDialogControl(HWND dialog, int id);
  int FeatureState() const;

  HWND control_;
  HWND dialog_;
  HWND label_ = nullptr;
  OEMUIPSPARAM* param_ = nullptr;
  FeatureBinding* binding_ = nullptr;
  const char* keyword_;
  int control_id_;
  int label_id_;
  DWORD flags_;
  FeatureModel* model_ = nullptr;
  DWORD help_topic_;
  DWORD unmade_ = 0;
};

}  // namespace tamsui
