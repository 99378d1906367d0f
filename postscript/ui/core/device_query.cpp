// Device connections through the device-communication module.
#include "core/device_query.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/dialog_helpers.h"
#include "drivershared/network_address.h"
#include "pscommon/hostdata/host_data.h"
#include "pscommon/module/module.h"
#include "pscommon/printerdata/printer_values.h"

namespace tamsui {
namespace {

// tamsui's own strings: the device-communication module and its helper.
constexpr UINT kDeviceCommModuleString = 7;
constexpr UINT kAuxModuleString = 8;

// The length of -1 makes the conversion include the terminator, so true means the whole string,
// with its ending zero, fits in the buffer; a string too long for it gives false.
bool LoadOwnStringA(UINT id, char* buffer, int size) {
  WCHAR text[MAX_PATH] = {};
  const int length = LoadStringW(pscommon::GetModuleInstance(), id, text, MAX_PATH);
  if (length <= 0) return false;
  return WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, size, nullptr, nullptr) > 0;
}

}  // namespace

// Only the product and the port decide the result. The module path and the web address stay empty,
// from the reset at the start, when they cannot be had, and the answer is still true.
bool PrepareDeviceQuery(HANDLE printer, HWND owner, WORD mode, DeviceConnectionRequest* request) {
  if (!request) return false;
  *request = DeviceConnectionRequest{};
  request->owner = owner;
  request->mode = mode;
  request->language = ResourceLanguageId();
  DWORD size = sizeof request->product;
  if (!pscommon::GetPpdProductName(printer, request->product, &size)) return false;
  PRINTER_INFO_2W* info = pscommon::GetPrinterInfo2(printer);
  if (!info) return false;
  // The outcome is kept in a flag so that the record can be freed on both paths; the port name
  // points into that record, so it has to be converted before the free.
  const bool port = info->pPortName && WideCharToMultiByte(CP_ACP, 0, info->pPortName, -1, request->port,
                                                           sizeof request->port, nullptr, nullptr) > 0;
  pscommon::FreePrinterInfo(info);
  if (!port) return false;
  char directory[MAX_PATH] = {};
  char module[MAX_PATH] = {};
  // The strict comparison leaves room for the terminator: in 260 bytes the directory and the
  // module name together may take at most 259.
  if (pscommon::GetDriverDirectoryA(directory, sizeof directory) && LoadOwnStringA(kDeviceCommModuleString, module, sizeof module) &&
      std::strlen(directory) + std::strlen(module) < sizeof request->module_path) {
    std::strcpy(request->module_path, directory);
    std::strcat(request->module_path, module);
  }
  (void)LoadOwnStringA(kAuxModuleString, request->aux_module, sizeof request->aux_module);
  // At most 32 characters: the size is in bytes.
  WCHAR address[33] = {};
  // This offers 64 of the 66 bytes, so the last character stays zero. The request's field holds 31
  // single-byte characters and a terminator, so an address of 32 fails to convert and is cleared.
  DWORD address_size = sizeof address - sizeof(WCHAR);
  // An address the request cannot hold whole is not tried at all.
  if (pscommon::GetNetAddress(printer, address, &address_size) &&
      WideCharToMultiByte(CP_ACP, 0, address, -1, request->web_server, sizeof request->web_server, nullptr,
                          nullptr) <= 0)
    std::memset(request->web_server, 0, sizeof request->web_server);
  return true;
}

// The caller owns a nonzero result and gives it back through CloseQueryDevice.
pscommon::DeviceCommHandle OpenQueryDevice(const DeviceConnectionRequest& request,
                                           const pscommon::DeviceCommParams& params) {
  if (!pscommon::SetDeviceCommModuleName(request.module_path)) return 0;
  const pscommon::DeviceCommHandle device =
      pscommon::DeviceCommOpenDevice(request.aux_module, params.probe_module, 0);
  if (!device) return 0;
  // Zero means success. Each later step runs only while this is still zero, so the attributes are
  // set before the device is selected.
  DWORD failed = 0;
  // ResourceLanguageId answers 0 when there is no usable language, and the attribute is then left
  // unset.
  if (request.language != 0) failed = pscommon::DeviceCommSetAttribute(device, kvzadc::kLangId, &request.language);
  if (!failed) failed = pscommon::DeviceCommSetAttribute(device, kvzadc::kMode, &request.mode);
  if (!failed && request.mode == device_mode::kWebPage && request.web_server[0])
    failed = pscommon::DeviceCommSetAttribute(device, kvzadc::kTryAddress, request.web_server);
  if (!failed)
    failed = pscommon::DeviceCommSelectDevice(device, request.owner, request.port, request.product,
                                              params.device_identity);
  if (failed) {
    CloseQueryDevice(device);
    return 0;
  }
  return device;
}

void CloseQueryDevice(pscommon::DeviceCommHandle device) {
  if (device) pscommon::DeviceCommCloseDevice(device);
}

bool PrinterWebPageUrl(const char* address, std::string* url) {
  if (!address || !url) return false;
  // The check comes before the first write, so a refused address leaves the caller's string as it
  // was.
  if (!IsPlainNetworkAddress(address)) return false;
  *url = "http://";
  *url += address;
  return true;
}

}  // namespace tamsui
