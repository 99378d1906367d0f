// The settings view: reads and writes by id in each setting's own type, and
// no access past the buffers the view was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "byte_compare.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "settings_fixture.h"

using vorl::DDMID;

namespace {

class SettingsViewTest : public SettingsModelTest {
 protected:
  SettingsView View() { return SettingsView::OfBlock(block_.data(), record_.data()); }
  void Put(std::size_t offset, const char* hex) {
    const vtest::Bytes bytes = vtest::hex(hex);
    std::copy(bytes.begin(), bytes.end(), block_.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  vtest::Bytes At(std::size_t offset, std::size_t n) const {
    return vtest::Bytes(block_.begin() + static_cast<std::ptrdiff_t>(offset),
                        block_.begin() + static_cast<std::ptrdiff_t>(offset + n));
  }
};

TEST_F(SettingsViewTest, ReadsHandEachSettingOutInItsOwnType) {
  Put(86, "FE FF");        // dmCopies, signed 16-bit
  Put(302, "02 01");       // InputTray, unsigned 16-bit
  Put(300, "FF");          // NupOrder, a byte handed out as 16 bits
  Put(288, "01 00 00 00");  // bit 0 of the first flag word: ScalingOn
  Put(1532 + 2586, "61 00 62 00 00 00");  // JobName in the settings extension
  const SettingsView view = View();

  EXPECT_EQ(view.Int(DDMID::Copies).value(), -2);
  EXPECT_EQ(view.Unsigned(DDMID::Copies).value(), 0xFFFFFFFEu);
  // The bits as handed out: no sign extension past the setting's width.
  EXPECT_EQ(view.Read(DDMID::Copies)->Bits(), 0xFFFEu);
  EXPECT_EQ(view.Int(DDMID::InputTray).value(), 258);
  const SettingResult<SettingValue> nup = view.Read(DDMID::NupOrder);
  ASSERT_TRUE(nup);
  EXPECT_EQ(nup->type, kValueUShort);
  EXPECT_EQ(nup->size, 2);
  EXPECT_EQ(nup->Int(), 255);
  EXPECT_EQ(view.Int(DDMID::ScalingOn).value(), 1);
  EXPECT_EQ(view.Text(DDMID::JobName).value(), u"ab");
  const SettingResult<SettingValue> name = view.Read(DDMID::JobName);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->Address(), block_.data() + 1532 + 2586);
  EXPECT_EQ(name->Bits(), reinterpret_cast<std::uintptr_t>(block_.data() + 1532 + 2586));
  // A number is no text, and a text no number.
  EXPECT_EQ(view.Text(DDMID::Copies).status(), SettingStatus::TypeMismatch);
  EXPECT_EQ(view.Int(DDMID::JobName).status(), SettingStatus::TypeMismatch);
}

TEST_F(SettingsViewTest, TextsAndFontsStayInsideTheirFields) {
  // WatermarkName: 66 bytes at 382, here without a terminator.
  std::fill(block_.begin() + 382, block_.begin() + 382 + 66, 0x41);
  LOGFONTW font{};
  font.lfHeight = -48;
  font.lfWeight = 700;
  std::memcpy(font.lfFaceName, u"Arial", 12);
  std::memcpy(block_.data() + 588, &font, sizeof font);  // WatermarkFont
  const SettingsView view = View();

  EXPECT_EQ(view.Text(DDMID::WatermarkName).value(), std::u16string(32, u'\x4141'));
  const SettingResult<std::span<std::uint8_t>> field = view.Field(DDMID::WatermarkName);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->data(), block_.data() + 382);
  EXPECT_EQ(field->size(), 66u);
  const SettingResult<LOGFONTW> read = view.Font(DDMID::WatermarkFont);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->lfHeight, -48);
  EXPECT_EQ(read->lfWeight, 700);
  EXPECT_EQ(std::u16string_view(read->lfFaceName), u"Arial");
  EXPECT_EQ(view.Font(DDMID::WatermarkName).status(), SettingStatus::TypeMismatch);
  EXPECT_EQ(view.Field(DDMID::Copies).status(), SettingStatus::TypeMismatch);
}

TEST_F(SettingsViewTest, WritesTakeEachSettingsOwnType) {
  const SettingsView view = View();
  EXPECT_EQ(view.SetNumber(DDMID::Copies, 3), SettingStatus::Ok);
  EXPECT_BYTES_EQ(vtest::hex("03 00"), At(86, 2));
  // A byte setting keeps the low byte of what it is given.
  EXPECT_EQ(view.SetNumber(DDMID::NupOrder, 0x1234), SettingStatus::Ok);
  EXPECT_BYTES_EQ(vtest::hex("34"), At(300, 1));
  // A flag sets its bit and leaves the others of its word.
  Put(288, "00 00 00 80");
  EXPECT_EQ(view.SetNumber(DDMID::ScalingOn, 1), SettingStatus::Ok);
  EXPECT_BYTES_EQ(vtest::hex("01 00 00 80"), At(288, 4));
  // A type the setting does not take is refused by vorldata, one without a
  // width by the view.
  EXPECT_EQ(view.SetTyped(DDMID::Copies, kValueByte, 7), SettingStatus::TypeMismatch);
  EXPECT_EQ(view.SetTyped(DDMID::Copies, kValueText, 7), SettingStatus::TypeMismatch);
  EXPECT_BYTES_EQ(vtest::hex("03 00"), At(86, 2));

  // JobName holds 24 characters and its terminator.
  const std::u16string long_name(25, u'n');
  EXPECT_EQ(view.SetText(DDMID::JobName, long_name), SettingStatus::TooLong);
  EXPECT_EQ(view.SetTextCut(DDMID::JobName, long_name), SettingStatus::Ok);
  EXPECT_EQ(view.Text(DDMID::JobName).value(), std::u16string(24, u'n'));
  EXPECT_EQ(view.SetText(DDMID::JobName, u"Q"), SettingStatus::Ok);
  EXPECT_BYTES_EQ(vtest::hex("51 00 00 00"), At(1532 + 2586, 4));

  LOGFONTW font{};
  font.lfHeight = 20;
  EXPECT_EQ(view.SetFont(DDMID::AnnotationFont, font), SettingStatus::Ok);
  EXPECT_BYTES_EQ(vtest::hex("14 00 00 00"), At(816, 4));
}

