// What a stored job (secure, proof or delayed print) takes, as the sheet's
// stored-job dialogs take it: the texts and the rule each one's edit box
// checks, the start time, and the job types a printer offers. The sheet,
// the checks at a document's start, the rendering plug-in and the print
// runner all read these rows, so that no road takes what the sheet refuses.
#pragma once

#include <string_view>

#include "pscommon/devmode/devmode_values.h"
#include "pscommon/job/job_info.h"
#include "pscommon/module/messages.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "pscommon/text/field_text.h"
#include "vplat/windows.h"

namespace pscommon {

// A text of a stored job and the rule of the dialog's edit box it is typed
// into: the rule's id is that edit box, the id the model's rule adjustments
// (printer function 1004) name. A `strict` edit undoes a keystroke that
// puts a character outside the rule's classes. A `secret` text's refusal
// names its rule, never its characters.
struct StoredJobText {
  std::string_view keyword;
  FieldRuleRecord rule;
  bool strict;
  bool secret;
};

// The user id takes 1 to 8 characters, not blanks alone; the PIN up to 12
// digits; the typed document name up to 12 characters. The model's table
// may replace a rule (the sample model's refuses the double quote).
inline constexpr StoredJobText kStoredJobTexts[] = {
    {"$StoredJobUserId", {11104, 0, kRuleEmptyRefused | kRuleBlanksRefused | kClassPrintable | kClassDigit, 0, 1, 8},
     false, false},
    {"$StoredJobPassword", {11106, 0, kClassDigit, 0, 0, 12}, true, true},
    {"$DocumentName", {11110, 0, kClassPrintable | kClassDigit, 0, 0, 12}, false, false},
};

constexpr const StoredJobText* FindStoredJobText(std::string_view keyword) {
  for (const StoredJobText& text : kStoredJobTexts)
    if (text.keyword == keyword) return &text;
  return nullptr;
}

// The rule of a stored job's text for the printer model `printer_type`:
// the row's rule with the model's adjustment merged in. False for a
// keyword that has no row.
[[nodiscard]] bool StoredJobTextRule(std::string_view keyword, WORD printer_type, FieldRuleRecord* rule);

// Whether a stored job of `type` is kept at the printer for its user (a
// secure or a proof job): without a user id it is asked about where the
// document starts, and the user may let it print as a normal job.
constexpr bool StoredJobNeedsUser(std::string_view type) { return type == "Secure" || type == "Proof"; }

// A text a stored job of `type` is held only with: where the sheet's dialog
// keeps it (the user's printer data), where the document's start hands it
// to the job header (the job's information), and the words that refuse a
// job without it where it prints. A secure job is released at the printer
// with its PIN: held without one, it would be an open job under a secure
// job's name. (A secure or proof job without its user is asked about where
// the document starts: the user may let it print as a normal job.)
struct StoredJobNeed {
  std::string_view type;
  std::string_view keyword;
  bool (PrinterDataStore::*read)(WCHAR* buffer, DWORD size, PrinterDataSource source) const;
  JobItem item;
  UINT refusal;
};
inline constexpr StoredJobNeed kStoredJobNeeds[] = {
    {"Secure", "$StoredJobPassword", &PrinterDataStore::GetSecurePrintPin, JobItem::StoredJobPin,
     message::kNoStoredJobPinRefusal},
};

// Whether a job of `type` is held only with the text of `keyword`.
constexpr bool StoredJobNeedsText(std::string_view type, std::string_view keyword) {
  for (const StoredJobNeed& need : kStoredJobNeeds)
    if (need.type == type && need.keyword == keyword) return true;
  return false;
}

// The first text a job of `type` is held only with that `has_text(need)`
// does not find, null when it lacks none.
template <typename HasText>
const StoredJobNeed* MissingStoredJobText(std::string_view type, HasText has_text) {
  for (const StoredJobNeed& need : kStoredJobNeeds)
    if (need.type == type && !has_text(need)) return &need;
  return nullptr;
}
// Whether the printer's data of `source` keeps the text of `need`, not
// empty; a text that cannot be read is not kept.
bool KeepsStoredJobText(const StoredJobNeed& need, const PrinterDataStore& store, PrinterDataSource source);
// The first text a job of `type` is held only with that the printer's data
// of `source` does not keep.
const StoredJobNeed* MissingStoredJobText(std::string_view type, const PrinterDataStore& store,
                                          PrinterDataSource source);
// The same, the texts read from the job's information.
const StoredJobNeed* MissingStoredJobText(std::string_view type, const JobInfo& job);

// How keeping a stored job's PIN for the printer's user ended; all but Kept
// leave what was kept before, with the cause as the last error.
enum class PinKeeping {
  Kept,
  CapabilityUnread,  // whether the printer takes the scrambled form could not be read
  NotScrambled,      // the PIN could not be put into the printer's scrambled form
  NotWritten,        // the printer's data could not be written
};
// Keeps the typed PIN, which its check took (CheckTypedText), in the
// printer's data of `source`: in the printer's scrambled form where the
// printer takes that form (kCapabilityScrambledSecrets), else as typed.
[[nodiscard]] PinKeeping KeepStoredJobPin(const PrinterDataStore& store, const WCHAR* pin, PrinterDataSource source);

// The kept PIN `kept` (as the job's information carries it) in the form the
// printer takes: where the printer takes the scrambled form (`scrambled`),
// a kept form that is no scrambled PIN by `rule` but a PIN itself, as a
// writer that could not tell the printer's form kept it, is scrambled now,
// so that no PIN goes to the printer in clear. False when the kept form is
// neither (the last error ERROR_INVALID_DATA) or cannot be scrambled.
[[nodiscard]] bool PinInPrinterForm(std::string_view kept, bool scrambled, const FieldRuleRecord& rule,
                                    std::string& out);

// A delayed job's start time: hour x 256 + minute, from 00:00 to 23:59.
inline constexpr DWORD kLatestStartTime = 23 * 256 + 59;
constexpr bool IsStartTime(DWORD value) { return value <= kLatestStartTime && (value & 0xFF) <= 59; }

// Whether the printer offers the job type ("$JobType" option): a delayed
// job only on a printer that takes a start time.
bool OffersJobType(const PrinterDataDefaults& store, std::string_view type);

// Why a delayed job cannot be started as it asks: the printer takes no
// start time, or the job's start time is no time of day. A start time that
// cannot be read is no fault here: the job header then names none.
enum class DelayedJobFault { None, NoStartTime, BadStartTime };
DelayedJobFault CheckDelayedJob(const PrinterDataDefaults& store, DevmodeValues& values);

}  // namespace pscommon
