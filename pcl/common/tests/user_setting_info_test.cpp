// The per-user UserSettingInfo record: built from and applied to the
// PrinterDataRecord, read with its defaults and older layouts, and written
// whole or by section.
#include <gtest/gtest.h>

#include <cstring>

#include "pclcommon/settings/settings_access.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "pclcommon/stores/user_setting_info.h"
#include "store_fixture.h"

using vorl::DDMID;

namespace {

// Follows the 980-byte per-user record through its life: extracted from a printer record, applied
// back to one, read from a store over defaults, and written whole or by section. Tests fill
// record_ through the settings functions, or seed a store with raw bytes from MakeRecord, and then
// check fixed offsets. The record has two sections that the modes select separately, called A and
// B here, of which A starts at offset 72 and B at 428. The per-user registry value takes
// precedence over printer data, so the order in which a test fills the stores matters.
class UserSettingInfoTest : public StoreTest {
 protected:
  void SetText(DDMID id, const WCHAR* text) {
    // The size is in bytes with the terminator, so "alice" gives (5 + 1) * 2 = 12. A text setting
    // is passed as the address of the pointer, not as the pointer itself.
    ASSERT_EQ(SetSettingValue(id, nullptr, record_, kValueText,
                              static_cast<std::int32_t>((std::u16string_view(text).size() + 1) * 2), &text),
              kPclOk)
        << vorl::to_u16(id);
  }
  void SetNumber(DDMID id, std::uint16_t type, std::uint32_t value) {
    // The setting is read from the start of a 32-bit variable. With a size of 1 or 2 that gives
    // the low bytes, because the platform is little-endian.
    const std::int32_t size = type == kValueByte ? 1 : type == kValueUShort ? 2 : 4;
    ASSERT_EQ(SetSettingValue(id, nullptr, record_, type, size, &value), kPclOk) << vorl::to_u16(id);
  }
  std::u16string Text(std::uint8_t* record, DDMID id) {
    std::uint16_t type = 0;
    std::int32_t size = 0;
    const WCHAR* text = nullptr;
    EXPECT_EQ(GetSettingValue(id, nullptr, record, &type, &size, &text), kPclOk);
    // The text is copied into a string, so the result does not depend on the pointer that the
    // settings function gave out.
    return text ? std::u16string(text) : std::u16string();
  }
  std::uint32_t Number(std::uint8_t* record, DDMID id) {
    std::uint16_t type = 0;
    std::int32_t size = 0;
    // Starts at zero so that a setting of one or two bytes leaves no stray upper bytes in the
    // result.
    std::uint32_t value = 0;
    EXPECT_EQ(GetSettingValue(id, nullptr, record, &type, &size, &value), kPclOk);
    return value;
  }
  // A record of the current layout with one text in each section.
  static void MakeRecord(std::uint8_t* record, std::u16string_view a, std::u16string_view b) {
    // The zero fill supplies the terminators and the upper half of each character, since the loops
    // below write low bytes only. Texts therefore have to be plain ASCII and shorter than their
    // fields.
    std::memset(record, 0, kUserSettingInfoBytes);
    record[0] = 3;
    // Each length counts the bytes after its own two-byte field: 74 + 354 = 428 is where section B
    // starts, and 430 + 548 = 978 is where the final flags start.
    record[72] = 0x62;  // 354
    record[73] = 0x01;
    record[428] = 0x24;  // 548
    record[429] = 0x02;
    for (std::size_t i = 0; i < a.size(); ++i) record[74 + 2 * i] = static_cast<std::uint8_t>(a[i]);
    for (std::size_t i = 0; i < b.size(); ++i) record[432 + 2 * i] = static_cast<std::uint8_t>(b[i]);
  }
  // Has no bounds check, so the caller makes sure that offset + n lies within the buffer.
  static vtest::Bytes Slice(const std::uint8_t* p, std::size_t offset, std::size_t n) {
    return vtest::Bytes(p + offset, p + offset + n);
  }

