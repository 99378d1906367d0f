// The output tab's dialogs and its printer web page.
#include "pages/tab_dialogs.h"

#include <span>
#include <string>
#include <string_view>

#include "core/device_query.h"
#include "core/resource_ids.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/log/log.h"
#include "vplat/user/shell.h"

namespace tamsui {

// The match is exact and case-sensitive. A null or unlisted job type gives None, for which
// StoredJobTemplate and StoredJobHelpTopic both return 0.
StoredJobKind StoredJobKindOf(const char* job_type) {
  if (!job_type) return StoredJobKind::None;
  const std::string_view type(job_type);
  if (type == "Secure") return StoredJobKind::Secure;
  if (type == "Proof") return StoredJobKind::Proof;
  if (type == "Delay") return StoredJobKind::Delay;
  return StoredJobKind::None;
}

WORD StoredJobTemplate(StoredJobKind kind) {
  // There is no default case, so a compiler that checks switches over enums can point here when a
  // kind is added.
  switch (kind) {
    case StoredJobKind::Secure: return res::kSecurePrintTemplate;
    case StoredJobKind::Proof: return res::kProofPrintTemplate;
    case StoredJobKind::Delay: return res::kDelayedPrintTemplate;
    case StoredJobKind::None: break;
  }
  return 0;
}

DWORD StoredJobHelpTopic(StoredJobKind kind) {
  switch (kind) {
    case StoredJobKind::Secure: return 10700;
    case StoredJobKind::Proof: return 10701;
    case StoredJobKind::Delay: return 10702;
    case StoredJobKind::None: break;
  }
  return 0;
}

// `*type` is written only on success. A non-null pOEMDM must point to at least kPrivateDevmodeSize
// readable bytes, because the span takes that length without measuring it.
bool SheetPrinterType(const OEMUIPSPARAM* param, WORD* type) {
  if (!param || !param->pOEMDM || !type) return false;
  const std::span<const std::uint8_t> part(static_cast<const std::uint8_t*>(param->pOEMDM),
                                           pscommon::kPrivateDevmodeSize);
  if (!pscommon::IsCurrentPrivateDevmode(part)) return false;
  *type = pscommon::GetDevmodePrinterType(part);
  return true;
}

bool OpenPrinterWebPage(OEMUIPSPARAM* param, HWND owner) {
  WORD type = 0;
  if (!param || !SheetPrinterType(param, &type)) return false;
  pscommon::DeviceCommParams params{};
  // The size goes in before the call below. That call's result is dropped, so the query goes on
  // with whatever the structure then holds.
  params.size = sizeof params;
  (void)pscommon::CallPrinterFunction(pscommon::PrinterFunctionId::DeviceCommParams, type, nullptr, &params);
  DeviceConnectionRequest request;
  if (!PrepareDeviceQuery(param->hPrinter, owner, device_mode::kWebPage, &request)) return false;
  const pscommon::DeviceCommHandle device = OpenQueryDevice(request, params);
  if (!device) return false;
  // The buffer starts zeroed, so an answer that writes nothing reads as an empty address and is
  // turned away below.
  char address[kvzadc::kValueStringBytes] = {};
  const DWORD failed = pscommon::DeviceCommGetValueString(device, kvzadc::kNetworkAddress, 0, address);
  // The device is closed before the answer is judged, so none of the returns below leaves the
  // handle open.
  CloseQueryDevice(device);
  if (failed || !address[0]) return false;
  // The address is the device's word: only a plain address or host name
  // becomes a web page, never a command or a second address.
  std::string url;
  if (!PrinterWebPageUrl(address, &url)) {
    PS_LOG(Warn, "OpenPrinterWebPage", "the device's network address is not an address; nothing opened");
    return false;
  }
  ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOW);
  return true;
}

}  // namespace tamsui
