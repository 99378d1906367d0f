// A machine with the host PostScript driver (its graphics and user-interface
// modules), tamsui as the driver's user-interface plug-in, tamsfr (or the
// tests' printer-function module) as tamsui.kpl's neighbour, the sample
// printer's PPD and one printer of that driver. The host keeps its record of
// the calls it makes into tamsui. The tests' own copy of the common library
// is started too, with tamsui's instance, for the parts they call directly.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ps_fixture.h"
#include "sheet_steps.h"
#include "vplat/driver_ui.h"
#include "vplat/windows.h"

namespace tlx_testing {
class SnmpAgent;
}

namespace tamsui_test {

inline constexpr const char16_t* kPrinter = u"Orvo 7400 PS";
inline constexpr const char16_t* kDriver = u"Orvo Laser Printer 7400qe PS";

inline LPWSTR w(const char16_t* s) { return const_cast<LPWSTR>(s); }

class UiTest : public pstest::PsModuleTest {
 protected:
  // `functions`: the printer-function module to install as tamsfr.kpl.
  void SetUpMachine(const char* functions);
  void SetUp() override { SetUpMachine(TAMSUI_TEST_TAMSFR); }
  void TearDown() override;

  HANDLE OpenPrinter(ACCESS_MASK access = PRINTER_ALL_ACCESS);
  // The host's record of its calls into tamsui, one line each; and cleared.
  std::vector<std::string> Calls() const;
  void ClearCalls() const;
  // The spooler's step when a printer has been added: the driver's
  // DrvPrinterEvent with PRINTER_EVENT_INITIALIZE.
  BOOL InitializePrinter();
  // The rendering plug-in beside the UI plug-in, both named in the driver's
  // INI file, as the package installs them.
  void InstallRenderingPlugIn();
  // A value of the printer's data: its type and bytes; type 0 when missing.
  std::pair<DWORD, std::vector<std::uint8_t>> PrinterData(const char16_t* name);
  DWORD PrinterDword(const char16_t* name);
  // The printer's installable options as the host keeps them: records of a
  // feature, an option and a line feed, ended by a NUL.
  void InstallOptions(std::string records);

  template <typename F>
  F HostEntry(const char* name) {
    auto f = reinterpret_cast<F>(GetProcAddress(host_ui_, name));
    EXPECT_NE(nullptr, f) << name;
    return f;
  }

  HMODULE host_ui_ = nullptr;
  std::vector<HANDLE> printers_;
};

using Step = vplat::testing::SheetSteps::Step;

// The same with the system's compstui, whose sheets open as the spooler
// opens them.
class SheetTest : public UiTest {
 protected:
  using Step = vplat::testing::SheetSteps::Step;
  void SetUpMachine(const char* functions);
  void SetUp() override { SetUpMachine(TAMSUI_TEST_TAMSFR); }
  void TearDown() override;

  // A document sheet (over `in` when given); the DEVMODE it wrote is in
  // devmode_.
  LONG Document(std::vector<Step> steps, const std::vector<BYTE>* in = nullptr);
  // `flags`: the device sheet's DPS_ flags (DPS_NOPERMISSION: a user who
  // may not change the printer).
  LONG Device(std::vector<Step> steps, DWORD flags = 0);
  // Starts `agent` as the sample printer on the loopback address and puts
  // the printer on its port, whose name `port` keeps.
  void MovePrinterToAgent(tlx_testing::SnmpAgent& agent, std::u16string& port);

  PFN_CommonPropertySheetUIW compstui_ = nullptr;
  HMODULE compstui_module_ = nullptr;
  std::vector<BYTE> devmode_;
};

// Steps on a tree page: choosing an item by its text, an option of the
// chosen item in the page's list, and opening a branch as the right arrow
// key does.
Step ChooseItem(const char16_t* text);
Step ChooseOption(const char16_t* text);
Step ExpandItem(const char16_t* text);
// Saves the sheet's picture under the tests' picture folder.
Step SavePicture(const char* file);

// The activation context the plug-in made from its own module; null when
// it made none.
HANDLE PluginActivationContext();

}  // namespace tamsui_test
