// The names of the PostScript plug-ins' printer-data values, each named once.
// Most live in the printer's printer data; the same names serve the user's
// per-user key, and with "Default" behind them the administrator's defaults.
#pragma once

#include "vplat/windows.h"

namespace pscommon::printer_value {

inline constexpr const WCHAR* kLastCheckedPort = u"OEMLastCheckedPort";
inline constexpr const WCHAR* kPrinterId = u"OEMPrinterID";
inline constexpr const WCHAR* kSecurePrintUserName = u"OEMSecurePrintUserName";
inline constexpr const WCHAR* kSecurePrintPin = u"OEMSecurePrintPIN";
inline constexpr const WCHAR* kSpecifyJobOwner = u"OEMSpecifyJobOwner";
inline constexpr const WCHAR* kJobOwnerName = u"OEMJobOwnerName";
inline constexpr const WCHAR* kJobOwnerPassword = u"OEMJobOwnerPassword";
inline constexpr const WCHAR* kNetAddress = u"OEMNetAddress";
inline constexpr const WCHAR* kDisablePSFeatures = u"OEMDisablePSFeatures";
inline constexpr const WCHAR* kSupportCapability = u"OEMSupportCapability";
inline constexpr const WCHAR* kEnableFunction = u"OEMEnableFunction";
inline constexpr const WCHAR* kJobAccountMode = u"OEMJobAccountMode";
inline constexpr const WCHAR* kMailAddress = u"OEMMailAddress";
inline constexpr const WCHAR* kSupportJobOwnerTool = u"SupportJobOwnerTool";
inline constexpr const WCHAR* kSupportJCL = u"OEMSupportJCL";
inline constexpr const WCHAR* kSupportPagestack = u"OEMSupportPagestack";
inline constexpr const WCHAR* kSupportSecurePrint = u"OEMSupportSecurePrint";
inline constexpr const WCHAR* kJobAccountInfo = u"OEMJobAccountInfo";
inline constexpr const WCHAR* kUserModePrinterDriver = u"SPLUserModePrinterDriver";
inline constexpr const WCHAR* kProtocol = u"Protocol";

// What follows a value's name to name its administrator default.
inline constexpr const WCHAR* kAdminDefaultSuffix = u"Default";
// The per-user key of a printer: the driver's machine-wide key text, this,
// and the printer's identity text.
inline constexpr const WCHAR* kPerUserSubkey = u"PrinterDriverData\\";

}  // namespace pscommon::printer_value
