// Helpers shared by the settings conversions: printers opened for a step,
// model defaults of version words, and reads of stored records through the
// setting type table. Single settings are read and written through a
// SettingsView.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "drivershared/handles.h"
#include "pclcommon/settings/settings_view.h"
#include "vorldata/setting_ids.h"
#include "vplat/bytes.h"
#include "vplat/windows.h"

struct ModelContext;

// Opens the printer of that name; with `access` 0 without defaults. Empty on
// failure (GetLastError tells why).
[[nodiscard]] UniquePrinter OpenPrinterByName(const WCHAR* name, ACCESS_MASK access);

// The printer's PRINTER_INFO_2 name; false when it cannot be read.
[[nodiscard]] bool GetPrinterName(HANDLE printer, std::u16string& out);

// The model's default of a number setting, zero-extended; false when there is
// none.
[[nodiscard]] bool GetDefaultU32(ModelContext* model, vorl::DDMID id, std::uint32_t& out);

// The model's default of a text setting; false when there is none.
[[nodiscard]] bool GetDefaultText(ModelContext* model, vorl::DDMID id, std::u16string& out);

// The model's device class word (DeviceClass's default); 0 when the model
// gives none.
[[nodiscard]] std::uint16_t GetModelDeviceClass(ModelContext* model);

// Device class family: the high 12 bits of the class word.
[[nodiscard]] constexpr std::uint16_t DeviceClassFamily(std::uint16_t device_class) { return device_class & 0xFFF0; }

// A number field of a stored record or DEVMODE read at the place the setting
// type table gives it, through a checked reader over the stored bytes; false
// when the field lies outside them or is no number.
[[nodiscard]] bool ReadStoredSetting(std::span<const std::uint8_t> stored, vorl::DDMID id, std::uint32_t& out);

// A UTF-16 text of `bytes` bytes at `offset`, up to its first terminator;
// false when it lies outside the bytes.
[[nodiscard]] bool ReadStoredText(const vbytes::ByteReader& in, std::size_t offset, std::size_t bytes,
                                  std::u16string& out);
