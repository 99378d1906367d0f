// Default settings of the sample model: the descriptor groups, the DEVMODE
// and record heads as bytes, a setting of each group, the administrator
// policy's defaults and enforced values, validation, and the two mended
// faults: a failed group fails the build, and a policy default of a setting
// the model gives no default is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "byte_compare.h"
#include "defaults/settings_model_hooks.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/model/policy_file.h"
#include "pclcommon/settings/settings_access.h"
#include "settings_fixture.h"
#include "vplat/bytes.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"

using vorl::DDMID;

namespace {

using vtest::Bytes;
using vtest::hex;

constexpr const char16_t* kPrinter = u"Office Colour";

class DefaultSettingsTest : public SettingsModelTest {
 protected:
  void SetUp() override {
    SettingsModelTest::SetUp();
    SetFact(vplat::fact::kCountry, "49");  // A4 country
  }
  int Build(const WCHAR* name = kPrinter) {
    return BuildDefaultSettings(model_, block_.data(), record_.data(), name);
  }
  Bytes BlockBytes(std::size_t offset, std::size_t n) const {
    return Bytes(block_.begin() + static_cast<std::ptrdiff_t>(offset),
                 block_.begin() + static_cast<std::ptrdiff_t>(offset + n));
  }
  Bytes RecordBytes(std::size_t offset, std::size_t n) const {
    return Bytes(record_.begin() + static_cast<std::ptrdiff_t>(offset),
                 record_.begin() + static_cast<std::ptrdiff_t>(offset + n));
  }
};

TEST_F(DefaultSettingsTest, DescriptorGroupsFollowTheSettingTable) {
  const DescriptorEntry* e = FindDefaultDescriptor(DDMID::DeviceName);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->descriptor, nullptr);
  EXPECT_EQ(e->descriptor->operations, 31u);
  EXPECT_NE(e->descriptor->handler, nullptr);

  e = FindDefaultDescriptor(DDMID::WatermarkName);  // a member without a descriptor: the model's default
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->descriptor, nullptr);
  e = FindDefaultDescriptor(DDMID::SettingsInUserStore);  // a constant that is not used, no handler
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->descriptor->operations, 0u);
  EXPECT_EQ(e->descriptor->handler, nullptr);
  EXPECT_NE(e->descriptor->constant, nullptr);

  using enum DDMID;
  const DDMID no_row = vorl::nth_id(JobCopyFile, 1);  // 0x0151
  for (DDMID excluded : {PrintQuality, YResolution, WatermarkFont, WatermarkFontUnderline, JobText,
                         vorl::nth_id(AnnotationFontUnderline, 3), SelectedFavourite, PrinterReportedValues,
                         vorl::printer_reported_value(vorl::kPrinterReportedValues - 1), vorl::tray_paper_width(0),
                         vorl::tray_paper_length(vorl::kTrayRecords - 1), no_row, StampAdd})
    EXPECT_EQ(FindDefaultDescriptor(excluded), nullptr) << std::hex << vorl::to_u16(excluded);
  for (DDMID member : {FormName, WatermarkFontFace, AnnotationFontItalic, ResolutionFollowsColor,
                             CustomPaperWidth1, vorl::tray_media(vorl::kTrayRecords - 1), CustomMediaName1,
                             vorl::to_ddmid(vorl::kDevmodeFlagLast)})
    EXPECT_NE(FindDefaultDescriptor(member), nullptr) << std::hex << vorl::to_u16(member);

  const DescriptorEntry* entries = nullptr;
  std::uint16_t count = 0;
  std::int16_t store = -1;
  ASSERT_TRUE(GetDescriptorGroup(4, &entries, &count, &store));
  EXPECT_EQ(count, 23);  // 0x0001-0x0019 without 0x0014 and 0x0015
  EXPECT_EQ(store, 0);
  EXPECT_EQ(entries[0].id, DDMID::DeviceName);
  EXPECT_EQ(entries[22].id, DDMID::DitherType);
  ASSERT_TRUE(GetDescriptorGroup(11, &entries, &count, &store));
  EXPECT_EQ(store, 1);
  EXPECT_EQ(entries[0].id, DDMID::ExtensionVersion);
  ASSERT_TRUE(GetDescriptorGroup(0, &entries, &count, &store));
  EXPECT_EQ(store, 2);
  EXPECT_FALSE(GetDescriptorGroup(12, &entries, &count, &store));
  EXPECT_EQ(entries, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(store, 0);
}

