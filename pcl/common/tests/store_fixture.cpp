/*
 * Builds the world that the store tests run in: a host with resource, data and model files, an
 * installed driver and one printer, with simple functions hooked in for default settings and block
 * conversion. SetUp works in order of need, as the printer names the driver and the driver names
 * its files, and TearDown undoes it, leaving the host to the base class. The remaining helpers
 * read and write registry keys and printer values directly, so that tests can check what the code
 * under test stored without going through that code.
 */
#include "store_fixture.h"

#include <cstring>
#include <fstream>

#include "pclcommon/base/module_setup.h"
#include "pclcommon/settings/settings_access.h"
#include "pclcommon/settings/settings_records.h"
#include "stores/store_hooks.h"
#include "vplat/machine.h"

namespace {

// Stand-in for the default settings: a block whose every byte is its
// offset's low byte, so a test sees which bytes came from the defaults.
int FakeDefaults(ModelContext*, void* block, void*, const WCHAR*) {
  auto* bytes = static_cast<std::uint8_t*>(block);
  // The pattern repeats every 256 bytes: offset 0x0105 holds 05. A byte that still matches its
  // offset was left as the defaults gave it.
  for (std::size_t i = 0; i < kSettingsBlockBytes; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return 1;
}

// Reports success and leaves the block untouched, so tests see the settings bytes just as they
// were stored.
int KeepLayout(HANDLE, const WCHAR*, void*) { return 1; }

}  // namespace

void StoreTest::SetUp() {
  SetUpHost();
  Install(PCL_TEST_VORLRES, u"vorlres.vrs");
  Install(PCL_TEST_VORLDATA, u"vorldata.dll");
  // Counted before the load is checked, because TearDown makes one unload for each count.
  ++data_access_loads_;
  ASSERT_EQ(LoadDataAccessLibrary(host_), 1);
  Install(VORL_MODEL_DIR "/VORLC35.DDD", u"VORLC35.DDD");
  Install(VORL_MODEL_DIR "/VORLBASE.DDD", u"VORLBASE.DDD");
  // The driver registration below names this file. Its content is only a placeholder.
  WriteMachineFile(DriverPath(u"vorlgfx.dll"), "placeholder\n");
  DRIVER_INFO_2W driver{3, const_cast<LPWSTR>(u"KV-C3550 PCL6"), const_cast<LPWSTR>(u"Windows x64"),
                        const_cast<LPWSTR>(u"vorlgfx.dll"), const_cast<LPWSTR>(u"VORLC35.DDD"),
                        const_cast<LPWSTR>(u"vorlui.dll")};
  // Must come before AddPrinter, which refers to the driver by this same name.
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver))) << GetLastError();
  printer_ = AddPrinter(u"Office Colour");
  ASSERT_NE(printer_, nullptr);

  StoreHooks hooks;
  hooks.build_default_settings = FakeDefaults;
  hooks.convert_settings_block = KeepLayout;
  SetStoreHooks(&hooks);
}

void StoreTest::TearDown() {
  // The hooks go first, so that nothing done during the rest of the clean-up reaches them.
  SetStoreHooks(nullptr);
  for (HANDLE p : printers_) ClosePrinter(p);
  printers_.clear();
  while (data_access_loads_-- > 0) UnloadDataAccessLibrary();
  // Comes last, since the printers and the data library were set up on top of the base fixture's
  // host.
  DriverDirectoryTest::TearDown();
}

HANDLE StoreTest::AddPrinter(std::u16string_view name) {
  // A string of its own supplies the terminator that a view may lack and the writable pointer that
  // the structure asks for.
  std::u16string printer_name(name);
  PRINTER_INFO_2W info{};
  info.pPrinterName = printer_name.data();
  info.pPortName = const_cast<LPWSTR>(u"FILE:");
  info.pDriverName = const_cast<LPWSTR>(u"KV-C3550 PCL6");
  HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  EXPECT_NE(printer, nullptr) << GetLastError();
  // The fixture owns the handle and closes it in TearDown, so tests must not close it themselves.
  // A failed add is not recorded.
  if (printer) printers_.push_back(printer);
  return printer;
}

