// What the printer's model supports, as the printer data of the plug-ins
// and the printer-function module say it.
#pragma once

#include <cstdint>
#include <span>

#include "vplat/windows.h"

namespace tamsui {

// The archive (page stack) support of the printer: printer data
// "OEMSupportPagestack" when present, else the model's answer (function
// 103, or 1/0 from function 101). The printer type comes from the private
// DEVMODE when one is given. False (logged) when nothing answers.
[[nodiscard]] bool QueryArchiveSupport(WORD* answer, HANDLE printer, std::span<const std::uint8_t> private_part = {});

// Whether the job-accounting input component can be made: the printer
// must support the job-owner tool (capability 0x100000), and the component
// be registered for its class.
bool IsJobAccountingComponentAvailable(HANDLE printer);

}  // namespace tamsui
