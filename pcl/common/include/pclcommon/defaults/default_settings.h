// Default settings. Every new set of settings (a fresh SettingsBlock and
// PrinterDataRecord, a repaired setting, the defaults a dialog restores) is
// computed from one table of default descriptors, grouped like the setting
// type table: a setting's default is a constant, the answer of the
// descriptor's handler, or the model database's default, and the
// administrator policy may then override it. The same descriptors carry the
// validity checks of the public DEVMODE fields and of a few private fields,
// and the hooks that option lists use to shape and label their entries.
#pragma once

#include <cstdint>

#include "vorldata/setting_ids.h"
#include "vplat/windows.h"

struct ModelContext;

// Operation bits of a descriptor's mask, and the operations a handler is
// asked.
inline constexpr std::uint16_t kDescriptorDefault = 1;     // produce the default
inline constexpr std::uint16_t kDescriptorValidate = 2;    // validate (without it the model database does)
inline constexpr std::uint16_t kDescriptorListShape = 4;   // kind and count of the option list
inline constexpr std::uint16_t kDescriptorEntryText = 8;   // text and value of one list entry
inline constexpr std::uint16_t kDescriptorSecondCheck = 16;
inline constexpr std::uint64_t kDescriptorAllOperations = 31;

// A descriptor's constant: flags bit 0 says it is valid; a text constant has
// `text` (or none: an empty text) and its length in characters.
struct DescriptorConstant {
  std::uint16_t flags = 0;
  std::uint16_t type = 0;
  std::int64_t value = 0;
  const WCHAR* text = nullptr;
  std::uint64_t length = 0;
};

// A handler answers an i32: operation 1, 1 when it produced a value (0: no
// default); operations 2 and 16, 1 when the value is valid; 4 and 8, 1 when
// it filled in the answer.
using DescriptorHandler = int (*)(ModelContext* context, std::uint16_t operation, vorl::DDMID id, void* args);

struct DefaultDescriptor {
  const DescriptorConstant* constant = nullptr;
  DescriptorHandler handler = nullptr;
  std::uint64_t operations = 0;
};

// The argument block of operation 1. A text or LOGFONTW value is a new
// global block whose address goes into the slot.
struct DescriptorDefaultArgs {
  void* record;               // the PrinterDataRecord, or null
  const WCHAR* printer_name;  // or null
  std::uint16_t* out_type;
  void* slot;                 // 8 bytes
  std::int32_t* out_size;
};

// The argument block of operations 2 and 16. The value's type comes with it,
// so that the checks read it in its own width.
struct DescriptorCheckArgs {
  const void* value;
  void* devmode;
  void* record;
  std::uint16_t type;
};

// One member of a descriptor group: a setting and its descriptor (null: the
// model's default).
struct DescriptorEntry {
  vorl::DDMID id = vorl::DDMID::None;
  const DefaultDescriptor* descriptor = nullptr;
};

// Groups 0-11; the end row is numbered 12.
inline constexpr std::int32_t kDescriptorGroups = 12;

// The entry of a setting, or null when no group has it.
[[nodiscard]] const DescriptorEntry* FindDefaultDescriptor(vorl::DDMID id);

// The members of group `group` in the setting type table's row order and the
// store they live in: true; a missing group gives false with null, 0, 0.
[[nodiscard]] bool GetDescriptorGroup(std::int32_t group, const DescriptorEntry** entries, std::uint16_t* count,
                                      std::int16_t* store);

// Statuses of ComputeSettingDefault.
inline constexpr std::int32_t kDefaultProduced = 0;
inline constexpr std::int32_t kDefaultFailed = 1;
inline constexpr std::int32_t kDefaultNoModelDefault = 2;

// Computes the default of an entry's setting into the 8-byte `slot`: 1 when a
// value was produced (status 0), else 0 with the status 2 (the model has no
// default), 1 or the model query's other codes. A policy value for the
// setting replaces what was produced, and is the default when nothing else
// is. A produced text or LOGFONTW is a new block; release it with
// ReleaseSettingDefaultValue.
[[nodiscard]] int ComputeSettingDefault(ModelContext* context, void* record, const WCHAR* printer_name,
                                        const DescriptorEntry* entry, void* slot, std::uint16_t* out_type,
                                        std::int32_t* out_size, std::int32_t* out_status);

// Frees a produced text or LOGFONTW (a null one is skipped): 1.
int ReleaseSettingDefaultValue(const DescriptorEntry* entry, void* slot, std::uint16_t type);

// The default of one setting, without a record or printer name: 1 produced,
// 2 the model has no default, -1 no descriptor entry or any other failure.
[[nodiscard]] int GetSettingDefault(ModelContext* context, vorl::DDMID id, std::uint16_t* out_type,
                                    std::int32_t* out_size, void* slot);
void ReleaseSettingDefault(vorl::DDMID id, void* slot, std::uint16_t type);

// Writes the default of one setting into the block and record: 1 when
// nothing was produced or the write succeeded, 0 when the write failed.
[[nodiscard]] int ApplySettingDefault(ModelContext* context, void* block, vorl::DDMID id, void* record);

// Clears the given SettingsBlock (5368 bytes) and PrinterDataRecord (4472
// bytes) and fills them with defaults, group by group; a group whose store
// was not given is skipped. A group that ends early (a failed write, or a
// default that could not be computed) makes the build answer 0; the other
// groups are still filled. 1 when every group was filled.
[[nodiscard]] int BuildDefaultSettings(ModelContext* context, void* block, void* record, const WCHAR* printer_name);

// Non-zero when the setting's current value is valid: through the
// descriptor's handler with `operation` (2 or 16), or the model database's
// options when the descriptor has no handler or operation 2 is not in its
// mask. 0 when the value has no place in the buffers or the setting has no
// descriptor entry; -1 when vorldata fails to read it, or the model cannot
// be read to answer (no answer of validity).
[[nodiscard]] int ValidateSettingValue(ModelContext* context, vorl::DDMID id, void* devmode, void* record,
                                       std::uint16_t operation);

// The handler of every descriptor of the table; exposed for the option list
// builder, which asks operations 4 and 8.
[[nodiscard]] int DefaultDescriptorHandler(ModelContext* context, std::uint16_t operation, vorl::DDMID id, void* args);
