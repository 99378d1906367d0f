// The job modes' settings dialogs: control tables and entry hooks.
#include "pages/jobmode/job_mode_dialogs.h"

#include <array>
#include <string>

#include "controls/conflict_notices.h"
#include "controls/control_event.h"
#include "controls/control_types.h"
#include "controls/edit_boxes.h"
#include "controls/feature_slots.h"
#include "controls/option_lists.h"
#include "controls/page_caches.h"
#include "controls/page_data.h"
#include "controls/page_rows.h"
#include "controls/sheet_state.h"
#include "core/utilities/ansi_text.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/base/resource_ids.h"
#include "pclcommon/base/text_services.h"
#include "pclcommon/jobheader/held_jobs.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/constraints/constraint_resolver.h"

using vorl::DDMID;

namespace vorlui {
namespace {

using vorlres::StringId;

// The boxes' lengths, characters and messages are the table's, which the
// job's start and the tools that set the same settings read too.
constexpr const HeldJobEntry& EntryOf(DDMID id, std::int32_t mode) { return *FindHeldJobEntry(id, mode); }
// EntryOf dereferences the lookup's result without a test. These are constexpr references, so a
// setting and job mode pair with no row in the table stops the build instead of giving a null
// entry at run time.
constexpr const HeldJobEntry& kIdentifierEntry = EntryOf(DDMID::SecureUserId, job_mode::kSecure);
constexpr const HeldJobEntry& kCodeEntry = EntryOf(DDMID::SecureCode, job_mode::kSecure);
constexpr const HeldJobEntry& kBoxNumberEntry = EntryOf(DDMID::AccountCode, job_mode::kBox);
constexpr const HeldJobEntry& kBoxCodeEntry = EntryOf(DDMID::LongCode, job_mode::kBox);
constexpr const HeldJobEntry& kBoxJobNameEntry = EntryOf(DDMID::JobName, job_mode::kBox);
// The secure mode's row stands for the job name outside the box job: JobTextDescriptor falls back
// to the descriptors made from it, and RefusedCharacter to the same row when the current mode has
// none.
constexpr const HeldJobEntry& kJobNameEntry = EntryOf(DDMID::JobName, job_mode::kSecure);

// The result holds pointers into the form's range tables, not copies, so the form must live as
// long as the descriptor. A form without a message of its own is given kNone, the value the
// descriptor uses for that.
constexpr CharacterSetDescriptor CharactersOf(const HeldJobForm& form) {
  return {form.characters->single_ranges.data(), form.characters->double_ranges.data(), nullptr, nullptr,
          form.message == kHeldJobNoMessage ? kNone : form.message};
}
constexpr CharacterSetDescriptor kLongIdentifierCharacters = CharactersOf(kIdentifierEntry.long_form);
constexpr CharacterSetDescriptor kShortIdentifierCharacters = CharactersOf(kIdentifierEntry.short_form);
constexpr CharacterSetDescriptor kLongCodeCharacters = CharactersOf(kCodeEntry.long_form);
constexpr CharacterSetDescriptor kShortCodeCharacters = CharactersOf(kCodeEntry.short_form);
constexpr CharacterSetDescriptor kLongBoxCodeCharacters = CharactersOf(kBoxCodeEntry.long_form);
constexpr CharacterSetDescriptor kShortBoxCodeCharacters = CharactersOf(kBoxCodeEntry.short_form);
constexpr CharacterSetDescriptor kBoxNameCharacters = CharactersOf(kBoxJobNameEntry.long_form);
constexpr CharacterSetDescriptor kLongJobNameCharacters = CharactersOf(kJobNameEntry.long_form);
constexpr CharacterSetDescriptor kShortJobNameCharacters = CharactersOf(kJobNameEntry.short_form);
// The box number takes its length and characters from the short form alone and the box job's name
// from the long form alone. Neither has a pair to choose from, so their descriptors don't follow
// the model.
constexpr CharacterSetDescriptor kBoxNumberCharacters = CharactersOf(kBoxNumberEntry.short_form);

constexpr std::uint8_t kEveryCheckPoint = kCheckAtKillActive | kCheckAtKillFocus | kCheckAtSubDialogOk | kCheckAtReset;
// The box job's entries are checked when the page is left, at the dialog's
// OK and at its reset, not while the user moves between the boxes.
constexpr std::uint8_t kCheckAtLeaving = kCheckAtKillActive | kCheckAtSubDialogOk | kCheckAtReset;
// Texts typed whole: blanks alone refused, an empty text accepted. The codes
// take digits only and are committed when the box is left, not at every
// key: the flag of a value that follows the display unit (0x400), which
// the code boxes' descriptors of the model carry, has no unit to follow in
// a code and would commit and check each keystroke, answering the length
// message while the user is still typing.
constexpr std::uint16_t kTextEntry = kEditLive | kEditDropZero | kEditLenient;
// Unlike kTextEntry this leaves out kEditDropZero. The box codes further down use kTextEntry, so a
// change here reaches only the secure job's code.
constexpr std::uint16_t kCodeEntryFlags = kEditLive | kEditLenient;
constexpr EditDescriptor kLongIdentifier{kTextEntry, kIdentifierEntry.long_form.length, &kLongIdentifierCharacters,
                                         nullptr, kEveryCheckPoint};
constexpr EditDescriptor kShortIdentifier{kTextEntry, kIdentifierEntry.short_form.length, &kShortIdentifierCharacters,
                                          nullptr, kEveryCheckPoint};
// Only the long codes carry kEditScrambled, here and for the box job. They go with the encoded
// settings, which the hooks choose by EncodedCodes. Flag, length, character set and setting must
// change together, or a code would be edited by the rules of one form and kept in the other.
constexpr EditDescriptor kLongCode{kCodeEntryFlags | kEditScrambled, kCodeEntry.long_form.length, &kLongCodeCharacters,
                                   nullptr, kEveryCheckPoint};
constexpr EditDescriptor kShortCode{kCodeEntryFlags, kCodeEntry.short_form.length, &kShortCodeCharacters, nullptr,
                                    kEveryCheckPoint};
constexpr EditDescriptor kLongBoxCode{kTextEntry | kEditScrambled, kBoxCodeEntry.long_form.length,
                                      &kLongBoxCodeCharacters, nullptr, kCheckAtLeaving};
constexpr EditDescriptor kShortBoxCode{kTextEntry, kBoxCodeEntry.short_form.length, &kShortBoxCodeCharacters, nullptr,
                                       kCheckAtLeaving};
// A box job's name must be given: only blanks refused, an empty text too.
constexpr EditDescriptor kBoxJobName{kEditLive | kEditDropZero, kBoxJobNameEntry.long_form.length, &kBoxNameCharacters,
                                     nullptr, kCheckAtSubDialogOk};
constexpr EditDescriptor kLongJobName{kEditLive | kEditLenient, kJobNameEntry.long_form.length, &kLongJobNameCharacters,
                                      nullptr, kEveryCheckPoint};
constexpr EditDescriptor kShortJobName{kEditLive | kEditLenient, kJobNameEntry.short_form.length,
                                       &kShortJobNameCharacters, nullptr, kEveryCheckPoint};
constexpr EditDescriptor kBoxNumber{kEditLive | kEditDropZero, kBoxNumberEntry.short_form.length, &kBoxNumberCharacters,
                                    nullptr, kCheckAtLeaving};
constexpr NumberFormat kTwoDigits{0, 0};
// Two characters at most, numeric, with no sign. The leading zero of a value below 10 is not this
// descriptor's work: ShowTwoDigits writes it after the handler has run.
constexpr EditDescriptor kTimeEdit{kEditNumeric | kEditSignRefused, 2, nullptr, &kTwoDigits, kEveryCheckPoint};
// An edit item's extra is the address of a pointer to its descriptor, not of the descriptor
// itself. That lets the constant item tables below name a box whose descriptor changes, and it is
// why boxes with a fixed descriptor need a cell as well.
constexpr const EditDescriptor* kBoxNumberCell = &kBoxNumber;
constexpr const EditDescriptor* kTimeEditCell = &kTimeEdit;
// The boxes whose descriptor follows the model and the job mode: their
// hooks set the cell before the box's handler reads it (the sheet's pages
// run on one thread).
const EditDescriptor* gJobNameCell = &kLongJobName;
const EditDescriptor* gIdentifierCell = &kLongIdentifier;
const EditDescriptor* gCodeCell = &kLongCode;
const EditDescriptor* gBoxCodeCell = &kLongBoxCode;

// The limits CountEditHook tests and the limits its message names both come from this one table
// row, so the two cannot drift apart.
constexpr std::int32_t kBoxNumberLow = kBoxNumberEntry.low, kBoxNumberHigh = kBoxNumberEntry.high;

// The model gives double-byte job names and identifiers; without a sheet
// the longer limits hold.
bool DoubleByteNames(HWND page) {
  const SheetState* sheet = GetSheetState(page);
  return !sheet || HasFeatureFlag(sheet, ModelFeature::kJobNameDoubleByte);
}
// The model keeps the codes as encoded texts, the longer codes.
bool EncodedCodes(HWND page, bool without_sheet = true) {
  // Callers choose the answer for a page without a sheet. The secure job's hooks keep the default
  // and get the longer codes, while LongCodeEditHook passes false and gets the short ones.
  const SheetState* sheet = GetSheetState(page);
  if (!sheet) return without_sheet;
  return HasFeatureFlag(sheet, ModelFeature::kFaxEncodedTexts);
}

// Holds at most 127 characters and the terminator; a longer text is cut. The buffer starts zeroed,
// so a control that isn't there reads as empty, which the hooks treat like an empty box.
std::u16string ControlText(HWND page, std::int32_t id) {
  WCHAR text[128] = {};
  GetDlgItemTextW(page, id, text, 128);
  return text;
}

// The standard handler with the descriptor chosen for this message.
INT_PTR RunWithDescriptor(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                          const EditDescriptor* descriptor, const EditDescriptor*& cell) {
  // The cell must be set before the next handler runs, because the extra passed on is the item's
  // own, the address of that same cell. Set afterwards, the handler would work by the descriptor
  // left from an earlier message.
  cell = descriptor;
  return RunNextHandler(event, message, wParam, lParam, item, item ? item->extra : nullptr);
}

// A code box lists two settings, the plain code and the encoded one. This makes the given one the
// current option, and answers false when the item doesn't list it or the selection fails.
bool SelectOptionOf(HWND page, const ControlItem* item, DDMID id) {
  std::int32_t index = -1;
  return FindOptionIndex(item, id, &index) && SetOptionSelection(page, item, index);
}

void Warn(HWND page, const std::u16string& text) {
  (void)ShowResourceMessageBox(page, static_cast<int>(vorlres::id(StringId::kMessageCaption)), nullptr,
                               MB_ICONWARNING, kGivenText, text.c_str());
}

// The arguments are passed as bare pointers and numbers, in the order the resource text uses them,
// so strings behind them must outlive the call. A failed format gives an empty text, not a partly
// filled one.
std::u16string Format(UINT id, std::initializer_list<ULONG_PTR> args) {
  WCHAR text[512] = {};
  return FormatResourceString(text, 512, id, std::data(args)) == 1 ? std::u16string(text) : std::u16string();
}

ModelFeatureBits FeaturesOf(ControlEvent* event) {
  ModelFeatureBits features;
  if (ModelContext* model = EventGetModel(event)) (void)ReadModelFeatureBits(model->model, features);
  return features;
}

// The message of an entry the job mode needs that is empty: the job mode
// with its value, and the entry's line.
void ShowEntryMissing(ControlEvent* event, DDMID id) {
  // The row is looked up for the job mode now set, not for a fixed one. When the mode can't be
  // read or has no row for this entry, no message appears, yet the calling hook still answers 1
  // and the dialog's OK is held back.
  const SettingsView settings = EventSettingsView(event);
  const auto mode = settings.Int(DDMID::JobType);
  const HeldJobEntry* entry = mode ? FindHeldJobEntry(id, *mode) : nullptr;
  if (!entry) return;
  const HeldJobEntry* const missing[] = {entry};
  const std::u16string text = HeldJobMissingText(EventGetModel(event), settings, FeaturesOf(event), missing);
  if (!text.empty()) Warn(EventGetPage(event), text);
}

// A character the job header could not send as typed (one the code page
// lacks) or the box's tables refuse, checked where the box's handler checks
// its value: the user is told which (a code's refusal names its rule, never
// a character of it), and the box shows its kept value again. True when the
// value was refused.
bool RefusedCharacter(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                      const EditDescriptor* descriptor, DDMID id) {
  // Runs ahead of the box's handler and looks at the text only at the moments the descriptor's
  // check points name. For other messages it answers false and the handler goes on as usual.
  if (!EditChecksNow(event, message, wParam, lParam, item, descriptor)) return false;
  HWND page = EventGetPage(event);
  const auto mode = EventSettingsView(event).Int(DDMID::JobType);
  // A job mode without a row of its own for this entry, or one that can't be read, is checked by
  // the secure job's row. Only when that is missing too does the entry pass unchecked here.
  const HeldJobEntry* entry = FindHeldJobEntry(id, mode.value_or(job_mode::kSecure));
  if (!entry) entry = FindHeldJobEntry(id, job_mode::kSecure);
  if (!entry) return false;
  const HeldJobForm& form = HeldJobFormOf(*entry, FeaturesOf(event));
  std::u16string text = ControlText(page, item->control_id);
  std::u16string character;
  const HeldJobText found = CheckHeldJobText(*entry, form, text, &character);
  // The text may be a code, so it is wiped as soon as the check is done, before any return. What
  // is needed later, the refused character, was copied out and is wiped in turn once its display
  // name is made.
  WipeString(text);
  // Only the two findings about characters are dealt with here. Any other result, such as one
  // about length, answers false and is left to the handler the hook runs next.
  if (found != HeldJobText::kCharacters && found != HeldJobText::kCodePage) return false;
  // Opening the message box takes the focus from the edit box, which sends it EN_KILLFOCUS while
  // the message is still up. The mark lets hooks that test it, such as CountEditHook, skip a
  // second message. The record is looked up afresh afterwards, not kept across the message box.
  if (EditTextRecord* record = FindEditTextRecord(page, item->control_id)) record->message_up = 1;
  const std::u16string name = SettingDisplayName(EventGetModel(event), form.id, 127);
  const std::u16string shown = TypedCharacterName(character);
  WipeString(character);
  if (HeldJobFormTakesDigits(form))
    Warn(page, Format(vorlres::id(StringId::kDigitsOnly), {reinterpret_cast<ULONG_PTR>(name.c_str())}));
  else
    Warn(page, Format(vorlres::id(found == HeldJobText::kCodePage ? StringId::kCharacterNotSent
                                                                  : StringId::kCharacterRefused),
                      {reinterpret_cast<ULONG_PTR>(name.c_str()), reinterpret_cast<ULONG_PTR>(shown.c_str())}));
  if (EditTextRecord* record = FindEditTextRecord(page, item->control_id)) record->message_up = 0;
  RestoreEditValue(event, item, descriptor);
  EventSetChange(event, 1, nullptr, nullptr);
  return true;
}

// Works from the kept settings, not from the typed text, so it must run after the handler that
// stores the value. A value of 7 is shown as 07 and 0 as 00; 10 and above, negative and unreadable
// values leave the box as it is.
void ShowTwoDigits(ControlEvent* event) {
  HWND page = EventGetPage(event);
  const SettingsView settings = EventSettingsView(event);
  for (const auto& [id, control] : {std::pair{DDMID::DelayHour, 3371}, std::pair{DDMID::DelayMinute, 3374}}) {
    const auto v = settings.Int(id);
    if (!v || *v >= 10 || *v < 0) continue;
    const std::u16string text = u"0" + std::u16string(1, static_cast<char16_t>(u'0' + *v));
    SetDlgItemTextW(page, control, text.c_str());
  }
}

}  // namespace

// Answers true only when the job mode was incomplete and has been set back to normal. The hooks
// call it when the sheet is cancelled, and a mode that has all its entries is left alone without a
// message.
bool ResetIncompleteJobMode(ControlEvent* event) {
  const SettingsView settings = EventSettingsView(event);
  if (MissingHeldJobEntries(settings, FeaturesOf(event), nullptr).empty()) return false;
  ModelContext* model = EventGetModel(event);
  const std::u16string mode = SettingDisplayName(model, DDMID::JobType, 127);
  // The job mode as it is, and as it becomes.
  ChangeLines lines;
  // This line is built from the settings as they stand, so it must come before SetNumber below;
  // afterwards it would name the normal mode as the one before the change.
  lines.before = BuildSettingLine(SettingsContext{model, settings}, DDMID::JobType, nullptr) + u"\n";
  lines.after = Format(vorlres::id(StringId::kJobModeReset), {reinterpret_cast<ULONG_PTR>(mode.c_str())}) + u"\n";
  Warn(EventGetPage(event), FormatChangeNotice(vorlres::id(StringId::kAppliedChanges), lines));
  (void)settings.SetNumber(DDMID::JobType, job_mode::kNormal);
  return true;
}

// Mode 3 has a single descriptor, whatever the model says about double-byte names; the others take
// the long or the short job name. The result points at a static descriptor and is never null.
const EditDescriptor* JobTextDescriptor(std::int32_t job_mode, bool double_byte_names) {
  if (job_mode == 3) return &kBoxJobName;
  return double_byte_names ? &kLongJobName : &kShortJobName;
}

// Stepping past an end leaves the position where the value already is, and that is the sign to
// wrap. With a range of 0 to 23, position 23 on a kept value of 23 gives 0, and position 0 on 0
// gives 23. Position 23 on a kept 22 is an ordinary step and stays 23.
std::int32_t WrapTimePosition(std::int32_t position, std::int32_t value, std::int32_t low, std::int32_t high) {
  if (position == low && value == low) return high;
  if (position == high && value == high) return low;
  return position;
}

// The order matters: cancelling is handled first, then the length limit, then an empty entry at
// OK, then refused characters, and only then the standard handler. Each refusal returns 1 before
// the handler can store the text.
INT_PTR IdentifierEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                           const void*) {
  HWND page = EventGetPage(event);
  if (!item) return 0;
  const EditDescriptor* descriptor = DoubleByteNames(page) ? &kLongIdentifier : &kShortIdentifier;
  // Cancelled without what the job mode needs, the job mode goes back.
  if (IsNotify(message, lParam, PSN_RESET)) (void)ResetIncompleteJobMode(event);
  const bool show = IsShowMessage(message, lParam);
  if (show) SendDlgItemMessageW(page, item->control_id, EM_LIMITTEXT, static_cast<WPARAM>(descriptor->max_length), 0);
  if (message == kMsgSubDialogOk && ControlText(page, item->control_id).empty()) {
    ShowEntryMissing(event, DDMID::SecureUserId);
    return 1;
  }
  if (RefusedCharacter(event, message, wParam, lParam, item, descriptor, DDMID::SecureUserId)) return 1;
  // The result is held because the box is read once more below. Only after the handler has dealt
  // with the show message does the box stand for the kept identifier; read earlier, it could look
  // empty and the code would be cleared for a user who exists.
  const INT_PTR result = RunWithDescriptor(event, message, wParam, lParam, item, descriptor, gIdentifierCell);
  // No code is kept for no user.
  if (show && ControlText(page, item->control_id).empty())
    (void)EventSettingsView(event).SetText(EncodedCodes(page) ? DDMID::SecureCodeEncoded : DDMID::SecureCode, u"");
  return result;
}

