// The printer's web page button: the device-communication module, bound as
// the device query binds it, gives the printer's network address, and the
// shell opens "http://<address>/" with it.
#pragma once

#include "controls/engine_records.h"

namespace vorlui {

// Asks the device for its address and opens the web page: 1 when the shell
// took it, else 0.
int OpenPrinterWebPage(ControlEvent* event);

// The web-page button: its handler, then the page; 0 when it was opened.
INT_PTR WebPageButtonHook(ControlEvent* event, UINT message, WPARAM wParam, LPARAM lParam, const ControlItem* item,
                          const void* extra);

}  // namespace vorlui
