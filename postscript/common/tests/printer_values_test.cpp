// A printer's values by its handle: the port's protocol, the identity and its
// per-user key, the sweep of stale per-user keys, the network address and
// PRINTER_INFO_2.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "byte_compare.h"
#include "ps_fixture.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "pscommon/printerdata/printer_values.h"
#include "pscommon/printerdata/value_names.h"
#include "vplat/com/rpc.h"
#include "vplat/fault.h"

namespace {

namespace pv = pscommon::printer_value;
using Source = pscommon::PrinterDataSource;

// The tests call the library with a printer handle and then look past it, at the raw printer data
// and the per-user registry keys, to see what was really stored. The identity links the two: it is
// kept in the printer's data and names that printer's key under the current user. A test that
// needs a per-user key therefore ensures the identity first and then stores a mail address for the
// user, which creates the key.
class PrinterValuesTest : public pstest::PsPrinterTest {
 protected:
  // The value is put together from its low two bytes, low byte first. A missing value or one of
  // another size gives 0xFFFFFFFF, which no expected protocol equals.
  DWORD Protocol() const {
    const auto [type, bytes] = StoredValue(printer_, pv::kProtocol);
    return bytes.size() == 4 ? bytes[0] | (bytes[1] << 8) : 0xFFFFFFFF;
  }
  static bool HasUserKey(const std::u16string& id) {
    HKEY key = nullptr;
    const std::u16string path = std::u16string(u"Software\\Orvo\\Orvo PostScript Printer Driver\\PrinterDriverData\\") + id;
    // Any failure to open counts as no key, not just a missing one.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  std::u16string Identity(HANDLE printer) const {
    // 36 characters of UUID text and the terminator. A failed read is recorded as a test failure,
    // but the caller still gets a string back.
    WCHAR id[37] = {};
    EXPECT_TRUE(pscommon::ReadPrinterIdText(printer, id));
    return id;
  }
};

TEST_F(PrinterValuesTest, PortsTellTheirProtocol) {
  // The order matters, since a port equal to the last one checked is not written again. COM1 and
  // COM1: count as the same port, so another port has to stand between them. The USB rows show
  // that exactly three digits are needed, with nothing but a comma part after them: USB001,2 is
  // local, USB01 and USB0012 are not.
  const struct {
    const char16_t* port;
    bool network;
    DWORD protocol;
  } cases[] = {
      {u"IP_192.0.2.10", true, 16},
      {u"WSD-1234", true, 16},
      {u"FILE:", false, 0},
      {u"COM1", true, 0},  // asked again with its colon
      {u"lpt12:", true, 0},  // upper-cased for the protocol
      {u"COM1:", false, 0},
      {u"LPT:", true, 16},
      {u"KVUSB001", false, 0},
      {u"USB001", false, 0},
      {u"USB001,2", false, 0},
      {u"USB01", true, 16},
      {u"USB0012", true, 16},
      {u"USB001x", true, 16},
      {u"\\\\server\\queue", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(std::u16string_view(c.port).begin(), std::u16string_view(c.port).end()));
    EXPECT_EQ(pscommon::IsNetworkPort(c.port), c.network);
    ASSERT_TRUE(pscommon::UpdatePortProtocol(printer_, c.port));
    EXPECT_EQ(Protocol(), c.protocol);
    // The port is stored with its terminator, two bytes a character: FILE: takes (5 + 1) * 2 = 12
    // bytes.
    EXPECT_EQ(StoredValue(printer_, pv::kLastCheckedPort).second.size(), (std::u16string_view(c.port).size() + 1) * 2);
  }
}

TEST_F(PrinterValuesTest, TheSamePortTwiceWritesNothingTheSecondTime) {
  ASSERT_TRUE(pscommon::UpdatePortProtocol(printer_, u"IP_192.0.2.10"));
  // With the protocol deleted but the last checked port kept, a second write would show up as the
  // value coming back.
  ASSERT_EQ(DeletePrinterDataW(printer_, const_cast<LPWSTR>(pv::kProtocol)), static_cast<DWORD>(ERROR_SUCCESS));
  // Neither letter case nor a colon at the end makes it a different port.
  for (const char16_t* same : {u"IP_192.0.2.10", u"ip_192.0.2.10:", u"IP_192.0.2.10:"}) {
    EXPECT_FALSE(pscommon::UpdatePortProtocol(printer_, same));
    EXPECT_EQ(StoredValue(printer_, pv::kProtocol).first, 0u);
  }
  EXPECT_FALSE(pscommon::UpdatePortProtocol(nullptr, u"FILE:"));
  EXPECT_FALSE(pscommon::UpdatePortProtocol(printer_, nullptr));
}

TEST_F(PrinterValuesTest, AnIdentityIsMadeOnceAndReadAfterwards) {
  GUID zero{};
  ASSERT_TRUE(pscommon::EnsurePrinterId(printer_, &zero));
  const GUID nil{};
  // The all-zero input asks for a new identity, which is handed back through the same variable.
  EXPECT_NE(std::memcmp(&zero, &nil, sizeof zero), 0);
  const std::u16string text = Identity(printer_);
  GUID parsed{};
  ASSERT_EQ(UuidFromStringW(const_cast<RPC_WSTR>(text.c_str()), &parsed), RPC_S_OK);
  EXPECT_EQ(std::memcmp(&parsed, &zero, sizeof parsed), 0);

  // Afterwards the stored one is read, whatever is given.
  GUID other{0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
  ASSERT_TRUE(pscommon::EnsurePrinterId(printer_, &other));
  EXPECT_EQ(std::memcmp(&other, &zero, sizeof other), 0);
  EXPECT_EQ(Identity(printer_), text);

  // A given identity is taken on a printer without one.
  const HANDLE second = AddPrinter(u"Second");
  GUID given{0x0f6f0e5c, 0x9a1b, 0x4c2d, {0x8e, 0x3f, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}};
  ASSERT_TRUE(pscommon::EnsurePrinterId(second, &given));
  EXPECT_EQ(Identity(second), u"0f6f0e5c-9a1b-4c2d-8e3f-112233445566");
  EXPECT_FALSE(pscommon::EnsurePrinterId(nullptr, nullptr));
}

// The identity names a registry key: a text that is no UUID could name
// another key, and is replaced by a new identity.
TEST_F(PrinterValuesTest, AnIdentityThatIsNoUuidNamesNoKey) {
  // The last text is one digit short of the 36-character form.
  for (const char16_t* bad : {u"..\\..\\Other", u"", u"0f6f0e5c-9a1b-4c2d-8e3f-11223344556"}) {
    const std::u16string text(bad);
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(pv::kPrinterId), REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text.c_str())),
                              static_cast<DWORD>((text.size() + 1) * 2)),
              static_cast<DWORD>(ERROR_SUCCESS));
    WCHAR path[MAX_PATH] = {};
    EXPECT_FALSE(pscommon::PerUserKeyPath(printer_, path, MAX_PATH));
    // Without a valid identity there is no key path, so storing and removing per-user settings
    // must fail as well.
    EXPECT_FALSE(pscommon::PrinterDataStore(printer_).SetMailAddress(u"x", Source::User));
    EXPECT_FALSE(pscommon::RemoveUserSettings(printer_));
  }
  // The short text from the last pass is still stored here, so this call has to replace it. The
  // null pointer means that the caller doesn't want the identity back.
  ASSERT_TRUE(pscommon::EnsurePrinterId(printer_, nullptr));
  WCHAR path[MAX_PATH] = {};
  EXPECT_TRUE(pscommon::PerUserKeyPath(printer_, path, MAX_PATH));
}