INT_PTR CodeEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                     const void*) {
  HWND page = EventGetPage(event);
  if (!item) return 0;
  const bool encoded = EncodedCodes(page);
  const EditDescriptor* descriptor = encoded ? &kLongCode : &kShortCode;
  if (IsShowMessage(message, lParam)) {
    // The box serves two settings, so the one that matches the model has to be the current option
    // before the standard handler runs for this message.
    SelectOptionOf(page, item, encoded ? DDMID::SecureCodeEncoded : DDMID::SecureCode);
    SendDlgItemMessageW(page, item->control_id, EM_LIMITTEXT, static_cast<WPARAM>(descriptor->max_length), 0);
  }
  // A secure job without its PIN is released by anyone who names its user:
  // the dialog's OK waits for one, as for the user.
  if (message == kMsgSubDialogOk && ControlText(page, item->control_id).empty()) {
    ShowEntryMissing(event, encoded ? DDMID::SecureCodeEncoded : DDMID::SecureCode);
    FocusRefusedEntry(GetDlgItem(page, item->control_id));
    return 1;
  }
  if (RefusedCharacter(event, message, wParam, lParam, item, descriptor,
                       encoded ? DDMID::SecureCodeEncoded : DDMID::SecureCode))
    return 1;
  return RunWithDescriptor(event, message, wParam, lParam, item, descriptor, gCodeCell);
}

