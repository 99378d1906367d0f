// The device-communication module (qeldcm) as the plug-ins reach it: its
// path is stored once per module, and every call loads the module, calls
// its entry and frees it again. All calls but the open answer 0 for success
// and the module's own code otherwise; a missing module or entry answers 1.
#pragma once

#include <cstddef>

#include "qeldcm/kvzadc.h"
#include "vplat/windows.h"

namespace pscommon {

using DeviceCommHandle = kvzadc::DeviceHandle;
// The answer of every device call when the module or its entry is missing.
inline constexpr DWORD kDeviceCommMissing = 1;

// Stores the module's path the first time (true); afterwards true only for
// the same path. Only a module in the module's own directory is taken: a
// path elsewhere, or one that climbs out of it, is refused and not stored.
[[nodiscard]] bool SetDeviceCommModuleName(const char* path);

[[nodiscard]] DeviceCommHandle DeviceCommOpenDevice(const char* aux_module, const char* probe_module, DWORD reserved);
DWORD DeviceCommCloseDevice(DeviceCommHandle device);
[[nodiscard]] DWORD DeviceCommSelectDevice(DeviceCommHandle device, HWND owner, const char* port, const char* model,
                                           const char* identity);
[[nodiscard]] DWORD DeviceCommSetAttribute(DeviceCommHandle device, const char* name, const void* value);
// The text into `buffer`, the module's 256 bytes: at most 255 and the
// terminator.
[[nodiscard]] DWORD DeviceCommGetValueString(DeviceCommHandle device, const char* name, WORD index,
                                             char (&buffer)[kvzadc::kValueStringBytes]);
[[nodiscard]] DWORD DeviceCommGetValueBoolean(DeviceCommHandle device, const char* name, WORD index, WORD* value);
[[nodiscard]] DWORD DeviceCommGetValueInteger(DeviceCommHandle device, const char* name, WORD index, LONG* value);

// Forgets the stored path (the module's shut-down, and tests).
void ResetDeviceCommModuleName();

}  // namespace pscommon
