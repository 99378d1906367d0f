// The records a printer's settings live in, as units: the driver's DEVMODE,
// the settings extension behind it, the SettingsBlock of both (the unit job
// settings are built, copied, compared and sent in), and the printer's private
// PrinterDataRecord. The layout of each setting inside them is the setting
// type table of vorldata. Blocks come from the global heap; whoever gets one
// frees it with FreeSettingsBlock or FreeMemoryIfSet.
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
// The private part begins with these two versions (settings 0x0101, 0x0102);
// the settings extension with 0x5010 (setting 0x0701).
inline constexpr std::uint16_t kDdmVersion = 0x5010;
inline constexpr std::uint16_t kDrvVersion = 0x1010;
inline constexpr std::uint16_t kExtensionVersion = 0x5010;
// The PrinterDataRecord's head: u16 size at byte 0 (setting 0x200A), u16
// 0x5010 at byte 2 (0x200C), u16 0x1010 at byte 4 (0x200B).
inline constexpr std::uint16_t kRecordVersion1 = 0x5010;
inline constexpr std::uint16_t kRecordVersion2 = 0x1010;

// Record kind: 1 is the DEVMODE alone, any other value the whole
// SettingsBlock.
inline constexpr std::int16_t kRecordKindDevmode = 1;
inline constexpr std::int16_t kRecordKindSettingsBlock = 0;

// 1532 for kind 1, 5368 for any other kind.
std::size_t GetSettingsBlockSize(std::int16_t kind);
// A new zero-filled block of that size, or null.
void* AllocSettingsBlock(std::int16_t kind);
void FreeSettingsBlock(void* block);
// Copies or clears that many bytes; nothing for a null block.
void CopySettingsBlock(void* destination, const void* source, std::int16_t kind);
void ZeroSettingsBlock(void* block, std::int16_t kind);
// Frees a global-heap block when it is not null.
void FreeMemoryIfSet(void* block);

// The store (0, 1 or 2) of entry n (0-11) of the setting type table's
// directory: 1 with *store written; 0 for n above 11, nothing written.
int GetSettingGroupKind(std::uint16_t n, std::int16_t* store);
// The id of row j of directory entry n's run; 0 at the run's end and for n
// above 11.
std::uint16_t GetSettingGroupMember(std::uint16_t n, std::uint16_t j);
