// The UserSettingInfo layout, its field lists and the upgrade of older
// layouts.
#include "user_setting_record.h"

#include <cstring>

#include "vplat/bytes.h"

using vorl::DDMID;

namespace {

// SettingValueType numbers used by the lists.
constexpr std::uint16_t kInt32 = 1;
constexpr std::uint16_t kUShort = 3;
constexpr std::uint16_t kText = 6;
constexpr std::uint16_t kByte = 8;

// A field of the version-1 layout and its version-3 place.
struct V1Move {
  std::size_t from;
  std::size_t width;
  std::size_t to;
};
// The account names move up by 360 bytes (72 to 432) and the secure and mailbox fields down by 90
// (164 to 74). Targets and widths must agree with the rows for the same settings in the field
// lists below.
constexpr std::array<V1Move, 6> kV1Moves = {{
    {72, 66, 432},   // AccountOwnerName
    {138, 26, 498},  // AccountUserName
    {164, 50, 74},   // SecureUserId
    {214, 10, 124},  // SecureCode
    {224, 2, 134},   // MailboxNumber
    {226, 258, 136}, // MailboxName
}};
static_assert(kV1Moves.size() == 6);
// The end of the last version-1 field, 484, is the shortest record from which each move can be
// read.
constexpr std::size_t kV1Bytes = 226 + 258;

}  // namespace

using enum DDMID;

// Each row gives the setting, its value type, its byte offset in the record and its width in
// bytes. The None row ends the list. Offset 0 has no row: it holds the layout version that
// UpgradeUserSettingInfo reads.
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

// The skipped bytes, 625 to 627 and 893, keep the wider fields after a one-byte value aligned.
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

// Cuts the list before its None row, so the four header rows give three. A list without that row
// is returned whole. The result points into the caller's array and must not outlive it.
std::span<const UserSettingField> UserSettingFieldRows(std::span<const UserSettingField> list) {
  std::size_t n = 0;
  while (n < list.size() && list[n].setting != DDMID::None) ++n;
  return list.first(n);
}

// Each size check comes before its copy, so a result of 0 leaves `record` untouched. The two
// buffers must not overlap.
int UpgradeUserSettingInfo(std::span<const std::uint8_t> stored, std::uint8_t* record) {
  if (!record || stored.size() < 2) return 0;
  const std::uint16_t version = vbytes::load_u16(stored.data());
  switch (version) {
    case 3:
      if (stored.size() < kUserSettingInfoBytes) return 0;
      std::memcpy(record, stored.data(), kUserSettingInfoBytes);
      return 1;
    case 2:
      if (stored.size() < kUserSettingInfoV2Bytes) return 0;
      // The version word is copied along, so `record` still says 2 afterwards; bytes beyond the
      // version-2 size keep what the caller had there.
      std::memcpy(record, stored.data(), kUserSettingInfoV2Bytes);
      return 1;
    case 1:
      if (stored.size() < kV1Bytes) return 0;
      // Only the six fields are written. The version word, the header fields and everything else
      // in `record` stay as the caller prepared them.
      for (const V1Move& m : kV1Moves) std::memcpy(record + m.to, stored.data() + m.from, m.width);
      return 1;
    default:
      return 0;
  }
}
