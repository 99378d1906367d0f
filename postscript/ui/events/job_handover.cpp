// The job information at the document's start: from the spooler, the
// host's settings, the printer's values and the accounting details, handed
// to the rendering plug-in by escape on the job's DC.
#include <array>
#include <cstring>

#include "core/driver_version.h"
#include "drivershared/last_error.h"
#include "drivershared/scrambler.h"
#include "events/doc_event_context.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/hostdata/host_data.h"
#include "pscommon/jobcontrol/jcl_context.h"
#include "pscommon/jobcontrol/vigil_record.h"
#include "pscommon/log/log.h"
#include "pscommon/outside/document_monitor.h"
#include "pscommon/printerdata/printer_values.h"
#include "vplat/bytes.h"
#include "vplat/gdi.h"

namespace tamsui {
namespace {

constexpr const char* kContext = "DocumentEvent";
constexpr std::size_t kVersionChars = 64;
// The host's layout choice, in its part of the DEVMODE.
constexpr std::size_t kHostLayoutOffset = 136;
constexpr std::size_t kOutputBinBytes = 256;
constexpr DWORD kAccountFromComponent = 0x80000000;

// Whether the host is the one whose DEVMODE layout the plug-in knows.
bool IsKnownHost(HANDLE printer, bool* known) {
  std::array<WCHAR, kVersionChars> version{};
  if (!GetDriverProductVersion(printer, version.data(), version.size())) return false;
  *known = version[0] == u'5';
  return true;
}

WORD PagesPerSheetOfLayout(DWORD layout, HANDLE printer) {
  switch (layout) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    case 3: return 6;
    case 4: return 9;
    case 5: return 16;
    case 6: return pscommon::IsRawOnlyPrinter(printer) ? 1 : 2;  // booklet
    default: return 1;
  }
}

void ReadPagesPerSheet(DocEventContext& context) {
  const std::span<const std::uint8_t> devmode = context.Devmode();
  const vbytes::ByteReader reader(devmode.data(), devmode.size());
  WORD public_size = 0;
  DWORD layout = 0;
  if (!reader.peek_at(offsetof(DEVMODEW, dmSize), public_size) ||
      !reader.peek_at(std::size_t{public_size} + kHostLayoutOffset, layout))
    return;
  (void)context.job.SetWord(pscommon::JobItem::PagesPerSheet, PagesPerSheetOfLayout(layout, context.printer));
}

void ReadOutputBin(DocEventContext& context) {
  const int option = pscommon::GetCoreOptionIndex(context.printer, "OutputBin", context.Devmode());
  if (option < 0) return;
  std::array<char, kOutputBinBytes> name{};
  DWORD size = static_cast<DWORD>(name.size() - 1);
  if (!pscommon::GetCoreOptionDisplayName(context.printer, "OutputBin", static_cast<DWORD>(option), name.data(),
                                          &size))
    return;
  (void)context.job.SetString(pscommon::JobItem::OutputBinName, name.data());
}

void RunDocumentMonitor(DocEventContext& context) {
  if (context.private_part.empty() || !context.store.HasCapability(pscommon::kCapabilityDocumentMonitor) ||
      !pscommon::IsVigilInstalled())
    return;
  pscommon::DevmodeValues values(context.private_part, context.overrides.get(), context.holder.Get());
  bool use = false;
  if (!values.GetFlag("$UseDocumentMonitor", &use) || !use) return;
  pscommon::VigilRecord record;
  if (record.Prepare(context.job, values) && record.Submit()) (void)record.Execute();
  record.Close();
}

}  // namespace

bool BuildJobInfo(DocEventContext& context, DWORD job_id) {
  (void)context.job.ReadSpoolerValues(context.printer, job_id);
  bool known = false;
  if (!IsKnownHost(context.printer, &known)) return false;
  if (known) ReadPagesPerSheet(context);
  if (!IsKnownHost(context.printer, &known)) return false;
  if (known) ReadOutputBin(context);
  // The stored job's user and PIN, the owner and the account: a value that
  // cannot be read would go out as its default, a secure job as one without
  // its PIN.
  if (!context.job.ReadPrinterDataValues(context.store, pscommon::PrinterDataSource::User)) return false;
  pscommon::SetJclOwnerStrings(context.job, context.store, context.Devmode());
  if (context.accounting) {
    pscommon::JobAccountInfo account{};
    account.flags = kAccountFromComponent;
    std::memcpy(account.user_id, context.user_id, sizeof account.user_id);
    std::memcpy(account.account_id, context.account_id, sizeof account.account_id);
    std::memcpy(account.password, context.password, sizeof account.password);
    const bool set = context.job.SetAccountInfo(account);
    WipeSecret(&account, sizeof account);
    if (!set) return false;
  }
  return true;
}

bool SendJobInfoEscape(const DocEventContext& context, HDC dc) {
  const std::size_t packed = context.job.GetPackedSize();
  const std::size_t size = packed + sizeof pscommon::kJobInfoEscapeTag;
  pscommon::UniqueBlock<std::uint8_t> block(static_cast<std::uint8_t*>(pscommon::AllocMemory(static_cast<DWORD>(size))));
  if (!block) {
    PS_LOG(Error, kContext, "Cannot allocate the job information. SIZE[%zu]", size);
    return false;
  }
  vbytes::store_u32(block.get(), context.normal_allowed ? pscommon::kJobInfoNormalAllowedTag : pscommon::kJobInfoEscapeTag);
  const bool packed_whole = context.job.Pack({block.get() + sizeof pscommon::kJobInfoEscapeTag, packed}) == packed;
  // Not handed over, the information would leave the job without its user
  // and PIN: the escape's failure fails the job with its own error. A host
  // without the rendering plug-in takes no such escape (0): nobody there
  // reads the information.
  const bool sent = packed_whole && ExtEscape(dc, static_cast<int>(pscommon::kJobInfoEscape), static_cast<int>(size),
                                              reinterpret_cast<LPCSTR>(block.get()), 0, nullptr) >= 0;
  // The block carries the PIN and the passwords as stored.
  const KeptLastError kept;
  WipeSecret(block.get(), size);
  return sent;
}

int OnStartDocPost(DocEventContext& context, HDC dc, ULONG in_size, const void* in) {
  if (!in || in_size < sizeof(DWORD)) return DOCUMENTEVENT_FAILURE;
  DWORD job_id = 0;
  std::memcpy(&job_id, in, sizeof job_id);
  if (!BuildJobInfo(context, job_id)) {
    PS_LOG(Error, kContext, "The job information cannot be built: the job is not printed.");
    return DOCUMENTEVENT_FAILURE;
  }
  RunDocumentMonitor(context);
  // A job without its information would print without its owner, account
  // and stored-job details.
  if (!SendJobInfoEscape(context, dc)) return DOCUMENTEVENT_FAILURE;
  context.sent = true;
  return DOCUMENTEVENT_SUCCESS;
}

}  // namespace tamsui
