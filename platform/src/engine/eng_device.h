// What the engine's services need to know of the devices that graphics DLLs
// made (PDEVs): kept by the driver layer, asked by surfaces and blts.
// Internal to the platform library.
#pragma once

#include "engine/gdi_palette.h"
#include "vplat/ddi.h"

namespace vplat::eng {

// The PDEV of an engine device handle; null when hdev names none.
DHPDEV dhpdev_of(HDEV hdev);
// The device's default palette (DEVINFO.hpalDefault), PAL_BGR when it gave none.
gdi::Palette device_palette(HDEV hdev);
// An entry of the function table of the driver serving hdev; null when absent.
PFN driver_function(HDEV hdev, ULONG index);

}  // namespace vplat::eng
