// Public DEVMODE fields kept in step with the private settings, the paper
// fields after a paper change, and two settings blocks compared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_compare.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/devmode/devmode_compare.h"
#include "pclcommon/devmode/devmode_sync.h"
#include "settings_fixture.h"
#include "vplat/bytes.h"
#include "vplat/kernel.h"

using vorl::DDMID;

namespace {

using vtest::Bytes;
using vtest::hex;

class DevmodeSyncTest : public SettingsModelTest {
 protected:
  void SetUp() override {
    SettingsModelTest::SetUp();
    StartWithSampleDefaults();
  }
  void Reset() { ASSERT_EQ(BuildDefaultSettings(model_, block_.data(), record_.data(), u"Office Colour"), 1); }
  Bytes BlockBytes(std::size_t offset, std::size_t n) const {
    return Bytes(block_.begin() + static_cast<std::ptrdiff_t>(offset),
                 block_.begin() + static_cast<std::ptrdiff_t>(offset + n));
  }
  std::uint32_t Fields() const { return vbytes::load_u32(block_.data() + 72); }
  void SetFields(std::uint32_t f) { vbytes::store_u32(block_.data() + 72, f); }
};

TEST_F(DevmodeSyncTest, TrueTypeOptionBothWays) {
  const struct {
    std::uint16_t direction;
    std::uint16_t dm_tt_option;
    std::uint32_t setting292;
    Bytes tt_after;  // dmTTOption at offset 98
    std::uint32_t setting292_after;
  } cases[] = {
      // From the DEVMODE: DMTT_BITMAP is the font options' download, whatever
      // was chosen before.
      {17, 1, 0, hex("01 00"), 1},
      {17, 1, 2, hex("01 00"), 1},
      // DMTT_SUBDEV keeps the user's substitution; over the download it
      // takes the table's fonts alone (2).
      {17, 3, 0, hex("03 00"), 0},
      {17, 3, 1, hex("03 00"), 2},
      {17, 3, 2, hex("03 00"), 2},
      // Any other request is the application's, over either choice: no
      // button stands for substitution then, as the job downloads.
      {17, 2, 1, hex("02 00"), 2},
      {17, 2, 0, hex("02 00"), 2},
      {17, 4, 0, hex("04 00"), 2},
      // To the DEVMODE: the buttons' values set dmTTOption; the
      // application's request stays as it came.
      {0, 2, 1, hex("01 00"), 1},
      {0, 1, 0, hex("03 00"), 0},
      {0, 2, 0, hex("03 00"), 0},
      {0, 2, 2, hex("02 00"), 2},
      {0, 3, 2, hex("03 00"), 2},
      {0, 4, 2, hex("04 00"), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "direction " << c.direction << " dmTTOption " << c.dm_tt_option << " 292 "
                                    << c.setting292);
    vbytes::store_u16(block_.data() + 98, c.dm_tt_option);
    SetNumber(DDMID::FontSubstitution, c.setting292);
    ASSERT_EQ(SyncTrueTypeOption(block_.data(), record_.data(), c.direction), 1);
    EXPECT_BYTES_EQ(c.tt_after, BlockBytes(98, 2));
    EXPECT_EQ(Number(DDMID::FontSubstitution), c.setting292_after);
  }
}

TEST_F(DevmodeSyncTest, ColorAndIcmMethodFollowTheirSettings) {
  const struct {
    DDMID id;
    std::uint32_t value;
    std::size_t offset;
    Bytes field;
    DWORD bit;
  } cases[] = {
      {DDMID::PrintColor, 1, 92, hex("01 00"), DM_COLOR},           // monochrome
      {DDMID::PrintColor, 2, 92, hex("02 00"), DM_COLOR},           // colour
      {DDMID::PrintColor, 0, 92, hex("02 00"), DM_COLOR},
      {DDMID::ColorManagement, 3, 188, hex("02 00 00 00"), DM_ICMMETHOD},  // the system's colour matching
      {DDMID::ColorManagement, 1, 188, hex("01 00 00 00"), DM_ICMMETHOD},  // none
      {DDMID::ColorManagement, 2, 188, hex("01 00 00 00"), DM_ICMMETHOD},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << vorl::to_u16(c.id) << " = " << c.value);
    SetFields(0);
    SetNumber(c.id, c.value);
    const int r = c.id == DDMID::PrintColor ? SyncDevmodeColor(block_.data(), record_.data())
                              : SyncDevmodeIcmMethod(block_.data(), record_.data());
    ASSERT_EQ(r, 1);
    EXPECT_BYTES_EQ(c.field, BlockBytes(c.offset, c.field.size()));
    EXPECT_EQ(Fields(), c.bit);
  }
}