TEST_F(SettingsViewTest, CopiesASettingFromAnotherView) {
  std::vector<std::uint8_t> other_block(kSettingsBlockBytes);
  std::vector<std::uint8_t> other_record(kPrinterDataRecordBytes);
  const SettingsView other(other_block, other_record);
  ASSERT_EQ(other.SetText(DDMID::JobName, u"copied"), SettingStatus::Ok);
  ASSERT_EQ(other.SetNumber(DDMID::OwnerKind, 7), SettingStatus::Ok);

  const SettingsView view = View();
  EXPECT_EQ(view.CopyFrom(other, DDMID::JobName), SettingStatus::Ok);
  EXPECT_EQ(view.CopyFrom(other, DDMID::OwnerKind), SettingStatus::Ok);
  EXPECT_EQ(view.Text(DDMID::JobName).value(), u"copied");
  EXPECT_EQ(view.Int(DDMID::OwnerKind).value(), 7);
  // A value read is written back as it was read.
  const SettingResult<SettingValue> copies = other.Read(DDMID::Copies);
  ASSERT_TRUE(copies);
  EXPECT_EQ(view.Write(DDMID::Copies, *copies), SettingStatus::Ok);
  EXPECT_EQ(view.Int(DDMID::Copies).value(), 0);

  // From a view without a record nothing is copied.
  const SettingsView no_record = other.WithRecord({});
  EXPECT_EQ(view.CopyFrom(no_record, DDMID::OwnerKind), SettingStatus::Failed);
  EXPECT_EQ(view.Int(DDMID::OwnerKind).value(), 7);
}

// Buffers exactly as long as the view is told, so that a sanitizer build
// catches any access past them.
TEST_F(SettingsViewTest, NothingIsReadOrWrittenPastTheBuffersGiven) {
  std::vector<std::uint8_t> public_part(block_.begin(), block_.begin() + kDevmodePublicSize);
  const SettingsView spooler(public_part, {});
  EXPECT_TRUE(spooler.Holds(DDMID::Copies));
  EXPECT_TRUE(spooler.Holds(DDMID::ResolutionPair));
  EXPECT_FALSE(spooler.Holds(DDMID::PagesPerSheet));
  EXPECT_EQ(spooler.SetNumber(DDMID::Copies, 2), SettingStatus::Ok);
  EXPECT_EQ(spooler.Int(DDMID::Copies).value(), 2);
  EXPECT_EQ(spooler.Int(DDMID::PagesPerSheet).status(), SettingStatus::Failed);
  EXPECT_EQ(spooler.SetNumber(DDMID::PagesPerSheet, 4), SettingStatus::Failed);
  EXPECT_EQ(spooler.Int(DDMID::OwnerKind).status(), SettingStatus::Failed);

  // A private DEVMODE field needs the whole DEVMODE: FinishingPosition lies
  // at byte 308, but vorldata keeps the device position at byte 686 in step.
  std::vector<std::uint8_t> cut_devmode(block_.begin(), block_.begin() + 400);
  const SettingsView partial(cut_devmode, record_);
  EXPECT_FALSE(partial.Holds(DDMID::FinishingPosition));
  EXPECT_EQ(partial.SetNumber(DDMID::FinishingPosition, 7), SettingStatus::Failed);

  // A DEVMODE without its settings extension: its own settings, and the
  // finishing values vorldata derives inside it, but not the extension's.
  std::vector<std::uint8_t> devmode(block_.begin(), block_.begin() + kDriverDevmodeBytes);
  const SettingsView alone(devmode, record_);
  EXPECT_EQ(alone.SetNumber(DDMID::Orientation, 1), SettingStatus::Ok);
  EXPECT_EQ(alone.SetNumber(DDMID::PagesPerSheet, 4), SettingStatus::Ok);
  EXPECT_EQ(alone.SetNumber(DDMID::StaplePosition, 3), SettingStatus::Ok);
  EXPECT_EQ(alone.Int(DDMID::StapleDevice).value(), 0x0101);
  EXPECT_EQ(alone.Text(DDMID::JobName).status(), SettingStatus::Failed);
  EXPECT_EQ(alone.SetText(DDMID::JobName, u"x"), SettingStatus::Failed);

  // A record one byte short is no record.
  std::vector<std::uint8_t> short_record(record_.begin(), record_.end() - 1);
  const SettingsView cut = View().WithRecord(short_record);
  EXPECT_EQ(cut.Int(DDMID::OwnerKind).status(), SettingStatus::Failed);
  EXPECT_EQ(cut.SetNumber(DDMID::OwnerKind, 1), SettingStatus::Failed);

  // An empty view holds nothing; an id in no range says so.
  EXPECT_EQ(SettingsView().Int(DDMID::Copies).status(), SettingStatus::Failed);
  EXPECT_EQ(View().Read(DDMID::ModelPaper).status(), SettingStatus::NoRange);
}

}  // namespace
