// Stamps: the stored record, the built-in stamps from the resource file, the
// user's stamps key made on first use, its limit of 32 and the operations on
// it; the variant text table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drivershared/handles.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/stamps/stamps_store.h"
#include "store_fixture.h"
#include "stores/store_internal.h"
#include "vplat/fault.h"

using vorl::DDMID;

namespace {

// `text` in UTF-16 with its terminator, padded with zeros to `bytes`.
vtest::Bytes Field(std::u16string_view text, std::size_t bytes) {
  vtest::Bytes out;
  for (char16_t c : text) {
    // The low byte goes first, matching the byte order of the stored record.
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  // The resize comes after the text, so it supplies both the terminator and the padding: "Ab" in
  // 66 bytes is 4 bytes of text and 62 zeros. A text longer than the field would be cut here.
  out.resize(bytes, 0);
  return out;
}

// Builds the sample stamp that the tests write, compare and encode. The record starts as zeros,
// which terminates every string, so a name may have at most 32 characters and a text at most 64.
// Neither length is checked.
StampRecord Record(std::u16string_view name, std::u16string_view text) {
  StampRecord r{};
  std::memcpy(r.name, name.data(), name.size() * 2);
  std::memcpy(r.text, text.data(), text.size() * 2);
  r.colour = 0x33FF;
  r.colour_code = 1;
  r.attribute204 = 1;
  r.frame = 2;
  // Stored low byte first, so it appears as "01 03" in the expected bytes.
  r.alignment = 0x0301;
  r.font.lfHeight = -96;
  // Tenths of a degree, so 45 degrees. As 0x01C2 it is stored as C2 01 00 00.
  r.font.lfEscapement = 450;
  r.font.lfOrientation = 450;
  r.font.lfWeight = 700;
  r.font.lfCharSet = 1;
  r.font.lfQuality = 2;
  // Ten bytes are the five letters alone; the zeroed record supplies the terminator.
  std::memcpy(r.font.lfFaceName, u"Arial", 10);
  return r;
}

TEST(StampRecordBytes, EncodesEveryFieldAtItsOffset) {
  std::uint8_t bytes[kStampRecordBytes];
  EncodeStampRecord(Record(u"Ab", u"T"), bytes);
  const vtest::Bytes expected = vtest::cat({
      Field(u"Ab", 66),                        // 0 name
      Field(u"T", 130),                        // 66 text
      vtest::hex("FF 33 00 00"                 // 196 colour
                 " 01 00 00 00"                // 200 colour code, unused
                 " 01 00 00 00"                // 204 attribute
                 " 02 00 01 03"                // 208 frame, alignment
                 " 00 00 00 00"                // 212 attribute
                 " A0 FF FF FF 00 00 00 00"    // 216 lfHeight -96, lfWidth
                 " C2 01 00 00 C2 01 00 00"    // lfEscapement, lfOrientation 450
                 " BC 02 00 00"                // lfWeight 700
                 " 00 00 00 01 00 00 02 00"),  // italic .. charset 1, quality 2
      Field(u"Arial", 64),                     // 244 face name
  });
  EXPECT_BYTES_EQ(expected, vtest::Bytes(bytes, bytes + kStampRecordBytes));

  // Encoding the decoded record again must give the same bytes, which shows that decoding loses
  // none of the fields set here.
  const StampRecord back = DecodeStampRecord(bytes);
  std::uint8_t again[kStampRecordBytes];
  EncodeStampRecord(back, again);
  EXPECT_BYTES_EQ(expected, vtest::Bytes(again, again + kStampRecordBytes));

  // Stored texts without terminators are cut to their fields; missing bytes
  // read as 0.
  const vtest::Bytes unterminated(100, 0x41);
  // The name field takes 66 bytes, or 33 characters, of which the last becomes the terminator and
  // 32 remain. The other 34 bytes fill the text up to index 16, and everything after them reads as
  // 0.
  const StampRecord cut = DecodeStampRecord(unterminated);
  EXPECT_EQ(std::u16string(cut.name), std::u16string(32, u'\x4141'));
  EXPECT_EQ(cut.text[16], 0x4141);  // bytes 98-99, the last given
  EXPECT_EQ(cut.text[17], 0);
  EXPECT_EQ(cut.colour, 0);
}

TEST(StampVariants, EachSourceHasFiveTexts) {
  const struct {
    std::uint16_t value;
    std::uint16_t first;
  } rows[] = {{1, 6145}, {3, 6146}, {2, 6147}, {257, 6148}, {261, 6149}, {262, 6150},
              {11, 6151}, {265, 6152}, {266, 6153}, {267, 6154}, {268, 6155}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value);
    DDMID ids[5] = {};
    ASSERT_EQ(GetVariantStrings(row.value, ids), 1);
    // The five texts of a source lie 15 ids apart: source 1 has 6145, 6160, 6175, 6190 and 6205.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(vorl::to_u16(ids[k]), row.first + 15 * k);
    DDMID fourth = DDMID::None, fifth = DDMID::None;
    // The pair is looked up by the first text's id and gives the last two of the five, 45 and 60
    // above it.
    ASSERT_EQ(GetVariantStringPair(ids[0], &fourth, &fifth), 1);
    EXPECT_EQ(vorl::to_u16(fourth), row.first + 45);
    EXPECT_EQ(vorl::to_u16(fifth), row.first + 60);
  }
  DDMID ids[5] = {};
  // A value without a row, a null output and an id that matches no source all give 0 and not a
  // failure code of their own.
  EXPECT_EQ(GetVariantStrings(4, ids), 0);
  EXPECT_EQ(GetVariantStrings(1, nullptr), 0);
  EXPECT_EQ(GetVariantStringPair(DDMID::TrayFeed1, ids, ids), 0);
}

// Adds an open model context for the fixture's printer, which the store functions need to reach
// the built-in stamps and the keys. No stamps key exists after SetUp: the first store call in a
// test makes it, so a test can still prepare the machine-wide key before that.
class StampsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    model_.reset(OpenModelDatabase(printer_));
    ASSERT_TRUE(model_);
  }
  // UserKey gives the printer its id if it has none, so the path is valid before any stamp
  // function has run.
  std::u16string StampsKey() { return UserKey(printer_, u"Stamps"); }
  // Counting opens the stamps key and therefore makes the store when there is none. Tests use it
  // both to trigger the first use and to check the result.
  std::uint32_t Count() {
    std::uint32_t count = 0;
    EXPECT_EQ(CountStamps(printer_, &count, model_.get()), kStampOk);
    return count;
  }
  UniqueModelContext model_;
};

