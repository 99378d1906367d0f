// The printer's PrinterDataRecord: conversion of old records (written out
// here at the offsets their layouts had), the upgrade of the stored record,
// storing it without the user's own fields, and favourites of old versions.
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>

#include "convert_fixture.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/devmode/devmode_convert.h"
#include "pclcommon/devmode/printer_data_upgrade.h"
#include "pclcommon/devmode/record_convert.h"
#include "pclcommon/settings/settings_access.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "pclcommon/stores/favourites_store.h"
#include "pclcommon/stores/settings_snapshot.h"
#include "pclcommon/stores/user_store.h"
#include "vplat/fault.h"

using vorl::DDMID;

namespace {

class RecordTest : public ConvertTest {
 protected:
  // An old record: `size` bytes of zeros with its head words.
  static vtest::Bytes OldRecord(std::uint16_t size, std::uint16_t layout, std::uint16_t driver) {
    vtest::Bytes r(kPrinterDataRecordBytes, 0);
    Put16(r, 0, size);    // record size
    Put16(r, 2, layout);  // settings layout version
    Put16(r, 4, driver);  // driver version
    return r;
  }

  // The head words of a current record: size 4472, 0x5010, 0x1010.
  static vtest::Bytes CurrentHead() { return vtest::hex("78 11 10 50 10 10"); }
  static vtest::Bytes Head(const vtest::Bytes& r) { return vtest::Bytes(r.begin(), r.begin() + 6); }

  void StoreRecord(const vtest::Bytes& r) {
    ASSERT_EQ(WriteChunkedPrinterData(printer_, r.data(), static_cast<std::int32_t>(r.size()),
                                      static_cast<std::int32_t>(PrinterDataBlob::kPrinterData)),
              1);
  }

  std::u16string RecordText(const vtest::Bytes& record, DDMID id) {
    WCHAR* text = nullptr;
    std::uint16_t type = 0;
    std::int32_t size = 0;
    EXPECT_EQ(GetSettingValue(id, nullptr, const_cast<std::uint8_t*>(record.data()), &type, &size, &text), kPclOk);
    return text ? std::u16string(text) : std::u16string();
  }
};

TEST_F(RecordTest, ACurrentRecordIsCopied) {
  vtest::Bytes source = DefaultRecord();
  source[4000] ^= 0x33;
  vtest::Bytes target(kPrinterDataRecordBytes);
  EXPECT_EQ(ConvertRecordToCurrent(source, target.data(), model_.get()), kCopiedUnchanged);
  EXPECT_BYTES_EQ(source, target);
}

TEST_F(RecordTest, RecordsThatCannotBeConvertedTakeTheDefaults) {
  struct Case {
    const char* name;
    vtest::Bytes record;
    std::size_t given;
  };
  vtest::Bytes other_class = OldRecord(4472, 0x5001, 0x1000);
  Put16(other_class, 1188, 0x20);  // device class of another family
  const Case cases[] = {
      {"newer driver", OldRecord(4472, 0x5010, 0x1011), 4472},
      {"same driver, other layout", OldRecord(4472, 0x5001, 0x1010), 4472},
      {"another device class", other_class, 4472},
      {"a size larger than today's", OldRecord(4600, 0x5001, 0x1000), 4472},
      {"fewer bytes than its size", OldRecord(4472, 0x5001, 0x1000), 3000},
      {"too short for its head", OldRecord(4472, 0x5001, 0x1000), 4},
  };
  const vtest::Bytes defaults = DefaultRecord();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vtest::Bytes target(kPrinterDataRecordBytes, 0xEE);
    EXPECT_EQ(ConvertRecordToCurrent(std::span(c.record).first(c.given), target.data(), model_.get()),
              kDefaultsWritten);
    EXPECT_BYTES_EQ(defaults, target);
  }
}

