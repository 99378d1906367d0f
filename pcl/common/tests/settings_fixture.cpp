/*
 * Gives tests a sample printer model to work on, with vorldata, the resource module and the model
 * files installed in the driver directory. SetUp puts hooks and files in place before it loads
 * anything; StartWithSampleDefaults then adds the printer, opens the model and fills block_ and
 * record_ with defaults. The reading and writing helpers all go by setting id through vorldata to
 * those two buffers, so they need the library loaded. TearDown closes model and printer before it
 * unloads the library and clears the hooks.
 */
#include "settings_fixture.h"

#include <cstring>

#include "defaults/settings_model_hooks.h"
#include "model/model_hooks.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/settings/settings_access.h"
#include "vorldata/setting_table.h"
#include "vplat/bytes.h"
#include "vplat/machine.h"

using vorl::DDMID;

namespace {

int FixtureStampFont(LOGFONTW* font) {
  *font = LOGFONTW{};
  font->lfHeight = -48;
  font->lfWeight = 700;
  font->lfCharSet = 1;
  font->lfQuality = 2;
  // sizeof counts the terminator, so 12 bytes are copied.
  std::memcpy(font->lfFaceName, u"Arial", sizeof u"Arial");
  return 1;
}

int FixtureStampNames(HANDLE, WCHAR* buffer, DWORD* count, DWORD* size, ModelContext*) {
  const DWORD needed = static_cast<DWORD>(kFixtureStampNamesBytes);
  // The size is both input and output: the room given must be read before the needed size replaces
  // it. Count and needed size are set even when the answer is 12, so a caller can ask with a null
  // buffer first and then allocate.
  const DWORD given = *size;
  *size = needed;
  if (count) *count = 2;
  if (!buffer || given < needed) return 12;
  std::memcpy(buffer, kFixtureStampNames, needed);
  return 1;
}

// The width and length settings of the tray whose paper setting is `first`.
int FixtureVariantPair(DDMID first, DDMID* out1, DDMID* out2) {
  // Covers trays 0 to 10. For any other setting the answer is 0 and the outputs stay untouched.
  for (unsigned n = 0; n < 11; ++n) {
    if (first != vorl::tray_paper(n)) continue;
    *out1 = vorl::tray_paper_width(n);
    *out2 = vorl::tray_paper_length(n);
    return 1;
  }
  return 0;
}

std::uint16_t OwnType(DDMID id) {
  vorl::DmaStatus status;
  const vorl::SettingTypeRow* row = vorl::FindSettingRow(id, status);
  EXPECT_NE(row, nullptr) << vorl::to_u16(id);
  if (!row) return 0;
  // A setting may be exchanged in another type than the one it is stored in; the exchange type
  // then wins, as that is the one a write has to name.
  return vorl::to_u16(row->exchange != vorl::SettingValueType::None ? row->exchange : row->type);
}

}  // namespace

void SettingsModelTest::UseStampStandIn() {
  SettingsModelHooks hooks;
  hooks.load_default_stamp_font = &FixtureStampFont;
  hooks.list_stamp_names = &FixtureStampNames;
  hooks.get_variant_string_pair = &FixtureVariantPair;
  SetSettingsModelHooks(&hooks);
}

void SettingsModelTest::SetUp() {
  SetModelHooks(nullptr);
  UseStampStandIn();
  Install(PCL_TEST_VORLDATA, u"vorldata.dll");
  Install(PCL_TEST_VORLRES, u"vorlres.vrs");
  Install(VORL_MODEL_DIR "/VORLC35.DDD", u"VORLC35.DDD");
  Install(VORL_MODEL_DIR "/VORLBASE.DDD", u"VORLBASE.DDD");
  SetUpHost();
  // Set before the load is checked, because a failed load is counted too and TearDown has to
  // balance it.
  data_access_ = true;
  ASSERT_EQ(LoadDataAccessLibrary(host_), 1);
  resources_ = GetResourceModule();
  ASSERT_NE(resources_, nullptr);
}

// GoogleTest runs this even after a fatal failure in SetUp, so each handle is tested before it is
// released.
void SettingsModelTest::TearDown() {
  if (model_) CloseModelDatabase(model_);
  model_ = nullptr;
  if (printer_) ClosePrinter(printer_);
  printer_ = nullptr;
  if (data_access_) UnloadDataAccessLibrary();
  SetSettingsModelHooks(nullptr);
  SetModelHooks(nullptr);
  DriverDirectoryTest::TearDown();
}

// The country is set before the defaults are built, and the printer name must match the one
// AddSamplePrinter uses. A failed ASSERT_ returns only from here, so callers should check
// HasFatalFailure().
void SettingsModelTest::StartWithSampleDefaults() {
  SetFact(vplat::fact::kCountry, "49");
  AddSamplePrinter();
  ASSERT_NE(OpenSample(), nullptr);
  ASSERT_EQ(BuildDefaultSettings(model_, block_.data(), record_.data(), u"Office Colour"), 1);
}

