// A machine with the PCL driver package installed and the sample printer's
// default job settings built, as vorlgfx finds them at DrvStartDoc: a
// SettingsBlock and a PrinterDataRecord, vorldata loaded beside the
// package's user-interface DLL, and the sample model open.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "package.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/devmode/printer_data_upgrade.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/settings/settings_access.h"
#include "pclcommon/settings/settings_view.h"
#include "temp_machine.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace vorlgfx::testing {

class SampleSettingsTest : public ::testing::Test {
 protected:
  // The driver package installed: the sample printer's, unless a test takes
  // another one.
  virtual const char* Package() const { return VORLGFX_TEST_PACKAGE; }

  void SetUp() override {
    std::string error;
    auto package = runner::read_package(Package(), error);
    ASSERT_TRUE(package) << error;
    ASSERT_TRUE(runner::install_package(*package, error)) << error;
    printer_name_ = vplat::from_utf8(package->printer);
    ui_ = LoadLibraryW((std::u16string(vplat::kDriverDirectory) + u"\\" + vplat::from_utf8(package->ui)).c_str());
    ASSERT_NE(ui_, nullptr);
    InitModulePaths(ui_, nullptr);
    ASSERT_TRUE(LoadDataAccessLibrary(ui_));
    ASSERT_TRUE(OpenPrinterW(printer_name_.data(), &printer_, nullptr));
    context_ = OpenModelDatabase(printer_);
    ASSERT_NE(context_, nullptr);
    ASSERT_TRUE(UpgradePrinterData(printer_, record_.data(), context_));
    ASSERT_TRUE(BuildDefaultSettings(context_, block_.data(), record_.data(), u""));
    ASSERT_TRUE(ReadModelFeatureBits(context_->model, features_));
  }

  void TearDown() override {
    if (context_) CloseModelDatabase(context_);
    if (printer_) ClosePrinter(printer_);
    UnloadDataAccessLibrary();
    ResetModulePaths();
    if (ui_) FreeLibrary(ui_);
  }

  SettingsView View() { return SettingsView::OfBlock(block_.data(), record_.data()); }
  void Set(vorl::DDMID id, std::int64_t value) {
    ASSERT_EQ(View().SetNumber(id, value), SettingStatus::Ok) << "setting " << vorl::to_u16(id);
  }

  vplat::testing::TempMachine machine_;
  std::u16string printer_name_;
  HMODULE ui_ = nullptr;
  HANDLE printer_ = nullptr;
  ModelContext* context_ = nullptr;
  ModelFeatureBits features_;
  std::vector<std::uint8_t> block_ = std::vector<std::uint8_t>(vorl::kSettingsBlockSize);
  std::vector<std::uint8_t> record_ = std::vector<std::uint8_t>(vorl::kPrinterDataRecordSize);
};

}  // namespace vorlgfx::testing
