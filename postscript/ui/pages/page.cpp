// Pages: message routing, the defaults button, permission, help, and the
// tab and sub-dialog steps.
#include "pages/page.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "features/feature_model.h"
#include "core/dialog_helpers.h"
#include "core/resource_ids.h"
#include "pages/control.h"
#include "pscommon/log/log.h"
#include "vplat/user/prsht.h"
#include "vplat/user/shell.h"

namespace tamsui {

// Routes the messages of property sheet tabs and sub-dialogs to page objects, and from there to
// the control whose id the message carries. The dialog procedures bind a page to its window at
// WM_INITDIALOG; later messages find the page by its window and go through Dispatch. A page owns
// its controls, fills them in InitControls and refreshes them together on a change message. Edits
// go straight into the feature model: a tab saves it on apply, and a sub-dialog restores a
// snapshot on cancel. Failures to make or read something lead through GiveUp to closing without
// changes.
int GetMessageCommand(const MessageRecord& record) {
  switch (record.message) {
    case WM_DRAWITEM:
      return static_cast<int>(record.wParam);
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(record.lParam);
      return header ? static_cast<int>(header->idFrom) : 0;
    }
    case WM_COMMAND:
    case kControlNotifyMessage:
      return LOWORD(record.wParam);
    default:
      return 0;
  }
}

// Other states, constrained among them, leave the window shown and enabled. Since this enables
// windows, permission has to be applied after it.
void SetWindowState(HWND window, int state) {
  if (!window) return;
  ShowWindow(window, state == feature_state::kHidden ? SW_HIDE : SW_SHOW);
  EnableWindow(window, state != feature_state::kDisabled && state != feature_state::kHidden);
}

Page::Page(OEMUIPSPARAM* param, DWORD help_topic) : param_(param), help_topic_(help_topic) {
  if (SheetContext* context = Context()) model_ = context->feature_model;
}

Page::~Page() {
  // The entry goes first, so that the table no longer leads to a page whose controls are being
  // deleted.
  ForgetPageWindow(this);
  for (int i = 0; i < control_count_; ++i) delete controls_[i];
}

SheetContext* Page::Context() const {
  return param_ ? static_cast<SheetContext*>(param_->pOEMUserData) : nullptr;
}

// Without a context there is nothing that withholds permission, so the answer is true.
bool Page::HasPermission() const {
  const SheetContext* context = Context();
  return !context || context->permission;
}

INT_PTR Page::Dispatch(MessageRecord& record) {
  switch (record.message) {
    case WM_DESTROY: return OnDestroy(record);
    case WM_DRAWITEM: return OnDrawItem(record);
    case WM_NOTIFY: return OnNotify(record);
    case WM_HELP: return OnHelp(record);
    case WM_CONTEXTMENU: return OnContextMenu(record);
    // The control's answer is dropped, and the dialog procedure answers 0 for each WM_COMMAND.
    case WM_COMMAND: OnCommand(record); return 0;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
    case kChangedMessage: return OnChanged(record);
    case kControlNotifyMessage: return OnControlNotify(record);
    default: return 0;
  }
}

// Refreshes all the controls, since one choice can change the state of others. Permission comes
// last because Refresh sets window states again and would enable what ApplyPermission had
// disabled.
INT_PTR Page::OnChanged(MessageRecord&) {
  for (int i = 0; i < control_count_; ++i) controls_[i]->Refresh();
  ApplyPermission();
  return 0;
}

INT_PTR Page::OnCommand(MessageRecord& record) {
  const int id = GetMessageCommand(record);
  if (id == 0) return 0;
  if (id == page_button::kDefaults) return OnDefaultButton(record);
  Control* control = FindControlForMessage(record);
  return control ? control->OnCommand(record) : 0;
}

INT_PTR Page::OnControlNotify(MessageRecord& record) {
  Control* control = FindControlForMessage(record);
  return control ? control->OnControlNotify(record) : 0;
}

INT_PTR Page::OnDrawItem(MessageRecord& record) {
  Control* control = FindControlById(static_cast<int>(record.wParam));
  const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(record.lParam);
  return control && draw ? control->OnDrawItem(*draw) : 0;
}

