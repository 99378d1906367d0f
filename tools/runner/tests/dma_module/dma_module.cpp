// A data-access DLL for the runner's tests: DMA_SetValue writes function id
// 0x0101 as a 16-bit value at byte 220 of the DEVMODE (the start of the
// driver's part) and id 0x0701 at byte 1532 (the settings extension behind
// it); other ids are unknown.
#include <cstdint>
#include <cstring>

#include "vplat/types.h"

// The tool's context record, of the type the runner binds the functions with.
struct DmaContext;

VPLAT_EXPORT int DMA_SetValue(const DmaContext* context, int id, int value) {
  std::uint8_t* devmode = nullptr;
  std::memcpy(&devmode, reinterpret_cast<const std::uint8_t*>(context) + 528, sizeof devmode);
  const auto v = static_cast<std::uint16_t>(value);
  switch (id) {
    case 0x0101: std::memcpy(devmode + 220, &v, 2); return 1;
    case 0x0701: std::memcpy(devmode + 1532, &v, 2); return 1;
    default: return -1;
  }
}

// Text id 0x0103, and the secret of id 0x9001: the ANSI text as UTF-16 at
// byte 222 of the DEVMODE, at most 8 characters with the terminator.
VPLAT_EXPORT int DMA_SetStringData(const DmaContext* context, WORD id, const CHAR* text, DWORD length) {
  std::uint8_t* devmode = nullptr;
  std::memcpy(&devmode, reinterpret_cast<const std::uint8_t*>(context) + 528, sizeof devmode);
  if ((id != 0x0103 && id != 0x9001) || length > 8) return -1;
  for (DWORD i = 0; i < length; ++i) {
    const std::uint16_t c = static_cast<unsigned char>(text[i]);
    std::memcpy(devmode + 222 + 2 * i, &c, 2);
  }
  return 1;
}
