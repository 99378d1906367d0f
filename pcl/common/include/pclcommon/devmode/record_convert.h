// Conversion of the printer's PrinterDataRecord of earlier driver versions
// to the current one: a record of another device class or of a newer driver
// is replaced by the model's defaults, one of the current version is copied,
// an older one is converted, in one step from the base layout 0x5000 or in
// two steps through it.
//
// The stored record is outside data: every field is read through a checked
// reader over the bytes actually stored.
#pragma once

#include <cstdint>
#include <span>

struct ModelContext;

// The layout version of the base layout of the records.
inline constexpr std::uint16_t kRecordBaseLayout = 0x5000;

// Converts the stored record `source` into `target` (4472 bytes): 0
// converted, 1 copied, 2 defaults written, -1 when the defaults cannot be
// built. (Same result codes as the DEVMODE conversion.)
[[nodiscard]] int ConvertRecordToCurrent(std::span<const std::uint8_t> source, void* target, ModelContext* model);