TEST_F(PrinterValuesTest, TheSweepRemovesOnlyKeysOfLocalPrintersThatAreGone) {
  const HANDLE kept = printer_;
  const HANDLE gone = AddPrinter(u"Gone");
  const HANDLE remote = AddPrinter(u"Remote");
  for (HANDLE p : {kept, gone, remote}) {
    ASSERT_TRUE(pscommon::EnsurePrinterId(p, nullptr));
    ASSERT_TRUE(pscommon::PrinterDataStore(p).SetMailAddress(u"me@example.org", Source::User));
  }
  // Read now, because two of the printers are deleted before their keys are checked.
  const std::u16string kept_id = Identity(kept), gone_id = Identity(gone), remote_id = Identity(remote);
  // The remote printer's key says it was a network printer.
  WCHAR path[MAX_PATH] = {};
  ASSERT_TRUE(pscommon::PerUserKeyPath(remote, path, MAX_PATH));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  // PRINTER_ATTRIBUTE_NETWORK is 0x10 and fits the first byte of a little-endian DWORD. It goes
  // into the key's unnamed value, where the sweep can still find it once the printer is gone.
  const BYTE network[4] = {PRINTER_ATTRIBUTE_NETWORK, 0, 0, 0};
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_BINARY, network, 4), ERROR_SUCCESS);
  RegCloseKey(key);

  ASSERT_TRUE(DeletePrinter(gone));
  ASSERT_TRUE(DeletePrinter(remote));
  // The result is the number of keys removed: only the deleted local printer's key counts.
  EXPECT_EQ(pscommon::RemoveStaleUserSettings(), 1);
  EXPECT_TRUE(HasUserKey(kept_id));
  EXPECT_FALSE(HasUserKey(gone_id));
  EXPECT_TRUE(HasUserKey(remote_id));

  // Removing one printer's settings does not depend on the printer being gone.
  EXPECT_TRUE(pscommon::RemoveUserSettings(kept));
  EXPECT_FALSE(HasUserKey(kept_id));
}

