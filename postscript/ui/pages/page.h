// The plug-in's dialog pages: the document tabs of the sheet and the modal
// dialogs opened from them. A page owns up to 30 controls, each bound to a
// dialog control and to a keyword of the sheet's feature model. The page's
// dialog procedure turns every message into a record and routes it to the
// page or to the control it concerns; a control that changed its feature
// posts kChangedMessage to the page, which then refreshes every control.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "pages/heap_object.h"
#include "core/sheet_context.h"
#include "vplat/windows.h"

namespace tamsui {

class Control;
class FeatureModel;

// A control changed its feature: every control of the page refreshes.
inline constexpr UINT kChangedMessage = 0x8001;
// A clickable picture asks the control with the id in wParam's low word
// for its next value.
inline constexpr UINT kControlNotifyMessage = 0x8002;
// Posted to a tab that was made when the making of another tab (its page
// object in lParam) began: heard once the sheet is done making it.
inline constexpr UINT kTabMakingMessage = 0x8003;

// The buttons every page may have.
namespace page_button {
inline constexpr int kOk = 10000;
inline constexpr int kCancel = 10001;
inline constexpr int kDefaults = 10002;
inline constexpr int kHelp = 10003;
}  // namespace page_button

// Window states of a control: shown and enabled, shown disabled, hidden.
namespace feature_state {
inline constexpr int kNormal = 0;
inline constexpr int kConstrained = 1;  // an option's constraint mark
inline constexpr int kDisabled = 2;
inline constexpr int kHidden = 3;
}  // namespace feature_state

// One dispatched message. `change_posted` makes one handled message post
// kChangedMessage at most once.
struct MessageRecord {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  HWND window;
  bool change_posted = false;
};

// The control id a message concerns: WM_DRAWITEM's wParam, WM_NOTIFY's
// idFrom, the low word of WM_COMMAND's and kControlNotifyMessage's wParam;
// 0 for any other message.
int GetMessageCommand(const MessageRecord& record);
// State 2: shown and disabled; 3: hidden and disabled; else shown and enabled.
void SetWindowState(HWND window, int state);

class Page : public HeapObject {
 public:
  static constexpr int kMaxControls = 30;

  // A page of the sheet `param` stands for (its SheetContext gives the
  // feature model), with its help topic.
  Page(OEMUIPSPARAM* param, DWORD help_topic);
  virtual ~Page();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  virtual INT_PTR Dispatch(MessageRecord& record);
  virtual INT_PTR OnInitDialog(MessageRecord& record) = 0;
  virtual INT_PTR OnChanged(MessageRecord& record);
  virtual INT_PTR OnCommand(MessageRecord& record);
  virtual INT_PTR OnControlNotify(MessageRecord& record);
  virtual INT_PTR OnDrawItem(MessageRecord& record);
  virtual INT_PTR OnDefaultButton(MessageRecord& record);
  // More keywords the defaults button puts back.
  virtual void AddDefaultKeywords(std::vector<std::string>& keywords);
  virtual INT_PTR OnContextMenu(MessageRecord& record);
  virtual INT_PTR OnHelp(MessageRecord& record);
  virtual INT_PTR OnDestroy(MessageRecord& record);
  virtual INT_PTR OnNotify(MessageRecord& record);
  virtual INT_PTR OnDateTimeChange(MessageRecord& record);
  virtual INT_PTR InitControls();
  virtual INT_PTR ApplyPermission();
  // Makes the page's controls (AddControl); false when the page cannot work.
  virtual bool CreateControls() = 0;

  // Takes the control into the next slot once it is attached; a control
  // that cannot be attached (its keyword unknown) is deleted, its windows
  // hidden. False then, for a null control or a full page. A control that
  // could not be made (null, or its binding not made) leaves the page
  // unable to show its settings: Unmade() tells the cause.
  bool AddControl(Control* control);
  // The error of the first control that could not be made; 0 when all were.
  DWORD Unmade() const { return unmade_; }
  // The page cannot show its settings (`error` the cause): the user is told,
  // and its window closes as its Cancel closes it (a tab's sheet, a
  // sub-dialog), so that nothing changes.
  void GiveUp(DWORD error);
  // Closes the page's window as its Cancel does.
  virtual void CloseUnchanged() = 0;
  Control* FindControlForMessage(const MessageRecord& record) const;
  Control* FindControlById(int id) const;
  Control* FindControlByWindow(HWND window) const;
  // The help topic of a control: of its control object, then the common
  // buttons, then the page's help pairs; shown with `command`.
  bool ShowControlHelp(HWND window, UINT command);

