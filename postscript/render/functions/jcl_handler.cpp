// The job control handler.
#include <array>
#include <string_view>

#include "functions/jcl_text.h"
#include "functions/plugin_functions.h"
#include "plugin/oem_pdev.h"
#include "pscommon/log/log.h"
#include "pscommon/module/messages.h"
#include "vplat/user/window.h"

namespace tamsrend {
namespace {

constexpr const char* kContext = "JclHandler";
constexpr std::size_t kOutputFormatBytes = 63;

std::span<std::uint8_t> WholeDevmode(PDEVMODEW devmode) {
  if (!devmode) return {};
  return {reinterpret_cast<std::uint8_t*>(devmode), std::size_t{devmode->dmSize} + devmode->dmDriverExtra};
}

}  // namespace

HRESULT JclHandler::Initialize(RenderingSystem* system) {
  const HRESULT hr = RenderingFunction::Initialize(system);
  if (FAILED(hr)) return hr;
  if (Level() != 1 && Level() != 2) return S_OK;
  std::array<char, kOutputFormatBytes> format{};
  if (!GetFeatureOption("%OutputFormat", format.data(), format.size())) return E_FAIL;
  const std::string_view option(format.data());
  bypass_ = option == "EPS" || option == "Archive";
  if (!GetFeatureBool("%CtrlDAfter", &ctrl_d_after_)) return E_FAIL;
  return S_OK;
}

HRESULT JclHandler::SaveState() {
  const BYTE state[2] = {ctrl_d_after_, bypass_};
  return WriteState(state, sizeof state) ? S_OK : E_FAIL;
}

HRESULT JclHandler::LoadState(const void* data, DWORD size) {
  // A shorter record is no state of ours.
  if (!data || size < 2) return E_INVALIDARG;
  const auto* state = static_cast<const BYTE*>(data);
  ctrl_d_after_ = state[0];
  bypass_ = state[1];
  return S_OK;
}

HRESULT JclHandler::OnJobHeader() {
  if (header_written_) return S_OK;
  const HRESULT hr = Attach(System());
  if (FAILED(hr)) return hr;
  const pscommon::PrinterDataStore store(Printer());
  const pscommon::JclContext context(WholeDevmode(Devmode()), store, *Job());
  JobKindFault fault = JobKindFault::None;
  const pscommon::StoredJobNeed* missing = nullptr;
  const StoredJobKind kind = GetStoredJobKind(context, &fault, &missing);
  // What could not be read is not known to be missing: the job fails for
  // the read, not for a device, a job control or a text it may well have.
  if (fault == JobKindFault::ReadFailed || store.ReadFailed()) {
    PS_LOG(Error, kContext, "What the job is held with cannot be read: the job is not printed.\n");
    if (store.ReadFailed()) SetLastError(store.ReadError());
    return Refuse(E_FAIL);
  }
  if ((fault == JobKindFault::SecureNoStorage || fault == JobKindFault::SecureNoUser) && !NormalAllowedByUser()) {
    // Printed as an open job, a secure job would lie in the tray for anyone;
    // only the user, asked at the document's start, may let it.
    PS_LOG(Error, kContext, "Secure job without a user name or a storage device: the job is not printed.\n");
    SetLastError(ERROR_ACCESS_DENIED);
    return Refuse(E_ACCESSDENIED, fault == JobKindFault::SecureNoStorage ? pscommon::message::kNoStorageRefusal
                                                                         : pscommon::message::kNoStoredJobUserRefusal);
  }
  const bool delayed = fault == JobKindFault::NoJobControlDelayed;
  if ((fault == JobKindFault::NoJobControl || delayed) && !NormalAllowedByUser()) {
    PS_LOG(Error, kContext, "Stored job for a printer that takes no job control: the job is not printed.\n");
    SetLastError(ERROR_NOT_SUPPORTED);
    return Refuse(E_ACCESSDENIED,
                  delayed ? pscommon::message::kNoJobControlDelayRefusal : pscommon::message::kNoJobControlRefusal);
  }
  if (fault == JobKindFault::NoStartTime && !NormalAllowedByUser()) {
    PS_LOG(Error, kContext, "Delayed job for a printer that takes no start time: the job is not printed.\n");
    SetLastError(ERROR_NOT_SUPPORTED);
    return Refuse(E_ACCESSDENIED, pscommon::message::kNoStartTimeRefusal);
  }
  if (fault == JobKindFault::BadStartTime && !NormalAllowedByUser()) {
    PS_LOG(Error, kContext, "The delayed job's start time is no time of day: the job is not printed.\n");
    SetLastError(ERROR_INVALID_DATA);
    return Refuse(E_INVALIDARG, pscommon::message::kBadStartTimeRefusal);
  }
  if (fault == JobKindFault::HeldWithoutText && !NormalAllowedByUser()) {
    // Held without its PIN, a secure job would be anybody's at the printer.
    PS_LOG(Error, kContext, "Stored job without a text it is held only with: the job is not printed.\n");
    SetLastError(ERROR_ACCESS_DENIED);
    return Refuse(E_ACCESSDENIED, missing->refusal);
  }
  if (fault == JobKindFault::Unreadable) {
    PS_LOG(Error, kContext, "The job type cannot be read: the job is not printed.\n");
    return Refuse(E_OUTOFMEMORY);
  }
  if (bypass_) {
    // An EPS or archive file carries no job header: a job the printer
    // should hold or start later would print at once. Only the user, asked
    // at the document's start, may let it go as a normal one.
    if (kind != StoredJobKind::Normal && !NormalAllowedByUser()) {
      PS_LOG(Error, kContext, "Stored job in a file without a job header: the job is not printed.\n");
      SetLastError(ERROR_NOT_SUPPORTED);
      return Refuse(E_ACCESSDENIED, pscommon::message::kStoredJobInFileRefusal);
    }
    return S_OK;
  }
  // A header cut short or not sent would let the job run without what the
  // printer must do with it.
  TextBuffer text;
  if (!WriteJclHeader(context, kind, text)) {
    PS_LOG(Error, kContext, "The job header cannot be written whole: the job is not printed.\n");
    return Refuse(E_OUTOFMEMORY);
  }
  // A header built from printer data that could not be read may lack what
  // the printer is set up for, or carry a stored job's lines wrongly.
  if (store.ReadFailed()) {
    PS_LOG(Error, kContext, "The printer's data cannot be read: the job is not printed.\n");
    SetLastError(store.ReadError());
    return Refuse(E_FAIL);
  }
  if (text.Used() > 0 && FAILED(System()->WriteToSpooler(text.Bytes().data(), text.Used()))) {
    PS_LOG(Error, kContext, "The job header cannot be sent: the job is not printed.\n");
    return Refuse(E_FAIL);
  }
  header_written_ = text.Used() > 0;
  return S_OK;
}

bool JclHandler::NormalAllowedByUser() {
  const OemPdev* pdev = OemPdevOf(Pdev());
  return pdev && pdev->document && pdev->document->normal_allowed_by_user;
}

HRESULT JclHandler::Refuse(HRESULT reason, UINT message) {
  // The refusal's own cause, which the last error holds, else the kind of
  // refusal: the document's later calls fail with it again.
  DWORD cause = GetLastError();
  if (cause == ERROR_SUCCESS) cause = reason == E_OUTOFMEMORY ? ERROR_NOT_ENOUGH_MEMORY
                                     : reason == E_ACCESSDENIED ? ERROR_ACCESS_DENIED
                                                                : ERROR_GEN_FAILURE;
  if (OemPdev* pdev = OemPdevOf(Pdev()); pdev && pdev->document) {
    pdev->document->refused = true;
    pdev->document->refusal = cause;
  }
  // The user learns why the job does not print where the plug-ins have
  // words for it; the application gets the cause either way.
  if (message) (void)pscommon::message::Show(GetActiveWindow(), message, MB_OK | MB_ICONWARNING);
  SetLastError(cause);
  return reason;
}

HRESULT JclHandler::OnEndStreamLast() {
  if (bypass_ || ctrl_d_after_ || !header_written_) return S_OK;
  const pscommon::PrinterDataStore store(Printer());
  const pscommon::JclContext context(WholeDevmode(Devmode()), store, *Job());
  TextBuffer text;
  if (!WriteJclTrailer(context, text)) {
    PS_LOG(Error, kContext, "The job trailer cannot be written whole.\n");
    return E_OUTOFMEMORY;
  }
  if (store.ReadFailed()) {
    PS_LOG(Error, kContext, "The printer's data cannot be read: the job trailer is not known.\n");
    SetLastError(store.ReadError());
    return E_FAIL;
  }
  if (text.Used() > 0 && FAILED(System()->WriteSpoolBuf(text.Bytes().data(), text.Used()))) return E_FAIL;
  return S_OK;
}

}  // namespace tamsrend