TEST_F(DevmodeSyncTest, ScaleAndPaperDimensionBitsFollowTheirFlags) {
  for (std::uint32_t flag : {1u, 0u}) {
    SCOPED_TRACE(flag);
    SetFields(flag ? 0 : 0xFFFFFFFFu);
    SetNumber(DDMID::ScaleField, flag);
    SetNumber(DDMID::PaperDimensionFields, flag);
    ASSERT_EQ(SyncScaleField(block_.data()), 1);
    ASSERT_EQ(SyncPaperDimensionFields(block_.data()), 1);
    EXPECT_EQ(Fields(), flag ? (DM_SCALE | DM_PAPERLENGTH | DM_PAPERWIDTH)
                             : ~(DM_SCALE | DM_PAPERLENGTH | DM_PAPERWIDTH));
  }
  // A user-defined size is named by its sizes whatever the flag says.
  SetFields(0);
  SetNumber(DDMID::PaperSize, 256);
  ASSERT_EQ(SyncPaperDimensionFields(block_.data()), 1);
  EXPECT_EQ(Fields(), DM_PAPERLENGTH | DM_PAPERWIDTH);
}

TEST_F(DevmodeSyncTest, DefaultSourceFollowsTheInputTrayWhenLinked) {
  const struct {
    std::uint32_t linked;  // PublicFieldsLinked
    std::uint32_t tray;    // InputTray
    Bytes source_after;    // dmDefaultSource at offset 88
  } cases[] = {
      {0, 4, hex("07 00")},    // not linked
      {1, 258, hex("07 00")},  // the printer's default tray
      {1, 4, hex("04 00")},    // the MP tray
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "457 " << c.linked << " 265 " << c.tray);
    vbytes::store_u16(block_.data() + 88, 7);
    SetNumber(DDMID::PublicFieldsLinked, c.linked);
    SetNumber(DDMID::InputTray, c.tray);
    ASSERT_EQ(SyncDefaultSourceField(block_.data(), record_.data()), 1);
    EXPECT_BYTES_EQ(c.source_after, BlockBytes(88, 2));
  }
  // The other way round: 265 takes dmDefaultSource unless that is 15.
  SetNumber(DDMID::PublicFieldsLinked, 1);
  SetNumber(DDMID::InputTray, 258);
  vbytes::store_u16(block_.data() + 88, 15);
  ASSERT_EQ(CopySettingWhenLinked(block_.data(), record_.data(), 15, DDMID::DefaultSource, DDMID::InputTray), 1);
  EXPECT_EQ(Number(DDMID::InputTray), 258u);
  vbytes::store_u16(block_.data() + 88, 3);
  ASSERT_EQ(CopySettingWhenLinked(block_.data(), record_.data(), 15, DDMID::DefaultSource, DDMID::InputTray), 1);
  EXPECT_EQ(Number(DDMID::InputTray), 3u);
}

TEST_F(DevmodeSyncTest, SettingGroupMask) {
  const struct {
    std::uint32_t bits_flag;  // 0x0522
    std::vector<DDMID> set;
    std::uint32_t mask;
  } cases[] = {
      {1, {DDMID::GraphicsSaturation}, 2},
      {1, {DDMID::TextBrightness, DDMID::ImageContrast}, 5},
      {1, {DDMID::TextContrast, DDMID::GraphicsBrightness, DDMID::ImageSaturation}, 7},
      {1, {DDMID::Brightness, DDMID::Saturation, DDMID::Contrast},
       0},  // the first of each triple counts only without the flag
      {0, {DDMID::Saturation}, 7},
      {0, {DDMID::TextBrightness, DDMID::GraphicsBrightness, DDMID::ImageBrightness}, 0},
      {0, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "0x0522 " << c.bits_flag << " mask " << c.mask);
    for (DDMID id = DDMID::Brightness; id <= DDMID::ImageContrast; id = vorl::nth_id(id, 1))
      SetNumber(id, 0);
    for (DDMID id : c.set) SetNumber(id, 3);
    SetNumber(DDMID::SeparateAdjustments, c.bits_flag);
    SetNumber(DDMID::AdjustedObjectKinds, 0xFF);
    ASSERT_EQ(UpdateSettingGroupMask(block_.data(), record_.data()), 1);
    EXPECT_EQ(Number(DDMID::AdjustedObjectKinds), c.mask);
  }
}

