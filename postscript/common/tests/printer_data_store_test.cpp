// The printer-data store over the stand-in spooler and registry: every value
// written and read back, the built-in defaults, the fallbacks from source to
// source, the per-user key, secrets kept in their stored form, the
// job-accounting record and the switches kept in 16-byte values.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "ps_fixture.h"
#include "pscommon/job/stored_job_rules.h"
#include "pscommon/module/memory.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "pscommon/printerdata/printer_values.h"
#include "pscommon/printerdata/value_names.h"
#include "vplat/fault.h"

namespace {

using pscommon::JobAccountInfo;
using pscommon::PrinterDataSource;
using pscommon::PrinterDataStore;
namespace pv = pscommon::printer_value;
using Source = PrinterDataSource;

// The bytes include the two of the terminator, as the stored values do: the 11 characters of
// "UnknownUser" give 24 bytes.
std::vector<std::uint8_t> Utf16(std::u16string_view text) { return pstest::Utf16Bytes(text); }

// The first n bytes (all of a shorter buffer, so that a failed read shows).
std::vector<std::uint8_t> First(const std::vector<std::uint8_t>& bytes, std::size_t n) {
  // Without the limit a failed read, which gives an empty vector, would be read past its end; so
  // it simply compares unequal.
  return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size()))};
}

// Adds a logging level and a raw read to the printer fixture. The tests look at a value from two
// sides, through the store and through StoredValue, to tell what is kept from what is answered.
class PrinterDataStoreTest : public pstest::PsPrinterTest {
 protected:
  // The level is stored before the base set-up runs, so that it is already there for what that
  // set-up starts. The tests that search the log rely on it.
  void SetUp() override {
    SetDriverDword(u"DebugLevel", 4);
    PsPrinterTest::SetUp();
  }

  // Returns the whole buffer, not just the value, so callers cut it to the length they expect; an
  // empty result means that the read failed. The 0xEE filling keeps bytes that were never written
  // from passing as a value of zeros. A store is made for each call, so a failed read here does
  // not mark the store a test is using.
  std::vector<std::uint8_t> Read(const char16_t* name, Source source, DWORD size = 256) const {
    std::vector<std::uint8_t> bytes(size, 0xEE);
    if (!PrinterDataStore(printer_).GetValue(name, bytes.data(), size, source)) return {};
    return bytes;
  }
};

// The two secrets are not in this table, because what is stored for them differs from what was
// given; they have tests of their own below.
TEST_F(PrinterDataStoreTest, EveryValueIsWrittenAndReadBackThroughThePrinterData) {
  const PrinterDataStore store(printer_);
  const struct {
    const char16_t* name;
    DWORD type;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {pv::kLastCheckedPort, REG_SZ, Utf16(u"IP_10.0.0.7")},
      {pv::kPrinterId, REG_SZ, Utf16(u"0f6f0e5c-9a1b-4c2d-8e3f-112233445566")},
      {pv::kSecurePrintUserName, REG_SZ, Utf16(u"alice")},
      {pv::kSpecifyJobOwner, REG_DWORD, vtest::hex("05 00 00 00")},
      {pv::kJobOwnerName, REG_SZ, Utf16(u"Alice Martin")},
      {pv::kNetAddress, REG_SZ, Utf16(u"192.0.2.10")},
      {pv::kDisablePSFeatures, REG_DWORD, vtest::hex("01 00 00 00")},
      {pv::kSupportCapability, REG_BINARY, vtest::hex("70 3A 03 00  00 00 00 00  00 00 00 00  00 00 00 00")},
      {pv::kEnableFunction, REG_BINARY, vtest::hex("03 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00")},
      {pv::kJobAccountMode, REG_DWORD, vtest::hex("02 00 00 00")},
      {pv::kMailAddress, REG_SZ, Utf16(u"alice@example.org")},
      {pv::kSupportJobOwnerTool, REG_DWORD, vtest::hex("01 00 00 00")},
      {pv::kSupportJCL, REG_DWORD, vtest::hex("03 00 00 00")},
      {pv::kSupportPagestack, REG_DWORD, vtest::hex("00 00 00 00")},
      {pv::kSupportSecurePrint, REG_DWORD, vtest::hex("04 00 00 00")},
      {pv::kUserModePrinterDriver, REG_SZ, Utf16(u"tamsmon.dll")},
      {pv::kProtocol, REG_DWORD, vtest::hex("10 00 00 00")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(std::u16string_view(c.name).begin(), std::u16string_view(c.name).end()));
    ASSERT_TRUE(store.SetValue(c.name, c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size()), Source::PrinterData));
    // The value is also fetched without the store, which shows that type and bytes reach the
    // printer data unchanged. Writing and reading through the store alone would not notice a
    // change undone on the way back.
    const auto [type, stored] = StoredValue(printer_, c.name);
    EXPECT_EQ(type, c.type);
    EXPECT_BYTES_EQ(c.bytes, stored);
    // The filling matters for values such as kSupportPagestack, which is all zeros: a read that
    // wrote nothing into a zeroed buffer would look right.
    std::vector<std::uint8_t> back(c.bytes.size(), 0xEE);
    ASSERT_TRUE(store.GetValue(c.name, back.data(), static_cast<DWORD>(back.size()), Source::PrinterData));
    EXPECT_BYTES_EQ(c.bytes, back);
  }
}