// Restores the features named by the page's controls plus those a derived page adds through
// AddDefaultKeywords. The refresh is posted, so it runs after this command has ended, and the
// focus goes back to the button in either case.
INT_PTR Page::OnDefaultButton(MessageRecord& record) {
  bool applied = false;
  if (model_) {
    std::vector<std::string> keywords;
    for (int i = 0; i < control_count_; ++i) {
      if (const char* keyword = controls_[i]->Keyword()) keywords.emplace_back(keyword);
    }
    AddDefaultKeywords(keywords);
    applied = model_->RestoreDefaults(keywords);
    if (applied) {
      record.change_posted = true;
      PostMessageW(window_, kChangedMessage, 0, 0);
    }
  }
  SetFocus(GetDlgItem(window_, page_button::kDefaults));
  return applied ? 1 : 0;
}

void Page::AddDefaultKeywords(std::vector<std::string>&) {}

INT_PTR Page::OnContextMenu(MessageRecord& record) {
  HWND target = reinterpret_cast<HWND>(record.wParam);
  // The page itself is the target when the click fell on its background or on a disabled control,
  // which gets no mouse messages. The child under the point is then looked up, disabled ones
  // included.
  if (target == window_) {
    // Screen coordinates can be negative on a monitor left of or above the main one: -200 arrives
    // as 65336 in the low word, and the cast to SHORT makes it -200 again.
    POINT point{static_cast<SHORT>(LOWORD(record.lParam)), static_cast<SHORT>(HIWORD(record.lParam))};
    ScreenToClient(window_, &point);
    target = ChildWindowFromPointEx(window_, point, CWP_SKIPINVISIBLE);
  }
  return ShowControlHelp(target, HH_HELP_CONTEXT) ? 1 : 0;
}

INT_PTR Page::OnHelp(MessageRecord& record) {
  const auto* help = reinterpret_cast<const HELPINFO*>(record.lParam);
  return help && ShowControlHelp(static_cast<HWND>(help->hItemHandle), HH_HELP_CONTEXT) ? 1 : 0;
}

INT_PTR Page::OnDestroy(MessageRecord&) { return 0; }

INT_PTR Page::OnNotify(MessageRecord& record) {
  const auto* header = reinterpret_cast<const NMHDR*>(record.lParam);
  // Other notices are left alone here; the sheet's own are taken earlier, in
  // DocumentTabPage::DispatchNotice.
  if (!header || header->code != DTN_DATETIMECHANGE) return 0;
  return OnDateTimeChange(record);
}

INT_PTR Page::OnDateTimeChange(MessageRecord& record) {
  Control* control = FindControlForMessage(record);
  return control ? control->OnDateTimeChange(record) : 0;
}

INT_PTR Page::InitControls() {
  for (int i = 0; i < control_count_; ++i) controls_[i]->Initialize();
  ApplyPermission();
  return 1;
}

// Without permission, disables each control not flagged to stay enabled. The defaults button is
// disabled too, unless some control stays enabled and so still has something to restore.
INT_PTR Page::ApplyPermission() {
  if (!param_ || HasPermission()) return 1;
  for (int i = 0; i < control_count_; ++i) {
    if (!(controls_[i]->Flags() & control_flag::kKeepEnabled)) controls_[i]->Disable();
  }
  HWND defaults = GetDlgItem(window_, page_button::kDefaults);
  if (!AnyControlKeepsEnabled() && defaults && IsWindowEnabled(defaults)) {
    ShowWindow(defaults, SW_SHOW);
    EnableWindow(defaults, FALSE);
  }
  return 1;
}

bool Page::AnyControlKeepsEnabled() const {
  return std::any_of(controls_.begin(), controls_.begin() + control_count_,
                     [](const Control* c) { return (c->Flags() & control_flag::kKeepEnabled) != 0; });
}

// Takes ownership in every case: a control that is refused is deleted here, so the caller must not
// use the pointer after false. The first error is kept for Unmade, and the page is later given up
// for it. A control whose Attach fails without an error is just left out, and the page goes on.
bool Page::AddControl(Control* control) {
  const auto unmade = [this](DWORD error) {
    // Zero means that nothing failed, so an unknown error is stored as lack of memory rather than
    // as 0.
    if (!unmade_) unmade_ = error != ERROR_SUCCESS ? error : ERROR_NOT_ENOUGH_MEMORY;
    return false;
  };
  // Read at once, before another call can change the error that the failed allocation left.
  if (!control) return unmade(GetLastError());
  // Every page's table stays below the limit; a control past it is dropped.
  if (control_count_ >= kMaxControls) {
    PS_LOG(Error, "Page", "Too many controls on a page: %d.", control->Id());
    delete control;
    return false;
  }
  if (!control->Attach(param_)) {
    const DWORD error = control->Unmade();
    delete control;
    return error ? unmade(error) : false;
  }
  controls_[control_count_++] = control;
  return true;
}