// An entry ends in one of three ways when the box is left or OK is pressed. A number in range goes
// on to the handler. A number out of range, or an empty box at OK, brings the range message. Text
// that is no number, such as 12a, is replaced by the kept value without a message.
INT_PTR CountEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                      const void* extra) {
  HWND page = EventGetPage(event);
  if (!item) return 0;
  // The box job's dialog has no identifier box, so going back from an incomplete job mode on
  // cancel is done by this hook instead.
  if (IsNotify(message, lParam, PSN_RESET)) (void)ResetIncompleteJobMode(event);
  const bool leaving = message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS && !LeavesUnchecked(page);
  HWND control = GetDlgItem(page, item->control_id);
  // A disabled box is not checked, since the user could not correct it and the dialog's OK would
  // be held back for good.
  if ((leaving || message == kMsgSubDialogOk) && control && IsWindowEnabled(control)) {
    EditTextRecord* record = FindEditTextRecord(page, item->control_id);
    // While this box's own message is up, a loss of focus is the message box's doing. It is
    // swallowed here, so the same entry isn't refused twice.
    if (record && record->message_up) return 1;
    const std::u16string text = ControlText(page, item->control_id);
    // A box job is kept in a box: the dialog's OK waits for its number.
    const bool missing = text.empty() && message == kMsgSubDialogOk;
    if (!text.empty() || missing) {
      // Only plain digits convert: a wider character is not cut to a byte
      // that would read as one.
      std::string narrow;
      // An empty box at OK never converts, and neither does a text more than one character longer
      // than the box allows. Both then take the refusal path below with value still 0, which is
      // not used as an entry.
      bool converts = !missing && text.size() <= static_cast<std::size_t>(kBoxNumber.max_length) + 1;
      for (const char16_t c : text) {
        converts = converts && c < 0x80;
        narrow.push_back(static_cast<char>(c));
      }
      std::int32_t value = 0;
      const bool number = converts && ParseInt32Text(narrow.c_str(), value);
      if (!number || value < kBoxNumberLow || value > kBoxNumberHigh) {
        // An empty box when the focus merely moves on never gets here; only the dialog's OK
        // insists on a number.
        if (number || missing) {
          if (record) record->message_up = 1;
          const std::u16string name = SettingDisplayName(EventGetModel(event), DDMID::AccountCode, 127);
          Warn(page, Format(vorlres::id(StringId::kBoxNumberRange),
                            {reinterpret_cast<ULONG_PTR>(name.c_str()), static_cast<ULONG_PTR>(kBoxNumberLow),
                             static_cast<ULONG_PTR>(kBoxNumberHigh)}));
          if (record) record->message_up = 0;
        }
        RestoreEditValue(event, item, &kBoxNumber);
        return 1;
      }
    }
  }
  return RunNextHandler(event, message, wParam, lParam, item, extra);
}

