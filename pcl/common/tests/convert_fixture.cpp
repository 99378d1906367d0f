/*
 * Opens the printer's model for each test, builds default settings into byte vectors, and reads or
 * patches single values in them. The two default builders need the model that SetUp opens, while
 * the readers and Put functions work on the bytes alone. Failed library calls are reported as test
 * failures, but the helpers still return.
 */
#include "convert_fixture.h"

#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/settings/settings_access.h"
#include "pclcommon/settings/settings_records.h"
#include "stores/store_hooks.h"

using vorl::DDMID;

void ConvertTest::SetUp() {
  StoreTest::SetUp();
  SetStoreHooks(nullptr);
  model_.reset(OpenModelDatabase(printer_));
  ASSERT_TRUE(model_);
}

void ConvertTest::TearDown() {
  // The fixture's members outlive TearDown, so the model is released by hand before the base class
  // takes down its part.
  model_.reset();
  StoreTest::TearDown();
}

vtest::Bytes ConvertTest::DefaultBlock() {
  vtest::Bytes block(kSettingsBlockBytes);
  // A null buffer limits the build to the other one; only the block needs the printer name.
  EXPECT_EQ(BuildDefaultSettings(model_.get(), block.data(), nullptr, kPrinterName), 1);
  return block;
}

vtest::Bytes ConvertTest::DefaultRecord() {
  vtest::Bytes record(kPrinterDataRecordBytes);
  EXPECT_EQ(BuildDefaultSettings(model_.get(), nullptr, record.data(), nullptr), 1);
  return record;
}

std::uint32_t ConvertTest::Number(const vtest::Bytes& block, DDMID id) {
  alignas(8) std::uint8_t slot[8] = {};
  std::uint16_t type = 0;
  std::int32_t size = 0;
  // The slot is zeroed and aligned for numbers up to eight bytes; type tells how much of it
  // counts.
  EXPECT_EQ(GetSettingValue(id, const_cast<std::uint8_t*>(block.data()), nullptr, &type, &size, slot), kPclOk)
      << vorl::to_u16(id);
  return TypedValueToUnsigned(type, slot);
}

std::uint32_t ConvertTest::RecordNumber(const vtest::Bytes& record, DDMID id) {
  alignas(8) std::uint8_t slot[8] = {};
  std::uint16_t type = 0;
  std::int32_t size = 0;
  EXPECT_EQ(GetSettingValue(id, nullptr, const_cast<std::uint8_t*>(record.data()), &type, &size, slot), kPclOk)
      << vorl::to_u16(id);
  return TypedValueToUnsigned(type, slot);
}

std::u16string ConvertTest::Text(const vtest::Bytes& block, DDMID id) {
  WCHAR* text = nullptr;
  std::uint16_t type = 0;
  std::int32_t size = 0;
  EXPECT_EQ(GetSettingValue(id, const_cast<std::uint8_t*>(block.data()), nullptr, &type, &size, &text), kPclOk);
  return text ? std::u16string(text) : std::u16string();
}

void ConvertTest::Put16(vtest::Bytes& b, std::size_t at, std::uint16_t v) {
  // Low byte first: 0x1234 is stored as 34 12. at() throws instead of writing past the end.
  b.at(at) = static_cast<std::uint8_t>(v);
  b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

void ConvertTest::Put32(vtest::Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, static_cast<std::uint16_t>(v));
  Put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

void ConvertTest::PutText(vtest::Bytes& b, std::size_t at, std::u16string_view text) {
  // No terminator is written, so the bytes after the text must already be zero.
  for (std::size_t i = 0; i < text.size(); ++i) Put16(b, at + 2 * i, text[i]);
}