// In the order in which the stamps are stored. The tests compare whole lists, so the order matters
// as well as the names.
const std::vector<std::u16string> kBuiltinNames = {u"Confidential", u"Draft",    u"Copy",
                                                   u"Urgent",       u"Approved", u"Do Not Copy"};

TEST_F(StampsTest, FirstUseWithoutAMachineKeyMakesTheBuiltinStamps) {
  // This first call makes the store; the registry checks below would find nothing without it.
  EXPECT_EQ(Count(), 6u);
  EXPECT_EQ(RegValueNames(HKEY_CURRENT_USER, StampsKey()), kBuiltinNames);
  DWORD type = 0;
  // The bytes are "0.01" in UTF-16, stored without a terminator. The version sits in the subkey
  // "Others", so it does not show up among the stamp values.
  EXPECT_BYTES_EQ(vtest::hex("30 00 2E 00 30 00 31 00"),
                  RegValue(HKEY_CURRENT_USER, UserKey(printer_, u"Stamps\\Others"), u"Stamp Version", &type));
  EXPECT_EQ(type, REG_SZ);

  StampRecord r{};
  ASSERT_EQ(ReadStamp(printer_, u"Confidential", &r, 0, model_.get()), kStampOk);
  EXPECT_EQ(std::u16string(r.text), u"CONFIDENTIAL");
  EXPECT_EQ(r.colour, 0x33FF);
  EXPECT_EQ(r.frame, 2);
  // Centred both ways, the middle position in each byte.
  EXPECT_EQ(r.alignment, 0x0202);
  EXPECT_EQ(r.attribute204, 1);
  EXPECT_EQ(r.font.lfHeight, 28);  // points
  EXPECT_EQ(r.font.lfWeight, 0);
  EXPECT_EQ(r.font.lfCharSet, 1);
  EXPECT_EQ(r.font.lfQuality, 2);
  EXPECT_EQ(std::u16string(r.font.lfFaceName), u"Times New Roman");
  ASSERT_EQ(ReadStamp(printer_, u"Do Not Copy", &r, 0, model_.get()), kStampOk);
  // Tenths of a degree again: -60 degrees.
  EXPECT_EQ(r.font.lfEscapement, -600);

  // Names compare exactly.
  EXPECT_EQ(ReadStamp(printer_, u"draft", &r, 0, model_.get()), kStampMissing);
  // Without a name: the default row; built-in only: the default row for an
  // unknown name.
  ASSERT_EQ(ReadStamp(printer_, nullptr, &r, 0, model_.get()), kStampOk);
  EXPECT_EQ(std::u16string(r.name), u"Stamp");
  // The fourth argument of 1 limits the search to the built-in stamps. An unknown name then
  // succeeds with the default row, where the same call with 0 would report it missing.
  ASSERT_EQ(ReadStamp(printer_, u"Mine", &r, 1, model_.get()), kStampOk);
  EXPECT_EQ(std::u16string(r.name), u"Stamp");
  ASSERT_EQ(ReadStamp(printer_, u"Copy", &r, 1, model_.get()), kStampOk);
  EXPECT_EQ(std::u16string(r.text), u"COPY");
}

