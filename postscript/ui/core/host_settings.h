// The host's current settings of a sheet, read through its helper
// interface (DrvGetDriverSetting); each answers true when the host answered
// a success code.
#pragma once

#include "vplat/pshost/oem_ui.h"

namespace tamsui {

// The host's option keywords fit this many bytes here.
inline constexpr DWORD kCoreOptionBytes = 65;

[[nodiscard]] bool CoreGetDriverSetting(IPrintCoreUI2* core, POEMUIOBJ obj, PCSTR feature, DWORD size, void* buffer);
[[nodiscard]] bool CoreGetFeatureSetting(IPrintCoreUI2* core, POEMUIOBJ obj, PCSTR feature, char* buffer, DWORD size);
[[nodiscard]] bool CoreGetInputSlot(IPrintCoreUI2* core, POEMUIOBJ obj, char* buffer, DWORD size);
[[nodiscard]] bool CoreGetMediaType(IPrintCoreUI2* core, POEMUIOBJ obj, char* buffer, DWORD size);
// The custom page size in micrometres.
[[nodiscard]] bool CoreGetCustomPageSize(IPrintCoreUI2* core, POEMUIOBJ obj, DWORD* width, DWORD* height);

}  // namespace tamsui
