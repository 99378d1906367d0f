// Fuzz entry point of the colour profile reader: any bytes are read into a
// table or refused with one of the reader's answers, and a table that was
// read converts pixels without a fault.
#include <cstddef>
#include <cstdint>

#include "colour/icc_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorlgfx::ColorTable table;
  const int r = vorlgfx::ParseIccProfile(&table, std::span<const std::uint8_t>(data, size));
  if (r > 0 || r < vorlgfx::kIccNoMemory) __builtin_trap();
  if ((r == vorlgfx::kIccLoaded) != (table.kind != vorlgfx::kTableUnusable)) __builtin_trap();
  std::uint8_t pixels[3 * 8] = {0, 0, 0, 255, 255, 255, 1, 128, 254, 17, 34, 51, 255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
  vorlgfx::ApplyColorTable(&table, pixels, pixels, 8);
  return 0;
}
