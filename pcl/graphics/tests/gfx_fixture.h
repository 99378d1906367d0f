// The fixture of the tests that drive vorlgfx through the engine stand-in:
// the driver package installed into a fresh machine, printer DCs, the
// spooled job stream, and the real PCL XL interpreter that proves it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "byte_compare.h"
#include "package.h"
#include "pclcommon/base/module_setup.h"
#include "pclcommon/defaults/default_settings.h"
#include "pclcommon/devmode/printer_data_upgrade.h"
#include "pclcommon/model/model_context.h"
#include "pclcommon/settings/settings_access.h"
#include "pclcommon/settings/settings_view.h"
#include "temp_machine.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/windows.h"

namespace gfxtest {

// Where render-pclxl lies: VORL_RENDER_PCLXL of the environment, else the
// build's default (the shared tools beside the checkout).
inline std::filesystem::path RenderTool() {
  if (const char* e = std::getenv("VORL_RENDER_PCLXL")) return e;
  return VORL_RENDER_PCLXL_DEFAULT;
}

class GfxJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto package = runner::read_package(VORLGFX_TEST_PACKAGE, error);
    ASSERT_TRUE(package) << error;
    ASSERT_TRUE(runner::install_package(*package, error)) << error;
    printer_ = vplat::from_utf8(package->printer);
    package_ = *package;
  }
  void TearDown() override {
    if (dc_) DeleteDC(dc_);
    vplat::clear_all_failures();
  }

  // A DC whose application DEVMODE asks for A4.
  HDC MakeDc() {
    DEVMODEW dm{};
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_PAPERSIZE;
    dm.dmPaperSize = DMPAPER_A4;
    dc_ = CreateDCW(nullptr, printer_.c_str(), nullptr, &dm);
    return dc_;
  }

  // A DC on A4 whose DEVMODE is the model's defaults with `settings` set,
  // built with the common library as the driver's user interface does.
  HDC MakeDc(const std::vector<std::pair<vorl::DDMID, std::int64_t>>& settings) {
    HMODULE ui = LoadLibraryW((std::u16string(vplat::kDriverDirectory) + u"\\" + vplat::from_utf8(package_.ui)).c_str());
    EXPECT_NE(ui, nullptr);
    InitModulePaths(ui, nullptr);
    EXPECT_TRUE(LoadDataAccessLibrary(ui));
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(printer_.data(), &printer, nullptr));
    ModelContext* context = OpenModelDatabase(printer);
    std::vector<std::uint8_t> block(vorl::kSettingsBlockSize), record(vorl::kPrinterDataRecordSize);
    EXPECT_TRUE(context && UpgradePrinterData(printer, record.data(), context) &&
                BuildDefaultSettings(context, block.data(), record.data(), u""));
    const SettingsView view = SettingsView::OfBlock(block.data(), record.data());
    EXPECT_EQ(view.SetNumber(vorl::DDMID::PaperSize, DMPAPER_A4), SettingStatus::Ok);
    for (const auto& [id, value] : settings)
      EXPECT_EQ(view.SetNumber(id, value), SettingStatus::Ok) << "setting " << static_cast<int>(id);
    if (context) CloseModelDatabase(context);
    ClosePrinter(printer);
    UnloadDataAccessLibrary();
    ResetModulePaths();
    FreeLibrary(ui);
    dc_ = CreateDCW(nullptr, printer_.c_str(), nullptr, reinterpret_cast<DEVMODEW*>(block.data()));
    return dc_;
  }

  // Prints `pages` empty pages; the spool job's id.
  int PrintEmptyPages(int pages, const char16_t* title = u"Empty pages") {
    if (!MakeDc()) return -1;
    DOCINFOW di{sizeof(DOCINFOW), title, nullptr, nullptr, 0};
    const int job = StartDocW(dc_, &di);
    if (job <= 0) return -1;
    for (int i = 0; i < pages; ++i) {
      if (StartPage(dc_) <= 0 || EndPage(dc_) <= 0) return -1;
    }
    return EndDoc(dc_) > 0 ? job : -1;
  }

  static vtest::Bytes Spooled(int job) {
    const auto file = vplat::spool_file_of_job(static_cast<DWORD>(job));
    if (!file) return {};
    std::ifstream in(*file, std::ios::binary);
    return vtest::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Renders the job's stream with the real interpreter into `out` (PNG
  // pages): its exit code, with its output in `log`.
  int Render(int job, const std::filesystem::path& out, int dpi, int pages, std::string& log) {
    const auto stream = machine_.root() / ("job" + std::to_string(job) + ".prn");
    std::filesystem::copy_file(*vplat::spool_file_of_job(static_cast<DWORD>(job)), stream,
                               std::filesystem::copy_options::overwrite_existing);
    const auto log_file = machine_.root() / "render.log";
    const std::string command = "'" + RenderTool().string() + "' '" + stream.string() + "' '" + out.string() + "' " +
                                std::to_string(dpi) + " " + std::to_string(pages) + " > '" + log_file.string() +
                                "' 2>&1";
    const int rc = std::system(command.c_str());
    std::ifstream in(log_file);
    log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return rc;
  }

  vplat::testing::TempMachine machine_;
  std::u16string printer_;
  runner::Package package_;
  HDC dc_ = nullptr;
};

}  // namespace gfxtest
