// The archive support of a printer.
#include "core/printer_support.h"

#include "core/dialog_helpers.h"
#include "jobacct/job_account_input.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/log/log.h"
#include "pscommon/module/printer_functions.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "pscommon/printerdata/printer_values.h"
#include "vplat/com/com.h"

namespace tamsui {

using pscommon::CallPrinterFunction;
using pscommon::PrinterFunctionId;

bool QueryArchiveSupport(WORD* answer, HANDLE printer, std::span<const std::uint8_t> private_part) {
  if (!answer) return false;
  // Printer data goes first, so a stored value overrides whatever the model's functions would
  // answer.
  if (pscommon::GetSupportPagestack(printer, answer)) return true;
  WORD type = 0;
  // A private DEVMODE spares the query to the printer, which can fail.
  if (!private_part.empty()) type = pscommon::GetDevmodePrinterType(private_part);
  else if (!GetPrinterType(printer, &type)) return false;
  // The model's reply goes into a local, so `answer` is set from it only after the call succeeded.
  WORD support = 0;
  if (CallPrinterFunction(PrinterFunctionId::ArchiveSupport, type, nullptr, &support)) {
    *answer = support;
    return true;
  }
  // The older question yields a set of functions, reduced here to 1 for any and 0 for none.
  DWORD archive_functions = 0;
  if (!CallPrinterFunction(PrinterFunctionId::ArchiveFunctionCheck, type, nullptr, &archive_functions)) {
    PS_LOG(Error, "QueryArchiveSupport", "Not support OUPF_FUNCID_ISSUPPORTHMFUNC. wPrnType=[%d]", type);
    return false;
  }
  *answer = archive_functions != 0 ? 1 : 0;
  return true;
}

bool IsJobAccountingComponentAvailable(HANDLE printer) {
  if (!pscommon::PrinterDataStore(printer).HasCapability(pscommon::kCapabilityJobOwnerTool)) return false;
  // S_FALSE, for COM already started on this thread, passes and still needs the CoUninitialize
  // below. A failure needs none.
  if (CoInitialize(nullptr) < 0) return false;
  IUnknown* component = nullptr;
  const bool made = CoCreateInstance(CLSID_JobAccountInput, nullptr, CLSCTX_INPROC_SERVER, IID_IJobAccountInput,
                                     reinterpret_cast<void**>(&component)) >= 0 &&
                    component;
  // The instance was made only as a test. It must be released before CoUninitialize, which may
  // unload its server.
  if (component) component->Release();
  CoUninitialize();
  return made;
}

}  // namespace tamsui