namespace {

// Shows the resource module's text `id` filled with the error.
void TellWithError(HWND owner, UINT id, DWORD error) {
  WCHAR format[512] = {};
  WCHAR text[600] = {};
  if (LoadResourceString(id, format, 512)) {
    wsprintfW(text, format, static_cast<int>(error));
    ShowResourceMessage(owner, text, MB_ICONWARNING);
  }
}

}  // namespace

void TellNotShown(HWND owner, DWORD error) { TellWithError(owner, res::kPageNotShown, error); }

void TellNotKept(HWND owner, DWORD error) {
  TellWithError(owner, error == ERROR_ACCESS_DENIED ? res::kSettingsNotKeptNoRights : res::kSettingsNotKept, error);
}

void TellNotChecked(HWND owner, DWORD error) { TellWithError(owner, res::kTextNotChecked, error); }

// Tells the error first and closes after, through the derived page's CloseUnchanged: a tab cancels
// the whole sheet, a sub-dialog itself.
void Page::GiveUp(DWORD error) {
  TellNotShown(window_, error);
  CloseUnchanged();
}

Control* Page::FindControlForMessage(const MessageRecord& record) const {
  const int id = GetMessageCommand(record);
  return id == 0 ? nullptr : FindControlById(id);
}

Control* Page::FindControlById(int id) const {
  for (int i = 0; i < control_count_; ++i)
    if (controls_[i]->HasId(id)) return controls_[i];
  return nullptr;
}

// Control windows are searched through the whole table before labels, so a window that is one
// control's own and another's label belongs to the first.
Control* Page::FindControlByWindow(HWND window) const {
  for (int i = 0; i < control_count_; ++i)
    if (controls_[i]->IsControlWindow(window)) return controls_[i];
  for (int i = 0; i < control_count_; ++i)
    if (controls_[i]->IsLabelWindow(window)) return controls_[i];
  return nullptr;
}

// Looks for a topic in three places and takes the first found: the control that owns the window,
// the window's own id if it lies in the range of the page buttons, then the page's help pairs.
// False means there is no topic; without a context the answer is still true, though no help opens.
bool Page::ShowControlHelp(HWND window, UINT command) {
  const int id = window ? GetDlgCtrlID(window) : 0;
  if (id == 0) return false;
  DWORD topic = 0;
  if (const Control* control = FindControlByWindow(window)) topic = control->GetHelpTopic(id);
  if (topic == 0 && id >= page_button::kOk && id <= page_button::kHelp) topic = static_cast<DWORD>(id);
  for (const HelpPair* pair = help_pairs_; topic == 0 && pair && pair->control != 0; ++pair) {
    if (pair->control == static_cast<DWORD>(id)) topic = pair->topic;
  }
  if (topic == 0) return false;
  if (const SheetContext* context = Context()) HtmlHelpW(nullptr, context->help_file, command, topic);
  return true;
}

// Stops at the first control that fails, so the user gets one message at a time.
bool Page::ValidateControls() {
  for (int i = 0; i < control_count_; ++i)
    if (!controls_[i]->Validate()) return false;
  return true;
}

// ---------------------------------------------------------------- document tabs

INT_PTR DocumentTabPage::Dispatch(MessageRecord& record) {
  // The read error is looked at after the message is handled, so a failure met while handling it
  // is told straight away.
  const INT_PTR answer = DispatchNotice(record);
  (void)GiveUpAfterFailedRead();
  return answer;
}

bool DocumentTabPage::GiveUpAfterFailedRead() {
  SheetContext* context = Context();
  const DWORD error = model_ ? model_->ReadError() : 0;
  if (!context || context->read_failure_told || error == 0) return false;
  // Set before GiveUp, because its message box runs a message loop that can come back into
  // Dispatch and would tell the failure again. The flag is in the shared context, so one tab tells
  // it for the whole sheet.
  context->read_failure_told = true;
  GiveUp(error);
  return true;
}