TEST_F(DevmodeSyncTest, PaperSettingsAfterThePaperChanged) {
  // A built-in form: matched as a form.
  SetNumber(DDMID::PaperSize, 8);
  ASSERT_EQ(UpdatePaperSettings(model_, printer_, block_.data(), record_.data()), 1);
  EXPECT_EQ(Text(DDMID::FormName), u"A3");
  EXPECT_BYTES_EQ(hex("08 00"   // 78 dmPaperSize A3
                      " 68 10"  // 80 dmPaperLength 4200
                      " 9A 0B"  // 82 dmPaperWidth 2970
                      ),
                  BlockBytes(78, 6));

  // A user-defined slot: its name, then the form of that name.
  SetText(DDMID::CustomPaperName1, u"Slip");
  FORM_INFO_1W form{FORM_USER, const_cast<LPWSTR>(u"Slip"), {100000, 200000}, {0, 0, 100000, 200000}};
  ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&form))) << GetLastError();
  SetNumber(DDMID::PaperSize, 262);
  ASSERT_EQ(UpdatePaperSettings(model_, printer_, block_.data(), record_.data()), 1);
  EXPECT_EQ(Text(DDMID::FormName), u"Slip");
  EXPECT_EQ(Number(DDMID::PaperWidth), 1000u);
  EXPECT_EQ(Number(DDMID::PaperLength), 2000u);

  // A slot the user named without a form of that name: the slot's own form.
  SetText(vorl::custom_paper_name(1), u"Postcard");
  FORM_INFO_1W own{FORM_USER, const_cast<LPWSTR>(u"User Defined 2"), {100000, 148500}, {0, 0, 100000, 148500}};
  ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&own))) << GetLastError();
  SetNumber(DDMID::PaperSize, 263);
  ASSERT_EQ(UpdatePaperSettings(model_, printer_, block_.data(), record_.data()), 1);
  EXPECT_EQ(Text(DDMID::FormName), u"User Defined 2");
  EXPECT_EQ(Number(DDMID::PaperWidth), 1000u);
  EXPECT_EQ(Number(DDMID::PaperLength), 1485u);

  // A size of the application's own within the model's user-defined range:
  // no form to name, the fields stay as they are.
  SetFields(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH);
  SetText(DDMID::FormName, u"");
  SetNumber(DDMID::PaperSize, 256);
  SetNumber(DDMID::PaperLength, 2000);
  SetNumber(DDMID::PaperWidth, 1500);
  ASSERT_EQ(UpdatePaperSettings(model_, printer_, block_.data(), record_.data()), 1);
  EXPECT_EQ(Text(DDMID::FormName), u"");
  EXPECT_BYTES_EQ(hex("00 01"   // 78 dmPaperSize DMPAPER_USER
                      " D0 07"  // 80 dmPaperLength 2000
                      " DC 05"  // 82 dmPaperWidth 1500
                      ),
                  BlockBytes(78, 6));

  EXPECT_EQ(UpdatePaperSettings(nullptr, printer_, block_.data(), record_.data()), 0);
}

TEST_F(DevmodeSyncTest, AModelPaperWithoutAFormTakesThePrintersPaper) {
  // The printer's own DEVMODE says A5.
  std::vector<std::uint8_t> printer_devmode(block_.begin(), block_.begin() + kDriverDevmodeBytes);
  vbytes::store_u16(printer_devmode.data() + 78, 11);
  vbytes::store_u16(printer_devmode.data() + 80, 2100);
  vbytes::store_u16(printer_devmode.data() + 82, 1480);
  const char16_t a5[] = u"A5";
  std::memcpy(printer_devmode.data() + 102, a5, sizeof a5);
  HANDLE a5_printer = AddPrinterWith(u"Office A5", printer_devmode);
  ASSERT_NE(a5_printer, nullptr);

  SetNumber(DDMID::PaperSize, 257);  // 8K: a paper of the model that no form has
  EXPECT_EQ(UpdatePaperSettings(model_, a5_printer, block_.data(), record_.data()), 1);
  EXPECT_EQ(Text(DDMID::FormName), u"A5");
  EXPECT_BYTES_EQ(hex("0B 00 34 08 C8 05"), BlockBytes(78, 6));  // A5, 2100 long, 1480 wide
  ClosePrinter(a5_printer);
}