// Nothing has been stored, so each of the four sources must end at the same built-in default.
// Defaults gives it directly, and the others reach it after finding nothing of their own.
TEST_F(PrinterDataStoreTest, BuiltInDefaultsAnswerWhenTheirSizeFits) {
  const struct {
    const char16_t* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {pv::kLastCheckedPort, vtest::hex("00 00")},
      {pv::kPrinterId, vtest::hex("00 00")},
      {pv::kSecurePrintUserName, std::vector<std::uint8_t>(16, 0)},
      {pv::kSecurePrintPin, vtest::hex("00 00")},  // a secret reads as its text
      {pv::kSpecifyJobOwner, vtest::hex("07 00 00 00")},
      {pv::kJobOwnerName, Utf16(u"UnknownUser")},
      {pv::kJobOwnerPassword, vtest::hex("00 00")},
      {pv::kNetAddress, vtest::hex("00 00")},
      {pv::kDisablePSFeatures, vtest::hex("00 00 00 00")},
      {pv::kSupportCapability, std::vector<std::uint8_t>(16, 0)},
      {pv::kEnableFunction, vtest::hex("02 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00")},
      {pv::kJobAccountMode, vtest::hex("01 00 00 00")},
      {pv::kMailAddress, vtest::hex("00 00")},
      {pv::kSupportJobOwnerTool, vtest::hex("01")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(std::u16string_view(c.name).begin(), std::u16string_view(c.name).end()));
    for (Source source : {Source::Defaults, Source::PrinterData, Source::User, Source::AdminDefault}) {
      // The read has room for 256 bytes and the filling follows the value, so only the expected
      // length is compared.
      EXPECT_BYTES_EQ(c.bytes, First(Read(c.name, source), c.bytes.size()));
    }
  }
  // "UnknownUser" needs 24 bytes.
  EXPECT_TRUE(Read(pv::kJobOwnerName, Source::Defaults, 20).empty());
  // The buffer is exactly the size of the text with its terminator, 12 x 2 = 24 bytes, so the
  // whole result can be compared. With 20 bytes the default is refused instead of being cut.
  EXPECT_BYTES_EQ(Utf16(u"UnknownUser"), Read(pv::kJobOwnerName, Source::Defaults, 24));
  // A name without a built-in default has nothing to fall back to, so the read fails.
  EXPECT_TRUE(Read(u"OEMNoSuchValue", Source::PrinterData).empty());
}

// The per-user source asks the user's key, then the administrator's default, then the built-in
// default. The printer data source goes straight to the built-in default and never shows the
// administrator's.
TEST_F(PrinterDataStoreTest, SourcesFallBackToTheAdministratorDefaultAndTheBuiltInOne) {
  const PrinterDataStore store(printer_);
  ASSERT_TRUE(store.SetString(pv::kMailAddress, u"admin@example.org", Source::AdminDefault));
  // The administrator's default lives in the same printer data under the value's name with
  // "Default" added, so the two cannot overwrite each other. A type of 0 on the next line means
  // that no value of the plain name exists.
  EXPECT_EQ(StoredValue(printer_, u"OEMMailAddressDefault").second, Utf16(u"admin@example.org"));
  EXPECT_EQ(StoredValue(printer_, pv::kMailAddress).first, 0u);

  // Without an identity the per-user read finds no key and takes the
  // administrator's default; the printer data itself does not have it.
  EXPECT_BYTES_EQ(Utf16(u"admin@example.org"), First(Read(pv::kMailAddress, Source::User), 36));
  // Two zero bytes are the built-in empty text, so the administrator's address was not taken.
  EXPECT_BYTES_EQ(vtest::hex("00 00"), First(Read(pv::kMailAddress, Source::PrinterData), 2));

  // With an identity, a per-user value comes first.
  ASSERT_TRUE(pscommon::EnsurePrinterId(printer_, nullptr));
  // The administrator's default is still stored, which makes this a test of precedence and not
  // only of reading back.
  ASSERT_TRUE(store.SetString(pv::kMailAddress, u"me@example.org", Source::User));
  EXPECT_BYTES_EQ(Utf16(u"me@example.org"), First(Read(pv::kMailAddress, Source::User), 30));
  // Another value still falls through to the built-in default.
  EXPECT_BYTES_EQ(Utf16(u"UnknownUser"), First(Read(pv::kJobOwnerName, Source::User), 24));
}