TEST_F(StampsTest, FirstUseCopiesTheMachineWideKey) {
  const std::u16string machine = std::u16string(kMachineBase) + u"Stamps";
  std::uint8_t bytes[kStampRecordBytes];
  EncodeStampRecord(Record(u"House", u"HOUSE STYLE"), bytes);
  RegSet(HKEY_LOCAL_MACHINE, machine, u"House", REG_BINARY, vtest::Bytes(bytes, bytes + sizeof bytes));
  RegSet(HKEY_LOCAL_MACHINE, machine + u"\\Others", u"Stamp Version", REG_SZ, vtest::hex("30 00 2E 00 30 00 31 00"));
  // A value of another type, to show that copying and counting differ: it is copied with the rest
  // of the key but not counted as a stamp.
  RegSet(HKEY_LOCAL_MACHINE, machine, u"Note", REG_SZ, Utf16(std::u16string(u"not a stamp") + u'\0'));

  // Two values are copied, "House" and "Note", but only the binary one counts.
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(RegValueNames(HKEY_CURRENT_USER, StampsKey()), (std::vector<std::u16string>{u"House", u"Note"}));
  EXPECT_BYTES_EQ(vtest::hex("30 00 2E 00 30 00 31 00"),
                  RegValue(HKEY_CURRENT_USER, UserKey(printer_, u"Stamps\\Others"), u"Stamp Version"));
  StampRecord r{};
  ASSERT_EQ(ReadStamp(printer_, u"House", &r, 0, model_.get()), kStampOk);
  EXPECT_EQ(std::u16string(r.text), u"HOUSE STYLE");
  // Built-ins are not in this store but keep their names.
  EXPECT_EQ(ReadStamp(printer_, u"Draft", &r, 0, model_.get()), kStampMissing);
  // A built-in name is reported as reserved even though this store holds no such stamp, so callers
  // cannot treat it as free.
  EXPECT_EQ(StampExists(printer_, u"Draft", model_.get()), kStampBuiltinName);
  EXPECT_EQ(StampExists(printer_, u"House", model_.get()), kStampOk);
  EXPECT_EQ(StampExists(printer_, u"Villa", model_.get()), kStampMissing);
}