INT_PTR DocumentTabPage::DispatchNotice(MessageRecord& record) {
  if (record.message == WM_NOTIFY && record.lParam) {
    switch (reinterpret_cast<const NMHDR*>(record.lParam)->code) {
      case PSN_SETACTIVE: return OnSetActive(record);
      case PSN_KILLACTIVE:
      case PSN_RESET: return OnKillActive(record);
      case PSN_APPLY: return OnApply(record);
      case PSN_HELP: return OnHelpButton(record);
      default: break;
    }
  }
  if (record.message == WM_INITDIALOG) return OnInitDialog(record);
  if (record.message == kChangedMessage) return OnChanged(record);
  if (record.message == kTabMakingMessage) return OnTabMaking(record);
  return Page::Dispatch(record);
}

INT_PTR DocumentTabPage::OnTabMaking(MessageRecord& record) {
  const SheetContext* context = Context();
  if (!context) return 0;
  for (DocumentTabPage* page : context->pages) {
    // The pointer in the message is just compared; the page used is the one found in the sheet's
    // own list and still marked as being made.
    if (!page || reinterpret_cast<LPARAM>(page) != record.lParam || !page->Making()) continue;
    // Its making began and never ended: the sheet cannot show it.
    const DWORD error = GetLastError();
    page->EndMaking();
    GiveUp(error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
  }
  return 0;
}

INT_PTR DocumentTabPage::OnInitDialog(MessageRecord&) {
  const bool made = CreateControls();
  // Asked before `made`, since CreateControls can answer true while a control is missing.
  if (Unmade()) {
    GiveUp(Unmade());
    return 1;
  }
  if (made) {
    keeps_enabled_ = AnyControlKeepsEnabled();
    if (model_) {
      const SheetContext* context = Context();
      // `param_` needs no check of its own: the model was taken from the context, which is reached
      // through `param_`.
      model_->Initialize(window_, param_->dwFlags, context && context->new_common_controls);
    }
  }
  return 1;
}

// Pressing Cancel on the sheet takes the same way out as the user's own Cancel, for all tabs
// together.
void DocumentTabPage::CloseUnchanged() { SendMessageW(GetParent(window_), PSM_PRESSBUTTON, PSBTN_CANCEL, 0); }

INT_PTR DocumentTabPage::OnChanged(MessageRecord& record) {
  // Tells the sheet that this tab has changes, which makes its Apply button available.
  SendMessageW(GetParent(window_), PSM_CHANGED, reinterpret_cast<WPARAM>(window_), 0);
  return Page::OnChanged(record);
}

// Runs each time the tab comes to the front, so its controls pick up what was changed in the other
// tabs meanwhile. It answers 0, which accepts the activation.
INT_PTR DocumentTabPage::OnSetActive(MessageRecord&) {
  if (model_) model_->SetOwner(window_);
  InitControls();
  return 0;
}

// The answer goes into DWLP_MSGRESULT after the checks: a rule message
// shown on the way runs messages of its own, which clear it.
INT_PTR DocumentTabPage::OnKillActive(MessageRecord&) {
  if (ValidateControls()) return 0;
  // TRUE keeps the sheet on this tab; the returned 1 makes the dialog manager use the value stored
  // here.
  SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
  return 1;
}

// Checks in a fixed order and saves last: tabs left unmade, failed reads, the fields, then the
// write. The sheet sends this notice to each tab it has made, so the save can run more than once
// for one OK.
INT_PTR DocumentTabPage::OnApply(MessageRecord&) {
  // A tab that was not made (its check never heard) holds settings the
  // user could not see: the sheet is given up rather than kept without it.
  if (const SheetContext* context = Context()) {
    for (DocumentTabPage* page : context->pages) {
      if (!page || !page->Making()) continue;
      page->EndMaking();
      GiveUp(ERROR_GEN_FAILURE);
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, PSNRET_INVALID);
      return 1;
    }
  }
  // Settings shown from a read that failed are not kept: the sheet is given
  // up instead.
  if (GiveUpAfterFailedRead() || (Context() && Context()->read_failure_told)) {
    SetWindowLongPtrW(window_, DWLP_MSGRESULT, PSNRET_INVALID);
    return 1;
  }
  // A field that fails keeps the sheet open: the sheet hears PSNRET_INVALID.
  if (!ValidateControls()) {
    SetWindowLongPtrW(window_, DWLP_MSGRESULT, PSNRET_INVALID);
    return 1;
  }
  // So does a write that fails, told with its error: OK may try again.
  if (model_ && !model_->SavePrinterDataItems()) {
    TellNotKept(window_, GetLastError());
    SetWindowLongPtrW(window_, DWLP_MSGRESULT, PSNRET_INVALID);
    return 1;
  }
  // Reached when the checks and the save have passed, so the host hears CPSUI_OK for settings that
  // were written.
  if (const SheetContext* context = Context(); context && context->host_sheet_function)
    context->host_sheet_function(context->host_sheet, CPSFUNC_SET_RESULT, context->tree_sheet, CPSUI_OK);
  return 0;
}

