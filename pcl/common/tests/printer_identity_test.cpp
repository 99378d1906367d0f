// The printer identity, the name of the per-user key and the registry
// primitives on it.
#include <gtest/gtest.h>

#include "drivershared/handles.h"
#include "pclcommon/stores/printer_identity.h"
#include "pclcommon/stores/user_store.h"
#include "store_fixture.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"

namespace {

using IdentityTest = StoreTest;

// 2024-01-02 03:04:05 UTC: time() 1704164645 = 25 7D 93 65 00 00 00 00.
constexpr SYSTEMTIME kCreation{2024, 1, 2, 2, 3, 4, 5, 0};

vtest::Bytes IdBytes(const PrinterIdentity& id) { return vtest::Bytes(id.begin(), id.end()); }

TEST_F(IdentityTest, IdentityIsTheMd5OfTimeAndName) {
  // The digest covers the current time, so the clock has to be fixed before the identity is made,
  // or the expected bytes would differ on each run.
  vplat::ScopedClock clock(kCreation);
  PrinterIdentity id{};
  ASSERT_EQ(CreatePrinterId(printer_, &id), 1);
  // MD5 of 25 7D 93 65 00 00 00 00 and "Office Colour" in UTF-16LE.
  EXPECT_BYTES_EQ(vtest::hex("9A 71 26 E6 44 E2 93 37 BF 8D E0 4B 60 B5 8E D1"), IdBytes(id));
  EXPECT_FALSE(PrinterValueExists(printer_, u"PRNID"));  // nothing stored
  EXPECT_EQ(CreatePrinterId(printer_, nullptr), 0);
  {
    // The printer's name is half of what is hashed. When it cannot be read the call fails instead
    // of making an identity from the time alone.
    vplat::ScopedFailure f("GetPrinterW", ERROR_ACCESS_DENIED);
    EXPECT_EQ(CreatePrinterId(printer_, &id), 0);
  }
}

TEST_F(IdentityTest, AStoredIdentityIsNeverOverwritten) {
  PrinterIdentity first{};
  first.fill(0x11);
  PrinterIdentity second{};
  second.fill(0x22);
  PrinterIdentity read{};
  EXPECT_EQ(ReadPrinterId(printer_, &read), 0);
  ASSERT_EQ(StorePrinterId(printer_, first), 1);
  DWORD type = 0;
  EXPECT_BYTES_EQ(IdBytes(first), PrinterValue(printer_, u"PRNID", &type));
  EXPECT_EQ(type, REG_BINARY);
  // Reports success although the first identity stays. A caller that needs the identity in force
  // has to read it back and not rely on the one it passed in.
  EXPECT_EQ(StorePrinterId(printer_, second), 1);
  ASSERT_EQ(ReadPrinterId(printer_, &read), 1);
  EXPECT_BYTES_EQ(IdBytes(first), IdBytes(read));
  // A value of another size is no identity.
  SetPrinterValue(printer_, u"PRNID", REG_BINARY, vtest::Bytes(15, 0x33));
  // An identity is exactly 16 bytes; the 15 stored here are treated like a missing value.
  EXPECT_EQ(ReadPrinterId(printer_, &read), 0);
}

TEST_F(IdentityTest, KeyPathIsTheBaseAndTheDigitsInUpperCase) {
  // Bytes such as 0x01, 0x00 and 0x0F show that each byte gives two digits with its leading zero,
  // so the key name is 32 characters long for any identity.
  const PrinterIdentity id = {0x01, 0xAB, 0x00, 0xFF, 0x10, 0x9c, 0x7E, 0x23,
                              0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x0F, 0xF0};
  struct Case {
    const WCHAR* base;
    const WCHAR* subkey;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"Software\\Vendor\\", nullptr, u"Software\\Vendor\\01AB00FF109C7E23456789ABCDEF0FF0"},
      {u"Software\\Vendor\\", u"Stamps\\Others", u"Software\\Vendor\\01AB00FF109C7E23456789ABCDEF0FF0\\Stamps\\Others"},
      // No separator is added to a base without one.
      {u"Base", u"Paper Margin", u"Base01AB00FF109C7E23456789ABCDEF0FF0\\Paper Margin"},
  };
  for (const Case& c : cases) {
    std::u16string path;
    // The path is the base, the digits and, when a subkey is given, a backslash and the subkey. A
    // null subkey adds no trailing backslash.
    FormatPrinterKeyPath(c.base, id, c.subkey, path);
    EXPECT_EQ(path, c.expected);
  }
}