TEST_F(StampsTest, AFailedSeedOrDefaultLeavesNoKey) {
  {
    // The third value of the defaults fails.
    vplat::ScopedFailure f("RegSetValueExW", ERROR_ACCESS_DENIED, 1, 2);
    HKEY key = nullptr;
    // Two writes succeed and the third fails. The caller sees only that the key could not be had,
    // while CreateDefaultStamps called directly, below, reports the failed write.
    EXPECT_EQ(OpenStampsKey(&key, printer_, model_.get()), kStampKeyFailed);
  }
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, StampsKey()));
  {
    HKEY key = nullptr;
    vplat::ScopedFailure f("RegSetValueExW", ERROR_ACCESS_DENIED, 1, 2);
    EXPECT_EQ(CreateDefaultStamps(&key, printer_), kStampWriteFailed);
  }
  // The values already written must go too. A key left behind would pass for a finished store, and
  // the missing stamps would not be made later.
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, StampsKey()));

  const std::u16string machine = std::u16string(kMachineBase) + u"Stamps";
  // 308 bytes is the full record, 244 up to the face name plus 64 for it. An all-zero record of
  // that size still counts as a stamp.
  RegSet(HKEY_LOCAL_MACHINE, machine, u"One", REG_BINARY, vtest::Bytes(308, 0));
  RegSet(HKEY_LOCAL_MACHINE, machine, u"Two", REG_BINARY, vtest::Bytes(308, 0));
  {
    // One value is copied and the second fails, so the copy stops with half of the machine-wide
    // stamps.
    vplat::ScopedFailure f("RegSetValueExW", ERROR_ACCESS_DENIED, 1, 1);
    HKEY key = nullptr;
    EXPECT_EQ(OpenStampsKey(&key, printer_, model_.get()), kStampKeyFailed);
  }
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, StampsKey()));
  // With writes working again, the next use copies both stamps, which proves that the failed try
  // left nothing that stops a new one.
  EXPECT_EQ(Count(), 2u);
}

// The subkeys of a printer's per-user key.
std::vector<std::u16string> PrinterSubkeys(const std::u16string& key) {
  std::vector<std::u16string> names;
  HKEY raw = nullptr;
  // A key that cannot be opened gives an empty list, so a test comparing with an expected list
  // fails there and needs no separate check.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[260];
    // Must be set again for each subkey, because the call replaces the buffer size with the length
    // of the name it found.
    DWORD chars = 260;
    if (RegEnumKeyExW(raw, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, chars);
  }
  RegCloseKey(raw);
  return names;
}

// A maker stopped midway (its writes fail, and so does its clean-up, as when
// its process dies) leaves no half store behind "Stamps": the next reader
// makes the store whole and finds every stamp it should have.
TEST_F(StampsTest, AStoreLeftHalfMadeIsNeverRead) {
  struct Case {
    const char* what;
    bool seeded;
    int good_writes;  // before the write that fails
  };
  // The seeded case has to come last: it writes the machine-wide key, which stays for the rest of
  // the test and would otherwise replace the built-in stamps as the source. Two good writes of
  // six, or one of three, leave the store truly half made.
  const Case cases[] = {{"built-in stamps", false, 2}, {"machine-wide key", true, 1}};
  const std::u16string machine = std::u16string(kMachineBase) + u"Stamps";
  const std::vector<std::u16string> seeded = {u"House", u"Branch", u"Board"};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.seeded) {
      for (const std::u16string& name : seeded) {
        std::uint8_t bytes[kStampRecordBytes];
        EncodeStampRecord(Record(name, u"SEEDED"), bytes);
        RegSet(HKEY_LOCAL_MACHINE, machine, name, REG_BINARY, vtest::Bytes(bytes, bytes + sizeof bytes));
      }
    }
    // A new printer for each case has its own id and so its own per-user key; the first case's
    // finished store cannot serve the second.
    HANDLE printer = AddPrinter(u"Half " + std::u16string(1, static_cast<char16_t>(u'0' + n++)));
    UniqueModelContext model(OpenModelDatabase(printer));
    ASSERT_TRUE(model);
    {
      vplat::ScopedFailure write("RegSetValueExW", ERROR_ACCESS_DENIED, 1, c.good_writes);
      // The deletion fails as well, so the unfinished values stay in the registry. They must lie
      // under another key than "Stamps".
      vplat::ScopedFailure clean_up("RegDeleteKeyW", ERROR_ACCESS_DENIED);
      HKEY key = nullptr;
      EXPECT_EQ(OpenStampsKey(&key, printer, model.get()), kStampKeyFailed);
    }
    // The name "Stamps" must appear only once the store is complete, as its mere presence tells
    // readers that it can be used.
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, UserKey(printer, u"Stamps")));

    StampRecord r{};
    // The first read makes the store; the others then show that every stamp arrived, whatever the
    // broken attempt left behind.
    for (const std::u16string& name : c.seeded ? seeded : kBuiltinNames) {
      SCOPED_TRACE(std::string(name.begin(), name.end()));
      EXPECT_EQ(ReadStamp(printer, name.c_str(), &r, 0, model.get()), kStampOk);
    }
    std::uint32_t count = 0;
    EXPECT_EQ(CountStamps(printer, &count, model.get()), kStampOk);
    EXPECT_EQ(count, c.seeded ? seeded.size() : kBuiltinNames.size());
  }
}

