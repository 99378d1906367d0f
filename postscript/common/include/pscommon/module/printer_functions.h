// The printer-function module (tamsfr, "<base name of string 2>.kpl" in the
// module directory) as tamsui and tamsrend reach it: loaded on first use,
// its "OupmFunction" asked whether it supports a function for the printer
// type before the function itself is called.
#pragma once

#include <cstdint>

#include "vplat/windows.h"

namespace pscommon {

// The function ids of OupmFunction, each named once.
enum class PrinterFunctionId : DWORD {
  IsSupported = 0,             // input: the id asked (as the pointer's value); output: DWORD 1 or 0
  PrinterType = 1,             // input: the PPD's product name; output: WORD
  ReadModelString = 2,
  CompareModelString = 3,
  TrayCode = 4,
  TrayMediaCode = 7,
  ArchiveFunctionCheck = 101,  // neither listed nor answered by tamsfr; asked when 103 is refused
  JobControlSupport = 102,
  ArchiveSupport = 103,
  SecurePrintSupport = 105,
  StorageKeyword = 400,
  StorageBuiltIn = 450,
  UserSizeFeature = 600,
  IsUserSizeOption = 601,
  DeviceOptionCount = 605,
  CapabilityBits = 1001,
  DeviceCommParams = 1002,
  DeviceOptionQuery = 1003,
  FieldRuleAdjustments = 1004,
  DeviceCodeTable = 1005,
  InstalledOptionKeywords = 1006,
  DevicePicture = 1007,
};

// The output of DeviceCommParams (laid out for this build): the caller sets
// `size` to the record's size; the module fills in the texts of its model's
// device record.
struct DeviceCommParams {
  DWORD size;
  const char* probe_module;     // the file name handed to KVZADC_OpenDevice
  const char* device_identity;  // the SNMP sysObjectID handed to KVZADC_SelectDevice
  const char* third_text;
  DWORD unused;
};

// The input of DeviceOptionQuery (laid out for this build): `size` is the
// record's size; the path of the device-communication module the caller
// uses, and the device it opened and selected with it.
struct DeviceQueryInput {
  DWORD size;
  const char* module_path;
  std::uint64_t device;
  DWORD unused;
};

// The output of DeviceOptionQuery: the number of {keyword, value} pairs in
// `pairs` (room for three pairs; the texts belong to the module), and the
// device's network address.
struct DeviceOptionAnswer {
  DWORD pair_count;
  const char** pairs;
  char network_address[32];
};

// The input of TrayMediaCode: the "InputSlot" and "MediaType" options.
struct TrayMediaOptions {
  const char* input_slot;
  const char* media_type;
};

// The export's type: function id, printer type, input, output; its result
// carries no meaning.
using OupmFunctionProc = int(WINAPI*)(DWORD function_id, WORD printer_type, LPVOID input, LPVOID output);
inline constexpr const char* kOupmFunctionName = "OupmFunction";
inline constexpr const WCHAR* kPrinterModuleSuffix = u".kpl";

// Loads the module and binds its export; true when both are there. A module
// without the export stays loaded until the next attempt frees it; a module
// that cannot be loaded is logged (ERROR) at every attempt.
[[nodiscard]] bool LoadPrinterFunctionModule();
void UnloadPrinterFunctionModule();
// What asking the module for a function came to.
enum class PrinterFunctionAnswer {
  Answered,    // called with the input and output
  NotOffered,  // the module does not support the function for the printer type
  Unreachable, // the module or its export could not be had (the last error says why)
};
// Loads the module and, when it supports `function` for `printer_type`,
// calls it with `input` and `output` (whose layout is the function's);
// `output` is untouched otherwise.
[[nodiscard]] PrinterFunctionAnswer AskPrinterFunction(PrinterFunctionId function, WORD printer_type, LPVOID input,
                                                       LPVOID output);
// The same, true when it was answered.
[[nodiscard]] bool CallPrinterFunction(PrinterFunctionId function, WORD printer_type, LPVOID input, LPVOID output);
// The loaded module (tamsui's resource module), loading it when needed; null
// when it is absent or has no export.
HMODULE GetPrinterFunctionModule();

}  // namespace pscommon
