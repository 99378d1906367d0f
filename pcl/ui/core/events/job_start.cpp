// The start of a document: the job record made ready, the graphics DLL's
// settings read and completed with the settings extension the property sheet
// saved, and the job's names and texts gathered for the hand-over; and the
// shared-printer warning before the hand-over.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/credentials/credentials_dialog.h"
#include "core/escapes/escape_sender.h"
#include "core/escapes/job_transfer.h"
#include "core/events/job_events.h"
#include "core/handover/settings_handover.h"
#include "core/jobs/job_records.h"
#include "core/jobs/job_user.h"
#include "core/utilities/ui_text.h"
#include "pclcommon/base/resource_ids.h"
#include "drivershared/handles.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/devmode/printer_data_upgrade.h"
#include "pclcommon/fax/fax_temp_files.h"
#include "pclcommon/jobheader/held_jobs.h"
#include "pclcommon/jobheader/job_extension.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/settings/applicability.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "pclcommon/stores/settings_snapshot.h"
#include "pclcommon/stores/user_setting_info.h"
#include "vplat/bytes.h"

using vorl::DDMID;

namespace vorlui {
namespace {

// The length the shared-printer warning is read to.
constexpr int kSharedPrinterWarningChars = 260;

// The credentials that the job's settings ask for at print time, asked of
// the user in a copy of the job's settings: 1 when not asked or given (the
// job's settings then hold them and so does the user's store), -1 when the
// user cancels or the dialog cannot be shown.
int PromptJobCredentials(HANDLE printer, JobRecord& job, ModelContext* model) {
  const SettingsView settings = SettingsView::OfBlock(job.settings.data(), job.record.data());
  const SettingResult<SettingValue> account = ReadApplicable(settings, DDMID::AccountMode);
  if (!account) return 1;
  const bool account_mode = (account->Unsigned() & 0xFF) != 0;
  const SettingResult<SettingValue> asked =
      ReadApplicable(settings, account_mode ? DDMID::AccountOwnerPrompt : DDMID::OwnerPrompt);
  if (!asked || (asked->Unsigned() & 0xFF) != 1) return 1;
  std::vector<std::uint8_t> copy(job.settings.begin(), job.settings.end());
  CredentialsDialogData data;
  data.printer = printer;
  data.settings = copy.data();
  data.priv = job.record.data();
  data.model = model;
  data.fax_prompt = job.direct_fax != 0 && settings.Unsigned(DDMID::FaxCoverOnly).value_or(0) != 1;
  data.variant = account_mode ? 0 : 1;
  if (RunCredentialsDialog(&data) != 1) return -1;
  std::copy(copy.begin(), copy.end(), job.settings.begin());
  std::array<std::uint8_t, kUserSettingInfoBytes> info{};
  if (ExtractUserSettingInfo(printer, job.record.data(), info.data()))
    // The job prints with the credentials given; only their keeping for the
    // next prompt is lost when the write fails.
    static_cast<void>(WriteUserSettingInfo(printer, info.data(), kUserSettingInfoWhole));
  return 1;
}

// A held job whose settings lack what holding it needs (its user and PIN,
// its box, its start) does not start: the printer would hold it for anyone
// to release, or for no box or time. The user is told what is missing;
// where a read of the job's settings failed (`unread`, or a read of the
// printer's data), what seems missing may only have been unreadable: the
// job fails with that read's error instead.
int RefuseIncompleteHeldJob(JobRecord& job, ModelContext* model, DWORD unread) {
  const SettingsView settings = SettingsView::OfBlock(job.settings.data(), job.record.data());
  ModelFeatureBits features;
  (void)ReadModelFeatureBits(model->model, features);
  const std::vector<const HeldJobEntry*> missing = MissingHeldJobEntries(settings, features, job.document_name);
  const DWORD store = TakeStoreReadFailure();
  if (missing.empty()) return 1;
  if (unread != ERROR_SUCCESS || store != ERROR_SUCCESS) {
    SetLastError(unread != ERROR_SUCCESS ? unread : store);
    return -1;
  }
  const std::u16string text = HeldJobMissingText(model, settings, features, missing);
  if (!text.empty())
    (void)ShowResourceMessageBox(GetActiveWindow(), static_cast<int>(vorlres::id(vorlres::StringId::kMessageCaption)),
                                 nullptr, MB_ICONWARNING | MB_OK, kGivenText, text.c_str());
  SetLastError(ERROR_INVALID_DATA);
  return -1;
}

}  // namespace

int StartJobDocument(HANDLE printer, HDC dc, const DOCINFOW* const* docinfo) {
  JobRecord* job = dc ? FindJobRecord(printer) : nullptr;
  if (!job) return -1;
  ResetJobRecordBuffers(job);
  job->direct_fax = job->warning_answer = job->warning_shown = 0;
  job->document_name[0] = job->user_name[0] = 0;
  vbytes::store_u32(job->annotation.data() + escape::kAnnotationSwitch, 0);
  job->job_identification.fill(0);
  job->active = 1;

  if (!SendEscapeU32(dc, PrivateEscapeCode::JobActive, job->active)) return -1;
  if (!ReadEscape(dc, PrivateEscapeCode::ReadSettings, job->settings)) return -1;
  if (docinfo && *docinfo && (*docinfo)->lpszDocName) {
    const std::u16string_view name((*docinfo)->lpszDocName);
    const std::size_t n = std::min(name.size(), kDocumentNameChars - 1);
    std::copy_n(name.data(), n, job->document_name);
    job->document_name[n] = 0;
  }
  // Kept until ENDDOC: every page's set-up reads the job's paper in it.
  job->model.reset(OpenModelDatabase(printer));
  job->page_setup = {};
  ModelContext* model = job->model.get();
  (void)TakeStoreReadFailure();
  if (!model || !UpgradePrinterData(printer, job->record.data(), model)) return -1;
  DWORD capacity = kUserNameChars;
  if (!GetPrintUserName(job->user_name, &capacity)) return -1;
  if (!ReadEscape(dc, PrivateEscapeCode::ReadJobMode, job->job_identification)) return -1;
  CleanupDirectFaxTempFiles();
  // A failure leaves the extension as it came.
  DWORD unread = ERROR_SUCCESS;
  (void)RestoreJobSettingsExtension(printer, SettingsView::OfBlock(job->settings.data(), job->record.data()), &unread);
  if (!ReadEscapeU32(dc, PrivateEscapeCode::FaxModel, job->direct_fax)) return -1;
  if (RefuseIncompleteHeldJob(*job, model, unread) != 1) return -1;

  // From here every step runs, whatever failed before it. An annotation
  // whose texts cannot be made fails the job as the others do: it would
  // print without them.
  // The first step that fails says why (its last error, kept through the
  // steps after it).
  const SettingsView settings = SettingsView::OfBlock(job->settings.data(), job->record.data());
  bool ok = true;
  DWORD cause = NO_ERROR;
  const auto step = [&](bool done) {
    if (!done && ok) cause = GetLastError();
    ok = ok && done;
  };
  step(PromptJobCredentials(printer, *job, model) == 1);
  step(SendEscape(dc, PrivateEscapeCode::WriteSettings, job->settings));
  step(FillAnnotationBlock(job->annotation, settings, job->user_name, job->document_name, model) == 1);
  if (!ok) SetLastError(cause);
  return ok ? 1 : -1;
}

int CheckSharedPrinterWarning(HANDLE printer, HDC dc) {
  JobRecord* job = FindJobRecord(printer);
  if (!job || job->active == 0) return -1;
  if (!ReadEscapeU32(dc, PrivateEscapeCode::CopyFileQuestion, job->warning_answer)) return -1;
  if (job->warning_answer == 0) return 1;
  const SettingsView settings = SettingsView::OfBlock(job->settings.data(), job->record.data());
  if (settings.Unsigned(DDMID::JobCopyFile).value_or(0) != 1) return 1;
  GlobalPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(GetPrinterInfoAlloc(printer, 2)));
  if (!info) return 1;
  constexpr DWORD kSharedNetwork = PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK;
  if ((info->Attributes & kSharedNetwork) != kSharedNetwork) return 1;
  const std::u16string text = LoadResourceText(vorlres::id(vorlres::StringId::kSharedPrinterWarning), kSharedPrinterWarningChars);
  const std::u16string caption(settings.Text(DDMID::DeviceName).value_or(u""));
  const int answer = MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(), MB_ICONWARNING | MB_OKCANCEL);
  job->warning_shown = 1;
  return answer == IDCANCEL ? -1 : 1;
}

void EndJobDocument(HANDLE printer) {
  if (JobRecord* job = FindJobRecord(printer)) {
    job->model.reset();
    job->page_setup = {};
  }
}

}  // namespace vorlui