class DevmodeCompareTest : public DevmodeSyncTest {
 protected:
  void SetUp() override {
    DevmodeSyncTest::SetUp();
    second_ = block_;
  }
  int Compare() { return CompareDevmodes(block_.data(), second_.data(), record_.data()); }
  void SetSecond(DDMID id, std::uint32_t value) {
    std::swap(block_, second_);
    SetNumber(id, value);
    std::swap(block_, second_);
  }
  void SetSecondText(DDMID id, std::u16string_view text) {
    std::swap(block_, second_);
    SetText(id, text);
    std::swap(block_, second_);
  }
  std::vector<std::uint8_t> second_;
};

TEST_F(DevmodeCompareTest, SettingsThatCountAndThoseThatDoNot) {
  EXPECT_EQ(Compare(), 1);
  const struct {
    DDMID id;
    std::uint32_t value;
    int same;
  } cases[] = {
      {DDMID::Copies, 2, 0},     // dmCopies
      {DDMID::PaperLength, 1000, 1},   // dmPaperLength: follows the paper
      {DDMID::DefaultSource, 4, 1},     // dmDefaultSource: mirrors 265
      {DDMID::PagesPerSheet, 4, 0},    // pages per sheet
      {DDMID::MarginPaper, 8, 1},   // never compared
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(vorl::to_u16(c.id));
    second_ = block_;
    SetSecond(c.id, c.value);
    EXPECT_EQ(Compare(), c.same);
  }
}

TEST_F(DevmodeCompareTest, CustomNameLinkedSettingsCountOnlyWithACustomName) {
  // 297 and 298 name the same text; 299 and 301 are linked to it too.
  SetSecondText(DDMID::WatermarkText, u"Note");
  SetSecond(DDMID::WatermarkColor, 7);
  EXPECT_EQ(Compare(), 1);  // both custom names empty
  SetText(DDMID::WatermarkName, u"Mine");
  SetSecondText(DDMID::WatermarkName, u"Mine");
  EXPECT_EQ(Compare(), 0);
  SetSecondText(DDMID::WatermarkText, u"");
  EXPECT_EQ(Compare(), 0);  // 301 still differs
  SetSecond(DDMID::WatermarkColor, 0);
  EXPECT_EQ(Compare(), 1);
  SetSecondText(DDMID::WatermarkName, u"Yours");
  EXPECT_EQ(Compare(), 0);
  SetText(DDMID::WatermarkName, u"");
  EXPECT_EQ(Compare(), 0);  // one custom name is enough to count
}

TEST_F(DevmodeCompareTest, ColourSettingsCompareBothBlocksAndTheRestStillCounts) {
  // With the colour switches off the colour settings do not count.
  SetSecond(DDMID::ColorMode, 1);
  EXPECT_EQ(Compare(), 1);

  SetNumber(DDMID::UserBlackAndWhiteOnly, 1);
  EXPECT_EQ(Compare(), 0);  // 270 differs: colour against grey
  second_ = block_;
  EXPECT_EQ(Compare(), 1);  // both colour (2): equal, though neither is 1
  SetNumber(DDMID::ColorMode, 1);
  SetSecond(DDMID::ColorMode, 1);
  SetSecond(DDMID::Copies, 5);
  EXPECT_EQ(Compare(), 0);  // the colour mode agrees, the copies do not

  SetNumber(DDMID::UserBlackAndWhiteOnly, 0);
  SetNumber(DDMID::BlackAndWhiteOnly, 1);
  second_ = block_;
  SetSecond(DDMID::PrintColor, 1);
  EXPECT_EQ(Compare(), 0);
}

TEST(CustomNameLinkedIds, Ranges) {
  const struct {
    DDMID id;
    bool linked;
  } cases[] = {{DDMID::PosterTiles, false},    {DDMID::WatermarkName, true},   {DDMID::StaplePosition, true},
               {DDMID::PageLayout, false},     {DDMID::PosterCutLines, false}, {DDMID::WatermarkFirstPageOnly, true},
               {DDMID::WatermarkRepeat, true}, {DDMID::AutoColorSwitch, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(vorl::to_u16(c.id));
    EXPECT_EQ(IsCustomNameLinkedId(c.id), c.linked);
  }
}

}  // namespace
