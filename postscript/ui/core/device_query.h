// A connection to the printer through the device-communication module:
// what a request needs (the printer's port, product and web-server address,
// the modules' names), opening and selecting the device, and closing it.
// The printer page asks the device for its options this way, and the
// output tab for its network address.
#pragma once

#include <string>

#include "pscommon/module/printer_functions.h"
#include "pscommon/outside/device_comm.h"
#include "vplat/windows.h"

namespace tamsui {

struct DeviceConnectionRequest {
  HWND owner = nullptr;
  WORD mode = 0;  // device_mode
  char module_path[MAX_PATH] = {};
  char aux_module[256] = {};
  char product[64] = {};
  char port[MAX_PATH] = {};
  char web_server[32] = {};
  WORD language = 0;
};

namespace device_mode {
inline constexpr WORD kOptionQuery = 1;
inline constexpr WORD kWebPage = 2;
}  // namespace device_mode

// Fills the request for `printer` in `mode`; false when the printer's
// product or port cannot be read.
[[nodiscard]] bool PrepareDeviceQuery(HANDLE printer, HWND owner, WORD mode, DeviceConnectionRequest* request);
// The opened and selected device; 0 when any step fails.
pscommon::DeviceCommHandle OpenQueryDevice(const DeviceConnectionRequest& request,
                                           const pscommon::DeviceCommParams& params);
void CloseQueryDevice(pscommon::DeviceCommHandle device);

// The web page of a printer at `address` (text the device gave): only
// "http://" followed by an IPv4 address or a host name; false for anything
// else, which must not reach the shell.
[[nodiscard]] bool PrinterWebPageUrl(const char* address, std::string* url);

}  // namespace tamsui