TEST_F(IdentityTest, ReadersMakeNoIdentityWritersDo) {
  std::uint8_t buffer[8];
  // The reader's results run the other way from the writer's: 0 is success, 1 means no usable
  // value and -1 that the lookup itself failed, while WritePrinterUserValue returns 1 for success
  // and 0 for failure.
  EXPECT_EQ(ReadPrinterUserValue(printer_, buffer, sizeof buffer, nullptr, u"Anything"), 1);
  EXPECT_EQ(HasStoredUserSettingInfo(printer_), 0);
  EXPECT_FALSE(PrinterValueExists(printer_, u"PRNID"));

  const vtest::Bytes value = vtest::hex("01 02 03 04 05");
  // The first write makes and stores the identity and creates the nested subkey on the way.
  ASSERT_EQ(WritePrinterUserValue(printer_, value.data(), 5, REG_BINARY, u"Sub\\Key", u"Value"), 1);
  ASSERT_TRUE(PrinterValueExists(printer_, u"PRNID"));
  DWORD type = 0;
  EXPECT_BYTES_EQ(value, RegValue(HKEY_CURRENT_USER, UserKey(printer_, u"Sub\\Key"), u"Value", &type));
  EXPECT_EQ(type, REG_BINARY);

  std::uint8_t read[5] = {};
  EXPECT_EQ(ReadPrinterUserValue(printer_, read, 5, u"Sub\\Key", u"Value"), 0);
  EXPECT_BYTES_EQ(value, vtest::Bytes(read, read + 5));
  // Five stored bytes do not fit into four. The answer is the same as for a missing value, not a
  // shortened copy.
  EXPECT_EQ(ReadPrinterUserValue(printer_, read, 4, u"Sub\\Key", u"Value"), 1);  // larger than the buffer
  EXPECT_EQ(ReadPrinterUserValue(printer_, read, 5, u"Sub\\Key", u"Missing"), 1);
  EXPECT_EQ(ReadPrinterUserValue(printer_, read, 5, u"No\\Key", u"Value"), 1);
  {
    // The model database names the key's base path.
    vplat::ScopedFailure f("GetPrinterDriverW", ERROR_ACCESS_DENIED);
    // The value is still stored, but without the base path its key cannot be named, so this is -1
    // and not the 1 of a missing value.
    EXPECT_EQ(ReadPrinterUserValue(printer_, read, 5, u"Sub\\Key", u"Value"), -1);
    EXPECT_EQ(WritePrinterUserValue(printer_, value.data(), 5, REG_BINARY, nullptr, u"Value"), 0);
  }

  // The value sits directly in the identity's key, and its presence is enough here: all 980 bytes
  // are zero.
  RegSet(HKEY_CURRENT_USER, UserKey(printer_), u"UserSettingInfo", REG_BINARY, vtest::Bytes(980, 0));
  EXPECT_EQ(HasStoredUserSettingInfo(printer_), 1);

  EXPECT_EQ(DeletePrinterUserKey(printer_, u"Sub\\Key"), 1);
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, UserKey(printer_, u"Sub\\Key")));
}

TEST_F(IdentityTest, ASecondPrinterGetsItsOwnIdentityAndKey) {
  // Both identities are made under the same fixed time, so only the printer names can make them
  // differ.
  vplat::ScopedClock clock(kCreation);
  HANDLE second = AddPrinter(u"Second Floor");
  ASSERT_NE(second, nullptr);
  const vtest::Bytes one = vtest::hex("AA");
  const vtest::Bytes two = vtest::hex("BB");
  // Both printers use the same value name, so a shared key would let the second write replace the
  // first.
  ASSERT_EQ(WritePrinterUserValue(printer_, one.data(), 1, REG_BINARY, nullptr, u"Mine"), 1);
  ASSERT_EQ(WritePrinterUserValue(second, two.data(), 1, REG_BINARY, nullptr, u"Mine"), 1);
  // Made at the same instant, the names keep them apart.
  EXPECT_BYTES_EQ(vtest::hex("9A 71 26 E6 44 E2 93 37 BF 8D E0 4B 60 B5 8E D1"), PrinterValue(printer_, u"PRNID"));
  EXPECT_BYTES_EQ(vtest::hex("2F 63 77 52 98 5B B9 F9 11 34 26 A8 A9 97 F2 B6"), PrinterValue(second, u"PRNID"));
  // The key name is the stored PRNID written out as digits, which ties each printer to its own
  // key.
  EXPECT_EQ(UserKey(printer_), std::u16string(kUserBase) + u"9A7126E644E29337BF8DE04B60B58ED1");
  EXPECT_EQ(UserKey(second), std::u16string(kUserBase) + u"2F637752985BB9F9113426A8A997F2B6");
  EXPECT_BYTES_EQ(one, RegValue(HKEY_CURRENT_USER, UserKey(printer_), u"Mine"));
  EXPECT_BYTES_EQ(two, RegValue(HKEY_CURRENT_USER, UserKey(second), u"Mine"));
}

