// The checks at a document's start: a stored job needs a user name, a
// storage device and, to be held, a printer that takes job control (a
// delayed one a printer that takes its start time), or the user's word that
// it may print as a normal job; a delayed job's start time must be a time
// of day, and a secure job held needs its PIN.
#include <array>
#include <cstdint>
#include <string_view>

#include "core/dialog_helpers.h"
#include "core/resource_ids.h"
#include "events/doc_event_context.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/hostdata/host_data.h"
#include "pscommon/job/stored_job_rules.h"
#include "pscommon/jobcontrol/jcl_context.h"
#include "pscommon/log/log.h"
#include "vplat/gdi.h"
#include "vplat/user/window.h"

namespace tamsui {
namespace {

constexpr const char* kContext = "DocumentEvent";
constexpr std::size_t kJobTypeBytes = 64;
constexpr std::size_t kStoredJobUserChars = 512;

const WCHAR* ResourceText(UINT id) { return reinterpret_cast<const WCHAR*>(static_cast<std::uintptr_t>(id)); }

// The job may go out as a normal job only on the user's Yes: a box that
// could not be shown, or was closed any other way, keeps it from printing.
// An administrator who set the job type leaves no choice. A refused job
// leaves its cause as the last error: the configuration's refusal, the
// user's No (cancelled), or the box that could not be shown.
bool AskNormalPrint(DocEventContext& context, HWND owner, pscommon::DevmodeValues& values, UINT question,
                    UINT refusal) {
  // Without the configuration it cannot be known whether the administrator
  // set the type.
  if (!context.overrides || context.overrides->Incomplete() || context.overrides->Find("$JobType")) {
    ShowResourceMessage(owner, ResourceText(refusal), MB_ICONWARNING);
    // The administrator's type refuses the job; a configuration that could
    // not be read or made, for the cause it failed with.
    DWORD cause = ERROR_ACCESS_DENIED;
    if (!context.overrides) cause = context.failure;
    else if (context.overrides->Incomplete()) cause = context.overrides->Cause();
    SetLastError(cause);
    return false;
  }
  const int answer = ShowResourceMessage(owner, ResourceText(question), MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2);
  if (answer != IDYES) {
    // A box that could not be shown keeps its own error.
    if (answer == 0) PS_LOG(Error, kContext, "The stored-job question could not be shown: the job is not printed.");
    else SetLastError(ERROR_CANCELLED);
    return false;
  }
  context.normal_allowed = values.Set("$JobType", pscommon::KeywordValueType::Text, "Normal");
  return context.normal_allowed;
}

// Whether the user keeps a stored job's user name, into `kept`; false when
// it cannot be read (the last error says why): a name that could not be
// read is not known to be missing, and nobody is asked about it.
bool ReadStoredJobUser(const DocEventContext& context, bool* kept) {
  // A store of its own, so that no earlier read's failure is taken for this
  // one's.
  const pscommon::PrinterDataStore store(context.printer);
  std::array<WCHAR, kStoredJobUserChars + 1> user{};
  const bool read =
      store.GetSecurePrintUserName(user.data(), static_cast<DWORD>(sizeof user), pscommon::PrinterDataSource::User);
  if (store.ReadFailed()) {
    SetLastError(store.ReadError());
    return false;
  }
  *kept = read && user[0] != 0;
  return true;
}

// A job held without a text it is held only with (a secure job's PIN)
// would be anybody's at the printer: no question, the job is refused.
bool HasHeldJobTexts(const pscommon::PrinterDataStore& store, HWND owner, std::string_view type) {
  const pscommon::StoredJobNeed* missing =
      pscommon::MissingStoredJobText(type, store, pscommon::PrinterDataSource::User);
  if (store.ReadFailed()) {
    PS_LOG(Error, kContext, "The stored job's texts cannot be read: the job is not printed.");
    SetLastError(store.ReadError());
    return false;
  }
  if (!missing) return true;
  PS_LOG(Error, kContext, "The stored job has no %.*s: the job is not printed.",
         static_cast<int>(missing->keyword.size()), missing->keyword.data());
  ShowResourceMessage(owner, ResourceText(missing->refusal), MB_ICONWARNING);
  SetLastError(ERROR_ACCESS_DENIED);
  return false;
}

}  // namespace

bool CheckJobTypeBeforePrint(DocEventContext& context, HWND owner) {
  context.normal_allowed = false;
  // Without settings of the plug-in's (a DEVMODE without its part) there is
  // nothing to check here; the rendering plug-in checks the DC's. Settings
  // that could not be copied or read are not checked, and the rendering
  // plug-in takes the job's information as the user's word on its type:
  // the job does not print.
  if (context.private_part.empty()) {
    if (context.devmode_lost) SetLastError(context.failure);
    return !context.devmode_lost;
  }
  pscommon::DevmodeValues values(context.private_part, context.overrides.get(), context.holder.Get());
  std::array<char, kJobTypeBytes> text{};
  // A type that cannot be read may be a secure one.
  if (!values.Get("$JobType", pscommon::KeywordValueType::Text, text.data(), text.size())) {
    PS_LOG(Error, kContext, "The job type cannot be read: the job is not printed.");
    return false;
  }
  text.back() = 0;
  const std::string_view type(text.data());
  if (type.empty() || type == "Normal") return true;
  if (type == "Delay") {
    switch (pscommon::CheckDelayedJob(context.store, values)) {
      case pscommon::DelayedJobFault::None: break;
      // Held for a time nobody could choose, the job would wait until
      // midnight.
      case pscommon::DelayedJobFault::NoStartTime:
        return AskNormalPrint(context, owner, values, res::kNoStartTimeQuestion, res::kNoStartTimeRefusal);
      case pscommon::DelayedJobFault::BadStartTime:
        PS_LOG(Error, kContext, "The delayed job's start time is no time of day: the job is not printed.");
        ShowResourceMessage(owner, ResourceText(res::kBadStartTimeRefusal), MB_ICONWARNING);
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
  }
  if (pscommon::StoredJobNeedsUser(type)) {
    bool kept = false;
    if (!ReadStoredJobUser(context, &kept)) {
      PS_LOG(Error, kContext, "The stored job's user cannot be read: the job is not printed.");
      return false;
    }
    if (!kept && !AskNormalPrint(context, owner, values, res::kNoStoredJobUserQuestion, res::kNoStoredJobUserRefusal))
      return false;
  }
  // A device that could not be looked for is not known to be missing.
  bool storage = false;
  if (!pscommon::ReadStorageInstalled(context.printer, context.private_part, &storage)) {
    PS_LOG(Error, kContext, "The storage device cannot be looked for: the job is not printed.");
    return false;
  }
  if (!storage) return AskNormalPrint(context, owner, values, res::kNoStorageQuestion, res::kNoStorageRefusal);
  // A job the user already let print as a normal one needs no holding.
  if (context.normal_allowed) return true;
  // The printer holds a job, or starts it later, only on the lines before
  // it: one that takes no job control would print it at once, a secure job
  // for anyone at the tray. A store of its own, so that no earlier read's
  // failure is taken for this one's.
  const pscommon::PrinterDataStore store(context.printer);
  const WORD form = pscommon::JclFormOf(store);
  if (store.ReadFailed()) {
    PS_LOG(Error, kContext, "The printer's job-control form cannot be read: the job is not printed.");
    SetLastError(store.ReadError());
    return false;
  }
  if (form != 0) return HasHeldJobTexts(store, owner, type);
  if (type == "Delay")
    return AskNormalPrint(context, owner, values, res::kNoJobControlDelayQuestion, res::kNoJobControlDelayRefusal);
  return AskNormalPrint(context, owner, values, res::kNoJobControlQuestion, res::kNoJobControlRefusal);
}

int OnStartDoc(DocEventContext& context, const void* in) {
  if (!in) return DOCUMENTEVENT_FAILURE;
  const HWND owner = GetActiveWindow();
  if (!CheckJobTypeBeforePrint(context, owner)) return DOCUMENTEVENT_FAILURE;
  int answer = DOCUMENTEVENT_SUCCESS;
  context.accounting = PromptJobAccounting(context, owner, answer);
  if (!context.accounting && !context.private_part.empty() &&
      context.store.HasCapability(pscommon::kCapabilityJobAccountRecord) && !PromptJobOwner(context, owner))
    answer = DOCUMENTEVENT_FAILURE;
  return answer;
}

}  // namespace tamsui
