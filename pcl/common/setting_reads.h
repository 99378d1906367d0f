// Reads of single settings in the forms the settings model checks them in: a
// number's first 16 bits, and a text bounded by its field.
#pragma once

#include <cstdint>
#include <string_view>

#include "global_text.h"
#include "settings_access.h"
#include "settings_records.h"

// The setting's value, its first 16 bits (a byte as it is); false when the
// read fails.
inline bool ReadSetting16(vorl::DDMID id, void* devmode, void* record, std::uint16_t& out) {
  alignas(8) std::uint8_t slot[8] = {};
  std::uint16_t type = 0;
  std::int32_t size = 0;
  if (GetSettingValue(id, devmode, record, &type, &size, slot) != kPclOk) return false;
  out = TypedValueToShort(type, slot);
  return true;
}

// A text setting, viewed in the caller's buffers; false when the read fails
// or the setting is no text.
inline bool ReadSettingText(vorl::DDMID id, void* devmode, void* record, std::u16string_view& out) {
  WCHAR* text = nullptr;
  std::uint16_t type = 0;
  std::int32_t size = 0;
  if (GetSettingValue(id, devmode, record, &type, &size, &text) != kPclOk || type != kValueText) return false;
  out = SettingTextView(text, size);
  return true;
}