// The user's key is named by the printer's identity. The first write into it also leaves the
// printer's attributes in the key's unnamed value, which this test reads straight from the
// registry.
TEST_F(PrinterDataStoreTest, TheFirstPerUserWriteRecordsThePrinterAttributes) {
  ASSERT_TRUE(pscommon::EnsurePrinterId(printer_, nullptr));
  const PrinterDataStore store(printer_);
  ASSERT_TRUE(store.SetSpecifyJobOwner(3, Source::User));
  WCHAR path[MAX_PATH] = {};
  ASSERT_TRUE(pscommon::PerUserKeyPath(printer_, path, MAX_PATH));
  // An identity is 36 characters long, hyphens included, and the terminator makes 37.
  WCHAR id[37] = {};
  ASSERT_TRUE(pscommon::ReadPrinterIdText(printer_, id));
  EXPECT_EQ(std::u16string(path), std::u16string(u"Software\\Orvo\\Orvo PostScript Printer Driver\\PrinterDriverData\\") + id);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key), ERROR_SUCCESS);
  // The buffer is larger than the four bytes expected, so the size check would catch a longer
  // value and not just fail to read it.
  BYTE attributes[8] = {};
  DWORD type = 0;
  DWORD size = sizeof attributes;
  // The null name asks for the key's unnamed value.
  ASSERT_EQ(RegQueryValueExW(key, nullptr, nullptr, &type, attributes, &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  ASSERT_EQ(size, 4u);
  // The local attribute is 0x40 and the value is little-endian, so the bit is in the first byte.
  EXPECT_TRUE(attributes[0] & PRINTER_ATTRIBUTE_LOCAL);
  EXPECT_EQ(store.ReadSpecifyJobOwner(Source::User), 3);
  // The printer data still answers with the built-in 7, so the user's 3 went to the user's key
  // only.
  EXPECT_EQ(store.ReadSpecifyJobOwner(Source::PrinterData), 7);
}

// The 17 characters and the terminator need 36 bytes, and the buffer has 16. The read fails with
// the buffer untouched, and the log names the size that was needed.
TEST_F(PrinterDataStoreTest, AValueLargerThanTheBufferIsNeverCut) {
  const PrinterDataStore store(printer_);
  ASSERT_TRUE(store.SetJobOwnerName(u"A long owner name", Source::PrinterData));
  WCHAR small[8];
  std::fill(std::begin(small), std::end(small), u'#');
  EXPECT_FALSE(store.GetJobOwnerName(small, sizeof small, Source::PrinterData));
  EXPECT_EQ(small[0], u'#');
  EXPECT_NE(ReadLog().find("KVPS[ERROR]: "), std::string::npos);
  EXPECT_NE(ReadLog().find("PrinterDataStore: Insufficient buffer size more than 36.\r\n"), std::string::npos);
}

// Defaults are built in and Reserved has no storage, so both refuse a write, and Reserved refuses
// a read too. The cast 9 stands for a value outside the enumeration. The log texts are matched
// letter for letter with their line ends, so a change of wording has to be made in both places.
TEST_F(PrinterDataStoreTest, SourcesThatCannotBeWrittenAreRefusedAndLogged) {
  const PrinterDataStore store(printer_);
  const DWORD one = 1;
  EXPECT_FALSE(store.SetValue(pv::kJobAccountMode, REG_DWORD, &one, 4, Source::Defaults));
  EXPECT_FALSE(store.SetValue(pv::kJobAccountMode, REG_DWORD, &one, 4, Source::Reserved));
  EXPECT_FALSE(store.SetValue(pv::kJobAccountMode, REG_DWORD, &one, 4, static_cast<Source>(9)));
  EXPECT_TRUE(Read(pv::kJobAccountMode, Source::Reserved).empty());
  const std::string log = ReadLog();
  EXPECT_NE(log.find("PrinterDataStore: Cannot set the default value.\r\n"), std::string::npos);
  EXPECT_NE(log.find("PrinterDataStore: Currentry not implemented yet.\r\n"), std::string::npos);
  EXPECT_NE(log.find("PrinterDataStore: Invalid DataSource type(9).\r\n"), std::string::npos);
}

// On a printer no DEVMODE was made for yet, the first per-user value makes
// the printer's identity that names the user's key; when the identity
// cannot be written, neither can the value.
TEST_F(PrinterDataStoreTest, APerUserWriteBeforeAnyDevmodeMakesThePrintersIdentity) {
  const PrinterDataStore store(printer_);
  WCHAR id[37] = {};
  // The test only means something if the printer has no identity yet, so this stops it otherwise.
  ASSERT_FALSE(pscommon::ReadPrinterIdText(printer_, id));
  {
    // With this call failing the identity cannot be stored. The write must then fail as a whole,
    // since a value under an unrecorded identity could not be found again.
    vplat::ScopedFailure no_printer_data("SetPrinterDataW");
    EXPECT_FALSE(store.SetString(pv::kMailAddress, u"me@example.org", Source::User));
  }
  EXPECT_FALSE(pscommon::ReadPrinterIdText(printer_, id));
  // The same write now succeeds without a call to EnsurePrinterId, so the store itself made the
  // identity that is read on the next line.
  ASSERT_TRUE(store.SetString(pv::kMailAddress, u"me@example.org", Source::User));
  ASSERT_TRUE(pscommon::ReadPrinterIdText(printer_, id));
  EXPECT_BYTES_EQ(Utf16(u"me@example.org"), First(Read(pv::kMailAddress, Source::User), 30));
  // The printer data itself is untouched.
  EXPECT_EQ(StoredValue(printer_, pv::kMailAddress).first, 0u);
}

TEST_F(PrinterDataStoreTest, AHandleThatMayOnlyUseThePrinterWritesThroughOneOpenedForAdministration) {
  const HANDLE user = Open(u"Laser", PRINTER_ACCESS_USE);
  const DWORD mode = 4;
  // Writing directly through this handle must fail. That proves the right is missing, so the
  // store's success below has to come from another handle.
  ASSERT_NE(SetPrinterDataW(user, const_cast<LPWSTR>(pv::kJobAccountMode), REG_DWORD,
                            reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&mode)), 4),
            static_cast<DWORD>(ERROR_SUCCESS));
  const PrinterDataStore store(user);
  ASSERT_TRUE(store.SetJobAccountMode(mode, Source::PrinterData));
  // Read through the fixture's own handle, the value shows that the write reached the printer
  // itself.
  EXPECT_EQ(PrinterDataStore(printer_).GetJobAccountMode(Source::PrinterData), 4u);
  // The administrator's defaults need the right on the handle itself.
  EXPECT_FALSE(store.SetJobAccountMode(mode, Source::AdminDefault));
}

