// Repair passes over the sample model's settings: a conflict of the current
// settings is handed to the caller to repair, and a setting whose repair does
// not hold is reported in the "Default Set Err" box after its third pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pclcommon/constraints/setting_repair.h"
#include "pclcommon/defaults/default_settings.h"
#include "settings_fixture.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"
#include "vplat/message_box_services.h"

using vorl::DDMID;

namespace {

class SettingRepairTest : public SettingsModelTest {
 protected:
  void SetUp() override {
    SettingsModelTest::SetUp();
    StartWithSampleDefaults();
    if (HasFatalFailure()) return;
    list_ = AllocDefaultRepairList();
    ASSERT_NE(list_, nullptr);
    vplat::clear_message_boxes();
  }
  void TearDown() override {
    GlobalFree(list_);
    vplat::clear_message_boxes();
    SettingsModelTest::TearDown();
  }
  // One pass; the settings it hands out land in `changes`.
  int Pass(std::vector<std::uint16_t>& changes) {
    std::uint16_t* ids = reinterpret_cast<std::uint16_t*>(0x1);  // overwritten by every pass
    const int r = ResolveSettingDefaults(resources_, printer_, model_, block_.data(), record_.data(), &ids, owner_,
                                         list_, &last_);
    changes.clear();
    for (const std::uint16_t* p = ids; p && *p; ++p) changes.push_back(*p);
    if (ids) GlobalFree(ids);
    return r;
  }
  // An envelope printed on both sides: the sample's rules want envelopes
  // one-sided.
  void MakeEnvelopeConflict() {
    SetNumber(DDMID::PaperSize, 20);  // Envelope #10
    SetNumber(DDMID::Duplex, 2);  // long edge
  }

  RepairListEntry* list_ = nullptr;
  DDMID last_ = DDMID::None;
  HWND owner_ = reinterpret_cast<HWND>(0x5A5A);
};

TEST_F(SettingRepairTest, DefaultsNeedNoRepair) {
  std::vector<std::uint16_t> changes;
  EXPECT_EQ(Pass(changes), 1);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(last_, DDMID::None);
  EXPECT_TRUE(vplat::message_boxes().empty());
}

TEST_F(SettingRepairTest, AConflictIsHandedOutAndRepairedByDefaults) {
  MakeEnvelopeConflict();
  std::vector<std::uint16_t> changes;
  ASSERT_EQ(Pass(changes), 2);
  // The envelope's own rule is met first: it wants the duplex off.
  EXPECT_EQ(last_, DDMID::PaperSize);
  EXPECT_EQ(changes, SettingIds({DDMID::Duplex, DDMID::PaperSize}));
  // The caller puts the settings taking part back to their defaults.
  for (std::uint16_t id : changes)
    ASSERT_EQ(ApplySettingDefault(model_, block_.data(), vorl::to_ddmid(id), record_.data()), 1);
  EXPECT_EQ(Pass(changes), 1);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(list_[0].id, DDMID::None);
  EXPECT_TRUE(vplat::message_boxes().empty());
}

TEST_F(SettingRepairTest, ARepairThatDoesNotHoldIsRecordedThenReported) {
  MakeEnvelopeConflict();
  std::vector<std::uint16_t> changes;
  // The caller's repair does not take: the same setting needs it every pass.
  ASSERT_EQ(Pass(changes), 2);
  EXPECT_EQ(list_[0].id, DDMID::None);
  ASSERT_EQ(Pass(changes), 2);  // the second pass in a row: recorded
  EXPECT_EQ(list_[0].id, DDMID::PaperSize);
  EXPECT_EQ(list_[0].flag, 1);
  // The envelope's rule has its other side, two-sided printing on an
  // envelope: its repair is tried next, and recorded in turn.
  ASSERT_EQ(Pass(changes), 2);
  EXPECT_EQ(last_, DDMID::Duplex);
  ASSERT_EQ(Pass(changes), 2);
  EXPECT_EQ(list_[1].id, DDMID::Duplex);
  EXPECT_TRUE(vplat::message_boxes().empty());

  ASSERT_EQ(Pass(changes), -1);  // both recorded and needing repair again
  EXPECT_TRUE(changes.empty());
  const auto boxes = vplat::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Default Set Err");
  EXPECT_EQ(boxes[0].text, u"DDMID = 0x8: this setting could not be given a value that the other settings allow.");
  EXPECT_EQ(boxes[0].type, 0x10u);  // the error icon
  EXPECT_EQ(boxes[0].owner, owner_);

  // Repaired at last: the flags of a new pass start clear.
  SetNumber(DDMID::Duplex, 1);
  EXPECT_EQ(Pass(changes), 1);
  EXPECT_EQ(list_[0].flag, 0);
  EXPECT_EQ(list_[0].id, DDMID::PaperSize);
  EXPECT_EQ(list_[1].flag, 0);
}

TEST_F(SettingRepairTest, ARepairOfAnotherSettingBetweenIsNoRepeat) {
  MakeEnvelopeConflict();
  std::vector<std::uint16_t> changes;
  ASSERT_EQ(Pass(changes), 2);
  last_ = DDMID::Orientation;  // as if another setting had been repaired in between
  ASSERT_EQ(Pass(changes), 2);
  EXPECT_EQ(list_[0].id, DDMID::None);
  EXPECT_EQ(last_, DDMID::PaperSize);
}

TEST_F(SettingRepairTest, Failures) {
  std::uint16_t* ids = nullptr;
  EXPECT_EQ(ResolveSettingDefaults(resources_, printer_, model_, block_.data(), record_.data(), &ids, owner_,
                                   nullptr, &last_),
            -1);
  {
    vplat::ScopedFailure f("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(ResolveSettingDefaults(resources_, printer_, model_, block_.data(), record_.data(), &ids, owner_,
                                     list_, &last_),
              -1);
    EXPECT_EQ(ids, nullptr);
  }
  // A full repair list leaves no room to record a setting.
  // Placeholders that name no setting the repair meets.
  for (int i = 0; i < kRepairListEntries; ++i)
    list_[i] = RepairListEntry{vorl::to_ddmid(static_cast<std::uint16_t>(1000 + i)), 0};
  MakeEnvelopeConflict();
  last_ = DDMID::PaperSize;
  EXPECT_EQ(ResolveSettingDefaults(resources_, printer_, model_, block_.data(), record_.data(), &ids, owner_,
                                   list_, &last_),
            -1);
  EXPECT_EQ(ids, nullptr);
}

}  // namespace