// A printer whose identity cannot be read (or reads as no UUID for a
// moment) may well have a key: the sweep deletes none then, and no new
// identity replaces the one it may have.
TEST_F(PrinterValuesTest, AnIdentityThatCannotBeReadIsNeitherSweptNorReplaced) {
  const HANDLE kept = printer_;
  const HANDLE gone = AddPrinter(u"Gone");
  for (HANDLE p : {kept, gone}) {
    ASSERT_TRUE(pscommon::EnsurePrinterId(p, nullptr));
    ASSERT_TRUE(pscommon::PrinterDataStore(p).SetMailAddress(u"me@example.org", Source::User));
  }
  const std::u16string kept_id = Identity(kept), gone_id = Identity(gone);
  ASSERT_TRUE(DeletePrinter(gone));
  // Each fault breaks a different step of finding out which identities are in use. One printer
  // really is gone, so a result of 0 shows that the sweep gave up as a whole, and the next pass
  // starts with both keys in place.
  const struct {
    const char* call;
    DWORD error;
  } faults[] = {{"GetPrinterDataW", ERROR_READ_FAULT},
                {"UuidFromStringW", static_cast<DWORD>(RPC_S_INVALID_STRING_UUID)},
                {"EnumPrintersW", ERROR_NOT_ENOUGH_MEMORY},
                {"OpenPrinterW", ERROR_NOT_ENOUGH_MEMORY}};
  for (const auto& f : faults) {
    SCOPED_TRACE(f.call);
    vplat::ScopedFailure failure(f.call, f.error, 1);
    EXPECT_EQ(pscommon::RemoveStaleUserSettings(), 0);
    EXPECT_TRUE(HasUserKey(kept_id));
    EXPECT_TRUE(HasUserKey(gone_id));
  }
  {
    // The inner scope ends the fault before the identity is read again below.
    vplat::ScopedFailure failure("GetPrinterDataW", ERROR_READ_FAULT, 1);
    EXPECT_FALSE(pscommon::EnsurePrinterId(kept, nullptr));
  }
  EXPECT_EQ(Identity(kept), kept_id);
  // With the faults over, the same sweep removes the stale key, so the earlier zeros came from the
  // faults.
  EXPECT_EQ(pscommon::RemoveStaleUserSettings(), 1);
  EXPECT_TRUE(HasUserKey(kept_id));
  EXPECT_FALSE(HasUserKey(gone_id));
}

TEST_F(PrinterValuesTest, TheNetworkAddressReportsItsLength) {
  ASSERT_TRUE(pscommon::SetNetAddress(printer_, u"192.0.2.10"));
  WCHAR address[32] = {};
  DWORD size = sizeof address;
  ASSERT_TRUE(pscommon::GetNetAddress(printer_, address, &size));
  EXPECT_EQ(std::u16string(address), u"192.0.2.10");
  // On success the size leaves out the terminator: 10 characters, 20 bytes. When the buffer is too
  // small, it is the size needed with the terminator, 22.
  EXPECT_EQ(size, 20u);
  WCHAR small[4] = {};
  size = sizeof small;
  EXPECT_FALSE(pscommon::GetNetAddress(printer_, small, &size));
  EXPECT_EQ(size, 22u);
  // A stored text without its end is ended inside the buffer.
  const char16_t bare[3] = {u'a', u'b', u'c'};
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(pv::kNetAddress), REG_SZ,
                            reinterpret_cast<LPBYTE>(const_cast<char16_t*>(bare)), sizeof bare),
            static_cast<DWORD>(ERROR_SUCCESS));
  // The three characters would fit these 6 bytes, but their terminator would not, so the call
  // fails.
  WCHAR three[3] = {};
  size = sizeof three;
  EXPECT_FALSE(pscommon::GetNetAddress(printer_, three, &size));
  // The size is both input and output, so it is set again before each call. The buffer still holds
  // the earlier address: without a terminator written after abc, the text would read abc.0.2.10.
  size = sizeof address;
  ASSERT_TRUE(pscommon::GetNetAddress(printer_, address, &size));
  EXPECT_EQ(std::u16string(address), u"abc");

  WORD pagestack = 9;
  // Nothing is stored yet, so the read fails instead of giving a default.
  EXPECT_FALSE(pscommon::GetSupportPagestack(printer_, &pagestack));
  ASSERT_TRUE(pscommon::SetSupportPagestack(printer_, 2));
  ASSERT_TRUE(pscommon::GetSupportPagestack(printer_, &pagestack));
  EXPECT_EQ(pagestack, 2);
  ASSERT_TRUE(pscommon::SetUserModePrinterDriver(printer_, u"tamsmon.dll"));
}

TEST_F(PrinterValuesTest, PrinterInfoComesFromTheModuleAllocator) {
  // The caller owns the result and gives it back with FreePrinterInfo, after the last use of its
  // strings.
  PRINTER_INFO_2W* info = pscommon::GetPrinterInfo2(printer_);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::u16string(info->pPrinterName), u"Laser");
  EXPECT_EQ(std::u16string(info->pPortName), u"FILE:");
  pscommon::FreePrinterInfo(info);
  EXPECT_FALSE(pscommon::IsRawOnlyPrinter(printer_));
  EXPECT_EQ(pscommon::GetPrinterInfo2(nullptr), nullptr);
}

}  // namespace