// Whatever form the caller gives, the printer data holds the marked stored
// form, never the text.
TEST_F(PrinterDataStoreTest, SecretsRestInTheirStoredForm) {
  const PrinterDataStore store(printer_);
  // Setter and getter are held as member pointers so that both secrets go through the same steps.
  const struct {
    const char16_t* name;
    bool (PrinterDataStore::*set)(const WCHAR*, Source) const;
    bool (PrinterDataStore::*get)(WCHAR*, DWORD, Source) const;
    const char16_t* text;
    const char* stored;  // U+0001 and Base64 of the UTF-16LE bytes XOR 4B 9E 25 D3
  } cases[] = {
      {pv::kJobOwnerPassword, &PrinterDataStore::SetJobOwnerPassword, &PrinterDataStore::GetJobOwnerPassword, u"7391",
       "fJ4W03KeFNM="},  // 7C 9E 16 D3 72 9E 14 D3
      {pv::kSecurePrintPin, &PrinterDataStore::SetSecurePrintPin, &PrinterDataStore::GetSecurePrintPin, u"pin",
       "O55M0yWe"},  // 3B 9E 4C D3 25 9E
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    for (Source source : {Source::PrinterData, Source::AdminDefault}) {
      // The four key bytes repeat over the UTF-16 bytes. For "7391" the bytes 37 00 33 00 become
      // 7C 9E 16 D3, and the next four 72 9E 14 D3. The terminator is not included, so four
      // characters give 8 bytes and 12 characters of Base64.
      ASSERT_TRUE((store.*c.set)(c.text, source));
      WCHAR back[32] = {};
      ASSERT_TRUE((store.*c.get)(back, sizeof back, source));
      EXPECT_EQ(std::u16string(back), c.text);
    }
    // The mark U+0001 comes first and is what tells a stored form from an ordinary text that
    // happens to be Base64.
    std::u16string expected = u"\u0001";
    for (const char* p = c.stored; *p; ++p) expected += static_cast<char16_t>(*p);
    EXPECT_BYTES_EQ(Utf16(expected), StoredValue(printer_, c.name).second);
    const std::u16string admin = std::u16string(c.name) + u"Default";
    EXPECT_BYTES_EQ(Utf16(expected), StoredValue(printer_, admin.c_str()).second);
  }
  // A text the caller gave in the printer's scrambled form stays that form.
  ASSERT_TRUE(store.SetJobOwnerPassword(u"fJ4W03KeFNM=", Source::PrinterData));
  WCHAR back[32] = {};
  ASSERT_TRUE(store.GetJobOwnerPassword(back, sizeof back, Source::PrinterData));
  // The text comes back as it was given and is not turned into "7391", although it equals the
  // scrambled form of that password.
  EXPECT_EQ(std::u16string(back), u"fJ4W03KeFNM=");
  // A value written before secrets were wrapped reads as it is.
  const auto old = Utf16(u"1234");
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(pv::kSecurePrintPin), REG_SZ,
                            const_cast<LPBYTE>(old.data()), static_cast<DWORD>(old.size())),
            static_cast<DWORD>(ERROR_SUCCESS));
  // This value was put there without the store and has no mark, so it is returned unchanged.
  ASSERT_TRUE(store.GetSecurePrintPin(back, sizeof back, Source::PrinterData));
  EXPECT_EQ(std::u16string(back), u"1234");
  // A damaged stored form is refused, not read as a secret.
  const auto damaged = Utf16(u"\u0001fJ4W*3KeFNM=");
  // The mark says that a stored form follows, but '*' is not a Base64 character, so it cannot be
  // decoded. Returning the raw text would pass the broken form off as a PIN.
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(pv::kSecurePrintPin), REG_SZ,
                            const_cast<LPBYTE>(damaged.data()), static_cast<DWORD>(damaged.size())),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_FALSE(store.GetSecurePrintPin(back, sizeof back, Source::PrinterData));
  // The password was written and read several times above with logging on, so this shows that its
  // text did not get into the log.
  EXPECT_EQ(ReadLog().find("7391"), std::string::npos);
}