  void SetHelpPairs(const HelpPair* pairs) { help_pairs_ = pairs; }
  // The page's window, once its dialog is made: its making has ended.
  void SetWindow(HWND window) {
    window_ = window;
    making_ = false;
  }
  // The sheet began making the page's window; until SetWindow it is not made.
  void BeginMaking() { making_ = true; }
  // Its making failed, and the sheet was given up for it.
  void EndMaking() { making_ = false; }
  bool Making() const { return making_; }
  HWND Window() const { return window_; }
  int ControlCount() const { return control_count_; }
  FeatureModel* Model() const { return model_; }
  OEMUIPSPARAM* Param() const { return param_; }
  SheetContext* Context() const;

 protected:
  bool HasPermission() const;
  bool AnyControlKeepsEnabled() const;
  // Every control's Validate in order; false at the first that fails.
  bool ValidateControls();

  OEMUIPSPARAM* param_;
  HWND window_ = nullptr;
  int control_count_ = 0;
  FeatureModel* model_ = nullptr;
  DWORD help_topic_;
  bool keeps_enabled_ = false;
  std::array<Control*, kMaxControls> controls_{};
  const HelpPair* help_pairs_ = nullptr;
  DWORD unmade_ = 0;
  bool making_ = false;
};

// A tab of the document sheet.
class DocumentTabPage : public Page {
 public:
  using Page::Page;
  INT_PTR Dispatch(MessageRecord& record) override;
  INT_PTR OnInitDialog(MessageRecord& record) override;
  INT_PTR OnChanged(MessageRecord& record) override;
  void CloseUnchanged() override;
  // kTabMakingMessage: the sheet is given up when the tab it names was not
  // made.
  INT_PTR OnTabMaking(MessageRecord& record);
  virtual INT_PTR OnSetActive(MessageRecord& record);
  virtual INT_PTR OnKillActive(MessageRecord& record);
  virtual INT_PTR OnApply(MessageRecord& record);
  virtual INT_PTR OnHelpButton(MessageRecord& record);

 private:
  INT_PTR DispatchNotice(MessageRecord& record);
  // A read of the printer's data failed while the sheet was open: what the
  // sheet shows may not be the printer's settings, so it is given up (the
  // user told once, the sheet closed as its Cancel closes it). True then.
  bool GiveUpAfterFailedRead();
};

// A modal dialog opened from a tab: OK ends it with 2 once every control
// is valid, Cancel with 0 after the feature model's values are put back.
class SubDialog : public Page {
 public:
  static constexpr INT_PTR kEndedOk = 2;
  static constexpr INT_PTR kEndedCancel = 0;

  using Page::Page;
  INT_PTR Dispatch(MessageRecord& record) override;
  INT_PTR OnInitDialog(MessageRecord& record) override;
  INT_PTR OnCommand(MessageRecord& record) override;
  void CloseUnchanged() override;
  virtual INT_PTR OnOk(MessageRecord& record);
  virtual INT_PTR OnCancel(MessageRecord& record);
  virtual INT_PTR OnHelpButton(MessageRecord& record);
};

// The dialog procedures: a tab's page object comes with its PROPSHEETPAGE,
// a sub-dialog's is DialogBoxParamW's parameter; either is kept with its
// window (SetPageWindow) until the window or the page goes.
INT_PTR CALLBACK TabPageDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The callback of the tabs (PSP_USECALLBACK, the page object in lParam):
// the making of a tab is followed, and a made tab of the sheet hears of it
// (kTabMakingMessage). 1: every tab may be made and released.
UINT CALLBACK FollowTabMaking(HWND window, UINT message, PROPSHEETPAGEW* page);
// The user is told that the settings cannot be shown, with the error (the
// resource module's words); `owner` may be null.
void TellNotShown(HWND owner, DWORD error);
// The user is told that the settings cannot be kept, with the error: in
// words of the user's rights when the error is ERROR_ACCESS_DENIED.
void TellNotKept(HWND owner, DWORD error);
// The user is told that a typed text could not be checked, with the error.
void TellNotChecked(HWND owner, DWORD error);
INT_PTR CALLBACK SubDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Binds the page to its window: the page's window set, the page kept for
// the window's messages and in its DWLP_USER.
void SetPageWindow(Page* page, HWND window);
// The page is gone: its window no longer finds it.
void ForgetPageWindow(const Page* page);

}  // namespace tamsui
