// A machine with the PCL driver package, vorldata loaded in the test's
// process and a sheet's settings as the printer's defaults give them, over
// the sample colour model: for reading and writing the watermark's settings
// and looking at what a sheet kept.
#pragma once

#include <string>

#include "controls/engine_records.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/settings/settings_access.h"
#include "sheet/sheet_host.h"
#include "sheet_fixture.h"
#include "vplat/machine.h"

namespace vorlui_test {

class WatermarkFixture : public SheetFixture {
 protected:
  void SetUp() override {
    SheetFixture::SetUp();
    LoadDriverSettings();
    if (HasFatalFailure()) return;
    printer_handle_ = OpenPrinter(PRINTER_ALL_ACCESS);
    ASSERT_NE(printer_handle_, nullptr);
    data_ = vorlui::CreateSheetState(printer_handle_, nullptr, 0, vorlui::kDocumentSheet);
    ASSERT_NE(data_, nullptr);
    // The sample colour model; freed with the sheet.
    data_->sheet->model = OpenModelDatabaseFile((std::u16string(vplat::kDriverDirectory) + u"\\VORLC35.DDD").c_str());
    ASSERT_NE(data_->sheet->model, nullptr);
  }
  void TearDown() override {
    vorlui::FreeSheetState(data_);
    if (printer_handle_) ClosePrinter(printer_handle_);
    SheetFixture::TearDown();
  }
  SettingsView View() const { return SettingsView::OfBlock(data_->current.settings, data_->current.priv); }
  void Set(vorl::DDMID id, std::int64_t value) const { ASSERT_EQ(View().SetNumber(id, value), SettingStatus::Ok); }

  HANDLE printer_handle_ = nullptr;
  vorlui::PageData* data_ = nullptr;
};

}  // namespace vorlui_test
