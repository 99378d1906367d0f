// Printer installation, initialisation, upgrade and removal, and the
// plug-in's part of a printer's new DEVMODE.
#include "entry/printer_setup.h"

#include <cstring>

#include "core/dialog_helpers.h"
#include "core/printer_support.h"
#include "core/resource_ids.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/log/log.h"
#include "pscommon/module/module.h"
#include "pscommon/module/printer_functions.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "pscommon/printerdata/printer_values.h"
#include "sheet/user_sizes.h"
#include "vplat/driver_ui.h"

namespace tamsui {
namespace {

using pscommon::CallPrinterFunction;
using pscommon::PrinterFunctionId;

// Capability bits of "OEMSupportCapability" that decide what is written.
using pscommon::kCapabilityJobOwnerTool;
using pscommon::kCapabilityPortProtocol;
// The job-control type of a model that does not say.
constexpr WORD kDefaultJobControl = 1;
// LoadStringW counts the terminating null in this size, so a name of up to 256 characters fits.
constexpr int kMonitorNameChars = 257;

// A printer opened by name with full access for one call.
class OpenedPrinter {
 public:
  // The name is checked first because OpenPrinterW takes a null name as the local print server.
  // Any failure leaves a null handle, which callers test through get().
  explicit OpenedPrinter(const WCHAR* name) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!name || !OpenPrinterW(const_cast<LPWSTR>(name), &handle_, &defaults)) handle_ = nullptr;
  }
  ~OpenedPrinter() {
    if (handle_) ClosePrinter(handle_);
  }
  // A copy would close the same handle twice.
  OpenedPrinter(const OpenedPrinter&) = delete;
  OpenedPrinter& operator=(const OpenedPrinter&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace

bool InitPrivateDevmodeForPrinter(HANDLE printer, std::span<std::uint8_t> part) {
  WORD type = 0;
  // The type and the identity are required: without either one the call fails, and what was
  // written to the part before stays there.
  if (!GetPrinterType(printer, &type)) return false;
  pscommon::SetDevmodePrinterType(part, type);
  GUID identity{};
  if (!pscommon::EnsurePrinterId(printer, &identity)) return false;
  std::uint8_t bytes[16];
  static_assert(sizeof identity == sizeof bytes);
  // The GUID is copied as it lies in memory, so its first three fields keep the machine's byte
  // order.
  std::memcpy(bytes, &identity, sizeof bytes);
  pscommon::SetDevmodePrinterId(part, bytes);
  (void)ResetUserSizeKeywords(part);
  WORD archive = 0;
  // Only the success of the query counts here; the value it puts in archive is not looked at.
  if (QueryArchiveSupport(&archive, printer)) pscommon::SetDevmodeTrayMediaCode(part, 0);
  const pscommon::PrinterDataHolder holder(printer);
  // A printer without holder data is accepted and its document-name default is left alone. With
  // data, a failure to set that default fails the whole call.
  return !holder.Get() || pscommon::SetDefaultSpecifyDocName(*holder.Get(), part);
}

bool QueryPrinterSupport(HANDLE printer, WORD printer_type) {
  const pscommon::PrinterDataStore store(printer);
  // Zero stands for no capabilities, and it is what gets stored when the model's function gives no
  // answer and writes nothing.
  DWORD capabilities = 0;
  (void)CallPrinterFunction(PrinterFunctionId::CapabilityBits, printer_type, nullptr, &capabilities);
  // The bits go into the store before HasCapability is asked of it on the next line, so these two
  // steps must keep their order.
  if (!store.SetSupportCapability(capabilities)) return false;
  if (!store.SetSupportJobOwnerTool(store.HasCapability(kCapabilityJobOwnerTool))) return false;

  WORD job_control = 0;
  if (!CallPrinterFunction(PrinterFunctionId::JobControlSupport, printer_type, nullptr, &job_control)) {
    PS_LOG(Error, "QueryPrinterSupport", "Not support OUPF_FUNCID_GETSUPPORTTYPE_JCL. wPrnType=[%d]", printer_type);
    // Set after the failure, so that anything the failed call may have left in the variable is not
    // stored.
    job_control = kDefaultJobControl;
  }
  if (!pscommon::SetSupportJCL(printer, job_control)) return false;

  WORD pagestack = 0;
  if (!CallPrinterFunction(PrinterFunctionId::ArchiveSupport, printer_type, nullptr, &pagestack)) {
    PS_LOG(Error, "QueryPrinterSupport", "Not support OUPF_FUNCID_GETSUPPORTTYPE_PAGESTACK. wPrnType=[%d]",
           printer_type);
    // A model that does not state its archive support is asked for its archive functions instead,
    // and any nonzero answer is stored as 1, so 6 becomes 1. If this fails too, the run ends with
    // the capability, job-owner and job-control values already written.
    DWORD archive_functions = 0;
    if (!CallPrinterFunction(PrinterFunctionId::ArchiveFunctionCheck, printer_type, nullptr, &archive_functions)) {
      PS_LOG(Error, "QueryPrinterSupport", "Not support OUPF_FUNCID_ISSUPPORTPKFUNC. wPrnType=[%d]", printer_type);
      return false;
    }
    pagestack = archive_functions != 0 ? 1 : 0;
  }
  if (!pscommon::SetSupportPagestack(printer, pagestack)) return false;

  WORD secure_print = 0;
  if (!CallPrinterFunction(PrinterFunctionId::SecurePrintSupport, printer_type, nullptr, &secure_print)) {
    PS_LOG(Error, "QueryPrinterSupport", "Not support OUPF_FUNCID_GETSUPPORTTYPE_SECUREPRINT. wPrnType=[%d]",
           printer_type);
    // No answer counts as no secure print, and the zero is still written, replacing a value from
    // an earlier set-up.
    secure_print = 0;
  }
  return pscommon::SetSupportSecurePrint(printer, secure_print);
}

bool InitializePrinterSettings(HANDLE printer, bool installing) {
  const pscommon::PrinterDataStore store(printer);
  WCHAR monitor[kMonitorNameChars] = {};
  // The monitor name is optional: when the string cannot be loaded or stored, the set-up goes on.
  if (LoadStringW(pscommon::GetModuleInstance(), res::kMonitorModuleString, monitor, kMonitorNameChars) > 0)
    (void)pscommon::SetUserModePrinterDriver(printer, monitor);
  WORD type = 0;
  if (!GetPrinterType(printer, &type)) return false;
  (void)pscommon::EnsurePrinterId(printer, nullptr);
  // This must come before the port step below, which asks the store for a capability bit that is
  // written here.
  if (!QueryPrinterSupport(printer, type)) return false;
  // An upgrade skips this block and so keeps the printer's network address and port protocol.
  if (installing) {
    (void)pscommon::SetNetAddress(printer, u"");
    if (store.HasCapability(kCapabilityPortProtocol)) {
      if (PRINTER_INFO_2W* info = pscommon::GetPrinterInfo2(printer)) {
        // False only when the port is the one last checked, or a write failed.
        (void)pscommon::UpdatePortProtocol(printer, info->pPortName);
        // The port name points into the info block, so the block is freed only after the name has
        // been used.
        pscommon::FreePrinterInfo(info);
      }
    }
  }
  return true;
}

bool UpgradePrinterSettings(DWORD, const BYTE* upgrade_info) {
  if (!upgrade_info) return false;
  const auto* info = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(upgrade_info);
  const OpenedPrinter printer(info->pPrinterName);
  // A null or unknown printer name gives a null handle, and the upgrade then fails without writing
  // anything.
  return printer.get() && InitializePrinterSettings(printer.get(), false);
}

bool HandlePrinterEvent(const WCHAR* printer_name, int event) {
  switch (event) {
    case PRINTER_EVENT_DELETE_CONNECTION:
    case PRINTER_EVENT_DELETE: {
      const OpenedPrinter printer(printer_name);
      // A printer that can no longer be opened has nothing removed here, and the event still
      // succeeds.
      if (printer.get()) (void)pscommon::RemoveUserSettings(printer.get());
      return true;
    }
    case PRINTER_EVENT_INITIALIZE: {
      bool done = false;
      DWORD cause = ERROR_SUCCESS;
      {
        const OpenedPrinter printer(printer_name);
        // The sweep of stale settings is skipped too, and the error left by OpenPrinterW remains
        // the cause, since there is no handle to close.
        if (!printer.get()) return false;
        done = InitializePrinterSettings(printer.get(), true);
        // Read before the end of this scope, where ClosePrinter runs and may change the last
        // error. The scope also closes the printer before the sweep starts.
        if (!done) cause = GetLastError();
      }
      (void)pscommon::RemoveStaleUserSettings();
      // The sweep of other printers' settings asks its own questions: a
      // failed set-up keeps the error of the step that failed.
      if (!done) SetLastError(cause);
      return done;
    }
    // Events that need no work are reported as done, so the host does not take them for failures.
    default: return true;
  }
}

}  // namespace tamsui
