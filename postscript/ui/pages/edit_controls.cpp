// Text features checked by a field rule, and numbers with an up-down
// control.
#include <string>

#include "core/dialog_helpers.h"
#include "core/resource_ids.h"
#include "features/feature_model.h"
#include "pages/controls.h"
#include "pages/page.h"
#include "pscommon/job/stored_job_rules.h"

namespace tamsui {
namespace {

// Shows text and number features in edit boxes and carries what is typed back to the bound
// feature. A text is checked at each EN_UPDATE, where a refused change is undone, and again in
// Validate, where the stored text must pass in full or a message tells what failed. A number is
// scaled between its shown and stored form and kept in range beside an up-down control. Both kinds
// also set the edit's text themselves, which can bring EN_UPDATE back into the same handlers.
constexpr int kEditChars = 1024;

// A number as the edit shows it.
std::u16string Digits(LONG number) {
  const std::string text = std::to_string(number);
  return std::u16string(text.begin(), text.end());
}

std::u16string WindowText(HWND window) {
  WCHAR text[kEditChars] = {};
  GetWindowTextW(window, text, kEditChars);
  return text;
}

// Checks `text` against `rule` in the form the printer gets it, the check
// the job's texts meet wherever they are set. A check that could not be
// made (the conversion it needs failed) answers false with `error` set;
// else `error` is 0.
bool CheckText(const WCHAR* text, const FieldRule& rule, pscommon::TypedTextCheck& check, DWORD* error) {
  // Cleared first, so that an error left by an earlier call is not taken for the reason of this
  // failure.
  SetLastError(ERROR_SUCCESS);
  if (pscommon::CheckTypedText(text ? text : u"", rule, check)) {
    *error = ERROR_SUCCESS;
    return check.reason == pscommon::FieldReason::None;
  }
  *error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_NO_UNICODE_TRANSLATION;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- edits

EditControl::EditControl(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic, const FieldRule& rule,
                         bool strict)
    : Control(descriptor, dialog, help_topic), rule_(rule), strict_(strict) {}

// Lets the printer model adjust the control's own copy of the rule before the flags and limits are
// taken from it.
INT_PTR EditControl::Initialize() {
  WORD type = 0;
  if (param_ && GetPrinterType(param_->hPrinter, &type)) {
    FieldRule rules[2] = {rule_, {}};
    ApplyModelValidationRules(type, rules);
    rule_ = rules[0];
  }
  rule_flags_ = rule_.flags;
  minimum_ = rule_.minimum;
  maximum_ = rule_.maximum;
  // This stops typing at the maximum but not text set by the program, so OnEditChange still has to
  // handle TooLong.
  SendMessageW(control_, EM_LIMITTEXT, maximum_, 0);
  if (const WCHAR* text = binding_->GetText()) {
    // Not the user's change: it posts nothing.
    set_by_program_ = true;
    SetWindowTextW(control_, text);
  }
  return Refresh();
}

INT_PTR EditControl::Refresh() {
  const WCHAR* text = binding_->GetText();
  // Written just when it differs: setting the same text again would move the caret to the start
  // while the user types, since a page change refreshes this control too.
  if (text && WindowText(control_) != text) {
    set_by_program_ = true;
    SetWindowTextW(control_, text);
  }
  RefreshState();
  RefreshLabelState();
  return 1;
}

INT_PTR EditControl::OnCommand(MessageRecord& record) {
  return HIWORD(record.wParam) == EN_UPDATE && OnEditChange(record) ? 1 : 0;
}

// Undoes a change that makes the text too long or, in a strict control, brings a refused character
// or leaves it empty; other texts are stored at once. TooShort passes, since a text grows through
// short stages: with a minimum of 4, a first "1" is stored, and Validate refuses it if nothing
// follows.
bool EditControl::OnEditChange(MessageRecord& record) {
  using pscommon::FieldReason;
  const std::u16string text = WindowText(control_);
  pscommon::TypedTextCheck check;
  DWORD unchecked = ERROR_SUCCESS;
  (void)CheckText(text.c_str(), CurrentRule(), check, &unchecked);
  const FieldReason reason = check.reason;
  // A keystroke whose check could not be made is not dropped without a
  // word: it stays, and OK checks the whole text again.
  const bool acceptable =
      unchecked != ERROR_SUCCESS ||
      (reason != FieldReason::TooLong &&
       !(strict_ && (reason == FieldReason::BadCharacter || reason == FieldReason::Empty)));
  if (!acceptable) {
    SendMessageW(control_, EM_UNDO, 0, 0);
  } else {
    if (set_by_program_) {
      set_by_program_ = false;
    } else {
      PostChanged(record);
    }
    StoreTypedText(text.c_str());
  }
  // Emptied after each update, so that an undo takes back the latest change and not a whole run of
  // keystrokes.
  SendMessageW(control_, EM_EMPTYUNDOBUFFER, 0, 0);
  return acceptable;
}

void EditControl::StoreTypedText(const WCHAR* text) { (void)binding_->SetText(text); }

FieldRule EditControl::CurrentRule() const {
  FieldRule rule = rule_;
  rule.flags = rule_flags_;
  rule.minimum = minimum_;
  rule.maximum = maximum_;
  return rule;
}

bool EditControl::Validate() {
  using pscommon::FieldReason;
  const WCHAR* text = binding_->GetText();
  pscommon::TypedTextCheck check;
  DWORD unchecked = ERROR_SUCCESS;
  if (CheckText(text, CurrentRule(), check, &unchecked)) return true;
  // Not the rule's words for a text the rule never saw: the failure is told.
  if (unchecked != ERROR_SUCCESS) {
    TellNotChecked(dialog_, unchecked);
    return false;
  }
  const FieldReason reason = check.reason;
  const pscommon::StoredJobText* row = keyword_ ? pscommon::FindStoredJobText(keyword_) : nullptr;
  switch (reason) {
    case FieldReason::BadCharacter:
      // A secret's refusal names its rule, never its characters.
      if (!check.refused.empty() && !(row && row->secret)) ShowRefusedCharacterMessage(check.refused);
      else ShowBadCharacterMessage();
      break;
    case FieldReason::TooShort: ShowTooShortMessage(); break;
    case FieldReason::TooLong: ShowTooLongMessage(); break;
    case FieldReason::Empty: ShowEmptyMessage(); break;
    case FieldReason::None: break;
  }
  return false;
}

void EditControl::ShowBadCharacterMessage() { ShowFieldMessage(); }
void EditControl::ShowTooShortMessage() { ShowFieldMessage(); }
void EditControl::ShowTooLongMessage() { ShowFieldMessage(); }
void EditControl::ShowEmptyMessage() { ShowFieldMessage(); }

void EditControl::ShowFieldMessage() { ShowRuleMessage(res::kFieldMessage); }

void EditControl::ShowRefusedCharacterMessage(const std::u16string& character) {
  WCHAR format[kEditChars] = {};
  if (!LoadResourceString(res::kRefusedCharacterMessage, format, kEditChars)) return;
  const WCHAR* name = binding_->GetDisplayName();
  WCHAR text[kEditChars] = {};
  wsprintfW(text, format, name ? name : u"", character.c_str());
  ShowResourceMessage(dialog_, text, MB_ICONWARNING);
}

// The string's placeholders must take the display name, minimum, maximum and suffix in this order.
// The buffer's 1024 characters are also the most that wsprintfW writes.
void EditControl::ShowRuleMessage(UINT string_id) {
  WCHAR format[kEditChars] = {};
  if (!LoadResourceString(string_id, format, kEditChars)) return;
  const std::u16string suffix = RuleMessageSuffix(CurrentRule());
  const WCHAR* name = binding_->GetDisplayName();
  WCHAR text[kEditChars] = {};
  wsprintfW(text, format, name ? name : u"", minimum_, maximum_, suffix.c_str());
  ShowResourceMessage(dialog_, text, MB_ICONWARNING);
}

// ---------------------------------------------------------------- numbers

SpinControl::SpinControl(const ControlDescriptor& descriptor, HWND dialog, DWORD help_topic, const SpinRange& range)
    : Control(descriptor, dialog, help_topic),
      updown_(FindDialogControl(dialog, static_cast<int>(range.updown_id))),
      range_(range) {
  if (range_.scale == 0) range_.scale = 1;
}

LONG SpinControl::ToStored(LONG shown) const { return shown * static_cast<LONG>(range_.scale); }
// The division drops the remainder: with a scale of 10, a stored 25 shows as 2, and 2 goes back as
// 20.
LONG SpinControl::ToShown(LONG stored) const { return stored / static_cast<LONG>(range_.scale); }

INT_PTR SpinControl::Initialize() {
  // The message packs both limits into 16-bit halves, the upper in the low word, so each must fit
  // a signed 16-bit number.
  SendMessageW(updown_, UDM_SETRANGE, 0, MAKELONG(range_.upper, range_.lower));
  return Refresh();
}

void SpinControl::ShowNumber(LONG shown) {
  const std::u16string text = Digits(shown);
  SetWindowTextW(control_, text.c_str());
  SendMessageW(control_, EM_SETSEL, text.size(), static_cast<LPARAM>(text.size()));
}

INT_PTR SpinControl::Refresh() {
  const auto lower = static_cast<LONG>(range_.lower);
  const auto upper = static_cast<LONG>(range_.upper);
  // The binding's selected index is the stored number itself here. One out of range is replaced in
  // the feature as well as in the edit: with a range of 1 to 99 and a scale of 1, a stored 120
  // becomes 99.
  LONG shown = ToShown(binding_->GetSelectedIndex());
  if (shown > upper || shown < lower) {
    shown = shown > upper ? upper : lower;
    (void)binding_->SetNumber(ToStored(shown));
  }
  ShowNumber(shown);
  RefreshState();
  RefreshLabelState();
  return 1;
}

void SpinControl::RefreshState() {
  const int state = FeatureState();
  SetWindowState(control_, state);
  SetWindowState(updown_, state);
}

INT_PTR SpinControl::OnCommand(MessageRecord& record) {
  switch (HIWORD(record.wParam)) {
    // Leaving the field puts the stored number back over an unfinished text, such as a lone minus
    // or a number still below the lower limit.
    case EN_KILLFOCUS: return Refresh();
    case EN_UPDATE: return OnEditChange(record);
    default: return 0;
  }
}

INT_PTR SpinControl::OnEditChange(MessageRecord& record) {
  const std::u16string text = WindowText(control_);
  // Stages on the way to a number: _wtoi reads both as 0, which would be stored if 0 is in range.
  if (text.empty() || text == u"-") return 1;
  if (text == u"-0") {
    SetWindowTextW(control_, u"-");
    SendMessageW(control_, EM_SETSEL, 1, 1);
    return 1;
  }
  const LONG n = _wtoi(text.c_str());
  // Text that is not the plain form of its number, such as "007" or "12a", goes on even when its
  // value is already stored.
  const bool irregular = Digits(n) != text;
  if (!irregular && ToStored(n) == binding_->GetSelectedIndex()) return 0;
  const auto lower = static_cast<LONG>(range_.lower);
  const auto upper = static_cast<LONG>(range_.upper);
  // The last digit is dropped from a number that is too large. With a range of -50 to 50, "120"
  // becomes 12, and below, "-51" becomes -5.
  if (n > upper && n >= 0) {
    ShowNumber(n / 10);
  } else if (n >= lower && n <= upper) {
    (void)binding_->SetNumber(ToStored(n));
    PostChanged(record);
  } else if (n < 0) {
    ShowNumber(n / 10);
  } else if (irregular) {
    // Below the lower limit just the form is put right: with a lower limit of 5, "03" becomes "3".
    // A plain "3" is left alone, as the user may be on the way to "30".
    ShowNumber(n);
  }
  return 1;
}

}  // namespace tamsui
