// A feature model over the tests' own host helper (fake_core_ui.h) for a
// printer of the sample driver, with a public DEVMODE and a private part of
// its own.
#pragma once

#include <cstdint>
#include <string>

#include "core/sheet_context.h"
#include "fake_core_ui.h"
#include "features/feature_model.h"
#include "pscommon/devmode/devmode_values.h"
#include "pscommon/devmode/private_devmode.h"
#include "pscommon/printerdata/printer_data_store.h"
#include "ui_fixture.h"
#include "vplat/devmode.h"
#include "vplat/message_box_services.h"

namespace tamsui_test {

// A model with stored jobs, image rotation, banner sheets and mail.
inline constexpr DWORD kModelCapabilities = pscommon::kCapabilityStoredJobs | pscommon::kCapabilityImageRotation |
                                            pscommon::kCapabilityBannerSheet | pscommon::kCapabilityMailNotify;
static_assert(kModelCapabilities == 0xC4E0);

class FeatureModelTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(InitializePrinter());
    printer_ = OpenPrinter();
    ASSERT_TRUE(pscommon::PrinterDataStore(printer_).SetSupportCapability(kModelCapabilities));
    host_ = new FakeHost;
    public_.dmSize = sizeof public_;
    public_.dmFields = DM_COPIES | DM_COLOR;
    public_.dmCopies = 1;
    public_.dmColor = DMCOLOR_COLOR;
    ASSERT_TRUE(pscommon::InitPrivateDevmode(part_));
    Make();
  }
  void TearDown() override {
    tamsui::FeatureModel::Destroy(model_);
    host_->Release();
    UiTest::TearDown();
  }
  void Make() {
    tamsui::FeatureModel::Destroy(model_);
    model_ = tamsui::FeatureModel::Create(host_, &obj_, printer_);
    ASSERT_NE(nullptr, model_);
    ASSERT_NE(nullptr, model_->BuildOptItems(&public_, part_, nullptr));
  }
  // Pages per sheet, duplex and more paper sizes, and the model made again
  // and initialised over them.
  void AddPageFeatures() {
    host_->order.insert(host_->order.end(), {"%PagePerSheet", "Duplex"});
    host_->features["%PagePerSheet"] = {{"1", "2", "4", "6", "9", "16", "Booklet"}, "1"};
    host_->features["Duplex"] = {{"None", "DuplexNoTumble", "DuplexTumble"}, "None"};
    host_->features["PageSize"].options.push_back("Postcard");
    host_->features["PageSize"].options.push_back("CustomPageSize");
    Make();
    model_->Initialize(nullptr, 0, true);
  }
  std::string Private(const char* keyword) {
    pscommon::DevmodeValues values(part_, nullptr, nullptr);
    char text[64] = {};
    return values.Get(keyword, pscommon::KeywordValueType::Text, text, sizeof text) ? text : "(unreadable)";
  }
  std::string Selected(const char* keyword) {
    char option[64] = {};
    return model_->GetSelectedOption(keyword, option, sizeof option) ? option : "(none)";
  }

  HANDLE printer_ = nullptr;
  FakeHost* host_ = nullptr;
  OEMUIOBJ obj_{sizeof(OEMUIOBJ), nullptr};
  DEVMODEW public_{};
  std::uint8_t part_[200] = {};
  tamsui::FeatureModel* model_ = nullptr;
};

// The same with a sheet's context over the model (permission given), the
// plug-in's parameters pointing to it, and the tests' own templates and
// picture (test_pages.json) as the context's resource module.
class SheetContextTest : public FeatureModelTest {
 protected:
  void SetUp() override {
    FeatureModelTest::SetUp();
    AddPageFeatures();
    Install(TAMSUI_TEST_PAGES, u"tamstest_pages.dll");
    resources_ = LoadLibraryExW(DriverPath(u"tamstest_pages.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, resources_);
    context_.feature_model = model_;
    context_.permission = true;
    context_.resource_module = resources_;
    uips_.cbSize = sizeof uips_;
    uips_.poemuiobj = &obj_;
    uips_.hPrinter = printer_;
    uips_.pPublicDM = &public_;
    uips_.pOEMDM = part_;
    uips_.pOEMUserData = &context_;
    vplat::clear_message_boxes();
  }
  void TearDown() override {
    FreeLibrary(resources_);
    FeatureModelTest::TearDown();
  }

  HMODULE resources_ = nullptr;
  tamsui::SheetContext context_{};
  OEMUIPSPARAM uips_{};
};

}  // namespace tamsui_test