INT_PTR LongCodeEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                         const void*) {
  HWND page = EventGetPage(event);
  if (!item) return 0;
  // The same choice must steer the descriptor, the option selected at show and the setting named
  // to RefusedCharacter, so it is made once for each message.
  const bool encoded = EncodedCodes(page, false);
  const EditDescriptor* descriptor = encoded ? &kLongBoxCode : &kShortBoxCode;
  if (IsShowMessage(message, lParam)) {
    SelectOptionOf(page, item, encoded ? DDMID::LongCodeEncoded : DDMID::LongCode);
    SendDlgItemMessageW(page, item->control_id, EM_LIMITTEXT, static_cast<WPARAM>(descriptor->max_length), 0);
  }
  if (message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS && !LeavesUnchecked(page)) {
    const std::u16string text = ControlText(page, item->control_id);
    EditTextRecord* record = FindEditTextRecord(page, item->control_id);
    // A code must fill the box or be left out. If the limit were 8, five characters would be
    // refused, while none or eight would pass. The limit set at show keeps typing from going
    // beyond it.
    if (!text.empty() && static_cast<std::int32_t>(text.size()) < descriptor->max_length &&
        !(record && record->message_up)) {
      if (record) record->message_up = 1;
      // The name in the message is that of the current option, the one selected when the page was
      // shown. An option without list data gives an empty name instead of a null pointer to the
      // format call.
      const WCHAR* name = GetListData(GetCurrentOptionList(page, item));
      Warn(page, Format(vorlres::id(StringId::kMaximumLengthMessage),
                        {reinterpret_cast<ULONG_PTR>(name ? name : u""), static_cast<ULONG_PTR>(descriptor->max_length)}));
      if (record) record->message_up = 0;
      FocusRefusedEntry(GetDlgItem(page, item->control_id));
      return 0;
    }
  }
  if (RefusedCharacter(event, message, wParam, lParam, item, descriptor,
                       encoded ? DDMID::LongCodeEncoded : DDMID::LongCode))
    return 1;
  return RunWithDescriptor(event, message, wParam, lParam, item, descriptor, gBoxCodeCell);
}

