// Single settings read and written as numbers in their own type, for the
// merge, the public-field syncs and the comparison of settings blocks.
#pragma once

#include <cstdint>

#include "settings_access.h"
#include "settings_records.h"
#include "vplat/bytes.h"

// A setting as it was read: its exchange type, size and 8-byte value slot.
struct SettingRead {
  std::uint16_t type = 0;
  std::int32_t size = 0;
  alignas(8) std::uint8_t slot[8] = {};

  // The value as a 32-bit number (sign- or zero-extended by its type).
  std::int32_t Int() const { return TypedValueToInt(type, slot); }
};

// Reads setting `id`; false when the read fails.
inline bool ReadSetting(vorl::DDMID id, void* devmode, void* record, SettingRead& out) {
  out = SettingRead{};
  return GetSettingValue(id, devmode, record, &out.type, &out.size, out.slot) == kPclOk;
}

// Reads the setting and answers its value as a number; false when the read
// fails.
inline bool ReadSettingInt(vorl::DDMID id, void* devmode, void* record, std::int32_t& out) {
  SettingRead r;
  if (!ReadSetting(id, devmode, record, r)) return false;
  out = r.Int();
  return true;
}

// Writes a read value back, to the same or another buffer: true when the
// write succeeded.
inline bool WriteSettingRead(vorl::DDMID id, void* devmode, void* record, const SettingRead& value) {
  return SetSettingValue(id, devmode, record, value.type, value.size, value.slot) == kPclOk;
}

// Writes `value` in the setting's own type and size (learnt by reading it
// first): true when the write succeeded.
inline bool WriteSettingInt(vorl::DDMID id, void* devmode, void* record, std::int32_t value) {
  SettingRead r;
  if (!ReadSetting(id, devmode, record, r)) return false;
  std::uint8_t bytes[8] = {};
  vbytes::store_u32(bytes, static_cast<std::uint32_t>(value));
  return SetSettingValue(id, devmode, record, r.type, r.size, bytes) == kPclOk;
}
