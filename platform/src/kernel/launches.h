// The record of what the process asked the system to start or show (see
// vplat/launch_services.h), for the rooms that take such calls. Internal to
// the platform library.
#pragma once

#include "vplat/launch_services.h"

namespace vplat::kernel {

void record_launch(LaunchRecord record);

}  // namespace vplat::kernel