// Builds a tree three levels deep under HKEY_LOCAL_MACHINE and copies it to HKEY_CURRENT_USER, so
// the tests cover values at the top, in a child and in a grandchild.
class CopyTreeTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    RegSet(HKEY_LOCAL_MACHINE, u"Source", u"Binary", REG_BINARY, vtest::hex("01 02 03"));
    RegSet(HKEY_LOCAL_MACHINE, u"Source", u"Word", REG_DWORD, vtest::hex("2A 00 00 00"));
    // The terminator is added by hand because registry text is stored as plain bytes: "hi" becomes
    // the six bytes 68 00 69 00 00 00 checked below.
    RegSet(HKEY_LOCAL_MACHINE, u"Source\\Child", u"Text", REG_SZ, Utf16(std::u16string(u"hi") + u'\0'));
    RegSet(HKEY_LOCAL_MACHINE, u"Source\\Child\\Grandchild", u"Big", REG_BINARY, vtest::Bytes(5000, 0x5A));
  }
  int Copy() {
    HKEY from = nullptr;
    HKEY to = nullptr;
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns int.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Source", 0, KEY_READ, &from), ERROR_SUCCESS);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Target", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to, nullptr),
              ERROR_SUCCESS);
    // The target comes first, then the source, which is open for reading only.
    const int result = CopyRegistryTree(to, from);
    RegCloseKey(from);
    RegCloseKey(to);
    return result;
  }
};

TEST_F(CopyTreeTest, CopiesValuesAndSubkeysOfAnyTypeAndSize) {
  ASSERT_EQ(Copy(), 1);
  DWORD type = 0;
  EXPECT_BYTES_EQ(vtest::hex("01 02 03"), RegValue(HKEY_CURRENT_USER, u"Target", u"Binary", &type));
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_BYTES_EQ(vtest::hex("2A 00 00 00"), RegValue(HKEY_CURRENT_USER, u"Target", u"Word", &type));
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_BYTES_EQ(vtest::hex("68 00 69 00 00 00"), RegValue(HKEY_CURRENT_USER, u"Target\\Child", u"Text", &type));
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(RegValue(HKEY_CURRENT_USER, u"Target\\Child\\Grandchild", u"Big").size(), 5000u);
}

TEST_F(CopyTreeTest, APartialCopyIsReportedAsAFailure) {
  // Each call fails below the top key: after `skip` calls went through.
  struct Step {
    const char* call;
    int skip;
  };
  // Source itself holds two values, so after two RegSetValueExW calls the next one belongs to a
  // subkey. For creating and opening keys, one call goes through for Child and the one for
  // Grandchild fails.
  const Step steps[] = {{"RegSetValueExW", 2}, {"RegCreateKeyExW", 1}, {"RegOpenKeyExW", 1}, {"RegEnumValueW", 4}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.call);
    HKEY from = nullptr;
    HKEY to = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Source", 0, KEY_READ, &from), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Target", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &to, nullptr),
              ERROR_SUCCESS);
    {
      // Placed after the test's own opening of the two keys, so those calls do not use up the skip
      // count, and ended before the clean-up, which has to work normally.
      vplat::ScopedFailure f(step.call, ERROR_ACCESS_DENIED, 1, step.skip);
      // Part of the tree is already in the target by now. The copy does not count that as success,
      // so the caller must expect leftovers after a 0.
      EXPECT_EQ(CopyRegistryTree(to, from), 0);
    }
    RegCloseKey(from);
    RegCloseKey(to);
    // Removes the partial copy so that the next step starts with an empty target.
    EXPECT_EQ(DeleteRegistryTree(HKEY_CURRENT_USER, u"Target"), 1);
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, u"Target"));
  }
}

}  // namespace