// Changes the message before the standard handler sees it. At an end of the range the new position
// is written both to the spin control and into wParam; if only one were changed, the arrows and
// the kept value would disagree.
INT_PTR TimeSpinHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                     const void* extra) {
  if (message == WM_VSCROLL && LOWORD(wParam) == SB_THUMBPOSITION && item && item->option_count > 0) {
    std::int32_t low = 0, high = 0;
    const auto value = EventSettingsView(event).Int(item->options[0].id);
    if (GetItemValueRange(event, item, &low, &high) && value) {
      // The position comes as an unsigned word, and the cast through 16 bits brings its sign back:
      // 0xFFFF is read as -1, not 65535.
      const std::int32_t position = static_cast<std::int16_t>(HIWORD(wParam));
      const std::int32_t wrapped = WrapTimePosition(position, *value, low, high);
      if (wrapped != position) {
        SendMessageW(reinterpret_cast<HWND>(lParam), UDM_SETPOS, 0, MAKELPARAM(wrapped, 0));
        wParam = MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(wrapped));
      }
    }
  }
  // The digits are padded only after the handler has dealt with the step, since ShowTwoDigits
  // shows the kept value. It runs for any WM_VSCROLL, not just those whose position was examined
  // above.
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  if (message == WM_VSCROLL) ShowTwoDigits(event);
  return result;
}