TEST_F(RecordTest, Layout5002IsConvertedInOneStep) {
  vtest::Bytes source = DefaultRecord();
  Put16(source, 0, 4000);    // an older, shorter record
  Put16(source, 2, 0x5002);
  Put16(source, 4, 0x1002);
  Put16(source, 888, 1);     // LegacyProtocolLevel
  Put16(source, 3040, 0);    // BookletSetSize: 0 takes the default
  source[4200] = 0x77;       // beyond the old record: not copied
  vtest::Bytes target(kPrinterDataRecordBytes);
  ASSERT_EQ(ConvertRecordToCurrent(source, target.data(), model_.get()), kConvertedFromOlder);
  EXPECT_BYTES_EQ(CurrentHead(), Head(target));
  EXPECT_EQ(RecordNumber(target, DDMID::LegacyProtocolLevel), 1u);
  EXPECT_EQ(RecordNumber(target, DDMID::BookletSetSize), RecordNumber(DefaultRecord(), DDMID::BookletSetSize));
  EXPECT_EQ(target[4200], DefaultRecord()[4200]);
}

TEST_F(RecordTest, Layout4006MovesTenPaperSlots) {
  vtest::Bytes source = OldRecord(1948, 0x4006, 0x0400);
  Put16(source, 1608, 2100);                   // slot 0 width
  Put16(source, 1610, 2970);                   // slot 0 height
  PutText(source, 1612, u"Slot A");            // slot 0 name, 30 bytes
  Put16(source, 1608 + 9 * 34, 1000);          // slot 9 width
  Put16(source, 1610 + 9 * 34, 1500);          // slot 9 height
  PutText(source, 1612 + 9 * 34, u"Fifteen chars!!");  // fills its 30 bytes
  vtest::Bytes target(kPrinterDataRecordBytes);
  ASSERT_EQ(ConvertRecordToCurrent(source, target.data(), model_.get()), kConvertedFromOlder);
  EXPECT_BYTES_EQ(CurrentHead(), Head(target));
  EXPECT_EQ(RecordNumber(target, DDMID::CustomPaperWidth1), 2100u);
  EXPECT_EQ(RecordNumber(target, DDMID::CustomPaperHeight1), 2970u);
  EXPECT_EQ(RecordText(target, DDMID::CustomPaperName1), u"Slot A");
  EXPECT_EQ(RecordNumber(target, vorl::custom_paper_width(9)), 1000u);
  EXPECT_EQ(RecordNumber(target, vorl::custom_paper_height(9)), 1500u);
  EXPECT_EQ(RecordText(target, vorl::custom_paper_name(9)), u"Fifteen chars!!");
}

TEST_F(RecordTest, Layout4004MovesFivePaperSlotsAndResetsItsOwnSettings) {
  vtest::Bytes source = OldRecord(1200, 0x4004, 0x0400);
  Put32(source, 12, 0x12345678);         // PrinterFeatureSwitch: back to its default
  Put16(source, 896 + 2 * 4, 1111);      // slot 4 width
  Put16(source, 906 + 2 * 4, 2222);      // slot 4 height
  PutText(source, 916 + 30 * 4, u"Old four");
  vtest::Bytes target(kPrinterDataRecordBytes);
  ASSERT_EQ(ConvertRecordToCurrent(source, target.data(), model_.get()), kConvertedFromOlder);
  EXPECT_EQ(RecordNumber(target, DDMID::PrinterFeatureSwitch),
            RecordNumber(DefaultRecord(), DDMID::PrinterFeatureSwitch));
  EXPECT_EQ(RecordNumber(target, vorl::custom_paper_width(4)), 1111u);
  EXPECT_EQ(RecordNumber(target, vorl::custom_paper_height(4)), 2222u);
  EXPECT_EQ(RecordText(target, vorl::custom_paper_name(4)), u"Old four");
}

TEST_F(RecordTest, TheFirstLayoutGetsTheOptionItHadNoPlaceFor) {
  // Before 0x4003 the device class is the model's, whatever the bytes say.
  vtest::Bytes source = OldRecord(1200, 0x0100, 0x0100);
  Put16(source, 1188, 0x20);
  vtest::Bytes target(kPrinterDataRecordBytes);
  ASSERT_EQ(ConvertRecordToCurrent(source, target.data(), model_.get()), kConvertedFromOlder);
  EXPECT_EQ(RecordNumber(target, DDMID::DuplexUnit), 1u);  // the sample model has option 4103
  EXPECT_EQ(RecordNumber(target, DDMID::DeviceClass), 0x20u);
}

