// The field lists of the per-user UserSettingInfo record.
#include "vorldata/user_setting_fields.h"

#include <cstddef>

namespace vorl {
namespace {

// The value types of the fields.
constexpr std::uint16_t kInt32 = to_u16(SettingValueType::Int32);
// The field tables below hold plain 16-bit type numbers, so the enum values are converted once
// here.
constexpr std::uint16_t kUShort = to_u16(SettingValueType::UShort);
constexpr std::uint16_t kText = to_u16(SettingValueType::Text);
constexpr std::uint16_t kByte = to_u16(SettingValueType::Byte);

}  // namespace

using enum DDMID;

// The third column is a byte offset in the record and the fourth a size in bytes: the row at 2
// ends where the row at 4 begins. The None row ends the list and counts in the array size, so
// three fields need an array of 4.
const std::array<UserSettingField, 4> kUserSettingHeaderFields = {{
    {RecordVersion2, kUShort, 2, 2},
    {RecordVersion1, kUShort, 4, 2},
    {DeviceClass, kUShort, 6, 2},
    {None, 0, 0, 0},
}};

const std::array<UserSettingField, 6> kUserSettingFieldsA = {{
    {SecureUserId, kText, 74, 50},
    {SecureCode, kText, 124, 10},
    {MailboxNumber, kUShort, 134, 2},
    {MailboxName, kText, 136, 258},
    {SecureCodeEncoded, kText, 394, 34},
    {None, 0, 0, 0},
}};

// Rows run in offset order, with gaps before aligned fields: the byte at 624 ends at 625, but the
// next Int32 starts at 628.
const std::array<UserSettingField, 19> kUserSettingFieldsB = {{
    {AccountOwnerName, kText, 432, 66},
    {AccountUserName, kText, 498, 26},
    {AccountPassword, kText, 524, 34},
    {AccountOwnerText, kText, 558, 66},
    {AccountOwnerPrompt, kByte, 624, 1},
    {AccountPromptStartsFromDefaults, kInt32, 628, 4},
    {AccountMasked1, kInt32, 632, 4},
    {AccountMasked2, kInt32, 636, 4},
    {AccountOwnerKind, kUShort, 640, 2},
    {IdentityUserName, kText, 642, 66},
    {IdentityPassword, kText, 708, 34},
    {IdentityText3, kText, 742, 66},
    {AccountIdentityText, kText, 808, 50},
    {AccountIdentityPassword, kText, 858, 34},
    {IdentityIsAccount, kByte, 892, 1},
    {AccountName, kText, 894, 50},
    {AccountNamePassword, kText, 944, 34},
    {UserBlackAndWhiteOnly, kByte, 978, 1},
    {None, 0, 0, 0},
}};

// Returns a view of the rows before the first None row, 18 of the 19 above. It points into the
// caller's array, which must outlive it.
std::span<const UserSettingField> UserSettingFieldRows(std::span<const UserSettingField> list) {
  // The size is tested before the row, so an empty or unterminated list stops at its end.
  std::size_t n = 0;
  while (n < list.size() && list[n].setting != DDMID::None) ++n;
  return list.first(n);
}

}  // namespace vorl
