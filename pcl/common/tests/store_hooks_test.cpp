// The stores and the settings model wired to each other: the model's own
// defaults under an older snapshot, and the stamps store answering the
// settings model's questions.
#include <gtest/gtest.h>

#include <cstring>

#include "defaults/settings_model_hooks.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "pclcommon/stores/settings_snapshot.h"
#include "pclcommon/stores/user_store.h"
#include "store_fixture.h"
#include "stores/store_hooks.h"
#include "stores/store_internal.h"

using vorl::DDMID;

namespace {

class WiredStoreTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    SetStoreHooks(nullptr);          // the library's own default settings
    SetSettingsModelHooks(nullptr);  // and its own stamps store
  }
  void TearDown() override {
    SetSettingsModelHooks(nullptr);
    StoreTest::TearDown();
  }
};

TEST_F(WiredStoreTest, TheSettingsModelAsksTheStampsStore) {
  LOGFONTW font{};
  ASSERT_EQ(DefaultStampFontFromStore(&font), 1);
  EXPECT_EQ(font.lfHeight, 24);  // points, resource string 5156
  EXPECT_EQ(font.lfWeight, 400);
  EXPECT_EQ(std::u16string(font.lfFaceName), u"Arial");

  UniqueModelContext model(OpenModelDatabase(printer_));
  DWORD count = 0;
  DWORD size = 0;
  // A null name buffer makes this a size query: the number of names and the space they need come
  // back through the pointers, and the return value 12 is neither of them.
  EXPECT_EQ(StampNamesFromStore(printer_, nullptr, &count, &size, model.get()), 12);
  EXPECT_EQ(count, 6u);
  EXPECT_EQ(size, 106u);

  DDMID fourth = DDMID::None, fifth = DDMID::None;
  ASSERT_EQ(VariantStringPairFromStore(vorl::tray_paper(5), &fourth, &fifth), 1);
  EXPECT_EQ(vorl::to_u16(fourth), 6195);
  EXPECT_EQ(vorl::to_u16(fifth), 6210);
}

TEST_F(WiredStoreTest, AnOlderSnapshotTakesTheModelsOwnDefaults) {
  UniqueModelContext model(OpenModelDatabase(printer_));
  ASSERT_TRUE(model);
  vtest::Bytes block(kSettingsBlockBytes);
  ASSERT_EQ(BuildDefaultSettings(model.get(), block.data(), nullptr, kDefaultSettingsPrinterName), 1);
  // The device settings are the part of the settings block that follows the driver devmode, so the
  // front is cut off before the comparison with what the store returns.
  vtest::Bytes expected(block.begin() + kDriverDevmodeBytes, block.end());
  ASSERT_EQ(expected[0], 0x10);  // ExtensionVersion is 0x5010 in the defaults too
  ASSERT_EQ(expected[1], 0x50);

  vtest::Bytes defaults(kSnapshotDeviceBlockBytes);
  ASSERT_EQ(ReadDefaultDeviceSettings(printer_, defaults.data()), 1);
  EXPECT_BYTES_EQ(expected, defaults);

  vtest::Bytes ndev = vtest::hex(
      "4E 00 44 00 45 00 56 00 30 00 30 00 31 00 00 00  # NDEV001\\0\n"
      "00 50 00 00                                      # version 0x5000\n"
      "64 00 00 00                                      # size 100\n");
  // The blob is a 24-byte header (16 bytes of name, 4 of version, 4 of size) and then the 100
  // bytes that the size field announces.
  ndev.resize(ndev.size() + 100, 0x77);
  const vtest::Bytes tmb = vtest::hex("54 00 4D 00 42 00 49 00 4E 00 46 00 4F 00 00 00 00 00 00 00");
  ASSERT_EQ(WriteUserRegistryBlob(printer_, ndev.data(), static_cast<DWORD>(ndev.size()), u"N_Dev", u"N_DevSize"), 1);
  ASSERT_EQ(WriteUserRegistryBlob(printer_, tmb.data(), static_cast<DWORD>(tmb.size()), u"TMBInfo", u"TMBInfoSize"),
            1);
  vtest::Bytes loaded(kSnapshotDeviceBlockBytes);
  ASSERT_EQ(LoadSettingsSnapshot(printer_, nullptr, kSnapshotInUserRegistry, nullptr, loaded.data(), nullptr, nullptr),
            1);
  // The 100 stored bytes cover the start of the defaults and the rest stays as the model built it.
  // The first two bytes are the exception: they hold 0x5010 again, not the stored 0x7777.
  std::memset(expected.data(), 0x77, 100);
  expected[0] = 0x10;
  expected[1] = 0x50;
  EXPECT_BYTES_EQ(expected, loaded);
}

}  // namespace
