// The per-user UserSettingInfo record (pclshared/user_setting_record.h) and
// its two stores: the value "UserSettingInfo" of the printer's per-user key,
// and chunked printer data "UserSettingInfo". The property sheets read and write
// it; its fields are copied from and into the printer's PrinterDataRecord
// through the setting access by id.
#pragma once

#include <cstdint>

#include "pclshared/user_setting_record.h"
#include "vplat/windows.h"

inline constexpr const WCHAR* kUserSettingInfoValue = u"UserSettingInfo";

// Where ReadUserSettingInfo reads and WriteUserSettingInfo writes.
inline constexpr int kUserSettingInfoFromPrinterData = 3;  // chunked printer data only
inline constexpr int kUserSettingInfoWhole = 0;            // the per-user value, whole
inline constexpr int kUserSettingInfoSectionB = 1;         // the per-user value, only section B changes
inline constexpr int kUserSettingInfoSectionA = 2;         // the per-user value, only section A changes

// Builds the record (980 bytes) from the PrinterDataRecord: clears it, sets
// version 3 and the section lengths, copies every setting of the header list,
// list A and list B (numbers at their width, texts cut to their field), the
// model name of the printer's model database and byte 979. 1 on success; 0
// as soon as a setting or the model name cannot be read (the record stays
// partly filled).
[[nodiscard]] int ExtractUserSettingInfo(HANDLE printer, void* printer_data, std::uint8_t* record);

// Writes the default values into the fields of sections A and B (version,
// header, model name and lengths are not touched): the text of resource
// string 5052 into AccountOwnerName and IdentityUserName, empty texts into the other text
// fields, 1 into settings 5169, 5171 and 5173, 0 into the other numbers and
// into bytes 978 and 979. When the printer's stored PrinterDataRecord can be
// read, byte 978 becomes its GetUserInfoFlag. 1.
int FillDefaultUserSettingInfo(HANDLE printer, std::uint8_t* record);

// True when BlackAndWhiteOnly is 1, or it is 0 and UserBlackAndWhiteOnly is 1; false
// otherwise and when either cannot be read.
[[nodiscard]] bool GetUserInfoFlag(void* printer_data);

// Reads the stored record: source 3 from chunked printer data; any other
// source from the per-user value, falling back to chunked printer data when
// the printer has no identity, key or value. The record gets version 3, the
// section lengths and the defaults, and then the stored record over them
// (UpgradeUserSettingInfo; a stored record of another version leaves the
// defaults). 0 only when the model database or its per-user path cannot be
// read; a record of defaults counts as success.
[[nodiscard]] int ReadUserSettingInfo(HANDLE printer, std::uint8_t* record, int source);

// Writes the record: mode 3 as chunked printer data; mode 0 as the per-user
// value; modes 1 and 2 (any other mode acts as 2) first read the stored
// per-user record and, when there is one, copy its section A (mode 1) or B
// (mode 2) over the caller's record, for the length in the caller's record
// but at most the section's size, so that only the other section changes
// (the caller's record is changed in place). Without a stored record the
// caller's record is written whole. 1 when the value was written.
[[nodiscard]] int WriteUserSettingInfo(HANDLE printer, std::uint8_t* record, int mode);

// Writes the fields of list A and list B into the PrinterDataRecord (mode 1:
// list B only; modes 2 and 3: list A only; any other mode both). Before
// UserBlackAndWhiteOnly the stored record (ReadUserSettingInfo, source 0) is compared
// with the PrinterDataRecord's LastDeviceOption: when its byte 979 differs, the
// caller's record gets that bit in byte 979 and GetUserInfoFlag in byte 978,
// and so does the read record, which is written back as the per-user value.
// 0 at the first setting that cannot be written, else 1.
[[nodiscard]] int ApplyUserSettingInfo(HANDLE printer, void* printer_data, std::uint8_t* record, int mode);