TEST_F(RecordTest, TheExportsSizeRules) {
  DWORD size = 0;
  EXPECT_FALSE(GetUpgradedPrinterData(printer_, nullptr, nullptr));
  EXPECT_TRUE(GetUpgradedPrinterData(printer_, nullptr, &size));
  EXPECT_EQ(size, 4472u);
  size = 5;
  EXPECT_FALSE(GetUpgradedPrinterData(printer_, nullptr, &size));
  vtest::Bytes buffer(kPrinterDataRecordBytes, 0xEE);
  size = 4471;
  EXPECT_FALSE(GetUpgradedPrinterData(printer_, buffer.data(), &size));
  EXPECT_EQ(buffer[0], 0xEE);
  size = 4472;
  ASSERT_TRUE(GetUpgradedPrinterData(printer_, buffer.data(), &size));
  // Nothing stored: the defaults for "DummyName".
  vtest::Bytes expected(kPrinterDataRecordBytes);
  ASSERT_EQ(BuildDefaultSettings(model_.get(), nullptr, expected.data(), kDefaultSettingsPrinterName), 1);
  EXPECT_BYTES_EQ(expected, buffer);
}

TEST_F(RecordTest, TheStoredCurrentRecordIsHandedOut) {
  vtest::Bytes stored = DefaultRecord();
  Put16(stored, 888, 1);  // LegacyProtocolLevel
  StoreRecord(stored);
  vtest::Bytes buffer(kPrinterDataRecordBytes);
  DWORD size = 4472;
  ASSERT_TRUE(GetUpgradedPrinterData(printer_, buffer.data(), &size));
  EXPECT_BYTES_EQ(CurrentHead(), Head(buffer));
  EXPECT_EQ(RecordNumber(buffer, DDMID::LegacyProtocolLevel), 1u);
  // A record of this layout keeps no user fields: an identity is made for
  // the per-user store.
  EXPECT_TRUE(PrinterValueExists(printer_, u"PRNID"));
}

// Found by fuzzing: a stored record of today's versions whose size word said
// 53, or 0, was handed on as it was, with success. A record of today's driver
// that does not state today's size and layout is damaged: it is made again
// from the defaults, as the stored inputs of the fuzz entry hold it.
TEST_F(RecordTest, ARecordOfTodaysDriverThatStatesAnotherSizeOrLayoutTakesTheDefaults) {
  struct Case {
    const char* name;
    const char* head;
  };
  const Case cases[] = {
      {"size word 53", "35 00  10 50  10 10   # size 53, layout 0x5010, driver 0x1010"},
      {"size word 0", "00 00  10 50  10 10"},
      {"another layout", "78 11  01 50  10 10   # size 4472, layout 0x5001, driver 0x1010"},
  };
  vtest::Bytes defaults(kPrinterDataRecordBytes);
  ASSERT_EQ(BuildDefaultSettings(model_.get(), nullptr, defaults.data(), nullptr), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const vtest::Bytes stored = vtest::cat({vtest::hex(c.head), vtest::Bytes(4466, 0x00)});
    StoreRecord(stored);
    vtest::Bytes buffer(kPrinterDataRecordBytes, 0xEE);
    DWORD size = 4472;
    ASSERT_TRUE(GetUpgradedPrinterData(printer_, buffer.data(), &size));
    EXPECT_BYTES_EQ(defaults, buffer);
  }
}

TEST_F(RecordTest, AnOldRecordsUserFieldsMoveToThePerUserStore) {
  vtest::Bytes stored = DefaultRecord();
  Put16(stored, 2, 0x4004);
  Put16(stored, 4, 0x0400);
  StoreRecord(stored);
  ASSERT_EQ(HasStoredUserSettingInfo(printer_), 0);
  vtest::Bytes buffer(kPrinterDataRecordBytes);
  ASSERT_EQ(UpgradePrinterData(printer_, buffer.data(), model_.get()), 1);
  EXPECT_BYTES_EQ(CurrentHead(), Head(buffer));
  EXPECT_EQ(HasStoredUserSettingInfo(printer_), 1);
}