  // Both records start as zeros, so a setting that a test does not make reads as 0 or as an empty
  // text.
  std::uint8_t record_[kPrinterDataRecordBytes] = {};
  std::uint8_t info_[kUserSettingInfoBytes] = {};
};

TEST_F(UserSettingInfoTest, ExtractCopiesTheListsIntoTheirPlaces) {
  SetNumber(DDMID::RecordVersion2, kValueUShort, 0x1010);
  SetNumber(DDMID::RecordVersion1, kValueUShort, 0x5010);
  SetNumber(DDMID::DeviceClass, kValueUShort, 0x0102);
  SetText(DDMID::SecureUserId, u"alice");
  SetNumber(DDMID::MailboxNumber, kValueUShort, 7);
  SetText(DDMID::AccountOwnerName, u"Box");
  SetNumber(DDMID::AccountOwnerPrompt, kValueByte, 1);
  SetNumber(DDMID::AccountMasked1, kValueInt32, 1);
  SetText(DDMID::AccountNamePassword, u"PIN");
  SetNumber(DDMID::UserBlackAndWhiteOnly, kValueByte, 1);
  SetNumber(DDMID::LastDeviceOption, kValueInt32, 1);  // bit 31 of the record's flag word
  ASSERT_EQ(ExtractUserSettingInfo(printer_, record_, info_), 1);
  EXPECT_BYTES_EQ(vtest::hex("03 00 10 10 10 50 02 01"), Slice(info_, 0, 8));  // version, 8203, 8204, 5137
  // The model name is not among the settings made above. Its 13 characters and terminator take 28
  // bytes.
  EXPECT_BYTES_EQ(Utf16(std::u16string(u"KV-C3550 PCL6") + u'\0'), Slice(info_, 8, 28));
  EXPECT_BYTES_EQ(vtest::hex("62 01"), Slice(info_, 72, 2));
  EXPECT_BYTES_EQ(Utf16(std::u16string(u"alice") + u'\0'), Slice(info_, 74, 12));
  EXPECT_BYTES_EQ(vtest::hex("07 00"), Slice(info_, 134, 2));
  EXPECT_BYTES_EQ(vtest::hex("24 02"), Slice(info_, 428, 2));
  EXPECT_BYTES_EQ(Utf16(std::u16string(u"Box") + u'\0'), Slice(info_, 432, 8));
  // These are 32-bit fields, so the prompt, which is set as a single byte, is widened on its way
  // in.
  EXPECT_BYTES_EQ(vtest::hex("01 00 00 00  00 00 00 00  01 00 00 00  00 00 00 00"), Slice(info_, 624, 16));
  EXPECT_BYTES_EQ(Utf16(std::u16string(u"PIN") + u'\0'), Slice(info_, 944, 8));
  EXPECT_BYTES_EQ(vtest::hex("01 01"), Slice(info_, 978, 2));

  // Applied to an empty record, every field comes back.
  std::uint8_t fresh[kPrinterDataRecordBytes] = {};
  // Mode 0 applies both sections.
  ASSERT_EQ(ApplyUserSettingInfo(printer_, fresh, info_, 0), 1);
  EXPECT_EQ(Text(fresh, DDMID::SecureUserId), u"alice");
  EXPECT_EQ(Text(fresh, DDMID::AccountOwnerName), u"Box");
  EXPECT_EQ(Text(fresh, DDMID::AccountNamePassword), u"PIN");
  EXPECT_EQ(Number(fresh, DDMID::MailboxNumber), 7u);
  EXPECT_EQ(Number(fresh, DDMID::AccountOwnerPrompt), 1u);
  EXPECT_EQ(Number(fresh, DDMID::AccountMasked1), 1u);
  EXPECT_EQ(Number(fresh, DDMID::UserBlackAndWhiteOnly), 1u);
}

TEST_F(UserSettingInfoTest, ApplyModesChooseTheLists) {
  MakeRecord(info_, u"listA", u"listB");
  struct Case {
    int mode;
    const char16_t* a;
    const char16_t* b;
  };
  // Mode 0 applies both lists, 1 only the second, and 2 and 3 only the first.
  const Case cases[] = {{0, u"listA", u"listB"}, {1, u"", u"listB"}, {2, u"listA", u""}, {3, u"listA", u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // A new record for each mode: a list that is left out is not touched, so text from the
    // previous round would hide the difference.
    std::uint8_t fresh[kPrinterDataRecordBytes] = {};
    ASSERT_EQ(ApplyUserSettingInfo(printer_, fresh, info_, c.mode), 1);
    EXPECT_EQ(Text(fresh, DDMID::SecureUserId), c.a);
    EXPECT_EQ(Text(fresh, DDMID::AccountOwnerName), c.b);
  }
}

TEST_F(UserSettingInfoTest, ApplyTakesTheRecordFlagIntoTheStoredRecord) {
  // The stored record says bit 0; the printer's record has bit 31 set and
  // 5187 = 0, 5186 = 1.
  std::uint8_t stored[kUserSettingInfoBytes];
  MakeRecord(stored, u"s", u"s");
  RegSet(HKEY_CURRENT_USER, UserKey(printer_), u"UserSettingInfo", REG_BINARY,
         vtest::Bytes(stored, stored + kUserSettingInfoBytes));
  SetNumber(DDMID::LastDeviceOption, kValueInt32, 1);
  SetNumber(DDMID::UserBlackAndWhiteOnly, kValueByte, 1);
  MakeRecord(info_, u"c", u"c");
  // Applying is not read-only for its source. MakeRecord left bytes 978 and 979 at zero in both
  // the caller's and the stored record, and after the call both hold the values from the printer's
  // record.
  ASSERT_EQ(ApplyUserSettingInfo(printer_, record_, info_, 0), 1);
  EXPECT_BYTES_EQ(vtest::hex("01 01"), Slice(info_, 978, 2));
  const vtest::Bytes written = RegValue(HKEY_CURRENT_USER, UserKey(printer_), u"UserSettingInfo");
  // The size is checked first because the slice below would otherwise read past a shorter value.
  ASSERT_EQ(written.size(), kUserSettingInfoBytes);
  EXPECT_BYTES_EQ(vtest::hex("01 01"), Slice(written.data(), 978, 2));
  EXPECT_EQ(Number(record_, DDMID::UserBlackAndWhiteOnly), 1u);
}

TEST_F(UserSettingInfoTest, ReadGivesDefaultsThenTheStoreOverThem) {
  // Neither store: the defaults.
  ASSERT_EQ(ReadUserSettingInfo(printer_, info_, 0), 1);
  EXPECT_BYTES_EQ(vtest::hex("03 00"), Slice(info_, 0, 2));
  EXPECT_BYTES_EQ(Utf16(std::u16string(u"Owner") + u'\0'), Slice(info_, 432, 12));  // 5150
  EXPECT_BYTES_EQ(Utf16(std::u16string(u"Owner") + u'\0'), Slice(info_, 642, 12));  // 5174
  EXPECT_BYTES_EQ(vtest::hex("01 00 00 00 01 00 00 00 01 00 00 00"), Slice(info_, 628, 12));
  EXPECT_BYTES_EQ(vtest::hex("00 00"), Slice(info_, 978, 2));

  // Only printer data holds a record: it is used.
  std::uint8_t stored[kUserSettingInfoBytes];
  MakeRecord(stored, u"fromPD", u"");
  // The last argument selects which record is meant: 3 is this one, and 2, used in the last test,
  // is the printer data record.
  ASSERT_EQ(WriteChunkedPrinterData(printer_, stored, kUserSettingInfoBytes, 3), 1);
  ASSERT_EQ(ReadUserSettingInfo(printer_, info_, 0), 1);
  // All 980 bytes match, so a complete stored record replaces the defaults even where it holds
  // zeros: the empty second text does not fall back to "Owner".
  EXPECT_BYTES_EQ(vtest::Bytes(stored, stored + kUserSettingInfoBytes), vtest::Bytes(info_, info_ + 980));

  // The per-user value comes first.
  MakeRecord(stored, u"fromHKCU", u"");
  RegSet(HKEY_CURRENT_USER, UserKey(printer_), u"UserSettingInfo", REG_BINARY,
         vtest::Bytes(stored, stored + kUserSettingInfoBytes));
  ASSERT_EQ(ReadUserSettingInfo(printer_, info_, 0), 1);
  EXPECT_BYTES_EQ(Utf16(u"fromHKCU"), Slice(info_, 74, 16));
  // Source 3 reads printer data only.
  ASSERT_EQ(ReadUserSettingInfo(printer_, info_, 3), 1);
  EXPECT_BYTES_EQ(Utf16(u"fromPD"), Slice(info_, 74, 12));
}

TEST_F(UserSettingInfoTest, OlderLayoutsAreUpgraded) {
  // Version 2: 556 bytes, the start of the current layout.
  vtest::Bytes v2(556, 0);
  v2[0] = 2;
  v2[74] = 'x';
  v2[432] = 'y';
  // Marks the last byte of the old layout, so a copy that stops short would show.
  v2[555] = 0x5A;
  RegSet(HKEY_CURRENT_USER, UserKey(printer_), u"UserSettingInfo", REG_BINARY, v2);
  ASSERT_EQ(ReadUserSettingInfo(printer_, info_, 0), 1);
  // The first two bytes are compared as well: the version stays 2 after this upgrade, while a
  // version 1 record comes back as version 3.
  EXPECT_BYTES_EQ(v2, Slice(info_, 0, 556));
  EXPECT_BYTES_EQ(Utf16(std::u16string(u"Owner") + u'\0'), Slice(info_, 642, 12));  // a default past 556

  // Version 1: six fields move.
  vtest::Bytes v1(484, 0);
  v1[0] = 1;
  // Each moved field gets a different marker, so two fields that were swapped would be noticed.
  // The owner name, for example, goes from offset 72 to 432.
  v1[72] = 'M';    // 5150 -> 432
  v1[138] = 'O';   // 5148 -> 498
  v1[164] = 'U';   // 5129 -> 74
  v1[214] = 'A';   // 5130 -> 124
  v1[224] = 0x09;  // 5146 -> 134
  v1[226] = 'N';   // 5147 -> 136
  RegSet(HKEY_CURRENT_USER, UserKey(printer_), u"UserSettingInfo", REG_BINARY, v1);
  ASSERT_EQ(ReadUserSettingInfo(printer_, info_, 0), 1);
  EXPECT_BYTES_EQ(vtest::hex("03 00"), Slice(info_, 0, 2));
  EXPECT_EQ(info_[432], 'M');
  EXPECT_EQ(info_[498], 'O');
  EXPECT_EQ(info_[74], 'U');
  EXPECT_EQ(info_[124], 'A');
  EXPECT_EQ(info_[134], 0x09);
  EXPECT_EQ(info_[136], 'N');

  // Another version, or a record shorter than its layout, leaves the defaults.
  for (const vtest::Bytes& bad : {vtest::Bytes(980, 0x04), vtest::Bytes{3, 0, 1, 2}}) {
    // The first bad record has version 0x0404 at full length, and the second has version 3 but
    // only 4 bytes. Neither makes the read fail.
    RegSet(HKEY_CURRENT_USER, UserKey(printer_), u"UserSettingInfo", REG_BINARY, bad);
    ASSERT_EQ(ReadUserSettingInfo(printer_, info_, 0), 1);
    EXPECT_BYTES_EQ(Utf16(std::u16string(u"Owner") + u'\0'), Slice(info_, 432, 12));
  }
}

TEST_F(UserSettingInfoTest, WritingOneSectionKeepsTheStoredOther) {
  std::uint8_t stored[kUserSettingInfoBytes];
  MakeRecord(stored, u"storedA", u"storedB");
  RegSet(HKEY_CURRENT_USER, UserKey(printer_), u"UserSettingInfo", REG_BINARY,
         vtest::Bytes(stored, stored + kUserSettingInfoBytes));

  MakeRecord(info_, u"callerA", u"callerB");
  // Mode 1 takes section B from the caller and section A from the store, and the merged record is
  // what gets written.
  ASSERT_EQ(WriteUserSettingInfo(printer_, info_, 1), 1);  // section B changes
  vtest::Bytes written = RegValue(HKEY_CURRENT_USER, UserKey(printer_), u"UserSettingInfo");
  ASSERT_EQ(written.size(), kUserSettingInfoBytes);
  EXPECT_BYTES_EQ(Utf16(u"storedA"), Slice(written.data(), 74, 14));
  EXPECT_BYTES_EQ(Utf16(u"callerB"), Slice(written.data(), 432, 14));
  EXPECT_BYTES_EQ(Utf16(u"storedA"), Slice(info_, 74, 14));  // changed in place

  // The caller's record is built again because the write before merged "storedA" into it.
  MakeRecord(info_, u"callerA", u"callerB");
  ASSERT_EQ(WriteUserSettingInfo(printer_, info_, 7), 1);  // any other mode: section A changes
  written = RegValue(HKEY_CURRENT_USER, UserKey(printer_), u"UserSettingInfo");
  EXPECT_BYTES_EQ(Utf16(u"callerA"), Slice(written.data(), 74, 14));
  EXPECT_BYTES_EQ(Utf16(u"callerB"), Slice(written.data(), 432, 14));  // stored B was the caller's

  // A section length beyond the record copies only the section.
  MakeRecord(info_, u"a", u"b");
  // The length field now says 65535, far more than the 980 bytes of the whole record.
  info_[428] = 0xFF;
  info_[429] = 0xFF;
  ASSERT_EQ(WriteUserSettingInfo(printer_, info_, 2), 1);

  // Mode 3: chunked printer data.
  ASSERT_EQ(WriteUserSettingInfo(printer_, info_, 3), 1);
  // 0x03D4 is 980, the size of the record, kept in a value of its own beside the data.
  EXPECT_BYTES_EQ(vtest::hex("D4 03 00 00"), PrinterValue(printer_, u"UserSettingInfoSize"));
}

TEST_F(UserSettingInfoTest, WritingASectionWithoutAStoredRecordWritesItWhole) {
  // Nothing is stored yet, so there is no other section to keep, and the caller's record goes out
  // with both of its own.
  MakeRecord(info_, u"callerA", u"callerB");
  ASSERT_EQ(WriteUserSettingInfo(printer_, info_, 2), 1);
  const vtest::Bytes written = RegValue(HKEY_CURRENT_USER, UserKey(printer_), u"UserSettingInfo");
  EXPECT_BYTES_EQ(vtest::Bytes(info_, info_ + kUserSettingInfoBytes), written);
}

TEST_F(UserSettingInfoTest, UserInfoFlagFollowsSettings5186And5187) {
  struct Case {
    std::uint32_t v5187;
    std::uint32_t v5186;
    bool flag;
  };
  // 5187 decides first: 1 sets the flag whatever 5186 says, 0 leaves it to 5186, and 2 clears it
  // even when 5186 is 1.
  const Case cases[] = {{1, 0, true}, {0, 1, true}, {0, 0, false}, {2, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v5187 << " " << c.v5186);
    SetNumber(DDMID::BlackAndWhiteOnly, kValueByte, c.v5187);
    SetNumber(DDMID::UserBlackAndWhiteOnly, kValueByte, c.v5186);
    EXPECT_EQ(GetUserInfoFlag(record_), c.flag);
    // The defaults take it from the stored record.
    ASSERT_EQ(WriteChunkedPrinterData(printer_, record_, kPrinterDataRecordBytes, 2), 1);
    ASSERT_EQ(FillDefaultUserSettingInfo(printer_, info_), 1);
    EXPECT_EQ(info_[978], c.flag ? 1 : 0);
  }
  // A missing record counts as a cleared flag.
  EXPECT_FALSE(GetUserInfoFlag(nullptr));
}

}  // namespace