INT_PTR DocumentTabPage::OnHelpButton(MessageRecord&) {
  const SheetContext* context = Context();
  if (help_topic_ != 0 && context) HtmlHelpW(window_, context->help_file, HH_HELP_CONTEXT, help_topic_);
  return 0;
}

// ---------------------------------------------------------------- sub-dialogs

INT_PTR SubDialog::Dispatch(MessageRecord& record) {
  if (record.message == WM_INITDIALOG) return OnInitDialog(record);
  if (record.message == WM_COMMAND) {
    OnCommand(record);
    return 0;
  }
  return Page::Dispatch(record);
}

INT_PTR SubDialog::OnInitDialog(MessageRecord&) {
  if (CreateControls()) keeps_enabled_ = AnyControlKeepsEnabled();
  if (model_) {
    model_->SetOwner(window_);
    // The snapshot must come before InitControls: a control may already store something while it
    // is filled, as a number out of range does, and Cancel has to take that back too.
    model_->SaveSnapshot();
  }
  const INT_PTR answer = InitControls();
  // Told after the controls are filled, because GiveUp ends in a Cancel that restores the snapshot
  // taken above.
  if (Unmade()) GiveUp(Unmade());
  return answer;
}

void SubDialog::CloseUnchanged() {
  // Posted rather than called, since this can run inside WM_INITDIALOG; the Cancel is then handled
  // after the dialog is set up.
  PostMessageW(window_, WM_COMMAND, MAKEWPARAM(page_button::kCancel, BN_CLICKED), 0);
}

INT_PTR SubDialog::OnCommand(MessageRecord& record) {
  switch (GetMessageCommand(record)) {
    // IDOK and IDCANCEL are what the dialog manager sends for Enter and Esc; they must do the same
    // as the page's own buttons.
    case IDOK:
    case page_button::kOk: return OnOk(record);
    case IDCANCEL:
    case page_button::kCancel: return OnCancel(record);
    case page_button::kHelp: return OnHelpButton(record);
    default: return Page::OnCommand(record);
  }
}

// The controls have already put their values into the model, so OK has just to check them and
// close.
INT_PTR SubDialog::OnOk(MessageRecord&) {
  if (!ValidateControls()) return 0;
  EndDialog(window_, kEndedOk);
  return 1;
}

INT_PTR SubDialog::OnCancel(MessageRecord&) {
  // Undoes in the model what was changed while the dialog was open, before the caller sees the
  // result.
  if (model_) model_->RestoreSnapshot();
  EndDialog(window_, kEndedCancel);
  return 1;
}

INT_PTR SubDialog::OnHelpButton(MessageRecord&) {
  const SheetContext* context = Context();
  if (help_topic_ != 0 && context) HtmlHelpW(window_, context->help_file, HH_HELP_CONTEXT, help_topic_);
  return 0;
}

// ---------------------------------------------------------------- dialog procedures

