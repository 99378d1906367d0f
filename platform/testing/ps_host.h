// A machine's printers of the host PostScript driver (its graphics and
// user-interface DLLs and the sample printer's PPD, with the plug-ins an INI
// file names), a two-page job printed through GDI, the job as the spooler
// holds it, and the commands (Ghostscript) that tests run on it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "vplat/windows.h"

namespace vplat::testing {

// A driver of the host: PSCRIPT5.DLL, PS5UI.DLL and OR7400QE.PPD in the
// driver directory; `ini` (a file name there, empty: none) names its
// plug-ins. False with the spooler's error.
bool AddPsHostDriver(const char16_t* name, std::u16string_view ini);
// A queued printer of that driver on `port`.
bool AddPsHostPrinter(const char16_t* name, const char16_t* driver, const char16_t* port = u"FILE:");

// The test's two pages as one document on `dc`: a red box, a line and
// "Page one"; then a green ellipse and "Page two". `before_pages` runs
// after StartDoc, `first_page` while the first page is drawn, and `reset`
// turns the DC to landscape between the pages. The job id, 0 when a call
// failed.
struct TwoPages {
  std::function<void(HDC)> before_pages;
  std::function<void(DWORD job)> first_page;
  const DEVMODEW* reset = nullptr;
};
DWORD PrintTwoPages(HDC dc, const TwoPages& options = {});
// A DEVMODE that turns a DC to landscape and nothing else.
DEVMODEW LandscapeDevmode();

// A finished job's spool file; empty when there is none.
std::string SpooledJob(DWORD job);
// What the spool file of a job still being spooled holds.
std::string SpoolingNow(DWORD job);

// Runs a shell command; its exit status (-1 when it could not run) and
// everything it wrote.
int RunCommand(const std::string& command, std::string& output);
bool HaveGhostscript();

}  // namespace vplat::testing
