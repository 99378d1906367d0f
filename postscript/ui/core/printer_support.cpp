// The archive support of a printer.
#include "core/printer_support.h"

#include "core/dialog_helpers.h"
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
  if (pscommon::GetSupportPagestack(printer, answer)) return true;
  WORD type = 0;
  if (!private_part.empty()) type = pscommon::GetDevmodePrinterType(private_part);
  else if (!GetPrinterType(printer, &type)) return false;
  WORD support = 0;
  if (CallPrinterFunction(PrinterFunctionId::ArchiveSupport, type, nullptr, &support)) {
    *answer = support;
    return true;
  }
  DWORD archive_functions = 0;
  if (!CallPrinterFunction(PrinterFunctionId::ArchiveFunctionCheck, type, nullptr, &archive_functions)) {
    PS_LOG(Error, "QueryArchiveSupport", "Not support OUPF_FUNCID_ISSUPPORTHMFUNC. wPrnType=[%d]", type);
    return false;
  }
  *answer = archive_functions != 0 ? 1 : 0;
  return true;
}

namespace {

// The job-accounting input component and the interface asked of it.
constexpr CLSID kJobAccountingClass = {0xF2A5AEC9, 0x686E, 0x4C95, {0xBD, 0x6D, 0xDD, 0x58, 0xDD, 0x40, 0xE3, 0xA7}};
constexpr IID kJobAccountingInterface = {0xF8CEAD2F, 0xBF3E, 0x4DA0, {0xA9, 0x61, 0x29, 0x74, 0x14, 0xCF, 0xCA, 0x4C}};
constexpr DWORD kCapabilityJobOwnerTool = 0x100000;

}  // namespace

bool IsJobAccountingComponentAvailable(HANDLE printer) {
  if (!pscommon::PrinterDataStore(printer).HasCapability(kCapabilityJobOwnerTool)) return false;
  if (CoInitialize(nullptr) < 0) return false;
  IUnknown* component = nullptr;
  const bool made = CoCreateInstance(kJobAccountingClass, nullptr, CLSCTX_INPROC_SERVER, kJobAccountingInterface,
                                     reinterpret_cast<void**>(&component)) >= 0 &&
                    component;
  if (component) component->Release();
  CoUninitialize();
  return made;
}

}  // namespace tamsui
