// Settings read through the applicability rules: what reads as zero under
// the colour mode, the colour settings choice and the colour management, the
// fixed readings of the high-resolution option and the protocol version, and
// the answers for failed reads.
#include <gtest/gtest.h>

#include "pclcommon/settings/applicability.h"
#include "pclcommon/settings/settings_access.h"
#include "settings_fixture.h"

using vorl::DDMID;

namespace {

class ApplicabilityTest : public SettingsModelTest {
 protected:
  std::uint64_t Read(DDMID id) { return GetApplicableValue(block_.data(), record_.data(), id, 0); }
};

TEST_F(ApplicabilityTest, GoverningSettingsDecideWhatReadsAsZero) {
  const struct {
    const char* what;
    DDMID id;
    std::uint32_t stored;
    std::uint32_t colour_mode;  // 270
    std::uint32_t s271;
    std::uint32_t s293;
    std::uint64_t expected;
  } cases[] = {
      {"273 with 293 = 2", DDMID::AdjustedObjectKinds, 0x12345678, 0, 0, 2, 0x12345678},
      {"273 with 293 = 3", DDMID::AdjustedObjectKinds, 0x12345678, 0, 0, 3, 0},
      {"275 with 293 = 4", DDMID::TextBrightness, 40, 1, 0, 4, 40},  // greyscale does not matter for 273-277
      {"275 with 293 = 1", DDMID::TextBrightness, 40, 0, 0, 1, 0},
      {"278 in greyscale, whatever 293 holds", DDMID::Saturation, 7, 1, 0, 4, 0},
      {"278 in colour with 293 = 4", DDMID::Saturation, 7, 0, 0, 4, 7},
      {"278 in colour with 293 = 1", DDMID::Saturation, 7, 2, 0, 1, 0},
      {"291 in colour with 293 = 2", DDMID::ColorEngineMode, 9, 2, 0, 2, 9},
      {"393 in colour", DDMID::CyanBalanceMiddle, 0x0300, 2, 0, 0, 0x0300},  // the second byte of the word at 356
      {"393 in greyscale", DDMID::CyanBalanceMiddle, 0x0300, 1, 0, 0, 0},
      {"454 in greyscale", DDMID::PureBlackGray, 5, 1, 0, 0, 5},
      {"454 in colour", DDMID::PureBlackGray, 5, 2, 0, 0, 0},
      {"1308 in colour", DDMID::PureBlackGrayTextFlag, 1, 0, 0, 0, 0},
      {"1307 with 271's low byte 8", DDMID::ColorChoiceOption, 1, 0, 0x0308, 0, 1},
      {"1307 with 271 = 0x0807", DDMID::ColorChoiceOption, 1, 0, 0x0807, 0, 0},
      {"12 always applies", DDMID::Copies, 11, 1, 0, 1, 11},
      {"292 always applies", DDMID::FontSubstitution, 2, 1, 0, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill(block_.begin(), block_.end(), 0);
    SetNumber(c.id, c.stored);
    SetNumber(DDMID::ColorMode, c.colour_mode);
    SetNumber(DDMID::ColorSettingsChoice, c.s271);
    SetNumber(DDMID::ColorManagement, c.s293);
    EXPECT_EQ(Read(c.id), c.expected);
    EXPECT_EQ(GetSettingApplicability(c.id, block_.data(), record_.data()),
              c.expected == c.stored ? kSettingApplies : kSettingDoesNotApply);
  }
}

TEST_F(ApplicabilityTest, FixedReadingsOf346And8205) {
  SetNumber(DDMID::HighResolutionOption, 3);
  SetNumber(DDMID::PrintQuality, 300);
  EXPECT_EQ(Read(DDMID::HighResolutionOption), 0u);
  SetNumber(DDMID::PrintQuality, 600);
  EXPECT_EQ(Read(DDMID::HighResolutionOption), 3u);

  SetNumber(DDMID::ProtocolVersion, 0x00112233);
  SetNumber(DDMID::JobCopyFile, 1);
  EXPECT_EQ(Read(DDMID::ProtocolVersion), 0x01010802u);
  SetNumber(DDMID::JobCopyFile, 0);
  EXPECT_EQ(Read(DDMID::ProtocolVersion), 0x00112233u);
  // 8205 lives in the printer's record: without it the read fails.
  EXPECT_EQ(GetApplicableValue(block_.data(), nullptr, DDMID::ProtocolVersion, 0), kApplicableValueFailed);
}

TEST_F(ApplicabilityTest, TextsThatDoNotApplyReadAsNull) {
  SetText(DDMID::TextGraphicsProfile, u"Job name");
  SetNumber(DDMID::ColorManagement, 2);
  const std::uint64_t pointer = Read(DDMID::TextGraphicsProfile);
  ASSERT_NE(pointer, 0u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(pointer))), u"Job name");
  SetNumber(DDMID::ColorManagement, 1);
  EXPECT_EQ(Read(DDMID::TextGraphicsProfile), 0u);
}

TEST_F(ApplicabilityTest, FailedReads) {
  // The setting's own read: a record setting without the record.
  EXPECT_EQ(GetApplicableValue(block_.data(), nullptr, DDMID::OwnerName, 0), kApplicableValueFailed);
  // A governing setting that cannot be read.
  EXPECT_EQ(GetSettingApplicability(DDMID::Saturation, nullptr, record_.data()), kGoverningReadFailed);
  EXPECT_EQ(GetSettingApplicability(DDMID::ColorChoiceOption, nullptr, record_.data()), kGoverningReadFailed);
  // A setting outside the table needs no governing read.
  EXPECT_EQ(GetSettingApplicability(DDMID::Copies, nullptr, nullptr), kSettingApplies);
  // Missing outputs.
  std::uint16_t type = 0;
  std::int32_t size = 0;
  std::uint8_t slot[8] = {};
  EXPECT_EQ(ReadApplicableValue(DDMID::Copies, block_.data(), record_.data(), nullptr, &size, slot),
            kApplicableReadFailed);
  EXPECT_EQ(ReadApplicableValue(DDMID::Copies, block_.data(), record_.data(), &type, nullptr, slot),
            kApplicableReadFailed);
  EXPECT_EQ(ReadApplicableValue(DDMID::Copies, block_.data(), record_.data(), &type, &size, nullptr),
            kApplicableReadFailed);
}

}  // namespace
