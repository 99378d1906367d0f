// The devices the probe supports, by their SNMP sysObjectID.
#pragma once

#include <array>

namespace dsq {

struct SupportedDevice {
  const char* sys_object_id;
  const char* model_name;
};

// Ended by a row of nulls.
inline constexpr std::array<SupportedDevice, 2> kSupportedDevices = {{
    {"1.3.6.1.4.1.57213.10898.10.2", "Orvo Laser Printer 7400qe"},
    {nullptr, nullptr},
}};
static_assert(kSupportedDevices.size() == 1 + 1, "one supported model and the end row");

// The identity the option class of the supported model requires.
inline constexpr const char* kSupportedSysObjectId = kSupportedDevices[0].sys_object_id;

}  // namespace dsq