namespace {

// The page objects by their windows. A page is kept in its window's
// DWLP_USER as well, but found here: finding it is no call that can fail,
// so no message of the sheet is lost to a failed read.
struct PageWindow {
  HWND window;
  Page* page;
};

std::mutex& PageWindowsLock() {
  static std::mutex lock;
  return lock;
}

// To be used with PageWindowsLock held, since dialogs on several threads share the one table.
std::vector<PageWindow>& PageWindows() {
  static std::vector<PageWindow> pages;
  return pages;
}

// The page object of a window: its entry, else its DWLP_USER.
Page* PageOfWindow(HWND window) {
  {
    // Held for the search alone. Route runs after it is released, as handling a message can bring
    // further messages that need the lock, and a std::mutex cannot be taken twice by one thread.
    std::lock_guard hold(PageWindowsLock());
    std::vector<PageWindow>& pages = PageWindows();
    // A window gone leaves its entry behind: it is forgotten here.
    std::erase_if(pages, [](const PageWindow& p) { return !IsWindow(p.window); });
    for (const PageWindow& p : pages)
      if (p.window == window) return p.page;
  }
  return reinterpret_cast<Page*>(GetWindowLongPtrW(window, DWLP_USER));
}

INT_PTR Route(Page* page, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that come before WM_INITDIALOG find no page; FALSE leaves them to the default
  // handling.
  if (!page) return FALSE;
  MessageRecord record{message, wParam, lParam, window};
  return page->Dispatch(record);
}

}  // namespace

void SetPageWindow(Page* page, HWND window) {
  page->SetWindow(window);
  {
    std::lock_guard hold(PageWindowsLock());
    // Both kinds of old entry go: one with the same window, since Windows may use a handle again,
    // and one with the same page, since a page stands for one window at a time.
    std::erase_if(PageWindows(), [&](const PageWindow& p) { return p.window == window || p.page == page; });
    PageWindows().push_back({window, page});
  }
  // A window that cannot keep the page in DWLP_USER still finds it above.
  SetLastError(ERROR_SUCCESS);
  // The call returns the previous value, which is 0 for a new window as well as on failure. The
  // last error, cleared just before, tells the two apart.
  if (!SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(page)) && GetLastError() != ERROR_SUCCESS)
    PS_LOG(Warn, "Page", "The page is not kept in its window: error %u.", static_cast<unsigned>(GetLastError()));
}

void ForgetPageWindow(const Page* page) {
  std::lock_guard hold(PageWindowsLock());
  std::erase_if(PageWindows(), [page](const PageWindow& p) { return p.page == page; });
}

// Marks a tab as being made when the sheet begins to create it and asks a tab that already has a
// window to check on it. The answer is 1 for each message, since 0 at PSPCB_CREATE would keep the
// page from being made.
UINT CALLBACK FollowTabMaking(HWND, UINT message, PROPSHEETPAGEW* page) {
  auto* tab = page ? reinterpret_cast<DocumentTabPage*>(page->lParam) : nullptr;
  const SheetContext* context = tab ? tab->Context() : nullptr;
  if (message != PSPCB_CREATE || !context) return 1;
  tab->BeginMaking();
  // Heard by a tab made before, once the sheet is done making this one. The
  // first tab has none before it: a sheet that cannot make it does not
  // show. A check that cannot be posted is left to the sheet's OK.
  for (const DocumentTabPage* made : context->pages) {
    // The first tab with a window is enough: OnTabMaking looks through the sheet's list itself, so
    // one message does.
    if (!made || made == tab || !made->Window()) continue;
    (void)PostMessageW(made->Window(), kTabMakingMessage, 0, reinterpret_cast<LPARAM>(tab));
    break;
  }
  return 1;
}

INT_PTR CALLBACK TabPageDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Page* page = nullptr;
  if (message == WM_INITDIALOG) {
    // At WM_INITDIALOG a tab gets the sheet's page record, whose lParam holds the page object;
    // SubDialogProc gets the object itself.
    const auto* sheet_page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    page = sheet_page ? reinterpret_cast<Page*>(sheet_page->lParam) : nullptr;
    if (!page) return FALSE;
    // Bound before routing, because OnInitDialog already uses the window to make its controls.
    SetPageWindow(page, window);
  } else {
    page = PageOfWindow(window);
  }
  return Route(page, window, message, wParam, lParam);
}

INT_PTR CALLBACK SubDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Page* page = nullptr;
  if (message == WM_INITDIALOG) {
    // Whoever opens the dialog must pass the page as the init parameter and keep it alive until
    // the dialog has ended.
    page = reinterpret_cast<Page*>(lParam);
    if (!page) return FALSE;
    SetPageWindow(page, window);
  } else {
    page = PageOfWindow(window);
  }
  return Route(page, window, message, wParam, lParam);
}

}  // namespace tamsui