// The stored form of "7391" has 1 + 12 characters and a terminator, 28 bytes in all, more than
// either buffer here. The size must therefore be judged by the decoded text: 5 characters with the
// terminator fit exactly, and a buffer of 4 is refused untouched.
TEST_F(PrinterDataStoreTest, SecretsReadBackIntoBuffersOfTheirTextsSize) {
  const PrinterDataStore store(printer_);
  ASSERT_TRUE(store.SetJobOwnerPassword(u"7391", Source::PrinterData));
  WCHAR exact[5] = {};
  EXPECT_TRUE(store.GetJobOwnerPassword(exact, sizeof exact, Source::PrinterData));
  WCHAR small[4] = {u'#'};
  EXPECT_FALSE(store.GetJobOwnerPassword(small, sizeof small, Source::PrinterData));
  EXPECT_EQ(small[0], u'#');
}

TEST_F(PrinterDataStoreTest, TheJobAccountRecordIsAMultiStringOfKeysWithItsPasswordsStored) {
  const PrinterDataStore store(printer_);
  JobAccountInfo record = pscommon::DefaultJobAccountInfo();
  record.flags = 5;
  // These copies write no terminator. They depend on the default record having zeros in its text
  // fields.
  std::u16string_view(u"u1").copy(record.user_id, 2);
  std::u16string_view(u"acc").copy(record.account_id, 3);
  std::u16string_view(u"pw1").copy(record.password, 3);
  ASSERT_TRUE(store.WriteJobAccountInfo(record, Source::PrinterData));

  // The expected value is built line by line, each ended by a null character, with one more null
  // to end the list. Empty fields are written too, as a name with nothing after the equals sign,
  // and the password has the marked stored form.
  std::u16string expected;
  for (const char16_t* line : {u"Flags=5", u"UserId=u1", u"AccountId=acc"}) (expected += line) += u'\0';
  (expected += u"Password=\u0001O55S03qe") += u'\0';  // 3B 9E 52 D3 7A 9E
  for (const char16_t* line : {u"ChargeUserId=", u"ChargePassword=", u"PopupUserId=", u"PopupAccountId=",
                               u"PopupPassword=", u"PopupChargeUserId=", u"PopupChargePassword="})
    (expected += line) += u'\0';
  expected += u'\0';
  const auto [type, stored] = StoredValue(printer_, pv::kJobAccountInfo);
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  std::vector<std::uint8_t> bytes = Utf16(expected);
  // Utf16 adds a terminator of its own, two bytes that the list does not have, so they are taken
  // off again.
  bytes.resize(bytes.size() - 2);
  EXPECT_BYTES_EQ(bytes, stored);

  JobAccountInfo back{};
  ASSERT_TRUE(store.ReadJobAccountInfo(back, Source::PrinterData));
  // The whole record is compared byte by byte, which includes the space behind each text. Reading
  // must therefore leave zeros there, as the default record does.
  EXPECT_EQ(0, std::memcmp(&back, &record, sizeof record));
}

TEST_F(PrinterDataStoreTest, AJobAccountRecordWithOneLineKeepsTheDefaultsElsewhere) {
  // The length is given because the text has null characters inside. The three lines take 11, 10
  // and 15 characters with their nulls, 36 together, and the 37th is the null that ends the list.
  const auto only = Utf16(std::u16string(u"UserId=abc\0Unknown=1\0Password=plain\0", 37));
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(pv::kJobAccountInfo), REG_MULTI_SZ,
                            const_cast<LPBYTE>(only.data()), static_cast<DWORD>(only.size())),
            static_cast<DWORD>(ERROR_SUCCESS));
  JobAccountInfo record{};
  ASSERT_TRUE(PrinterDataStore(printer_).ReadJobAccountInfo(record, Source::PrinterData));
  // The record had no Flags line and was zeroed before the call, so 28 can only be the default.
  // The unknown name is passed over, and the password without a mark is taken as it is.
  EXPECT_EQ(record.flags, 28u);
  EXPECT_EQ(std::u16string(record.user_id), u"abc");
  EXPECT_EQ(std::u16string(record.password), u"plain");
  EXPECT_EQ(record.account_id[0], 0);
  EXPECT_EQ(record.popup_charge_password[0], 0);
  // The defaults source gives the defaults only.
  ASSERT_TRUE(PrinterDataStore(printer_).ReadJobAccountInfo(record, Source::Defaults));
  // The record still held "abc" from the read before, so reading the defaults overwrites all of a
  // used record and does not merge into it.
  EXPECT_EQ(record.user_id[0], 0);
}