// Another process moved its store in after this one found none: this one
// drops its own copy and uses theirs as it is.
TEST_F(StampsTest, AStoreMadeMeanwhileElsewhereIsTheOneUsed) {
  const std::u16string machine = std::u16string(kMachineBase) + u"Stamps";
  // The machine-wide key offers a different stamp, "House". If this process's own copy won or was
  // merged in, that name would show up beside "Theirs".
  RegSet(HKEY_LOCAL_MACHINE, machine, u"House", REG_BINARY, vtest::Bytes(308, 0));
  std::uint8_t bytes[kStampRecordBytes];
  EncodeStampRecord(Record(u"Theirs", u"THEIRS"), bytes);
  RegSet(HKEY_CURRENT_USER, StampsKey(), u"Theirs", REG_BINARY, vtest::Bytes(bytes, bytes + sizeof bytes));

  // The first look for "Stamps" comes just before the other process's move.
  std::u16string path;
  // Measures how many key opens finding the path takes, instead of fixing a number here that would
  // break when the path code changes.
  vplat::reset_call_counts();
  ASSERT_TRUE(GetStampsKeyPath(printer_, path, 0));
  const auto before = static_cast<int>(vplat::call_count("RegOpenKeyExW"));
  HKEY raw = nullptr;
  {
    // Lets that many opens through and fails just the next one, the look for "Stamps". The store
    // written above then seems absent once and is there at every later open.
    vplat::ScopedFailure not_yet("RegOpenKeyExW", ERROR_FILE_NOT_FOUND, 1, before);
    ASSERT_EQ(OpenStampsKey(&raw, printer_, model_.get()), kStampOk);
  }
  // The key handle belongs to the caller, so it is wrapped here to be closed even when a check
  // below fails.
  UniqueRegKey key(raw);
  EXPECT_EQ(RegValueNames(HKEY_CURRENT_USER, StampsKey()), std::vector<std::u16string>{u"Theirs"});
  // The store this process prepared must be gone: "Stamps" is the only subkey left under the
  // printer.
  EXPECT_EQ(PrinterSubkeys(UserKey(printer_)), std::vector<std::u16string>{u"Stamps"});
  // The handle returned must be of the other process's store, not of the discarded copy.
  EXPECT_EQ(RegQueryValueExW(key.get(), u"Theirs", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  StampRecord r{};
  ASSERT_EQ(ReadStamp(printer_, u"Theirs", &r, 0, model_.get()), kStampOk);
  EXPECT_EQ(std::u16string(r.text), u"THEIRS");
}

TEST_F(StampsTest, AtMost32StampsAreStored) {
  // The first call also makes the six built-in stamps, so 26 more, "User A" to "User Z", fill the
  // store to exactly 32.
  for (int i = 0; i < 26; ++i) {
    const std::u16string name = u"User " + std::u16string(1, static_cast<char16_t>(u'A' + i));
    ASSERT_EQ(CanAddStamp(printer_, name.c_str(), model_.get()), kStampOk);
    const StampRecord record = Record(name, u"x");
    ASSERT_EQ(WriteStamp(printer_, &record, model_.get()), kStampOk);
  }
  EXPECT_EQ(Count(), 32u);
  EXPECT_EQ(CanAddStamp(printer_, u"One more", model_.get()), kStampStoreFull);
  const StampRecord extra = Record(u"One more", u"x");
  // WriteStamp checks the limit itself, so a caller that skips CanAddStamp cannot pass it either.
  EXPECT_EQ(WriteStamp(printer_, &extra, model_.get()), kStampStoreFull);
  // Replacing an existing stamp still works.
  const StampRecord replaced = Record(u"User C", u"changed");
  // A name already stored takes no new place, so the limit does not apply and the count stays at
  // 32.
  EXPECT_EQ(WriteStamp(printer_, &replaced, model_.get()), kStampOk);
  StampRecord r{};
  ASSERT_EQ(ReadStamp(printer_, u"User C", &r, 0, model_.get()), kStampOk);
  EXPECT_EQ(std::u16string(r.text), u"changed");
  EXPECT_EQ(Count(), 32u);
  // Without a name there is nothing to check, and the answer is kStampOk even though the store is
  // full.
  EXPECT_EQ(CanAddStamp(printer_, nullptr, model_.get()), kStampOk);
}

TEST_F(StampsTest, BuiltinNamesCanBeNeitherAddedNorDeleted) {
  EXPECT_EQ(CanAddStamp(printer_, u"Draft", model_.get()), kStampNameTaken);
  EXPECT_EQ(DeleteStamp(printer_, u"Draft", model_.get()), kStampBuiltinName);
  EXPECT_EQ(Count(), 6u);

  const StampRecord mine = Record(u"Mine", u"MINE");
  ASSERT_EQ(WriteStamp(printer_, &mine, model_.get()), kStampOk);
  EXPECT_EQ(CanAddStamp(printer_, u"Mine", model_.get()), kStampNameTaken);
  // The registry's value names ignore case: "MINE" would replace "Mine".
  EXPECT_EQ(CanAddStamp(printer_, u"MINE", model_.get()), kStampNameTaken);
  const StampRecord shouting = Record(u"MINE", u"LOUD");
  // The write is refused instead of replacing "Mine" silently, and the read below confirms that
  // the old text is still there.
  EXPECT_EQ(WriteStamp(printer_, &shouting, model_.get()), kStampWriteFailed);
  StampRecord r{};
  ASSERT_EQ(ReadStamp(printer_, u"Mine", &r, 0, model_.get()), kStampOk);
  EXPECT_EQ(std::u16string(r.text), u"MINE");

  EXPECT_EQ(DeleteStamp(printer_, u"Mine", model_.get()), kStampOk);
  // Deleting twice tells a stamp that is gone from a built-in one, which is refused with its own
  // code.
  EXPECT_EQ(DeleteStamp(printer_, u"Mine", model_.get()), kStampMissing);
  EXPECT_EQ(Count(), 6u);
}

TEST_F(StampsTest, CompareIgnoresOnlyTheFontQuality) {
  const StampRecord mine = Record(u"Mine", u"MINE");
  ASSERT_EQ(WriteStamp(printer_, &mine, model_.get()), kStampOk);
  // Each check starts from a copy of the stored stamp and changes one field, so a difference can
  // only come from that field.
  StampRecord other = mine;
  other.font.lfQuality = 5;
  // Quality goes from 2 to 5 and the stamps still count as equal.
  EXPECT_EQ(CompareStoredStamp(printer_, &other, model_.get()), kStampOk);
  other.font.lfWeight = 400;
  EXPECT_EQ(CompareStoredStamp(printer_, &other, model_.get()), kStampDiffers);
  other = mine;
  other.alignment = 0x0202;
  EXPECT_EQ(CompareStoredStamp(printer_, &other, model_.get()), kStampDiffers);
  other = mine;
  // A face name of the same length, so the letters themselves have to be compared.
  std::memcpy(other.font.lfFaceName, u"Arimo", 10);
  EXPECT_EQ(CompareStoredStamp(printer_, &other, model_.get()), kStampDiffers);
  const StampRecord absent = Record(u"Absent", u"x");
  // A stamp that is not stored has its own result, apart from one that is stored but differs.
  EXPECT_EQ(CompareStoredStamp(printer_, &absent, model_.get()), kStampNotStored);
}

TEST_F(StampsTest, NameListsTellTheBytesTheyNeed) {
  // The six built-in names: 12+1 + 5+1 + 4+1 + 6+1 + 8+1 + 11+1 characters and
  // the final terminator: 53 characters.
  std::uint32_t size = 0;
  std::uint32_t count = 0;
  // Without a buffer the call fails as too small but still fills in both the count and the size,
  // so a caller can ask first and allocate afterwards.
  EXPECT_EQ(ListStampNames(printer_, nullptr, &count, &size, model_.get()), kStampBufferSmall);
  EXPECT_EQ(size, 106u);
  EXPECT_EQ(count, 6u);
  // One character more than the list needs. The last "?" must survive, which shows that nothing is
  // written past the 53 characters.
  std::vector<WCHAR> buffer(54, u'?');
  // The size goes in and comes out in bytes, not characters: 53 * 2 = 106.
  size = 106;
  ASSERT_EQ(ListStampNames(printer_, buffer.data(), &count, &size, model_.get()), kStampOk);
  EXPECT_EQ(std::u16string(buffer.data(), 54),
            std::u16string(u"Confidential\0Draft\0Copy\0Urgent\0Approved\0Do Not Copy\0\0?", 54));
  size = 104;  // no room for the final terminator
  EXPECT_EQ(ListStampNames(printer_, buffer.data(), &count, &size, model_.get()), kStampBufferSmall);
  // The size is raised to what is needed, so a caller can retry with it directly.
  EXPECT_EQ(size, 106u);

  // The built-in list by itself.
  size = 0;
  // Unlike ListStampNames, asking without a buffer succeeds here. The count pointer may be null
  // too.
  ASSERT_EQ(ListBuiltinStampNames(nullptr, nullptr, &size), kStampOk);
  EXPECT_EQ(size, 106u);
  // One byte short is enough to fail, and the count then keeps its old value.
  size = 105;
  count = 0;
  EXPECT_EQ(ListBuiltinStampNames(buffer.data(), &count, &size), kStampBufferSmall);
  EXPECT_EQ(count, 0u);
  size = 200;
  ASSERT_EQ(ListBuiltinStampNames(nullptr, &count, &size), kStampOk);
  EXPECT_EQ(count, 6u);
  // A size that is already large enough is left as it was and not lowered to 106.
  EXPECT_EQ(size, 200u);
}

// Built-in stamps made of strings that could not be read would be stored as
// others ("Undefined"), and the printer would lack its stamps for good: a
// resource file that cannot be loaded, or a string read that fails, makes no
// stamp (a read failing as a missing string makes an "Undefined" one, as a
// missing string does) and no store, and the next use makes the store whole.
TEST_F(StampsTest, StringsThatCannotBeReadMakeNoStore) {
  const struct {
    const char* call;
    DWORD error;
    bool undefined;  // the string reads as missing
  } cases[] = {{"LoadLibraryExW", ERROR_MOD_NOT_FOUND, false},
               {"LoadStringW", ERROR_NOT_ENOUGH_MEMORY, false},
               {"LoadStringW", ERROR_RESOURCE_NAME_NOT_FOUND, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " failing with error " + std::to_string(c.error));
    // The resource file is loaded anew at its next use.
    ResetModulePaths();
    // Sets the module paths up again from the fixture's host, so the resource file is loaded
    // inside the failure scope and not taken from the case before.
    InitModulePaths(host_, nullptr);
    {
      vplat::ScopedFailure f(c.call, c.error);
      StampRecord r{};
      // The plain load tells two kinds of failure apart: a string reported as missing is replaced
      // with "Undefined" and the load succeeds, while any other error gives 0 and keeps the error
      // code.
      EXPECT_EQ(LoadBuiltinStamp(&r, 1), c.undefined ? 1 : 0);
      if (c.undefined) EXPECT_EQ(std::u16string(r.name), u"Undefined");
      else EXPECT_EQ(GetLastError(), c.error);
      // The loader for the store is stricter and refuses the replaced strings too, since whatever
      // it returned would be written to the registry and kept.
      EXPECT_EQ(LoadBuiltinStampToStore(&r, 1), 0);
      EXPECT_EQ(GetLastError(), c.error);
      std::uint32_t size = 0;
      if (!c.undefined) EXPECT_NE(ListBuiltinStampNames(nullptr, nullptr, &size), kStampOk);
      HKEY key = nullptr;
      EXPECT_NE(OpenStampsKey(&key, printer_, model_.get()), kStampOk);
      // A failed open must leave the caller's handle null, so there is nothing to close.
      EXPECT_EQ(key, nullptr);
    }
    // Checked after each case, because a store left by one would be found by the next and hide its
    // failure.
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, StampsKey()));
  }
  // With the failures over, the next use makes all six stamps under their real names, none of them
  // "Undefined".
  EXPECT_EQ(Count(), 6u);
  EXPECT_EQ(RegValueNames(HKEY_CURRENT_USER, StampsKey()), kBuiltinNames);
}

