// Settings read and written by id through vorldata as the PCL DLLs load it:
// from the module directory by the name in the module's string table, bound
// by name on first use, counted, and answering 16 when it is missing.
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>

#include "byte_compare.h"
#include "common_fixture.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/log/trace_log.h"
#include "pclcommon/settings/settings_access.h"
#include "pclcommon/settings/settings_records.h"
#include "pclcommon/settings/settings_view.h"
#include "vplat/fault.h"

using vorl::DDMID;

namespace {

class SettingsAccessTest : public DriverDirectoryTest {
 protected:
  void TearDown() override {
    while (loads_-- > 0) UnloadDataAccessLibrary();
    DriverDirectoryTest::TearDown();
  }
  int Load() {
    ++loads_;
    return LoadDataAccessLibrary(host_);
  }
  vtest::Bytes Bytes(std::size_t offset, std::size_t n) const {
    return vtest::Bytes(block_ + offset, block_ + offset + n);
  }

  int loads_ = 0;
  std::uint8_t block_[kSettingsBlockBytes] = {};
  std::uint8_t record_[kPrinterDataRecordBytes] = {};
};

// Every access answers 16 and changes nothing.
void ExpectEveryAccessFails(std::uint8_t* block, std::uint8_t* record) {
  const vtest::Bytes before(block, block + kSettingsBlockBytes);
  std::uint16_t type = 0;
  std::int32_t size = 0;
  std::uint8_t value[8] = {};
  const std::uint16_t three = 3;
  const WCHAR* text = u"x";
  EXPECT_EQ(GetSettingValue(DDMID::Copies, block, record, &type, &size, value), kPclDataAccessMissing);
  EXPECT_EQ(GetSettingValue(DDMID::OwnerName, block, record, &type, &size, value), kPclDataAccessMissing);
  EXPECT_EQ(SetSettingValue(DDMID::Copies, block, record, 2, 2, &three), kPclDataAccessMissing);
  EXPECT_EQ(GetSettingNumber(block, record, DDMID::Copies, 2), 0u);
  EXPECT_EQ(WriteSettingValue(DDMID::Copies, block, record, -1, 2, &three), 0);
  EXPECT_EQ(WriteSettingValue(DDMID::JobName, block, record, -1, kValueText, &text), 0);
  EXPECT_EQ(WriteSettingValueV(block, record, DDMID::Copies, 2, 3), 0);
  const SettingsView view = SettingsView::OfBlock(block, record);
  EXPECT_EQ(view.Int(DDMID::Copies).status(), SettingStatus::Failed);
  EXPECT_EQ(view.SetNumber(DDMID::Copies, 3), SettingStatus::Failed);
  EXPECT_BYTES_EQ(before, vtest::Bytes(block, block + kSettingsBlockBytes));
}

TEST_F(SettingsAccessTest, MissingVorldataAnswers16OnEveryAccess) {
  SetUpHost();
  EXPECT_EQ(Load(), 0);
  ExpectEveryAccessFails(block_, record_);
  // A later load only counts, and the answers stay.
  EXPECT_EQ(Load(), 1);
  ExpectEveryAccessFails(block_, record_);
}

// Each access that fails for want of vorldata names why it could not be
// loaded.
TEST_F(SettingsAccessTest, AnAccessWithoutVorldataNamesWhyItWasNotLoaded) {
  Install(PCL_TEST_VORLDATA, u"vorldata.dll");
  SetUpHost();
  {
    vplat::ScopedFailure refused("LoadLibraryW", ERROR_ACCESS_DENIED, 1);
    EXPECT_EQ(Load(), 0);
  }
  std::uint16_t type = 0;
  std::int32_t size = 0;
  std::uint8_t value[8] = {};
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetSettingValue(DDMID::Copies, block_, record_, &type, &size, value), kPclDataAccessMissing);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(SettingsView::OfBlock(block_, record_).SetNumber(DDMID::Copies, 3), SettingStatus::Failed);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(SettingsAccessTest, VorldataWithoutItsEntryPointsAnswers16) {
  Install(PCL_TEST_HOST, u"vorldata.dll");  // a module, but not the data-access DLL
  SetUpHost();
  EXPECT_EQ(Load(), 1);
  ExpectEveryAccessFails(block_, record_);
}

TEST_F(SettingsAccessTest, NothingIsLoadedWithoutModuleDirectory) {
  Install(PCL_TEST_VORLDATA, u"vorldata.dll");
  Install(PCL_TEST_HOST, u"vorlui.dll");
  host_ = LoadLibraryW(DriverPath(u"vorlui.dll").c_str());
  ASSERT_NE(host_, nullptr);
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(GetModuleHandleW(u"vorldata.dll"), nullptr);
  ExpectEveryAccessFails(block_, record_);
}

TEST_F(SettingsAccessTest, WritesAndReadsNumbersById) {
  Install(PCL_TEST_VORLDATA, u"vorldata.dll");
  SetUpHost();
  ASSERT_EQ(Load(), 1);

  // Copies (0x000C): dmCopies at DEVMODE byte 86.
  EXPECT_EQ(WriteSettingValueV(block_, record_, DDMID::Copies, kValueShort, 3), 0);
  EXPECT_BYTES_EQ(vtest::hex("03 00"), Bytes(86, 2));
  std::uint16_t type = 0;
  std::int32_t size = 0;
  std::uint8_t value[8] = {};
  EXPECT_EQ(GetSettingValue(DDMID::Copies, block_, record_, &type, &size, value), kPclOk);
  EXPECT_EQ(type, kValueShort);
  EXPECT_EQ(size, 2);
  EXPECT_BYTES_EQ(vtest::hex("03 00 00 00 00 00 00 00"), vtest::Bytes(value, value + 8));
  EXPECT_EQ(GetSettingNumber(block_, record_, DDMID::Copies, kValueShort), 3u);

  // SettingsInUserStore, a byte at DEVMODE byte 1484.
  EXPECT_EQ(WriteSettingValueV(block_, record_, DDMID::SettingsInUserStore, kValueByte, 1), 0);
  EXPECT_BYTES_EQ(vtest::hex("00 01 00"), Bytes(1483, 3));
  EXPECT_EQ(WriteSettingValueV(nullptr, record_, DDMID::SettingsInUserStore, kValueByte, 0), -1);
  // A type without a width writes nothing.
  EXPECT_EQ(WriteSettingValueV(block_, record_, DDMID::SettingsInUserStore, kValueText, 0), 0);
  EXPECT_BYTES_EQ(vtest::hex("01"), Bytes(1484, 1));

  // NupOrder, a byte (DEVMODE byte 300) handed out as an unsigned 16-bit value.
  block_[300] = 0x2A;
  EXPECT_EQ(GetSettingNumber(block_, record_, DDMID::NupOrder, kValueByte), 0u);
  EXPECT_EQ(GetSettingNumber(block_, record_, DDMID::NupOrder, kValueUShort), 0x2Au);
  EXPECT_EQ(GetSettingNumber(block_, record_, DDMID::NupOrder, 7), 0u);
  EXPECT_EQ(GetSettingNumber(nullptr, record_, DDMID::NupOrder, kValueUShort), 0u);

  // Through WriteSettingValue with the size worked out from the type.
  const std::uint16_t five = 5;
  EXPECT_EQ(WriteSettingValue(DDMID::Copies, block_, record_, -1, kValueShort, &five), 1);
  EXPECT_BYTES_EQ(vtest::hex("05 00"), Bytes(86, 2));
  EXPECT_EQ(WriteSettingValue(DDMID::Copies, block_, record_, -1, kValueShort, nullptr), 0);
  EXPECT_EQ(WriteSettingValue(DDMID::DeviceName, block_, record_, 4, kValueShort, &five), 0);  // not the setting's type
}

TEST_F(SettingsAccessTest, TextsArriveAsPointersIntoTheCallersBuffers) {
  Install(PCL_TEST_VORLDATA, u"vorldata.dll");
  SetUpHost();
  ASSERT_EQ(Load(), 1);

  // The job name lives at byte 2586 of the settings extension: byte 4118 of
  // the block.
  const WCHAR* text = u"ab";
  EXPECT_EQ(WriteSettingValue(DDMID::JobName, block_, record_, -1, kValueText, &text), 1);
  EXPECT_BYTES_EQ(vtest::hex("61 00 62 00 00 00"), Bytes(4118, 6));
  std::uint16_t type = 0;
  std::int32_t size = 0;
  void* pointer = nullptr;
  EXPECT_EQ(GetSettingValue(DDMID::JobName, block_, record_, &type, &size, &pointer), kPclOk);
  EXPECT_EQ(type, kValueText);
  EXPECT_EQ(pointer, block_ + 4118);
  EXPECT_EQ(GetSettingNumber(block_, record_, DDMID::JobName, kValueText),
            reinterpret_cast<std::uintptr_t>(block_ + 4118));

  // The owner name lives at byte 18 of the printer's record.
  EXPECT_EQ(GetSettingValue(DDMID::OwnerName, block_, record_, &type, &size, &pointer), kPclOk);
  EXPECT_EQ(pointer, record_ + 18);
  // Without the record vorldata cannot place it.
  EXPECT_NE(GetSettingValue(DDMID::OwnerName, block_, nullptr, &type, &size, &pointer), kPclOk);
}

// A read that fails inside vorldata answers 16 with type 1 and leaves a trace
// line with the id; the module goes on.
TEST_F(SettingsAccessTest, FaultInsideVorldataIsContainedAndTraced) {
  Install(PCL_TEST_FAULTING_VORLDATA, u"vorldata.dll");
  SetUpHost();
  WriteMachineFile(DriverPath(u"vorl.cfg"), "[DEFAULT]\r\nLog=0x1\r\n");
  ReloadTraceLogSwitch();
  ASSERT_EQ(Load(), 1);

  std::uint16_t type = 0;
  std::int32_t size = 0;
  std::uint8_t value[8] = {};
  EXPECT_EQ(GetSettingValue(DDMID::ColorSettingsChoice, block_, record_, &type, &size, value), kPclDataAccessMissing);
  EXPECT_EQ(type, kValueInt32);
  EXPECT_EQ(GetSettingNumber(block_, record_, DDMID::OwnerKind, kValueUShort), 0u);

  // One line a read, each after the time and id prefix.
  const std::string log = ReadMachineFile(u"c:\\DEBUG_LOG\\WIN2000\\DDI_PRNUI_TRACE_LOG.txt");
  const std::string first = "] An exception occurred in dma_GetValue. wFuncID[0x010f]\r\n";
  const std::string second = "] An exception occurred in dma_GetValue. wFuncID[0x1407]\r\n";
  const auto first_at = log.find(first);
  ASSERT_NE(first_at, std::string::npos) << log;
  EXPECT_TRUE(log.substr(first_at + first.size()).ends_with(second)) << log;
  EXPECT_EQ(log.find('\n', first_at + first.size()), log.size() - 1) << log;
  // Writing has no guard and goes through as before.
  const std::uint16_t three = 3;
  EXPECT_EQ(SetSettingValue(DDMID::Copies, block_, record_, 2, 2, &three), kPclOk);
}

TEST_F(SettingsAccessTest, VorldataStaysLoadedUntilTheLastUnload) {
  Install(PCL_TEST_VORLDATA, u"vorldata.dll");
  SetUpHost();
  ASSERT_EQ(Load(), 1);
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(WriteSettingValueV(block_, record_, DDMID::Copies, kValueShort, 2), 0);

  UnloadDataAccessLibrary();
  --loads_;
  EXPECT_NE(GetModuleHandleW(u"vorldata.dll"), nullptr);
  EXPECT_EQ(GetSettingNumber(block_, record_, DDMID::Copies, kValueShort), 2u);

  UnloadDataAccessLibrary();
  --loads_;
  EXPECT_EQ(GetModuleHandleW(u"vorldata.dll"), nullptr);
  ExpectEveryAccessFails(block_, record_);
  // An unload too many changes nothing.
  UnloadDataAccessLibrary();
}

}  // namespace
