// A data-access DLL for the runner's tests: DMA_SetValue writes function id
// 0x0101 as a 16-bit value at byte 220 of the DEVMODE (the start of the
// driver's part) and id 0x0701 at byte 1532 (the settings extension behind
// it); other ids are unknown.
#include <cstdint>
#include <cstring>

#include "vplat/types.h"

VPLAT_EXPORT int DMA_SetValue(void* context, int id, int value) {
  std::uint8_t* devmode = nullptr;
  std::memcpy(&devmode, static_cast<std::uint8_t*>(context) + 528, sizeof devmode);
  const auto v = static_cast<std::uint16_t>(value);
  switch (id) {
    case 0x0101: std::memcpy(devmode + 220, &v, 2); return 1;
    case 0x0701: std::memcpy(devmode + 1532, &v, 2); return 1;
    default: return -1;
  }
}
