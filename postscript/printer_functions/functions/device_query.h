// The device option query of tamsfr: the installed options of the printer,
// read from the device through the device-communication module and turned
// into the PPD's option keywords and values.
#pragma once

#include "pscommon/module/printer_functions.h"
#include "vplat/windows.h"

namespace tamsfr {

// Function 1003: the pairs {"Option1" tray module, "Option2" storage,
// "InstalledMemory"} that the device answered, and its network address.
void QueryDeviceOptions(WORD printer_type, const pscommon::DeviceQueryInput* input,
                        pscommon::DeviceOptionAnswer* output);

}  // namespace tamsfr