TEST_F(DefaultSettingsTest, DevmodeAndRecordHeadsOfTheSample) {
  ASSERT_NE(OpenSample(), nullptr);
  ASSERT_EQ(Build(), 1);

  const Bytes devmode_head = hex(
      "4F 00 66 00 66 00 69 00 63 00 65 00 20 00 43 00 6F 00 6C 00 6F 00 75 00 72 00 00 00"  // "Office Colour"
      " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      " 00 00 00 00 00 00 00 00"
      " 01 04"        // 64 dmSpecVersion 0x0401
      " 10 50"        // 66 dmDriverVersion 0x5010
      " DC 00"        // 68 dmSize 220
      " 20 05"        // 70 dmDriverExtra 1312
      " 03 FF 81 07"  // 72 dmFields: the eleven fields but DM_SCALE (scaling is off), DM_FORMNAME and the
                      //    four conditional ones
      " 01 00"        // 76 dmOrientation: portrait
      " 09 00"        // 78 dmPaperSize: A4
      " 9A 0B"        // 80 dmPaperLength 2970
      " 34 08"        // 82 dmPaperWidth 2100
      " 64 00"        // 84 dmScale 100
      " 01 00"        // 86 dmCopies 1
      " 07 00"        // 88 dmDefaultSource: auto select
      " 58 02"        // 90 dmPrintQuality 600
      " 02 00"        // 92 dmColor: colour, as PrintColor's default is
      " 01 00"        // 94 dmDuplex: simplex
      " 58 02"        // 96 dmYResolution 600
      " 01 00"        // 98 dmTTOption 1, as the font options' download (FontSubstitution 1) has it
      " 01 00"        // 100 dmCollate
      " 41 00 34 00 00 00");  // 102 dmFormName "A4"
  EXPECT_BYTES_EQ(devmode_head, BlockBytes(0, devmode_head.size()));
  const Bytes icm = hex(
      "01 00 00 00"    // 188 dmICMMethod
      " 01 00 00 00"   // 192 dmICMIntent
      " 01 00 00 00"   // 196 dmMediaType
      " 00 00 00 00"); // 200 dmDitherType: the model has none
  EXPECT_BYTES_EQ(icm, BlockBytes(188, icm.size()));
  EXPECT_BYTES_EQ(hex("10 50 10 10 4B 00 56 00 2D 00 43 00"), BlockBytes(220, 12));  // versions, "KV-C"

  const Bytes record_head = hex(
      "78 11"    // 0 the record's size 4472
      " 10 50"   // 2 0x5010
      " 10 10"); // 4 0x1010
  EXPECT_BYTES_EQ(record_head, RecordBytes(0, 6));
  EXPECT_BYTES_EQ(hex("10 50"), BlockBytes(1532, 2));  // the settings extension's version
}

TEST_F(DefaultSettingsTest, EachGroupOfTheSample) {
  ASSERT_NE(OpenSample(), nullptr);
  ASSERT_EQ(Build(), 1);
  const struct {
    int group;
    DDMID id;
    std::uint32_t value;
  } cases[] = {
      {0, DDMID::DuplexUnit, 1},      // the duplex unit comes installed
      {0, DDMID::LargeCapacityFeeder, 0},
      {0, DDMID::Memory, 0},      // memory: 1 GB
      {1, DDMID::TrayPicture1, 1},       // cassette 1 lies in the preview's printer picture
      {1, DDMID::TrayPicture3, 0},       // cassette 3 does not
      {2, DDMID::StapleFunction, 1},        // staple function
      {3, DDMID::CustomPaperWidth1, 2100},   // user-defined paper 1: A4 wide
      {3, vorl::custom_paper_height(19), 2970},   // user-defined paper 20: A4 high
      {3, DDMID::RecordSize, 4472},
      {4, DDMID::PaperSize, 9},
      {4, DDMID::Copies, 1},
      {5, DDMID::OutputPaper, 267},       // output size: the paper's
      {5, DDMID::InputTray, 258},       // input tray: printer default
      {5, DDMID::ColorMode, 2},         // colour
      {5, DDMID::Brightness, 0},         // brightness: the range's minimum
      {5, DDMID::PagesPerSheet, 1},
      {6, DDMID::StaplePosition, 0},
      {6, DDMID::JobType, 0},
      {6, DDMID::PrintColor, 2},
      {7, DDMID::AnnotationFontHeight, 10},  // the model's size over the stamp font's height
      {7, DDMID::AnnotationFontWeight, 700},    // its weight
      {8, DDMID::YellowBalanceDark, 0x80000},  // yellow's dark tones: the middle level, the byte's bit 3
      {9, DDMID::ChoiceSelector, 0},
      {10, DDMID::ColorCountCheck, 0},
      {11, DDMID::MarginPaper, 9},       // margins paper: A4
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "group " << c.group << " setting " << vorl::to_u16(c.id));
    EXPECT_EQ(Number(c.id), c.value);
  }
  EXPECT_EQ(Text(DDMID::DeviceName), u"Office Colour");
  EXPECT_EQ(Text(DDMID::FormName), u"A4");
  EXPECT_EQ(Text(DDMID::ModelName), u"KV-C3550 PCL6");
  EXPECT_EQ(Text(DDMID::WatermarkNameList), u"");
  EXPECT_EQ(Text(DDMID::AnnotationFontFace), u"Arial");
  EXPECT_EQ(Text(DDMID::CustomPaperName1), u"User Defined 1");
  EXPECT_EQ(Text(vorl::custom_paper_name(19)), u"User Defined 20");
}