TEST_F(StampsTest, WithoutTheStampsKeyBuiltinsStillAnswer) {
  // Key opens are refused from here to the end of the test, so neither the user's store nor the
  // machine-wide key can be read.
  vplat::ScopedFailure f("RegOpenKeyExW", ERROR_ACCESS_DENIED);
  StampRecord r{};
  ASSERT_EQ(ReadStamp(printer_, u"Urgent", &r, 0, model_.get()), kStampOk);
  EXPECT_EQ(std::u16string(r.text), u"URGENT");
  // A name that is not built in gives the key error and not "missing", because the store that
  // might hold it could not be looked at.
  EXPECT_EQ(ReadStamp(printer_, u"Mine", &r, 0, model_.get()), kStampKeyFailed);
  std::uint32_t size = 0;
  std::uint32_t count = 0;
  // Exactly the 53 characters of the built-in list, which takes the place of the stored one here.
  std::vector<WCHAR> buffer(53);
  size = 106;
  EXPECT_EQ(ListStampNames(printer_, buffer.data(), &count, &size, model_.get()), kStampOk);
  EXPECT_EQ(count, 6u);
  EXPECT_EQ(StampExists(printer_, u"Mine", model_.get()), kStampKeyFailed);
}

// Runs with a resource file in which most stamp strings are absent, to show what the loaders put
// in their place.
class StampStringsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // A resource file that lacks most stamp strings.
    ResetModulePaths();
    // Takes the place of the full resource file that the base SetUp installed under the same name.
    // The module paths are reset before it and set up again after it, so that the new file is the
    // one read.
    Install(PCL_TEST_STAMP_STRINGS_VRS, u"vorlres.vrs");
    InitModulePaths(host_, nullptr);
  }
};

