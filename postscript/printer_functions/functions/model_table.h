// The printer models tamsfr knows: one row per model, laid out for this build
// in the order of its fields, ended by a row of zeros, and the device record
// of each model whose installed options can be read from the device.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "pscommon/text/field_text.h"
#include "vplat/windows.h"

namespace tamsfr {

// A row of the tray and media tables; a null keyword ends a table.
struct CodeRow {
  const char* keyword;
  WORD code;
};

// A row of the string entries: an id and two texts; id 0 ends the table.
struct StringEntry {
  DWORD id;
  const char* texts[2];
};

// A row of the storage table; id 0 ends the table.
struct StorageRow {
  DWORD id;
  const char* keyword;
  DWORD value;
};

struct ModelRow {
  const char* name;  // the PPD's product name
  WORD printer_type;
  WORD job_control_support;  // function 102
  WORD archive_support;      // function 103
  WORD secure_print_support;  // function 105
  std::uint8_t reserved[28];
  DWORD capabilities;  // function 1001
  const CodeRow* trays;
  const CodeRow* media;
  const StringEntry* strings;
  const StorageRow* storage;
  const pscommon::FieldRuleRecord* rule_adjustments;  // function 1004
  const pscommon::FieldRuleRecord* device_codes;      // function 1005
};

// How a model's installed options are read from the device.
struct DeviceRecord {
  WORD printer_type;
  WORD option_count;  // function 605
  const char* probe_module;
  const char* device_identity;
  const char* third_text;
};

// The model rows with the terminating row last.
std::span<const ModelRow> ModelRows();
// The row of `printer_type`, else the terminating row.
const ModelRow& FindModel(WORD printer_type);
// The device record of `printer_type`, or null.
const DeviceRecord* FindDeviceRecord(WORD printer_type);

// The ids the module lists as supported, in their order.
std::span<const DWORD> SupportedFunctionIds();

// The keywords of the installable options (function 1006) and the device
// pictures by the options the host gives for them (function 1007).
inline constexpr char kInstallableOptionKeywords[] = "Option1\0";
struct DevicePicture {
  const char* options;  // multi-string
  DWORD bitmap_id;
};
std::span<const DevicePicture> DevicePictures();

}  // namespace tamsfr