// The fixture keeps ownership: a second call closes the earlier model, and pointers to it end
// there.
ModelContext* SettingsModelTest::OpenSample() {
  if (model_) CloseModelDatabase(model_);
  model_ = OpenModelDatabaseFile(DriverPath(u"VORLC35.DDD").c_str());
  EXPECT_NE(model_, nullptr);
  return model_;
}

void SettingsModelTest::WritePolicy(std::string_view text) { WriteMachineFile(DriverPath(u"VORLBASE.cfg"), text); }

HANDLE SettingsModelTest::AddSamplePrinter() {
  DRIVER_INFO_2W driver{3, const_cast<LPWSTR>(u"KV-C3550 PCL6"), const_cast<LPWSTR>(u"Windows x64"),
                        const_cast<LPWSTR>(u"vorlui.dll"), const_cast<LPWSTR>(u"VORLC35.DDD"),
                        const_cast<LPWSTR>(u"vorlui.dll")};
  // The driver has to be registered first, since AddPrinterW looks it up by pDriverName.
  EXPECT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver))) << GetLastError();
  PRINTER_INFO_2W info{};
  info.pPrinterName = const_cast<LPWSTR>(u"Office Colour");
  info.pPortName = const_cast<LPWSTR>(u"FILE:");
  info.pDriverName = const_cast<LPWSTR>(u"KV-C3550 PCL6");
  printer_ = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  EXPECT_NE(printer_, nullptr);
  return printer_;
}

// Relies on the driver that AddSamplePrinter registers. The handle is not kept in the fixture, so
// the caller closes it.
HANDLE SettingsModelTest::AddPrinterWith(const char16_t* name, std::vector<std::uint8_t>& devmode) {
  PRINTER_INFO_2W info{};
  info.pPrinterName = const_cast<LPWSTR>(name);
  info.pPortName = const_cast<LPWSTR>(u"FILE:");
  info.pDriverName = const_cast<LPWSTR>(u"KV-C3550 PCL6");
  info.pDevMode = reinterpret_cast<DEVMODEW*>(devmode.data());
  HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  EXPECT_NE(printer, nullptr) << GetLastError();
  return printer;
}

void SettingsModelTest::SetFact(std::string_view key, std::string_view value) {
  EXPECT_TRUE(vplat::set_machine_fact(key, value));
  // Values cached from the earlier facts would otherwise still be answered.
  ResetCountryCache();
  ResetSystemUtilityCache();
}

std::uint32_t SettingsModelTest::Number(DDMID id) {
  // Eight bytes leave room for the pointer that a text setting hands out; only the low 32 bits are
  // returned.
  alignas(8) std::uint8_t slot[8] = {};
  std::uint16_t type = 0;
  std::int32_t size = 0;
  EXPECT_EQ(GetSettingValue(id, block_.data(), record_.data(), &type, &size, slot), kPclOk) << vorl::to_u16(id);
  return vbytes::load_u32(slot);
}

std::u16string SettingsModelTest::Text(DDMID id) {
  WCHAR* text = nullptr;
  std::uint16_t type = 0;
  std::int32_t size = 0;
  EXPECT_EQ(GetSettingValue(id, block_.data(), record_.data(), &type, &size, &text), kPclOk) << vorl::to_u16(id);
  EXPECT_EQ(type, kValueText) << vorl::to_u16(id);
  // The size is in bytes and includes the terminator: "ab" has size 6, and 6 / 2 - 1 = 2
  // characters. Copying detaches the result from the settings buffers, which later writes may
  // change.
  return text ? std::u16string(text, static_cast<std::size_t>(size / 2 - 1)) : std::u16string();
}

void SettingsModelTest::SetNumber(DDMID id, std::uint32_t value) {
  std::uint8_t bytes[8] = {};
  vbytes::store_u32(bytes, value);
  // For numeric settings only: with a text type the bytes would be taken as a pointer. The type
  // also fixes the width, so a 16-bit setting writes just the low two bytes of the value.
  const std::uint16_t type = OwnType(id);
  EXPECT_EQ(SetSettingValue(id, block_.data(), record_.data(), type, GetSettingValueSize(bytes, type, -1), bytes),
            kPclOk)
      << vorl::to_u16(id);
}

void SettingsModelTest::SetText(DDMID id, std::u16string_view text) {
  // A string_view need not end in a terminator, so a terminated copy is made; its size counts the
  // terminator, 6 bytes for "ab".
  const std::u16string copy(text);
  const WCHAR* p = copy.c_str();
  EXPECT_EQ(SetSettingValue(id, block_.data(), record_.data(), kValueText,
                            static_cast<std::int32_t>((copy.size() + 1) * 2), &p),
            kPclOk)
      << vorl::to_u16(id);
}
