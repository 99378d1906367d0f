// Finishing positions: the rule matcher, the forward derivation of device
// values, and the reverse mappings back to the user's choice.
#include <gtest/gtest.h>

#include <cstdint>

#include "vorldata/finishing.h"

namespace vorl {
namespace {

constexpr std::uint16_t kStaple = 320;
constexpr std::uint16_t kPunch = 341;

TEST(MatchPositionRule, FirstMatchingRuleByKeyAndClassKind) {
  const PositionRule rules[] = {
      {1, 1, 10, 11},  // portrait, classes 1/4/16
      {1, 2, 20, 21},  // portrait, classes 2/8/32
      {2, 1, 30, 31},
      {1, 1, 40, 41},  // shadowed by the first rule
      {0, kPositionRuleEnd, 0, 0},
  };
  struct Case {
    std::uint16_t orientation, position_class, which;
    std::uint16_t status, value;
  };
  const Case cases[] = {
      {1, 1, kDeliverSecond, 0, 11},  {1, 4, kDeliverSecond, 0, 11}, {1, 16, kDeliverFirst, 0, 10},
      {1, 2, kDeliverSecond, 0, 21},  {1, 8, 7, 0, 20},              {1, 32, kDeliverFirst, 0, 20},
      {2, 4, kDeliverSecond, 0, 31},  {2, 8, kDeliverSecond, 1, 0},  // no landscape kind-2 rule
      {1, 0, kDeliverSecond, 1, 0},   {1, 3, kDeliverSecond, 1, 0},  {1, 64, kDeliverSecond, 1, 0},
      {3, 1, kDeliverSecond, 1, 0},   {0, 1, kDeliverSecond, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " class " << c.position_class);
    const PositionKey key{c.orientation, c.position_class};
    std::uint16_t out = 0;
    EXPECT_EQ(MatchPositionRule(c.which, rules, &key, &out), c.status);
    EXPECT_EQ(out, c.value);
  }
}

TEST(MatchPositionRule, FailsOnEmptyListUnknownKindAndNullArguments) {
  const PositionKey key{1, 1};
  std::uint16_t out = 0xAAAA;
  const PositionRule empty[] = {{1, kPositionRuleEnd, 5, 5}, {1, 1, 6, 6}};
  EXPECT_EQ(MatchPositionRule(kDeliverSecond, empty, &key, &out), 1);
  // A rule with the key but an unknown kind ends the walk, even before a match.
  const PositionRule bad_kind[] = {{1, 3, 7, 7}, {1, 1, 8, 8}, {0, kPositionRuleEnd, 0, 0}};
  EXPECT_EQ(MatchPositionRule(kDeliverSecond, bad_kind, &key, &out), 1);
  // With another key the unknown kind is passed over.
  const PositionRule other_key[] = {{2, 3, 7, 7}, {1, 1, 8, 9}, {0, kPositionRuleEnd, 0, 0}};
  EXPECT_EQ(MatchPositionRule(kDeliverSecond, other_key, &key, &out), 0);
  EXPECT_EQ(out, 9);
  out = 0xAAAA;
  EXPECT_EQ(MatchPositionRule(kDeliverSecond, nullptr, &key, &out), 1);
  EXPECT_EQ(MatchPositionRule(kDeliverSecond, other_key, nullptr, &out), 1);
  EXPECT_EQ(MatchPositionRule(kDeliverSecond, other_key, &key, nullptr), 1);
  EXPECT_EQ(out, 0xAAAA);
}

struct DeriveCase {
  std::uint16_t id, orientation, position_class, value;
  std::uint16_t status, device;
};

TEST(DeriveFinishingSetting, DeviceValuesByOrientationAndClass) {
  const DeriveCase cases[] = {
      {kStaple, 1, 4, 3, 0, 0x0101},   // rule set 1, portrait & kind 1
      {kStaple, 2, 4, 3, 0, 0x0303},   // rule set 1, landscape & kind 1
      {kStaple, 1, 2, 3, 0, 0x0303},
      {kStaple, 2, 32, 3, 0, 0x0101},
      {kStaple, 1, 1, 5, 0, 0x0404},   // rule set 2
      {kStaple, 1, 2, 7, 0, 0x0404},   // rule set 3, portrait & kind 2
      {kStaple, 2, 16, 1, 0, 0x0202},  // rule set 4, landscape & kind 1
      {kStaple, 1, 4, 4, 0, 0x0104},   // rule set 5 -> row 6
      {kStaple, 2, 4, 4, 0, 0x0103},   // rule set 5 -> row 5
      {kStaple, 1, 8, 2, 0, 0x0203},   // rule set 6 -> row 8
      {kStaple, 1, 8, 6, 0, 0x0104},   // rule set 7 -> row 6
      {kStaple, 2, 8, 8, 0, 0x0203},   // rule set 8 -> row 8
      {kStaple, 1, 4, 0, 0, 0},        // direct rows ignore orientation and class
      {kStaple, 3, 0, 9, 0, 0x0606},
      {kStaple, 7, 7, 10, 0, 0x0707},
      {kPunch, 2, 2, 4, 0, 0x0202},    // rule set 3, landscape & kind 2
      {kPunch, 1, 2, 4, 0, 0x0404},
      {kPunch, 1, 1, 2, 0, 0x0101},
      {kPunch, 1, 1, 1, 0, 0x0303},    // rule set 4, portrait & kind 1
      {kPunch, 2, 1, 5, 0, 0x0606},
      {kPunch, 1, 1, 0, 0, 0},
      {kStaple, 1, 0, 3, 1, 0},        // class 0 matches no rule
      {kStaple, 3, 4, 3, 1, 0},        // orientation 3 matches no rule
      {kStaple, 1, 4, 11, 1, 0},       // no row holds the value
      {kPunch, 1, 4, 6, 1, 0},
      {kPunch, 1, 4, 0xFFFF, 1, 0},    // the no-value marker is not a punch value
      {267, 1, 4, 3, 1, 0},            // only staple and punch derive
  };
  for (const DeriveCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " orientation " << c.orientation << " class "
                                    << c.position_class << " value " << c.value);
    const FinishingDerivation record{{c.orientation, c.position_class}, c.value};
    std::uint16_t device = 0;
    EXPECT_EQ(DeriveFinishingSetting(c.id, &record, &device), c.status);
    EXPECT_EQ(device, c.device);
  }
  std::uint16_t out = 0;
  EXPECT_EQ(DeriveFinishingSetting(kStaple, nullptr, &out), 1);
  const FinishingDerivation record{{1, 4}, 3};
  EXPECT_EQ(DeriveFinishingSetting(kStaple, &record, nullptr), 1);
}

TEST(MapLinkedSettingCode, MapsPositionCodes) {
  const std::uint16_t expected[] = {0, 3, 4, 3, 2, 1, 1, 4, 2};
  for (std::uint16_t v = 0; v < 9; ++v) {
    std::uint16_t out = 0xFFFF;
    ASSERT_TRUE(MapLinkedSettingCode(v, out)) << v;
    EXPECT_EQ(out, expected[v]) << v;
  }
  std::uint16_t out = 0xABCD;
  for (std::uint16_t v : {9, 10, 0x0100, 0xFFFF}) EXPECT_FALSE(MapLinkedSettingCode(v, out)) << v;
  EXPECT_EQ(out, 0xABCD);
}

TEST(MapFinishingPosition, DeviceValueBackToPositionChoice) {
  struct Case {
    std::uint16_t orientation, position_class, device;
    std::uint16_t status, value;
  };
  const Case cases[] = {
      {2, 2, 3, 0, 1},  {1, 2, 3, 0, 3},  {1, 1, 3, 0, 1},  {2, 16, 3, 0, 3},
      {1, 4, 1, 0, 6},  {1, 8, 1, 0, 5},  {2, 4, 1, 0, 5},  {2, 32, 1, 0, 6},
      {1, 4, 2, 0, 8},  {1, 2, 2, 0, 4},  {1, 1, 4, 0, 2},  {1, 2, 4, 0, 7},
      {3, 0, 0, 0, 0},  // 0 maps to 0 without rules
      {1, 0, 3, 1, 0},  {3, 4, 3, 1, 0},  {1, 4, 5, 1, 0},  {1, 4, 0xFFFF, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " class " << c.position_class
                                    << " device " << c.device);
    const FinishingReverseInput record{{c.orientation, c.position_class}, 0x5555, c.device};
    std::uint16_t out = 0;
    EXPECT_EQ(MapFinishingPosition(&record, &out), c.status);
    EXPECT_EQ(out, c.value);
  }
  std::uint16_t out = 0;
  EXPECT_EQ(MapFinishingPosition(nullptr, &out), 1);
}

TEST(MapStaplePunchPosition, DeviceValueBackToStapleOrPunch) {
  struct Case {
    std::uint16_t id, orientation, position_class, device;
    std::uint16_t status;
    std::int16_t value;
  };
  const Case cases[] = {
      {kStaple, 1, 4, 0x0101, 0, 3},  {kStaple, 2, 4, 0x0101, 0, 5},  {kStaple, 1, 2, 0x0404, 0, 7},
      {kStaple, 1, 4, 0x0606, 0, 9},  {kStaple, 3, 0, 0x0606, 0, 9},  {kPunch, 2, 8, 0x0606, 0, 5},
      {kStaple, 1, 1, 0x0707, 0, 10}, {kStaple, 1, 1, 0, 0, 0},       {kStaple, 2, 2, 0x0203, 0, 8},
      {kPunch, 2, 2, 0x0202, 0, 4},   {kPunch, 1, 2, 0x0404, 0, 4},   {kPunch, 1, 4, 0x0303, 0, 1},
      {kStaple, 1, 0, 0x0101, 1, 0},  {kStaple, 3, 4, 0x0101, 1, 0},  {kStaple, 1, 4, 0x0102, 1, 0},
      {kPunch, 1, 4, 0x0103, 1, 0},   // a staple-only device value
      {kPunch, 1, 4, 0xFFFF, 1, 0},   // the no-value marker is no device value
      {kPunch, 1, 4, 0x0707, 1, 0},   {267, 1, 4, 0x0101, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " orientation " << c.orientation << " class "
                                    << c.position_class << " device 0x" << std::hex << c.device);
    const FinishingReverseInput record{{c.orientation, c.position_class}, 0, c.device};
    std::int16_t out = 0;
    EXPECT_EQ(MapStaplePunchPosition(c.id, &record, &out), c.status);
    EXPECT_EQ(out, c.value);
  }
  std::int16_t out = 0;
  EXPECT_EQ(MapStaplePunchPosition(kStaple, nullptr, &out), 1);
}

// Deriving a device value and mapping it back gives the choice again, for
// every choice, orientation and class.
TEST(Finishing, ForwardThenReverseGivesTheChoiceBack) {
  const std::uint16_t classes[] = {1, 2, 4, 8, 16, 32};
  struct Column {
    std::uint16_t id;
    std::uint16_t values[11];
    int count;
  };
  const Column columns[] = {{kStaple, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 11}, {kPunch, {0, 1, 2, 3, 4, 5}, 6}};
  for (const Column& col : columns) {
    for (int i = 0; i < col.count; ++i) {
      for (std::uint16_t orientation : {1, 2}) {
        for (std::uint16_t cls : classes) {
          const std::uint16_t v = col.values[i];
          SCOPED_TRACE(testing::Message() << "id " << col.id << " value " << v << " orientation " << orientation
                                          << " class " << cls);
          const FinishingDerivation forward{{orientation, cls}, v};
          std::uint16_t device = 0;
          ASSERT_EQ(DeriveFinishingSetting(col.id, &forward, &device), 0);
          const FinishingReverseInput back{{orientation, cls}, 0, device};
          std::int16_t again = -1;
          ASSERT_EQ(MapStaplePunchPosition(col.id, &back, &again), 0);
          EXPECT_EQ(again, static_cast<std::int16_t>(v));
        }
      }
    }
  }
}

}  // namespace
}  // namespace vorl
