// The UserSettingInfo layout, its field lists and the upgrade of older
// layouts.
#include "user_setting_record.h"

#include <cstring>

#include "vplat/bytes.h"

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
constexpr std::array<V1Move, 6> kV1Moves = {{
    {72, 66, 432},   // setting 5150
    {138, 26, 498},  // setting 5148
    {164, 50, 74},   // setting 5129
    {214, 10, 124},  // setting 5130
    {224, 2, 134},   // setting 5146
    {226, 258, 136}, // setting 5147
}};
static_assert(kV1Moves.size() == 6);
constexpr std::size_t kV1Bytes = 226 + 258;

}  // namespace

const std::array<UserSettingField, 4> kUserSettingHeaderFields = {{
    {8203, kUShort, 2, 2},
    {8204, kUShort, 4, 2},
    {5137, kUShort, 6, 2},
    {0, 0, 0, 0},
}};

const std::array<UserSettingField, 6> kUserSettingFieldsA = {{
    {5129, kText, 74, 50},
    {5130, kText, 124, 10},
    {5146, kUShort, 134, 2},
    {5147, kText, 136, 258},
    {5159, kText, 394, 34},
    {0, 0, 0, 0},
}};

const std::array<UserSettingField, 19> kUserSettingFieldsB = {{
    {5150, kText, 432, 66},
    {5148, kText, 498, 26},
    {5161, kText, 524, 34},
    {5167, kText, 558, 66},
    {5165, kByte, 624, 1},
    {5169, kInt32, 628, 4},
    {5171, kInt32, 632, 4},
    {5173, kInt32, 636, 4},
    {5178, kUShort, 640, 2},
    {5174, kText, 642, 66},
    {5175, kText, 708, 34},
    {5176, kText, 742, 66},
    {5180, kText, 808, 50},
    {5182, kText, 858, 34},
    {5183, kByte, 892, 1},
    {5184, kText, 894, 50},
    {5185, kText, 944, 34},
    {5186, kByte, 978, 1},
    {0, 0, 0, 0},
}};

std::span<const UserSettingField> UserSettingFieldRows(std::span<const UserSettingField> list) {
  std::size_t n = 0;
  while (n < list.size() && list[n].setting != 0) ++n;
  return list.first(n);
}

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