INT_PTR TimeEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                     const void* extra) {
  const INT_PTR result = RunNextHandler(event, message, wParam, lParam, item, extra);
  const bool leaving = message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS;
  if (IsShowMessage(message, lParam) || leaving) {
    // While the record is marked as stepping the text is left alone; TimeSpinHook pads both boxes
    // itself once its handler has returned.
    const EditTextRecord* record = item ? FindEditTextRecord(EventGetPage(event), item->control_id) : nullptr;
    if (!(record && record->stepping)) ShowTwoDigits(event);
  }
  return result;
}

INT_PTR JobTextEditHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                        const void* extra) {
  HWND page = EventGetPage(event);
  const auto mode = EventSettingsView(event).Int(DDMID::JobType);
  // Without a page, an item or a readable job mode no descriptor can be chosen. The handler then
  // runs with the cell as the last message left it, or with the long job name it starts with.
  if (!page || !item || !mode) return RunNextHandler(event, message, wParam, lParam, item, extra);
  // Chosen anew for each message, because the same box serves several job modes and the mode
  // decides both the length and the characters.
  const EditDescriptor* descriptor = JobTextDescriptor(*mode, DoubleByteNames(page));
  if (IsShowMessage(message, lParam))
    SendDlgItemMessageW(page, item->control_id, EM_LIMITTEXT, static_cast<WPARAM>(descriptor->max_length), 0);
  if (RefusedCharacter(event, message, wParam, lParam, item, descriptor, DDMID::JobName)) return 1;
  return RunWithDescriptor(event, message, wParam, lParam, item, descriptor, gJobNameCell);
}

