// The fields of the per-user UserSettingInfo record that hold settings of
// the printer's PrinterDataRecord: which setting, of which value type, lies
// where in the 980-byte record. vorldata's tools and the common library copy
// settings between the two records by these lists.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "vorldata/setting_ids.h"

namespace vorl {

// One field: the setting, its value type (SettingValueType), its place in
// the record and its width in bytes. A list ends with a zero row.
struct UserSettingField {
  DDMID setting;
  std::uint16_t type;
  std::uint64_t offset;
  std::uint64_t size;
};

// The header list (RecordVersion2, RecordVersion1, DeviceClass), list A
// (SecureUserId ... SecureCodeEncoded) and list B (AccountOwnerName ...
// UserBlackAndWhiteOnly), each with its end row.
extern const std::array<UserSettingField, 4> kUserSettingHeaderFields;
extern const std::array<UserSettingField, 6> kUserSettingFieldsA;
extern const std::array<UserSettingField, 19> kUserSettingFieldsB;

// The field rows of a list without its end row.
[[nodiscard]] std::span<const UserSettingField> UserSettingFieldRows(std::span<const UserSettingField> list);

}  // namespace vorl