TEST_F(StampStringsTest, EmptyStringsBecomeUndefined) {
  StampRecord r{};
  ASSERT_EQ(LoadBuiltinStamp(&r, 1), 1);
  EXPECT_EQ(std::u16string(r.name), u"Undefined");
  EXPECT_EQ(std::u16string(r.text), u"Undefined");
  EXPECT_EQ(std::u16string(r.font.lfFaceName), u"Undefined");
  // A missing number reads as 0, while a missing name, text or face name becomes "Undefined".
  EXPECT_EQ(r.font.lfHeight, 0);
  // The second stamp has its strings in this file, so its real values must come through beside the
  // replaced ones.
  ASSERT_EQ(LoadBuiltinStamp(&r, 2), 1);
  EXPECT_EQ(std::u16string(r.name), u"Draft");
  EXPECT_EQ(r.font.lfHeight, -30);
  EXPECT_EQ(r.font.lfCharSet, 0);
  // Built-in names are compared as loaded, so the replacement name counts as built in as well.
  EXPECT_EQ(IsBuiltinStampName(u"Undefined"), 1);
  // Built-in stamps are numbered from 1 to 6; 7 is past the last.
  EXPECT_EQ(LoadBuiltinStamp(&r, 7), 0);
  LOGFONTW font{};
  ASSERT_EQ(LoadDefaultStampFont(&font), 1);
  EXPECT_EQ(font.lfWeight, 400);
  EXPECT_EQ(std::u16string(font.lfFaceName), u"Undefined");
}

}  // namespace