// Found by fuzzing: an old record whose texts have no terminator. Its user
// fields move to the per-user store, each text read within its field and cut
// to the record's field with a terminator.
TEST_F(RecordTest, AnOldRecordsUnterminatedTextsAreReadWithinTheirFields) {
  const vtest::Bytes stored = vtest::cat({
      vtest::hex("9C 07    # record size 1948\n"
                 "98 2E    # layout 0x2E98, which still kept the user fields"),
      vtest::Bytes(4468, 0x41),  // every other byte, texts included, 'A' without a terminator
  });
  ASSERT_EQ(stored.size(), kPrinterDataRecordBytes);
  StoreRecord(stored);
  ASSERT_EQ(HasStoredUserSettingInfo(printer_), 0);
  vtest::Bytes buffer(kPrinterDataRecordBytes);
  ASSERT_EQ(UpgradePrinterData(printer_, buffer.data(), model_.get()), 1);

  const vtest::Bytes info = RegValue(HKEY_CURRENT_USER, UserKey(printer_), u"UserSettingInfo");
  ASSERT_EQ(info.size(), 980u);
  // SecureUserId: 24 characters 0x4141 and the terminator in its 50 bytes.
  vtest::Bytes user_name(48, 0x41);
  user_name.insert(user_name.end(), {0x00, 0x00});
  EXPECT_BYTES_EQ(user_name, vtest::Bytes(info.begin() + 74, info.begin() + 124));
}

TEST_F(RecordTest, WithoutAccessNoIdentityIsMade) {
  StoreRecord(DefaultRecord());
  vtest::Bytes buffer(kPrinterDataRecordBytes);
  {
    vplat::ScopedFailure denied("OpenPrinterW", ERROR_ACCESS_DENIED);
    ASSERT_EQ(UpgradePrinterData(printer_, buffer.data(), model_.get()), 1);
  }
  EXPECT_BYTES_EQ(CurrentHead(), Head(buffer));
  EXPECT_FALSE(PrinterValueExists(printer_, u"PRNID"));
}

TEST_F(RecordTest, SavingWithoutTheRecordWritesTheRenderingModuleAndSucceeds) {
  vtest::Bytes record = DefaultRecord();
  EXPECT_EQ(SavePrinterData(printer_, record.data(), 0), 1);
  DWORD type = 0;
  EXPECT_BYTES_EQ(Utf16(u"vorlgfx.dll"), PrinterValue(printer_, u"SPLUserModePrinterDriver", &type));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_FALSE(PrinterValueExists(printer_, u"PrinterDataSize"));
}

TEST_F(RecordTest, TheStoredRecordCarriesNoUsersOwnFields) {
  vtest::Bytes record = DefaultRecord();
  const WCHAR* alice = u"Alice";
  ASSERT_EQ(SetSettingValue(DDMID::AccountOwnerName, nullptr, record.data(), kValueText, 12, &alice), kPclOk);
  ASSERT_EQ(SavePrinterData(printer_, record.data(), 1), 1);
  // The caller keeps its own fields.
  EXPECT_EQ(RecordText(record, DDMID::AccountOwnerName), u"Alice");
  EXPECT_EQ(RecordText(record, DDMID::IdentityUserName), u"");

  std::int32_t size = 0;
  void* stored = nullptr;
  ASSERT_EQ(ReadChunkedPrinterData(printer_, &size, static_cast<std::int32_t>(PrinterDataBlob::kPrinterData),
                                   &stored, 0),
            1);
  ASSERT_EQ(size, 4472);
  const vtest::Bytes saved(static_cast<std::uint8_t*>(stored), static_cast<std::uint8_t*>(stored) + size);
  GlobalFree(stored);
  // The user fields' own default: resource string 5052.
  EXPECT_EQ(RecordText(saved, DDMID::AccountOwnerName), u"Owner");
  EXPECT_EQ(RecordText(saved, DDMID::IdentityUserName), u"Owner");
}

