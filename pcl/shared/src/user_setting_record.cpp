// The UserSettingInfo layout and the upgrade of older layouts.
#include "pclshared/user_setting_record.h"

#include <cstring>

#include "vplat/bytes.h"

namespace {

// A field of the version-1 layout and its version-3 place.
struct V1Move {
  std::size_t from;
  std::size_t width;
  std::size_t to;
};
constexpr std::array<V1Move, 6> kV1Moves = {{
    {72, 66, 432},   // AccountOwnerName
    {138, 26, 498},  // AccountUserName
    {164, 50, 74},   // SecureUserId
    {214, 10, 124},  // SecureCode
    {224, 2, 134},   // MailboxNumber
    {226, 258, 136}, // MailboxName
}};
static_assert(kV1Moves.size() == 6);
constexpr std::size_t kV1Bytes = 226 + 258;

}  // namespace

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
      std::memcpy(record, stored.data(), kUserSettingInfoV2Bytes);
      return 1;
    case 1:
      if (stored.size() < kV1Bytes) return 0;
      for (const V1Move& m : kV1Moves) std::memcpy(record + m.to, stored.data() + m.from, m.width);
      return 1;
    default:
      return 0;
  }
}
