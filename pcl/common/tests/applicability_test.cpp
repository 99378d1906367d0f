// Settings read through the applicability rules: what reads as zero under
// the colour mode (270), setting 271 and setting 293, the fixed readings of
// 346 and 8205, and the answers for failed reads.
#include <gtest/gtest.h>

#include "applicability.h"
#include "settings_access.h"
#include "settings_fixture.h"

namespace {

class ApplicabilityTest : public SettingsModelTest {
 protected:
  std::uint64_t Read(std::uint16_t id) { return GetApplicableValue(block_.data(), record_.data(), id, 0); }
};

TEST_F(ApplicabilityTest, GoverningSettingsDecideWhatReadsAsZero) {
  const struct {
    const char* what;
    std::uint16_t id;
    std::uint32_t stored;
    std::uint32_t colour_mode;  // 270
    std::uint32_t s271;
    std::uint32_t s293;
    std::uint64_t expected;
  } cases[] = {
      {"273 with 293 = 2", 273, 0x12345678, 0, 0, 2, 0x12345678},
      {"273 with 293 = 3", 273, 0x12345678, 0, 0, 3, 0},
      {"275 with 293 = 4", 275, 40, 1, 0, 4, 40},  // greyscale does not matter for 273-277
      {"275 with 293 = 1", 275, 40, 0, 0, 1, 0},
      {"278 in greyscale, whatever 293 holds", 278, 7, 1, 0, 4, 0},
      {"278 in colour with 293 = 4", 278, 7, 0, 0, 4, 7},
      {"278 in colour with 293 = 1", 278, 7, 2, 0, 1, 0},
      {"291 in colour with 293 = 2", 291, 9, 2, 0, 2, 9},
      {"393 in colour", 393, 0x0300, 2, 0, 0, 0x0300},  // the second byte of the word at 356
      {"393 in greyscale", 393, 0x0300, 1, 0, 0, 0},
      {"454 in greyscale", 454, 5, 1, 0, 0, 5},
      {"454 in colour", 454, 5, 2, 0, 0, 0},
      {"1308 in colour", 1308, 1, 0, 0, 0, 0},
      {"1307 with 271's low byte 8", 1307, 1, 0, 0x0308, 0, 1},
      {"1307 with 271 = 0x0807", 1307, 1, 0, 0x0807, 0, 0},
      {"12 always applies", 12, 11, 1, 0, 1, 11},
      {"292 always applies", 292, 2, 1, 0, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill(block_.begin(), block_.end(), 0);
    SetNumber(c.id, c.stored);
    SetNumber(270, c.colour_mode);
    SetNumber(271, c.s271);
    SetNumber(293, c.s293);
    EXPECT_EQ(Read(c.id), c.expected);
    EXPECT_EQ(GetSettingApplicability(c.id, block_.data(), record_.data()),
              c.expected == c.stored ? kSettingApplies : kSettingDoesNotApply);
  }
}

TEST_F(ApplicabilityTest, FixedReadingsOf346And8205) {
  SetNumber(346, 3);
  SetNumber(20, 300);
  EXPECT_EQ(Read(346), 0u);
  SetNumber(20, 600);
  EXPECT_EQ(Read(346), 3u);

  SetNumber(8205, 0x00112233);
  SetNumber(336, 1);
  EXPECT_EQ(Read(8205), 0x01010802u);
  SetNumber(336, 0);
  EXPECT_EQ(Read(8205), 0x00112233u);
  // 8205 lives in the printer's record: without it the read fails.
  EXPECT_EQ(GetApplicableValue(block_.data(), nullptr, 8205, 0), kApplicableValueFailed);
}

TEST_F(ApplicabilityTest, TextsThatDoNotApplyReadAsNull) {
  SetText(1832, u"Job name");
  SetNumber(293, 2);
  const std::uint64_t pointer = Read(1832);
  ASSERT_NE(pointer, 0u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(pointer))), u"Job name");
  SetNumber(293, 1);
  EXPECT_EQ(Read(1832), 0u);
}

TEST_F(ApplicabilityTest, FailedReads) {
  // The setting's own read: a record setting without the record.
  EXPECT_EQ(GetApplicableValue(block_.data(), nullptr, 0x1401, 0), kApplicableValueFailed);
  // A governing setting that cannot be read.
  EXPECT_EQ(GetSettingApplicability(278, nullptr, record_.data()), kGoverningReadFailed);
  EXPECT_EQ(GetSettingApplicability(1307, nullptr, record_.data()), kGoverningReadFailed);
  // A setting outside the table needs no governing read.
  EXPECT_EQ(GetSettingApplicability(12, nullptr, nullptr), kSettingApplies);
  // Missing outputs.
  std::uint16_t type = 0;
  std::int32_t size = 0;
  std::uint8_t slot[8] = {};
  EXPECT_EQ(ReadApplicableValue(12, block_.data(), record_.data(), nullptr, &size, slot), kApplicableReadFailed);
  EXPECT_EQ(ReadApplicableValue(12, block_.data(), record_.data(), &type, nullptr, slot), kApplicableReadFailed);
  EXPECT_EQ(ReadApplicableValue(12, block_.data(), record_.data(), &type, &size, nullptr), kApplicableReadFailed);
}

}  // namespace