namespace {

constexpr ControlOption kIdentifier[] = {{DDMID::SecureUserId, kEvalAlways}};
// Both settings belong to one box, and CodeEditHook selects the one in use. The count of 2 in the
// box's item below must match this array, and so must that of kBoxCode.
constexpr ControlOption kCode[] = {{DDMID::SecureCode, kEvalAlways}, {DDMID::SecureCodeEncoded, kEvalAlways}};
constexpr ControlOption kNameSource[] = {{DDMID::JobNameSource, kEvalAlways}};
constexpr ControlOption kJobName[] = {{DDMID::JobName, kEvalAlways}};
constexpr ControlOption kHour[] = {{DDMID::DelayHour, kEvalAlways}};
constexpr ControlOption kMinute[] = {{DDMID::DelayMinute, kEvalAlways}};
constexpr ControlOption kBox[] = {{DDMID::AccountCode, kEvalAlways}};
constexpr ControlOption kBoxCode[] = {{DDMID::LongCode, kEvalAlways}, {DDMID::LongCodeEncoded, kEvalAlways}};
constexpr ListDescriptor kValueList{kListValues, 0, 0, 0, nullptr, nullptr, nullptr};
constexpr std::int32_t kNoConversion = 0;

// This item, the name source and the job name are shared by several dialogs, so a change to one of
// them reaches each table that lists it.
constexpr ControlItem kIdentifierItem{1549, 1, kIdentifier, kTypeEdit, &IdentifierEditHook, &gIdentifierCell,
                                      1545, vorlres::label(StringId::kMnemonicUserId), nullptr};
constexpr ControlItem kNameSourceItem{1553, 1, kNameSource, kTypeCombo, nullptr, &kValueList, 1547,
                                      vorlres::label(StringId::kMnemonicJobNameSource), nullptr};
constexpr ControlItem kJobNameItem{1552, 1, kJobName, kTypeEdit, &JobTextEditHook, &gJobNameCell, 1548,
                                   vorlres::label(StringId::kMnemonicJobName), nullptr};

constexpr std::array<ControlItem, 4> kCodeJobItems = {{
    kIdentifierItem,
    {1550, 2, kCode, kTypeEdit, &CodeEditHook, &gCodeCell, 1546, vorlres::label(StringId::kMnemonicJobCode), nullptr},
    kNameSourceItem,
    kJobNameItem,
}};
constexpr std::array<ControlItem, 3> kPlainJobItems = {{kIdentifierItem, kNameSourceItem, kJobNameItem}};
// An edit box and its spin control name the same option, so 3371 and 3372 both work on the hour
// and 3374 and 3375 on the minute. ShowTwoDigits writes to 3371 and 3374 by number and must be
// changed along with this table.
constexpr std::array<ControlItem, 6> kTimedJobItems = {{
    {3371, 1, kHour, kTypeEdit, &TimeEditHook, &kTimeEditCell, 3370, vorlres::label(StringId::kMnemonicDelayHour),
     nullptr},
    {3372, 1, kHour, kTypeSpin, &TimeSpinHook, &kNoConversion, kNone, kNone, nullptr},
    {3374, 1, kMinute, kTypeEdit, &TimeEditHook, &kTimeEditCell, 3373, vorlres::label(StringId::kMnemonicDelayMinute),
     nullptr},
    {3375, 1, kMinute, kTypeSpin, &TimeSpinHook, &kNoConversion, kNone, kNone, nullptr},
    kNameSourceItem,
    kJobNameItem,
}};
constexpr std::array<ControlItem, 4> kCountJobItems = {{
    {1557, 1, kBox, kTypeEdit, &CountEditHook, &kBoxNumberCell, 1551, vorlres::label(StringId::kMnemonicBoxNumber),
     nullptr},
    {1558, 2, kBoxCode, kTypeEdit, &LongCodeEditHook, &gBoxCodeCell, 1556, vorlres::label(StringId::kMnemonicBoxCode),
     nullptr},
    kNameSourceItem,
    kJobNameItem,
}};

// Pairs of a control and its help topic, ended by a pair of zeros that must stay last. A label
// shares the topic of its box, as 1545 and 1549 both lead to 90010. Controls without an item
// above, such as 1554, can have a topic too.
constexpr std::uint32_t kCodeJobHelp[] = {1545, 90010, 1549, 90010, 1546, 90020, 1550, 90020, 1547, 90030,
                                          1553, 90030, 1548, 90060, 1552, 90060, 1554, 90070, 1092, 1520,
                                          1091, 1530, 1090, 1540, 1341, 7777, 0,    0};
constexpr std::uint32_t kPlainJobHelp[] = {1545, 90010, 1549, 90010, 1547, 90030, 1553, 90030, 1548, 90060,
                                           1552, 90060, 1554, 90070, 1092, 1520,  1091, 1530,  1090, 1540,
                                           1341, 7777,  0,    0};
constexpr std::uint32_t kTimedJobHelp[] = {3370, 90130, 3371, 90130, 3372, 90130, 3373, 90140, 3374, 90140,
                                           3375, 90140, 1547, 90030, 1553, 90030, 1548, 90060, 1552, 90060,
                                           1554, 90070, 1092, 1520,  1091, 1530,  1090, 1540,  1341, 7777,
                                           0,    0};
constexpr std::uint32_t kCountJobHelp[] = {1547, 90030, 1553, 90030, 1548, 90060, 1552, 90060, 1554, 90070,
                                           1551, 90120, 1557, 90120, 1559, 90120, 1556, 90110, 1558, 90110,
                                           1560, 90110, 1092, 1520,  1091, 1530,  1090, 1540,  1341, 7777,
                                           0,    0};

}  // namespace

// The count is taken from the array, so an item added to a table is picked up here by itself. The
// help pairs are not tied to it and need their own entry.
FeatureSlot kCodeJobDialogSlot{kCodeJobItems.data(), kCodeJobItems.size(), 90080, kCodeJobHelp, nullptr, 0};
FeatureSlot kPlainJobDialogSlot{kPlainJobItems.data(), kPlainJobItems.size(), 90150, kPlainJobHelp, nullptr, 0};
FeatureSlot kTimedJobDialogSlot{kTimedJobItems.data(), kTimedJobItems.size(), 90160, kTimedJobHelp, nullptr, 0};
FeatureSlot kCountJobDialogSlot{kCountJobItems.data(), kCountJobItems.size(), 90170, kCountJobHelp, nullptr, 0};

}  // namespace vorlui