TEST_F(DefaultSettingsTest, MissingBuffersNarrowTheBuild) {
  ASSERT_NE(OpenSample(), nullptr);
  std::fill(record_.begin(), record_.end(), 0xAA);
  EXPECT_EQ(BuildDefaultSettings(model_, block_.data(), nullptr, kPrinter), 1);
  EXPECT_EQ(record_[0], 0xAA);  // untouched
  EXPECT_EQ(Number(DDMID::Copies), 1u);
  std::fill(block_.begin(), block_.end(), 0xAA);
  EXPECT_EQ(BuildDefaultSettings(model_, nullptr, record_.data(), kPrinter), 1);
  EXPECT_EQ(block_[64], 0xAA);
  EXPECT_EQ(Number(DDMID::RecordSize), 4472u);
}

TEST_F(DefaultSettingsTest, AFailedGroupFailsTheBuild) {
  ASSERT_NE(OpenSample(), nullptr);
  // Without the stamps store the default stamp font of group 7 cannot be
  // made: that group ends there, the later groups are still filled, and the
  // build answers 0 although the last group succeeded.
  const SettingsModelHooks none;
  SetSettingsModelHooks(&none);
  EXPECT_EQ(Build(), 0);
  EXPECT_EQ(Number(DDMID::AnnotationFontHeight), 0u);
  EXPECT_EQ(Text(DDMID::AnnotationFontFace), u"");
  EXPECT_EQ(Number(DDMID::ExtensionVersion), 0x5010u);
  EXPECT_EQ(Number(DDMID::MarginPaper), 9u);
  EXPECT_EQ(Number(DDMID::Copies), 1u);

  // Without a printer name group 4 ends at its first member.
  UseStampStandIn();
  EXPECT_EQ(Build(nullptr), 0);
  EXPECT_EQ(Number(DDMID::SpecVersion), 0u);
  EXPECT_EQ(Number(DDMID::DDMVersion), 0x5010u);
}

TEST_F(DefaultSettingsTest, PolicyDefaultsAndEnforcedValues) {
  WritePolicy(
      "[KV_C3550_PCL6]\r\n"
      "ColorMode.default=color\r\nColorMode.enforced=gray\r\n"  // enforced beats default
      "duplex.enforced=1\r\n"                                    // dmDuplex 2
      "banner.default=on\r\n"
      "Special1.default=1\r\n"                                   // a setting the model gives no default
      "punch.display=hide\r\nJobType.display=dimout\r\n");
  ASSERT_NE(OpenSample(), nullptr);
  ASSERT_NE(model_->policy, nullptr);
  ASSERT_EQ(Build(), 1);
  EXPECT_EQ(Number(DDMID::ColorMode), 1u);
  EXPECT_EQ(Number(DDMID::Duplex), 2u);
  EXPECT_EQ(Number(DDMID::CoverSheet), 1u);
  EXPECT_EQ(Number(DDMID::ColorCountOn), 1u);  // kept, though the model has no default
  EXPECT_EQ(Number(DDMID::PunchPosition), 0u);   // a display flag sets no value

  std::uint16_t flags = 0;
  EXPECT_EQ(GetPolicyFlags(DDMID::PunchPosition, model_->policy, &flags), 1);
  EXPECT_EQ(flags, kPolicyHide);
  EXPECT_EQ(GetPolicyFlags(DDMID::JobType, model_->policy, &flags), 1);
  EXPECT_EQ(flags, kPolicyDimOut);

  alignas(8) std::uint8_t slot[8] = {};
  std::uint16_t type = 0;
  std::int32_t size = 0;
  EXPECT_EQ(GetSettingDefault(model_, DDMID::ColorCountOn, &type, &size, slot), 1);
  EXPECT_EQ(type, kValueByte);
  EXPECT_EQ(size, 1);
  EXPECT_EQ(slot[0], 1);
  EXPECT_EQ(GetSettingDefault(model_, DDMID::Duplex, &type, &size, slot), 1);
  EXPECT_EQ(vbytes::load_u16(slot), 2);

  // Switch bundles: MONOCOLOR_PRINT enforces greyscale and dims the control.
  WritePolicy("[KV_C3550_PCL6]\r\nColorMode.enforced=color\r\nMONOCOLOR_PRINT=1\r\n");
  ASSERT_NE(OpenSample(), nullptr);
  ASSERT_EQ(Build(), 1);
  EXPECT_EQ(Number(DDMID::ColorMode), 1u);
  EXPECT_EQ(GetPolicyFlags(DDMID::ColorMode, model_->policy, &flags), 1);
  EXPECT_EQ(flags, kPolicyEnforced | kPolicyDimOut);
}

