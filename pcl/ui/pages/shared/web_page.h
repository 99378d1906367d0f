// The printer's web page: the device-communication module named by the
// model gives the printer's network address, and the shell opens
// "http://<address>/" with it.
#pragma once

#include <string>
#include <string_view>

#include "controls/engine_records.h"

namespace vorlui {

// The page's address for a network address the device gave: "http://", the
// address and "/", when the address is a dotted IPv4 address or a host name
// (labels of letters, digits and inner hyphens, 253 characters at most);
// empty for anything else, which could make the shell open another thing.
std::u16string PrinterWebPageUrl(std::string_view address);

// Asks the device for its address and opens the web page: 1 when the shell
// took it, else 0.
int OpenPrinterWebPage(ControlEvent* event);

// The web-page button: its handler, then the page; 0 when it was opened.
INT_PTR WebPageButtonHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                          const void* extra);

}  // namespace vorlui
