// Device connections through the device-communication module.
#include "core/device_query.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/dialog_helpers.h"
#include "pscommon/hostdata/host_data.h"
#include "pscommon/module/module.h"
#include "pscommon/printerdata/printer_values.h"

namespace tamsui {
namespace {

// tamsui's own strings: the device-communication module and its helper.
constexpr UINT kDeviceCommModuleString = 7;
constexpr UINT kAuxModuleString = 8;

bool LoadOwnStringA(UINT id, char* buffer, int size) {
  WCHAR text[MAX_PATH] = {};
  const int length = LoadStringW(pscommon::GetModuleInstance(), id, text, MAX_PATH);
  if (length <= 0) return false;
  return WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, size, nullptr, nullptr) > 0;
}

bool IsIpv4(std::string_view text) {
  int parts = 0;
  while (true) {
    std::size_t digits = 0;
    int value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
      value = value * 10 + (text[digits] - '0');
      if (++digits > 3) return false;
    }
    if (digits == 0 || value > 255 || (digits > 1 && text[0] == '0')) return false;
    ++parts;
    text.remove_prefix(digits);
    if (text.empty()) return parts == 4;
    if (text[0] != '.' || parts == 4) return false;
    text.remove_prefix(1);
  }
}

bool IsLabelCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Labels of letters, digits and inner hyphens, at most 63 each and 253 in
// all; a name of digits and dots only must be an IPv4 address.
bool IsHostName(std::string_view text) {
  if (text.empty() || text.size() > 253) return false;
  if (text.find_first_not_of("0123456789.") == std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t dot = std::min(text.find('.', start), text.size());
    const std::string_view label = text.substr(start, dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (const char c : label)
      if (!IsLabelCharacter(c)) return false;
    start = dot + 1;
  }
  return true;
}

}  // namespace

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
  const bool port = info->pPortName && WideCharToMultiByte(CP_ACP, 0, info->pPortName, -1, request->port,
                                                           sizeof request->port, nullptr, nullptr) > 0;
  pscommon::FreePrinterInfo(info);
  if (!port) return false;
  char directory[MAX_PATH] = {};
  char module[MAX_PATH] = {};
  if (pscommon::GetDriverDirectoryA(directory, sizeof directory) && LoadOwnStringA(kDeviceCommModuleString, module, sizeof module) &&
      std::strlen(directory) + std::strlen(module) < sizeof request->module_path) {
    std::strcpy(request->module_path, directory);
    std::strcat(request->module_path, module);
  }
  (void)LoadOwnStringA(kAuxModuleString, request->aux_module, sizeof request->aux_module);
  WCHAR address[33] = {};
  DWORD chars = 32;
  if (pscommon::GetNetAddress(printer, address, &chars))
    WideCharToMultiByte(CP_ACP, 0, address, -1, request->web_server, sizeof request->web_server - 1, nullptr, nullptr);
  return true;
}

pscommon::DeviceCommHandle OpenQueryDevice(const DeviceConnectionRequest& request,
                                           const pscommon::DeviceCommParams& params) {
  if (!pscommon::SetDeviceCommModuleName(request.module_path)) return 0;
  const pscommon::DeviceCommHandle device =
      pscommon::DeviceCommOpenDevice(request.aux_module, params.probe_module, 0);
  if (!device) return 0;
  DWORD failed = 0;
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
  const std::string_view text(address);
  if (!IsIpv4(text) && !IsHostName(text)) return false;
  *url = "http://";
  *url += text;
  return true;
}

}  // namespace tamsui