TEST_F(RecordTest, AFileIsMappedReadOnly) {
  WriteMachineFile(DriverPath(u"mapped.bin"), "abc");
  void* holder = nullptr;
  const void* view = nullptr;
  DWORD size = 0;
  ASSERT_EQ(MapFileReadOnly(DriverPath(u"mapped.bin").c_str(), &holder, &view, &size), 1);
  EXPECT_EQ(size, 3u);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(holder, view);
  EXPECT_EQ(std::memcmp(view, "abc", 3), 0);
  EXPECT_TRUE(UnmapViewOfFile(view));

  holder = nullptr;
  view = nullptr;
  EXPECT_EQ(MapFileReadOnly(DriverPath(u"missing.bin").c_str(), &holder, &view, nullptr), 0);
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(view, nullptr);
}

TEST_F(RecordTest, AnOldFavouriteIsConvertedWhenRead) {
  vtest::Bytes current = DefaultBlock();
  const DWORD flag = 1;
  ASSERT_EQ(WriteFavorite(printer_, 2, current.data(), u"Old", u"From the old driver", &flag), 1);

  // The favourite's settings as the old driver stored them: a DEVMODE of
  // layout 0x4004.
  vtest::Bytes old(220 + 1200, 0);
  Put16(old, 64, 0x0401);   // dmSpecVersion
  Put16(old, 68, 220);      // dmSize
  Put16(old, 70, 1200);     // dmDriverExtra
  Put16(old, 76, 2);        // dmOrientation
  Put32(old, 304, 1);       // collate
  Put16(old, 220, 0x4004);  // layout
  Put16(old, 222, 0x0400);  // driver
  PutText(old, 224, kModelName);
  RegSet(HKEY_CURRENT_USER, UserKey(printer_, u"Favorite\\UserSel02"), u"DEVMODE", REG_BINARY, old);

  vtest::Bytes read(kSettingsBlockBytes);
  WCHAR name[40] = {};
  WCHAR comment[64] = {};
  DWORD read_flag = 0;
  ASSERT_EQ(ReadFavorite(printer_, current.data(), nullptr, 2, read.data(), name, 40, comment, 64, &read_flag, 3), 1);
  EXPECT_BYTES_EQ(vtest::hex("10 50 10 10"), vtest::Bytes(read.begin() + 220, read.begin() + 224));
  EXPECT_BYTES_EQ(vtest::hex("02 00"), vtest::Bytes(read.begin() + 76, read.begin() + 78));
  EXPECT_EQ(Number(read, DDMID::Collate), 1u);
  EXPECT_EQ(std::u16string(name), u"Old");
}

TEST_F(RecordTest, AFavouriteOfAnotherModelIsLeftForTheStoreToRefuse) {
  vtest::Bytes block = DefaultBlock();
  PutText(block, 224, u"KV-C9999 PCL6");  // model name of another model
  const DWORD flag = 1;
  ASSERT_EQ(WriteFavorite(printer_, 4, block.data(), u"Other", u"", &flag), 1);
  vtest::Bytes read(kSettingsBlockBytes);
  vtest::Bytes current = DefaultBlock();
  EXPECT_EQ(ReadFavorite(printer_, current.data(), nullptr, 4, read.data(), nullptr, 0, nullptr, 0, nullptr, 3), 0);
}

TEST_F(RecordTest, ACurrentFavouriteComesBackWhole) {
  vtest::Bytes block = DefaultBlock();
  Put16(block, 86, 4);                   // dmCopies
  block[kDriverDevmodeBytes + 2000] ^= 1;  // a byte of the settings extension
  const DWORD flag = 1;
  ASSERT_EQ(WriteFavorite(printer_, 1, block.data(), u"Mine", u"", &flag), 1);
  vtest::Bytes read(kSettingsBlockBytes);
  WCHAR name[40] = {};
  WCHAR comment[64] = {};
  DWORD read_flag = 0;
  vtest::Bytes current = DefaultBlock();
  ASSERT_EQ(ReadFavorite(printer_, current.data(), nullptr, 1, read.data(), name, 40, comment, 64, &read_flag, 3), 1);
  EXPECT_BYTES_EQ(block, read);
}

}  // namespace