// Works out the path from the id stored on the printer, independently of the code under test. It
// also creates the id when there is none, so a call can change the printer's data.
std::u16string StoreTest::UserKey(HANDLE printer, std::u16string_view subkey) {
  PrinterIdentity made{};
  EXPECT_EQ(EnsurePrinterId(printer, &made), 1);
  const vtest::Bytes id = PrinterValue(printer, u"PRNID");
  EXPECT_EQ(id.size(), 16u);
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string path(kUserBase);
  // Each byte becomes two capital hex digits, high half first: 0xA7 gives "A7", and the 16 bytes
  // give 32 digits.
  for (std::uint8_t b : id) {
    path.push_back(kDigits[b >> 4]);
    path.push_back(kDigits[b & 0xF]);
  }
  if (!subkey.empty()) {
    path.push_back(u'\\');
    path.append(subkey);
  }
  return path;
}

vtest::Bytes StoreTest::RegValue(HKEY root, std::u16string_view key, std::u16string_view name, DWORD* type) {
  // An absent key or value leaves REG_NONE, which lets a caller tell it from a value that is
  // present but empty. The returned bytes are empty in both cases.
  if (type) *type = REG_NONE;
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, std::u16string(key).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return {};
  DWORD size = 0;
  DWORD t = 0;
  const std::u16string n(name);
  vtest::Bytes out;
  // The first query gets only the size and the type; the second one fills a buffer of that size.
  if (RegQueryValueExW(k, n.c_str(), nullptr, &t, nullptr, &size) == ERROR_SUCCESS) {
    out.resize(size);
    RegQueryValueExW(k, n.c_str(), nullptr, &t, out.data(), &size);
    if (type) *type = t;
  }
  RegCloseKey(k);
  return out;
}

bool StoreTest::RegKeyExists(HKEY root, std::u16string_view key) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, std::u16string(key).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

void StoreTest::RegSet(HKEY root, std::u16string_view key, std::u16string_view name, DWORD type,
                       const vtest::Bytes& bytes) {
  HKEY k = nullptr;
  // A failed assertion returns from this helper only, not from the test that called it.
  ASSERT_EQ(RegCreateKeyExW(root, std::u16string(key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(k, std::u16string(name).c_str(), 0, type, bytes.data(), static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
  RegCloseKey(k);
}

std::vector<std::u16string> StoreTest::RegValueNames(HKEY root, std::u16string_view key) {
  std::vector<std::u16string> names;
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, std::u16string(key).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[300];
    // Set on every pass, because the call overwrites it with the length of the name, and the next
    // longer name would then not fit.
    DWORD chars = 300;
    if (RegEnumValueW(k, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, chars);
  }
  RegCloseKey(k);
  return names;
}

vtest::Bytes StoreTest::PrinterValue(HANDLE printer, std::u16string_view name, DWORD* type) {
  std::u16string n(name);
  DWORD t = 0;
  DWORD needed = 0;
  if (type) *type = REG_NONE;
  // With no buffer, ERROR_MORE_DATA is the answer for a value that has data. A missing value and
  // an empty one both end here with no bytes and the type REG_NONE.
  if (GetPrinterDataW(printer, n.data(), &t, nullptr, 0, &needed) != ERROR_MORE_DATA) return {};
  vtest::Bytes out(needed);
  if (GetPrinterDataW(printer, n.data(), &t, out.data(), needed, &needed) != ERROR_SUCCESS) return {};
  if (type) *type = t;
  return out;
}

void StoreTest::SetPrinterValue(HANDLE printer, std::u16string_view name, DWORD type, const vtest::Bytes& bytes) {
  std::u16string n(name);
  // SetPrinterDataW takes a pointer to writable data, so it gets a copy and the caller's bytes
  // stay const.
  vtest::Bytes copy = bytes;
  ASSERT_EQ(SetPrinterDataW(printer, n.data(), type, copy.data(), static_cast<DWORD>(copy.size())), ERROR_SUCCESS);
}

bool StoreTest::PrinterValueExists(HANDLE printer, std::u16string_view name) {
  std::u16string n(name);
  DWORD t = 0;
  DWORD needed = 0;
  const DWORD e = GetPrinterDataW(printer, n.data(), &t, nullptr, 0, &needed);
  // Either answer means that the value is there: success when it holds no data, ERROR_MORE_DATA
  // when it does. PrinterValue cannot make that distinction.
  return e == ERROR_SUCCESS || e == ERROR_MORE_DATA;
}

// Adds no terminator. A caller that wants one stored passes it as part of the text.
vtest::Bytes StoreTest::Utf16(std::u16string_view text) {
  vtest::Bytes out;
  for (char16_t c : text) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return out;
}