// The 16 bytes are four slots of four bytes, numbered from 1. In slot 1 bit 0x1 is mail
// notification and bit 0x2 job accounting. Each setter reads the current value, changes its own
// bit and writes all 16 bytes back.
TEST_F(PrinterDataStoreTest, FunctionSlotsAndCapabilitiesKeepTheirOtherBits) {
  const PrinterDataStore store(printer_);
  EXPECT_FALSE(store.IsMailNotifyEnabled(Source::PrinterData));
  EXPECT_TRUE(store.IsJobAccountingEnabled(Source::PrinterData));  // default slot 1 = 2
  ASSERT_TRUE(store.SetMailNotifyEnabled(true, Source::PrinterData));
  ASSERT_TRUE(store.SetFunctionEnabled(0x80, 3, true, Source::PrinterData));
  // The first write started from the default 02, so adding 0x1 gives 03 and job accounting stays
  // on. Slot 3 begins at byte 8, where 80 is found.
  EXPECT_BYTES_EQ(vtest::hex("03 00 00 00  00 00 00 00  80 00 00 00  00 00 00 00"),
                  StoredValue(printer_, pv::kEnableFunction).second);
  ASSERT_TRUE(store.SetJobAccountingEnabled(false, Source::PrinterData));
  EXPECT_TRUE(store.IsMailNotifyEnabled(Source::PrinterData));
  EXPECT_FALSE(store.IsJobAccountingEnabled(Source::PrinterData));
  // Only slots 1 to 4 exist. Slot 5 reads as not enabled and is logged, and slot 0 refuses a
  // write.
  EXPECT_FALSE(store.IsFunctionEnabled(0x1, 5, Source::PrinterData));
  EXPECT_FALSE(store.SetFunctionEnabled(0x1, 0, true, Source::PrinterData));
  EXPECT_NE(ReadLog().find("PrinterDataStore: Invalid slot no = 5.\r\n"), std::string::npos);

  EXPECT_FALSE(store.HasCapability(pscommon::kCapabilityScrambledSecrets));
  ASSERT_TRUE(store.SetSupportCapability(0x33A70));
  EXPECT_BYTES_EQ(vtest::hex("70 3A 03 00  00 00 00 00  00 00 00 00  00 00 00 00"),
                  StoredValue(printer_, pv::kSupportCapability).second);
  // One matching bit is enough: bit 0x1 is not in 0x33A70, as the next line shows, yet the
  // combined mask is answered with true.
  EXPECT_TRUE(store.HasCapability(pscommon::kCapabilityScrambledSecrets | 0x1));
  EXPECT_FALSE(store.HasCapability(0x1));
}

TEST_F(PrinterDataStoreTest, SupportTypesAndModesHaveTheirFallbackValues) {
  const PrinterDataStore store(printer_);
  // A missing value reads as 0. After the writes below, the numbers 0, 1 and 2 give the JCL, page
  // stack and secure print values in that order, and number 3, which has no value, gives 0.
  EXPECT_EQ(store.GetSupportFlag(2), 0);
  ASSERT_TRUE(pscommon::SetSupportJCL(printer_, 3));
  ASSERT_TRUE(pscommon::SetSupportPagestack(printer_, 1));
  ASSERT_TRUE(pscommon::SetSupportSecurePrint(printer_, 4));
  EXPECT_EQ(store.GetSupportFlag(0), 3);
  EXPECT_EQ(store.GetSupportFlag(1), 1);
  EXPECT_EQ(store.GetSupportFlag(2), 4);
  EXPECT_EQ(store.GetSupportFlag(3), 0);
  EXPECT_EQ(store.GetSpecifyJobOwner(), 7);
  // A source that cannot be read gives a value of its own, different from the default 7 that a
  // missing value gives. The job account mode does the same with 0 against its default 1.
  EXPECT_EQ(store.ReadSpecifyJobOwner(Source::Reserved), pscommon::kSpecifyJobOwnerUnknown);
  EXPECT_EQ(store.GetJobAccountMode(), 1u);
  EXPECT_EQ(store.GetJobAccountMode(Source::Reserved), 0u);
  ASSERT_TRUE(store.SetSupportJobOwnerTool(false));
  // The switch is stored as a full four-byte number, even though it is passed as a bool.
  EXPECT_BYTES_EQ(vtest::hex("00 00 00 00"), StoredValue(printer_, pv::kSupportJobOwnerTool).second);
}

