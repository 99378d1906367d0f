// What tamsui writes into a printer's data when the printer is installed,
// initialised or upgraded, and what it removes when the printer goes; and
// the plug-in's part of a new DEVMODE for a printer.
#pragma once

#include <cstdint>
#include <span>

#include "vplat/windows.h"

namespace tamsui {

// The plug-in's defaults for `printer` in a private part that holds the
// library's defaults: the printer type and identity, the user size reset,
// the tray/media code and the document-name default. False only when the
// type or the identity cannot be had.
[[nodiscard]] bool InitPrivateDevmodeForPrinter(HANDLE printer, std::span<std::uint8_t> part);

// "SPLUserModePrinterDriver", the identity, the model's support values and,
// when installing, the network address and the port's protocol.
[[nodiscard]] bool InitializePrinterSettings(HANDLE printer, bool installing);
// The model's support values, in order: "OEMSupportCapability",
// "SupportJobOwnerTool", "OEMSupportJCL", "OEMSupportPagestack",
// "OEMSupportSecurePrint"; a failed write ends the run.
[[nodiscard]] bool QueryPrinterSupport(HANDLE printer, WORD printer_type);
// The upgrade of the printer DRIVER_UPGRADE_INFO_1 names: its settings
// initialised again, without installing.
[[nodiscard]] bool UpgradePrinterSettings(DWORD level, const BYTE* upgrade_info);
// PRINTER_EVENT_INITIALIZE installs; the delete events remove the
// printer's per-user settings.
[[nodiscard]] bool HandlePrinterEvent(const WCHAR* printer_name, int event);

}  // namespace tamsui
