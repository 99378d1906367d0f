// A machine with the host PostScript driver installed (its graphics and
// user-interface DLLs, the sample printer's PPD and the test plug-in pair
// named by the driver's INI file) and one printer on it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ps_host.h"
#include "pshost/core/settings.h"
#include "temp_machine.h"
#include "vplat/driver_ui.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/windows.h"

namespace pshost_test {

inline constexpr const char16_t* kPrinter = u"Orvo 7400 PS";
inline constexpr const char16_t* kDriver = u"Orvo Laser Printer 7400qe PS";

inline LPWSTR w(const char16_t* s) { return const_cast<LPWSTR>(s); }

// The test plug-in's log of the host making its user-interface plug-in and
// the plug-in's part of a DEVMODE, followed by `then`.
inline std::vector<std::string> ui_plugin_made(std::vector<std::string> then) {
  std::vector<std::string> lines = {"DllGetClassObject ui",
                                    "ui.QueryInterface IPrintOemUI2",
                                    "ui.PublishDriverInterface",
                                    "ui.core answers IClassFactory 0x80004002 with null",
                                    "ui.GetInfo 1",
                                    "ui.DevMode 1",
                                    "ui.DevMode 2"};
  lines.insert(lines.end(), then.begin(), then.end());
  return lines;
}

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::u16string dir(vplat::kDriverDirectory);
    std::string error;
    ASSERT_TRUE(vplat::install_module(VPSHOST_RENDER_MODULE, dir + u"\\PSCRIPT5.DLL", &error)) << error;
    ASSERT_TRUE(vplat::install_module(VPSHOST_UI_MODULE, dir + u"\\PS5UI.DLL", &error)) << error;
    ASSERT_TRUE(vplat::install_module(VPSHOST_TEST_PLUGIN, dir + u"\\VPSTEST.DLL", &error)) << error;
    std::filesystem::copy_file(VPSHOST_PPD_FIXTURE, *vplat::map_path(dir + u"\\OR7400QE.PPD"));
    std::ofstream(*vplat::map_path(dir + u"\\OR7400QE.INI"))
        << "[OEMFiles]\nOEMConfigFile1=VPSTEST.DLL\nOEMDriverFile1=VPSTEST.DLL\n";
    add_driver(kDriver, u"OR7400QE.INI");
    add_printer(kPrinter, kDriver);
    ui_ = LoadLibraryW((dir + u"\\PS5UI.DLL").c_str());
    ASSERT_NE(nullptr, ui_);
    document_sheets_ = entry<PFN_DrvDocumentPropertySheets>("DrvDocumentPropertySheets");
    device_sheets_ = entry<PFN_DrvDevicePropertySheets>("DrvDevicePropertySheets");
    clear_log();
  }

  void TearDown() override {
    if (ui_) FreeLibrary(ui_);
  }

  template <typename F>
  F entry(const char* name) {
    auto f = reinterpret_cast<F>(GetProcAddress(ui_, name));
    EXPECT_NE(nullptr, f) << name;
    return f;
  }

  // A driver of the host; `ini` names the plug-ins (empty: none).
  void add_driver(const char16_t* name, std::u16string ini) {
    ASSERT_TRUE(vplat::testing::AddPsHostDriver(name, ini)) << GetLastError();
  }

  void add_printer(const char16_t* name, const char16_t* driver) {
    ASSERT_TRUE(vplat::testing::AddPsHostPrinter(name, driver)) << GetLastError();
  }

  HANDLE open_printer(ACCESS_MASK access = PRINTER_ALL_ACCESS, const char16_t* name = kPrinter) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(w(name), &h, &defaults)) << GetLastError();
    return h;
  }

  // The printer's full DEVMODE as the host's document properties write it:
  // the public part, the host's and the plug-in's.
  std::vector<BYTE> full_devmode() {
    HANDLE printer = open_printer();
    std::vector<BYTE> dm(4096);
    DOCUMENTPROPERTYHEADER h{sizeof h, 0, printer, w(kPrinter), nullptr, reinterpret_cast<PDEVMODEW>(dm.data()),
                             static_cast<DWORD>(dm.size()), DM_OUT_BUFFER};
    EXPECT_EQ(CPSUI_OK, document_sheets_(nullptr, reinterpret_cast<LPARAM>(&h)));
    ClosePrinter(printer);
    return dm;
  }

  // The printer's installable options as the host keeps them.
  std::unique_ptr<vplat::pshost::Settings> installed_options(HANDLE printer) {
    auto s = std::make_unique<vplat::pshost::Settings>(
        vplat::pshost::load_feature_set(std::u16string(vplat::kDriverDirectory) + u"\\OR7400QE.PPD"), u"");
    s->load_installed(printer);
    return s;
  }

  // The test plug-in's log: one line per call.
  std::vector<std::string> log() const {
    std::vector<std::string> out;
    std::ifstream in(*vplat::map_path(u"c:\\vpstest.log"));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // The lines that begin with `prefix`.
  std::vector<std::string> log(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& l : log())
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
  bool logged(const std::string& line) const {
    const auto all = log();
    return std::find(all.begin(), all.end(), line) != all.end();
  }
  void clear_log() { std::filesystem::remove(*vplat::map_path(u"c:\\vpstest.log")); }

  bool plugin_loaded() const { return GetModuleHandleW(u"VPSTEST.DLL") != nullptr; }

  vplat::testing::TempMachine machine_;
  HMODULE ui_ = nullptr;
  PFN_DrvDocumentPropertySheets document_sheets_ = nullptr;
  PFN_DrvDevicePropertySheets device_sheets_ = nullptr;
};

}  // namespace pshost_test