TEST_F(PrinterDataStoreTest, AReadThatFailsIsNotTakenForAMissingValue) {
  ASSERT_TRUE(pscommon::SetSupportJCL(printer_, 3));
  {
    // Missing: the built-in default, and no failure.
    const PrinterDataStore store(printer_);
    EXPECT_BYTES_EQ(Utf16(u"UnknownUser"), First(Read(pv::kJobOwnerName, Source::PrinterData), 24));
    EXPECT_EQ(store.GetSupportFlag(0), 3);
    // The name was missing and the flag was found, and neither counts as a failure.
    EXPECT_FALSE(store.ReadFailed());
  }
  vplat::ScopedFailure failure("GetPrinterDataW", 0, 1);
  const PrinterDataStore store(printer_);
  // The stored value is 3, but the failed call gives 0, the same answer as for a missing value.
  // Only ReadFailed tells a caller which of the two it was.
  EXPECT_EQ(store.GetSupportFlag(0), 0);
  EXPECT_TRUE(store.ReadFailed());
  // Nor does the built-in default stand in for a value that failed.
  std::array<std::uint8_t, 24> name{};
  vplat::ScopedFailure again("GetPrinterDataW", 0, 1);
  EXPECT_FALSE(store.GetValue(pv::kJobOwnerName, name.data(), sizeof name, Source::PrinterData));
}

// The user's key read the same way: only a key or value that is not there
// lets the administrator's default answer; a read that failed answers
// nothing, and marks the store's reads as failed.
TEST_F(PrinterDataStoreTest, AUserReadThatFailsIsNotTakenForAMissingValue) {
  ASSERT_TRUE(pscommon::EnsurePrinterId(printer_, nullptr));
  {
    const PrinterDataStore store(printer_);
    ASSERT_TRUE(store.SetString(pv::kMailAddress, u"admin@example.org", Source::AdminDefault));
    ASSERT_TRUE(store.SetString(pv::kMailAddress, u"me@example.org", Source::User));
  }
  // The two calls stand for the two steps of a per-user read, opening the key and fetching the
  // value, and either may be the one that fails.
  for (const char* call : {"RegOpenKeyExW", "RegQueryValueExW"}) {
    SCOPED_TRACE(call);
    // A store is made for each turn so that the failure recorded in one turn cannot satisfy the
    // check in the next.
    const PrinterDataStore store(printer_);
    std::array<std::uint8_t, 64> text{};
    {
      vplat::ScopedFailure failure(call, ERROR_READ_FAULT, 1);
      EXPECT_FALSE(store.GetValue(pv::kMailAddress, text.data(), sizeof text, Source::User));
      // The error is read directly after the call, before anything else can replace it; callers
      // get the original cause and not a general one.
      EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);
    }
    EXPECT_TRUE(store.ReadFailed());
    // The buffer is still all zeros, so neither the user's value nor the administrator's default
    // was put into it.
    EXPECT_BYTES_EQ(vtest::Bytes(64, 0), vtest::Bytes(text.begin(), text.end()));
  }
  const PrinterDataStore store(printer_);
  EXPECT_BYTES_EQ(Utf16(u"me@example.org"), First(Read(pv::kMailAddress, Source::User), 30));
  EXPECT_FALSE(store.ReadFailed());
}

// The user's key is named by the printer's identity: an identity that
// cannot be read fails a write to the key as a read that failed, and a read
// of it without the administrator's default standing in.
TEST_F(PrinterDataStoreTest, AnIdentityThatCannotBeReadIsAReadThatFailed) {
  ASSERT_TRUE(pscommon::EnsurePrinterId(printer_, nullptr));
  {
    const PrinterDataStore store(printer_);
    ASSERT_TRUE(store.SetString(pv::kMailAddress, u"admin@example.org", Source::AdminDefault));
    ASSERT_TRUE(store.SetString(pv::kMailAddress, u"me@example.org", Source::User));
  }
  {
    vplat::ScopedFailure failure("GetPrinterDataW", ERROR_READ_FAULT, 1);
    const PrinterDataStore store(printer_);
    // If the unreadable identity were taken for a missing one, a new one could be made as for a
    // new printer, and the user's values would stay behind under the old key. The write is refused
    // instead, and the read at the end finds the earlier address.
    EXPECT_FALSE(store.SetMailAddress(u"new@example.org", Source::User));
    EXPECT_TRUE(store.ReadFailed());
    // The store keeps the error code as well, so it is still available after other calls have
    // changed the thread's last error.
    EXPECT_EQ(store.ReadError(), static_cast<DWORD>(ERROR_READ_FAULT));
  }
  {
    vplat::ScopedFailure failure("GetPrinterDataW", ERROR_READ_FAULT, 1);
    const PrinterDataStore store(printer_);
    std::array<std::uint8_t, 64> text{};
    // Both a user's value and an administrator's default exist, and the read still gives neither,
    // since it cannot know whether the user has a value.
    EXPECT_FALSE(store.GetValue(pv::kMailAddress, text.data(), sizeof text, Source::User));
    EXPECT_TRUE(store.ReadFailed());
  }
  EXPECT_BYTES_EQ(Utf16(u"me@example.org"), First(Read(pv::kMailAddress, Source::User), 30));
}

