// A machine with the PCL driver package and the system's compstui and
// printui, for opening the driver's property sheets as the printers folder
// and applications open them, and printing with what they answer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "package.h"
#include "render_tool.h"
#include "sheet_steps.h"
#include "temp_machine.h"
#include "vplat/gdi_services.h"
#include "vorldata/setting_ids.h"
#include "vplat/windows.h"

namespace vorlui_test {

using Bytes = std::vector<std::uint8_t>;

struct Box;

class SheetFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads vorlui with its module paths and vorldata, so that the test reads
  // and writes settings as the driver does; undone in TearDown.
  void LoadDriverSettings();

  // The driver's DEVMODE as an application asks for it (1532 bytes; empty
  // when the driver refuses).
  Bytes DriverDevmode(HANDLE printer) const;
  // The same with the printer opened for use and closed again.
  Bytes DriverDevmode() const;
  // An application's document sheet over `owner` on its DEVMODE (in and
  // out, DM_IN_PROMPT), as DocumentPropertiesW answers it.
  LONG ApplicationSheet(HANDLE printer, HWND owner, Bytes& devmode) const;

  // The printer opened with `access`; closed by the caller.
  HANDLE OpenPrinter(ACCESS_MASK access) const;
  // The printer's DEVMODE, where the printers folder keeps what its sheets
  // answer with OK (the machine keeps one for the printer's defaults and the
  // user's); empty when there is none.
  Bytes StoredDevmode() const;
  // A value of the printer's data, empty when there is none.
  Bytes PrinterData(const char16_t* name) const;
  // The printer's stored settings record, empty when it cannot be read.
  Bytes Record() const;
  // Opens the device sheet from the printers folder, clicks `button` of its
  // first page and runs `script` each time the dialog of template
  // `dialog_template` waits for the user (it acts and answers true); then
  // leaves the sheet with OK. The number of times the script ran.
  int InDeviceDialog(int button, int dialog_template, const std::function<bool(HWND)>& script);
  // Leaves the user of the test with the right to use the printer only.
  void UseWithoutAdministering() const;

  // Where the pictures of the sheets go.
  static std::filesystem::path Picture(const std::string& name);
  // Saves a picture of the window.
  static void SavePicture(HWND window, const std::string& name);

  // A document of three pages, the second without a mark, printed on a DC
  // made with the DEVMODE; the job's stream, empty when a step failed, and
  // the size of the DC's printable area.
  Bytes PrintThreePages(const Bytes& devmode, SIZE& printable) const;
  // One page drawn by `draw` on a DC made with the DEVMODE, printed as the
  // document `name`: the job's stream, empty when a step failed.
  Bytes PrintOnePage(const Bytes& devmode, const char16_t* name, const std::function<bool(HDC)>& draw) const;
  // The same with `pages` pages, each drawn by `draw`.
  Bytes PrintPages(const Bytes& devmode, const char16_t* name, int pages, const std::function<bool(HDC)>& draw) const;
  // Renders a stream with the real PCL XL interpreter into `out`; the
  // interpreter's messages when it fails.
  std::string Render(const Bytes& stream, int dpi, int pages, std::filesystem::path& out) const;
  // The one page of a stream rendered at 50 dpi into `page` and kept as the
  // picture `name`: "" when done, else what failed.
  std::string RenderOnePage(const Bytes& stream, const std::string& name, vplat::DibPicture& page) const;
  // The runner's document printed with the DEVMODE as an application hands
  // it to the printer (the printer's own settings left out), at one fixed
  // time so that jobs printed apart carry the same stamps: the job's stream
  // (`name` names its files in the machine).
  Bytes PrintDocument(const Bytes& devmode, const std::string& name, const std::filesystem::path& document) const;
  // A frame around the whole printable area on one page: the job's stream.
  Bytes PrintFrame(const Bytes& devmode) const;
  // The frame's box on the page rendered at 50 dpi, the page kept as the
  // picture `name`.
  Box RenderedFrame(const Bytes& stream, const std::string& name) const;

  vplat::testing::TempMachine machine_;
  // The driver package SetUp installs; a fixture's constructor may name
  // another.
  std::filesystem::path package_file_{VORLUI_TEST_PACKAGE};
  HMODULE driver_ = nullptr;
  runner::Package package_;
  std::u16string printer_;
};

// The check box or radio button of a page is checked.
bool Checked(HWND page, int id);
// Selects the list row whose text begins with `name`, as a click on it.
bool ChooseRow(HWND list, std::u16string_view name);
// Each setting a DEVMODE holds (its public fields and the driver's own part,
// as the setting type table places them) whose bytes differ between the two:
// its id, and "0x0176 <a> / <b>" with both values in hex (a flag's as 0 or 1).
std::vector<std::pair<vorl::DDMID, std::string>> SettingDifferences(const Bytes& a, const Bytes& b);
std::vector<std::string> DifferingSettings(const Bytes& a, const Bytes& b);
std::vector<vorl::DDMID> DifferingIds(const Bytes& a, const Bytes& b);
// Puts the black-and-white variant of the sample printer in its place.
void UseMonochromeModel();
// Writes into `dir` the driver package of the black-and-white printer (the
// PCL package with its model files): its path.
std::filesystem::path WriteMonochromePackage(const std::filesystem::path& dir);
// The system's colour folder, where the sheet takes colour profiles from.
inline const std::u16string kColourFolder = u"c:\\windows\\system32\\spool\\drivers\\color\\";
// The 128-byte header of a colour profile and its tag count: device class,
// colour space and connection space, the signature at 36.
Bytes ProfileHeader(const char* device_class, const char* space, std::size_t size = 132);
using vplat::testing::window_text;
using vtest::RenderTool;

// The box around a picture's dark pixels.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
};
Box DarkBox(const vplat::DibPicture& page);

}  // namespace vorlui_test
