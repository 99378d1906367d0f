// The records a printer's settings live in, as units: the driver's DEVMODE,
// the settings extension behind it, the SettingsBlock of both (the unit job
// settings are built, copied, compared and sent in), and the printer's private
// PrinterDataRecord. The layout of each setting inside them is the setting
// type table of vorldata. Blocks come from the global heap; whoever gets one
// frees it with FreeSettingsBlock or FreeMemoryIfSet.
//
// Also the operations on setting values by their value type
// (SettingValueType), which every caller uses to size, convert and compare
// values. A "value slot" is 8 bytes: a number in its low bytes, or the
// address of a text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vorldata/setting_ids.h"
#include "vplat/types.h"

inline constexpr std::size_t kDriverDevmodeBytes = vorl::kDriverDevmodeSize;
inline constexpr std::size_t kDeviceSettingsBlockBytes = vorl::kDeviceSettingsBlockSize;
inline constexpr std::size_t kSettingsBlockBytes = vorl::kSettingsBlockSize;
inline constexpr std::size_t kPrinterDataRecordBytes = vorl::kPrinterDataRecordSize;
static_assert(kDriverDevmodeBytes == 1532 && kDeviceSettingsBlockBytes == 3836);
static_assert(kSettingsBlockBytes == 5368 && kPrinterDataRecordBytes == 4472);

// Header values the driver writes into its DEVMODE: the public part is 220
// bytes, the private part 1312; a DEVMODE whose dmSize is 220, 212 or 1532
// passes the header check.
inline constexpr std::uint16_t kDevmodeSpecVersion = 0x0401;
inline constexpr std::uint16_t kDevmodeDriverVersion = 0x5010;
inline constexpr std::uint16_t kDevmodePublicSize = 220;
inline constexpr std::uint16_t kDevmodeDriverExtra = 1312;
static_assert(kDevmodePublicSize + kDevmodeDriverExtra == kDriverDevmodeBytes);
// The private part begins with these two versions (DDMVersion, DRVVersion);
// the settings extension with 0x5010 (ExtensionVersion).
inline constexpr std::uint16_t kDdmVersion = 0x5010;
inline constexpr std::uint16_t kDrvVersion = 0x1010;
inline constexpr std::uint16_t kExtensionVersion = 0x5010;
// The PrinterDataRecord's head: u16 size at byte 0 (RecordSize), u16
// 0x5010 at byte 2 (0x200C), u16 0x1010 at byte 4 (0x200B).
inline constexpr std::uint16_t kRecordVersion1 = 0x5010;
inline constexpr std::uint16_t kRecordVersion2 = 0x1010;

// Record kind: 1 is the DEVMODE alone, any other value the whole
// SettingsBlock.
inline constexpr std::int16_t kRecordKindDevmode = 1;
inline constexpr std::int16_t kRecordKindSettingsBlock = 0;

// 1532 for kind 1, 5368 for any other kind.
[[nodiscard]] std::size_t GetSettingsBlockSize(std::int16_t kind);
// A new zero-filled block of that size, or null.
[[nodiscard]] void* AllocSettingsBlock(std::int16_t kind);
void FreeSettingsBlock(void* block);
// Copies or clears that many bytes; nothing for a null block.
void CopySettingsBlock(void* destination, const void* source, std::int16_t kind);
void ZeroSettingsBlock(void* block, std::int16_t kind);
// Frees a global-heap block when it is not null.
void FreeMemoryIfSet(void* block);

// The store (0, 1 or 2) of entry n (0-11) of the setting type table's
// directory: 1 with *store written; 0 for n above 11, nothing written.
[[nodiscard]] int GetSettingGroupKind(std::uint16_t n, std::int16_t* store);
// The id of row j of directory entry n's run; None at the run's end and for
// n above 11.
[[nodiscard]] vorl::DDMID GetSettingGroupMember(std::uint16_t n, std::uint16_t j);

// ---------------------------------------------------------------- values

inline constexpr std::uint16_t kValueInt32 = vorl::to_u16(vorl::SettingValueType::Int32);
inline constexpr std::uint16_t kValueShort = vorl::to_u16(vorl::SettingValueType::Short);
inline constexpr std::uint16_t kValueUShort = vorl::to_u16(vorl::SettingValueType::UShort);
inline constexpr std::uint16_t kValueLong = vorl::to_u16(vorl::SettingValueType::Long);
inline constexpr std::uint16_t kValueULong = vorl::to_u16(vorl::SettingValueType::ULong);
inline constexpr std::uint16_t kValueText = vorl::to_u16(vorl::SettingValueType::Text);
inline constexpr std::uint16_t kValueByte = vorl::to_u16(vorl::SettingValueType::Byte);
inline constexpr std::uint16_t kValueLogFont = vorl::to_u16(vorl::SettingValueType::LogFont);
inline constexpr std::uint16_t kValueFontLong = vorl::to_u16(vorl::SettingValueType::FontLong);

// Byte size of a value: types 1, 4, 5, 10: 4; 2, 3: 2; 8: 1; 9: 92; 6: `size`
// when it is not -1, else 2 x (characters + 1) of the text whose address the
// slot holds (0 for a null address); any other type 0.
[[nodiscard]] std::int32_t GetSettingValueSize(const void* slot, std::uint16_t type, std::int32_t size);

// The first 16 bits for types 1-5 and 10, the byte for type 8, else 0 (also
// for a null pointer).
[[nodiscard]] std::uint16_t TypedValueToShort(std::uint16_t type, const void* value);

// Types 1, 4, 5, 10: the 32-bit value; 2 sign-extended; 3 and 8
// zero-extended; other types and a null pointer 0.
[[nodiscard]] std::int32_t TypedValueToInt(std::uint16_t type, const void* value);
std::uint32_t TypedValueToUnsigned(std::uint16_t type, const void* value);

// Clears the slot's first 4 bytes, then stores the value by its type: 1, 4,
// 5, 10 copy 4 bytes; 2, 3 copy 2; 8 copies 1; 6 puts the pointer `value`
// itself into the slot. 1 when stored, 0 for a null argument or another type.
[[nodiscard]] int StoreTypedValue(std::uint16_t type, void* slot, const void* value);

// The decimal value of a text as the C run time reads it: leading white
// space, an optional sign, digits; 0 when there are none (also for null).
[[nodiscard]] std::int32_t WideTextToInt(const WCHAR* text);

// 0 equal, 1 when the first is greater, -1 when it is smaller, 2 for a null
// pointer or a type other than 1-6, 8 and 10. Types 1, 4 and 10 compare as
// signed 32-bit, 2 as signed 16-bit, 3 as unsigned 16-bit, 5 as unsigned 32-bit, 8
// as a byte. For type 6 both pointers point to variables holding text
// addresses (a null address gives 2); the texts compare code unit by code
// unit as unsigned 16-bit values.
[[nodiscard]] std::int16_t CompareTypedValues(std::uint16_t type, const void* first, const void* second);