TEST_F(DefaultSettingsTest, DefaultsOfOneSetting) {
  ASSERT_NE(OpenSample(), nullptr);
  const struct {
    DDMID id;
    int result;
    std::uint16_t type;
    std::uint32_t number;
    const char16_t* text;
  } cases[] = {
      {DDMID::DeviceName, -1, 0, 0, nullptr},  // no printer name
      {DDMID::SpecVersion, 1, kValueUShort, 0x0401, nullptr},
      {DDMID::DriverVersion, 1, kValueUShort, 0x5010, nullptr},  // the constant
      {DDMID::PaperSize, 1, kValueShort, 9, nullptr},
      {DDMID::Color, 1, kValueShort, 2, nullptr},
      {DDMID::FormName, 1, kValueText, 0, u"A4"},
      {DDMID::WatermarkName, 2, 0, 0, nullptr},               // the model has none
      {DDMID::PrintQuality, -1, 0, 0, nullptr},              // no descriptor entry
      {DDMID::CustomPaperName1, 1, kValueText, 0, u"User Defined 1"},
      {vorl::custom_paper_name(19), 1, kValueText, 0, u"User Defined 20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << vorl::to_u16(c.id));
    alignas(8) std::uint8_t slot[8] = {};
    std::uint16_t type = 0;
    std::int32_t size = 0;
    ASSERT_EQ(GetSettingDefault(model_, c.id, &type, &size, slot), c.result);
    if (c.result != 1) continue;
    EXPECT_EQ(type, c.type);
    if (c.text) {
      WCHAR* text = nullptr;
      std::memcpy(&text, slot, sizeof text);
      EXPECT_EQ(std::u16string(text), c.text);
    } else {
      EXPECT_EQ(vbytes::load_u32(slot), c.number);
    }
    ReleaseSettingDefault(c.id, slot, type);
  }

  alignas(8) std::uint8_t slot[8] = {};
  std::uint16_t type = 0;
  std::int32_t size = 0;
  ASSERT_EQ(GetSettingDefault(model_, DDMID::AnnotationFont, &type, &size, slot), 1);
  EXPECT_EQ(type, kValueLogFont);
  EXPECT_EQ(size, 92);
  ReleaseSettingDefault(DDMID::AnnotationFont, slot, type);

  // Applying one default.
  EXPECT_EQ(ApplySettingDefault(model_, block_.data(), DDMID::WatermarkName, record_.data()), 1);
  EXPECT_EQ(std::count(block_.begin(), block_.end(), 0), static_cast<std::ptrdiff_t>(block_.size()));
  EXPECT_EQ(ApplySettingDefault(model_, block_.data(), DDMID::Copies, record_.data()), 1);
  EXPECT_EQ(Number(DDMID::Copies), 1u);
  EXPECT_EQ(ApplySettingDefault(model_, block_.data(), DDMID::RecordSize, nullptr), 0);  // the record is missing
}

TEST_F(DefaultSettingsTest, Validation) {
  ASSERT_NE(OpenSample(), nullptr);
  const struct {
    const char* what;
    DDMID id;
    std::uint32_t value;
    int op2;
    int op16;
  } cases[] = {
      {"dmSize 220", DDMID::Size, 220, 1, 1},
      {"dmSize 212", DDMID::Size, 212, 1, 1},
      {"dmSize 1532", DDMID::Size, 1532, 1, 1},
      {"dmSize 216", DDMID::Size, 216, 0, 0},
      {"dmSpecVersion", DDMID::SpecVersion, 0x0401, 1, 1},
      {"dmSpecVersion 0x0400", DDMID::SpecVersion, 0x0400, 0, 0},
      {"dmCopies 0", DDMID::Copies, 0, 0, 0},
      {"dmCopies 999", DDMID::Copies, 999, 1, 1},
      {"dmCopies above the model's limit", DDMID::Copies, 1000, 0, 1},
      {"dmOrientation 2", DDMID::Orientation, 2, 1, 1},
      {"dmOrientation 3", DDMID::Orientation, 3, 0, 0},
      {"dmDefaultSource of the model", DDMID::DefaultSource, 7, 1, 1},      // operation 2 asks the model
      {"dmDefaultSource not in the model", DDMID::DefaultSource, 99, 0, 1}, // operation 16 asks the handler
      {"dmDuplex 3", DDMID::Duplex, 3, 1, 1},
      {"dmDuplex 4", DDMID::Duplex, 4, 0, 0},
      {"dmICMMethod 4", DDMID::ICMMethod, 4, 1, 1},
      {"dmICMMethod 5", DDMID::ICMMethod, 5, 0, 0},
      {"dmMediaType of the model", DDMID::MediaType, 3, 1, 1},
      {"dmMediaType not in the model", DDMID::MediaType, 9, 0, 1},
      {"DRVVersion", DDMID::DRVVersion, 0x1010, 1, 1},
      {"a dash", DDMID::DriverVersion, 0x5010, 0, 0},
      {"no descriptor entry", DDMID::PrintQuality, 600, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetNumber(c.id, c.value);
    EXPECT_EQ(ValidateSettingValue(model_, c.id, block_.data(), record_.data(), kDescriptorValidate), c.op2);
    EXPECT_EQ(ValidateSettingValue(model_, c.id, block_.data(), record_.data(), kDescriptorSecondCheck), c.op16);
  }
  SetText(DDMID::ModelName, u"KV-C3550 PCL6");
  EXPECT_EQ(ValidateSettingValue(model_, DDMID::ModelName, block_.data(), record_.data(), kDescriptorValidate), 1);
  SetText(DDMID::ModelName, u"KV-C2000 PCL6");
  EXPECT_EQ(ValidateSettingValue(model_, DDMID::ModelName, block_.data(), record_.data(), kDescriptorValidate), 0);
  // Any ICM method on NT 4.
  SetFact(vplat::fact::kOsVersion, "4.0.1381");
  SetNumber(DDMID::ICMMethod, 5);
  EXPECT_EQ(ValidateSettingValue(model_, DDMID::ICMMethod, block_.data(), record_.data(), kDescriptorValidate), 1);
  // A value that cannot be read.
  EXPECT_EQ(ValidateSettingValue(model_, DDMID::RecordVersion2, block_.data(), nullptr, kDescriptorValidate), 0);
}

// A model that cannot be read to check a value gives no answer (-1): taken
// for "invalid", the caller's value would give way to the printer's default.
TEST_F(DefaultSettingsTest, AModelThatCannotBeReadGivesNoAnswerOfValidity) {
  ASSERT_NE(OpenSample(), nullptr);
  const struct {
    const char* what;
    DDMID id;
    std::uint32_t value;
  } cases[] = {
      {"dmDuplex, against the model's options", DDMID::Duplex, 2},
      {"dmDefaultSource, against the model's options", DDMID::DefaultSource, 7},
      {"dmMediaType, against the model's options", DDMID::MediaType, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetNumber(c.id, c.value);
    ASSERT_EQ(ValidateSettingValue(model_, c.id, block_.data(), record_.data(), kDescriptorValidate), 1);
    vplat::ScopedFailure conversions("MultiByteToWideChar");
    EXPECT_EQ(ValidateSettingValue(model_, c.id, block_.data(), record_.data(), kDescriptorValidate), -1);
  }
  SetText(DDMID::ModelName, u"KV-C3550 PCL6");
  vplat::ScopedFailure conversions("MultiByteToWideChar");
  EXPECT_EQ(ValidateSettingValue(model_, DDMID::ModelName, block_.data(), record_.data(), kDescriptorValidate), -1);
}

}  // namespace
