// The UserSettingInfo record: the 980-byte per-user record (layout version
// 3) of the settings that belong to a user rather than to a document (user
// and account names, mailbox and owner texts, job-owner switches). The same
// bytes live in the registry, in chunked printer data and in memory.
//
// Text fields are UTF-16 with a terminator inside their width. A field named
// after a setting holds that setting's value of the PrinterDataRecord; the
// field lists of vorldata (vorldata/user_setting_fields.h) drive copying
// between the two. This part has no dependencies, so that vorldata links the
// same layout and upgrade.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::size_t kUserSettingInfoBytes = 980;
inline constexpr std::uint16_t kUserSettingInfoVersion = 3;
inline constexpr std::size_t kUserSettingInfoV2Bytes = 556;

// Offsets of the record's fixed parts.
inline constexpr std::size_t kUsiVersionOffset = 0;
inline constexpr std::size_t kUsiModelNameOffset = 8;
inline constexpr std::size_t kUsiModelNameBytes = 64;  // 32 UTF-16 characters with the terminator
inline constexpr std::size_t kUsiSectionALengthOffset = 72;
inline constexpr std::size_t kUsiSectionAOffset = 74;
inline constexpr std::uint16_t kUsiSectionALength = 354;
inline constexpr std::size_t kUsiSectionBLengthOffset = 428;
inline constexpr std::size_t kUsiSectionBOffset = 432;
inline constexpr std::uint16_t kUsiSectionBLength = 548;
// Byte 978 holds UserBlackAndWhiteOnly; byte 979 bit 31 of the PrinterDataRecord's
// flag word of LargeCapacityFeeder-LastDeviceOption (LastDeviceOption).
inline constexpr std::size_t kUsiUserInfoFlagOffset = 978;
inline constexpr std::size_t kUsiRecordFlagBitOffset = 979;
static_assert(kUsiSectionAOffset + kUsiSectionALength == kUsiSectionBLengthOffset);
static_assert(kUsiSectionBOffset + kUsiSectionBLength == kUserSettingInfoBytes);

// Copies a stored record of any layout over `record` (980 bytes): version 3
// copies all 980 bytes, version 2 its 556 bytes over the start (both with the
// stored version word), version 1 moves its six fields to their version-3
// places. `stored` holds the stored bytes; a record shorter than its layout
// is refused. 1 on success; 0 for another version, a short record or null
// arguments (the record is then unchanged).
int UpgradeUserSettingInfo(std::span<const std::uint8_t> stored, std::uint8_t* record);
