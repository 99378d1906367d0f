// The plug-in's answers to the host's GetInfo and DevMode calls.
#pragma once

#include "vplat/pshost/oem.h"

namespace tamsui {

// The plug-in's signature (the one that marks its private DEVMODE part).
inline constexpr DWORD kPluginSignature = 0x54574D51;  // "QMWT"
inline constexpr DWORD kInterfaceVersion = 0x10000;
inline constexpr DWORD kPluginVersion = 0x30343030;  // "0040"

// GetInfo: a DWORD for modes 1 to 3 into a buffer of at least 4 bytes.
[[nodiscard]] bool GetPluginInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed);
// DevMode: the private part's size, defaults, conversion and merge.
[[nodiscard]] bool HandleDevModeCall(DWORD mode, OEMDMPARAM* param);

}  // namespace tamsui