// A PIN is kept for the user in the form the printer takes, or not at all:
// where whether the printer takes the scrambled form cannot be read, or the
// PIN has no bytes in the code page, the PIN kept before stays.
TEST_F(PrinterDataStoreTest, APinIsKeptInThePrintersFormOrNotAtAll) {
  ASSERT_TRUE(pscommon::EnsurePrinterId(printer_, nullptr));
  const PrinterDataStore store(printer_);
  ASSERT_TRUE(store.SetSupportCapability(pscommon::kCapabilityScrambledSecrets));
  ASSERT_EQ(pscommon::KeepStoredJobPin(store, u"1234", Source::User), pscommon::PinKeeping::Kept);
  // The PIN is read through a store made for the purpose, so that no failure of an earlier step is
  // carried into the check.
  const auto kept = [this] {
    WCHAR back[32] = {};
    EXPECT_TRUE(PrinterDataStore(printer_).GetSecurePrintPin(back, sizeof back, Source::User));
    return std::u16string(back);
  };
  // This scrambling works on the code page bytes, one for each digit, so 31 32 33 34 gives four
  // bytes and eight Base64 characters. It is the printer's form and is what the getter returns;
  // the form used for storing a secret works on UTF-16 bytes and is removed by the getter.
  EXPECT_EQ(kept(), u"eqwW5w==");  // 7A AC 16 E7: "1234" XOR 4B 9E 25 D3
  {
    // The first read is that of the printer's capabilities.
    vplat::ScopedFailure failure("GetPrinterDataW", ERROR_NOT_ENOUGH_MEMORY, 1);
    // Without knowing the capability the PIN could be kept in the wrong form, so the call stops
    // before writing and the earlier PIN stays.
    EXPECT_EQ(pscommon::KeepStoredJobPin(PrinterDataStore(printer_), u"5678", Source::User),
              pscommon::PinKeeping::CapabilityUnread);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  }
  EXPECT_EQ(kept(), u"eqwW5w==");
  // These are the full-width forms of the digits 5 to 8. They look like a PIN but have no bytes in
  // the code page, so there is nothing to scramble.
  EXPECT_EQ(pscommon::KeepStoredJobPin(store, u"\uFF15\uFF16\uFF17\uFF18", Source::User),
            pscommon::PinKeeping::NotScrambled);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_EQ(kept(), u"eqwW5w==");
  // A printer that takes its PINs as typed.
  ASSERT_TRUE(store.SetSupportCapability(0));
  // With no capability bits set the same call keeps the digits as they were typed, so the form
  // depends on the printer and not on the PIN.
  ASSERT_EQ(pscommon::KeepStoredJobPin(store, u"5678", Source::User), pscommon::PinKeeping::Kept);
  EXPECT_EQ(kept(), u"5678");
}

// Feature 0 has the lowest bit, and feature 1 the highest, which also disables feature 0. So
// 0x80000000 disables it without its own bit, while 2 has neither bit and does not.
TEST_F(PrinterDataStoreTest, PostScriptFeaturesAreSwitchedByTheirBits) {
  const PrinterDataStore store(printer_);
  const struct {
    DWORD stored;
    bool feature0_disabled;
  } cases[] = {{0, false}, {1, true}, {2, false}, {0x80000000, true}, {0xFFFFFFFF, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // The number is written past the store, so reading is tested apart from the store's own
    // setters.
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(pv::kDisablePSFeatures), REG_DWORD,
                              reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&c.stored)), 4),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(store.IsPSFeatureDisabled(0), c.feature0_disabled);
  }
  ASSERT_EQ(DeletePrinterDataW(printer_, const_cast<LPWSTR>(pv::kDisablePSFeatures)), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_FALSE(store.IsPSFeatureDisabled(0));
  ASSERT_TRUE(store.DisablePSFeature(0));
  ASSERT_TRUE(store.DisablePSFeature(1));
  // Both bits together are 0x80000001, stored as 01 00 00 80. Enabling feature 1 then clears only
  // the highest bit and leaves feature 0 disabled by its own.
  EXPECT_BYTES_EQ(vtest::hex("01 00 00 80"), StoredValue(printer_, pv::kDisablePSFeatures).second);
  ASSERT_TRUE(store.EnablePSFeature(1));
  EXPECT_BYTES_EQ(vtest::hex("01 00 00 00"), StoredValue(printer_, pv::kDisablePSFeatures).second);
  ASSERT_TRUE(store.EnablePSFeature(0));
  EXPECT_FALSE(store.IsPSFeatureDisabled(0));
}

TEST_F(PrinterDataStoreTest, TheHolderMakesItsStoreOnTheModuleHeap) {
  pscommon::PrinterDataHolder holder(printer_);
  ASSERT_NE(holder.Get(), nullptr);
  // Blocks of the module heap have their header directly before them, so one header back from the
  // store must be a valid one. A store made elsewhere would have no such header.
  EXPECT_TRUE(pscommon::IsValidMemBlock(reinterpret_cast<const pscommon::MemBlockHeader*>(holder.Get()) - 1));
  EXPECT_EQ(holder->Printer(), printer_);
}

}  // namespace
