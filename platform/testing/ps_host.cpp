// Printers of the host PostScript driver and their jobs, for tests.
#include "ps_host.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

#include "vplat/machine.h"
#include "vplat/spooler.h"

namespace vplat::testing {
namespace {

// The spooler's structures take non-const strings even for input; the cast lets literals be
// passed, which must not be written to.
LPWSTR W(const char16_t* s) { return const_cast<LPWSTR>(s); }

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

bool AddPsHostDriver(const char16_t* name, std::u16string_view ini) {
  std::u16string deps(ini);
  // The dependent files are a list of null-terminated names closed by an empty one. This null ends
  // the name and the string's own terminator ends the list; `deps` must outlive the
  // AddPrinterDriverW call.
  deps += u'\0';
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = W(name);
  di.pEnvironment = W(u"Windows x64");
  di.pDriverPath = W(u"PSCRIPT5.DLL");
  di.pDataFile = W(u"OR7400QE.PPD");
  di.pConfigFile = W(u"PS5UI.DLL");
  di.pDependentFiles = ini.empty() ? nullptr : deps.data();
  di.pDefaultDataType = W(u"RAW");
  return AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di));
}

bool AddPsHostPrinter(const char16_t* name, const char16_t* driver, const char16_t* port) {
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = W(name);
  pi.pPortName = W(port);
  pi.pDriverName = W(driver);
  pi.pPrintProcessor = W(u"winprint");
  pi.pDatatype = W(u"RAW");
  pi.Attributes = PRINTER_ATTRIBUTE_QUEUED;
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (!h) return false;
  // Closing the handle leaves the printer installed.
  ClosePrinter(h);
  return true;
}

// Each result is combined as `call && ok`, with the call on the left, so that later drawing and
// EndDoc still run after a failure. One failed call is enough to turn the returned id into 0.
DWORD PrintTwoPages(HDC dc, const TwoPages& options) {
  DOCINFOW di{sizeof(DOCINFOW), u"Two (pages)", nullptr, nullptr, 0};
  const int job = StartDocW(dc, &di);
  if (job <= 0) return 0;
  if (options.before_pages) options.before_pages(dc);
  bool ok = StartPage(dc) > 0;
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
  HGDIOBJ old = SelectObject(dc, red);
  // Text of 24 points at the device's 600 dpi.
  HFONT font = CreateFontW(-200, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, u"DejaVu Sans");
  HGDIOBJ old_font = SelectObject(dc, font);
  // At 600 dpi, 600 units are an inch: the box starts one inch from the left and top and is two
  // inches wide and one high.
  ok = Rectangle(dc, 600, 600, 1800, 1200) && ok;
  MoveToEx(dc, 600, 1500, nullptr);
  ok = LineTo(dc, 3000, 1500) && ok;
  ok = TextOutW(dc, 600, 1800, u"Page one", 8) && ok;
  // Runs before EndPage, so the callback sees a job whose first page is still open.
  if (options.first_page) options.first_page(static_cast<DWORD>(job));
  ok = EndPage(dc) > 0 && ok;
  // ResetDC is allowed only between pages, hence its place after EndPage and before the next
  // StartPage. On success it returns the same DC.
  if (options.reset) ok = ResetDCW(dc, options.reset) == dc && ok;
  ok = StartPage(dc) > 0 && ok;
  SelectObject(dc, green);
  ok = Ellipse(dc, 600, 600, 2400, 1800) && ok;
  ok = TextOutW(dc, 600, 2000, u"Page two", 8) && ok;
  ok = EndPage(dc) > 0 && ok;
  ok = EndDoc(dc) > 0 && ok;
  // The original brush and font go back first, because a GDI object should not be deleted while it
  // is selected into a DC.
  SelectObject(dc, old);
  SelectObject(dc, old_font);
  DeleteObject(font);
  DeleteObject(red);
  DeleteObject(green);
  return ok ? static_cast<DWORD>(job) : 0;
}

DEVMODEW LandscapeDevmode() {
  DEVMODEW landscape{};
  landscape.dmSize = sizeof landscape;
  landscape.dmSpecVersion = DM_SPECVERSION;
  // `dmFields` names the orientation alone, so the zeros in the other members are not taken as
  // settings.
  landscape.dmFields = DM_ORIENTATION;
  landscape.dmOrientation = DMORIENT_LANDSCAPE;
  return landscape;
}

std::string SpooledJob(DWORD job) {
  const auto file = spool_file_of_job(job);
  return file ? ReadWhole(*file) : std::string();
}

std::string SpoolingNow(DWORD job) {
  // Flushing comes first so that the file read below holds what has been spooled so far.
  flush_spool_job(job);
  char name[16];
  // Job 7 gives "00007.SPL". The buffer also holds the longest case: ten digits, the extension and
  // the null make 15 characters.
  std::snprintf(name, sizeof name, "%05u.SPL", static_cast<unsigned>(job));
  const auto dir = map_path(std::u16string(kSpoolDirectory));
  return dir ? ReadWhole(*dir / name) : std::string();
}

int RunCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buf[4096];
  // The output is read to its end before pclose waits; otherwise a command could block on a full
  // pipe.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) output.append(buf, n);
  const int status = pclose(pipe);
  // A command ended by a signal has no exit status and also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveGhostscript() {
  std::string output;
  // The shell answers with a nonzero status when it finds no such program, so a missing `gs` gives
  // false.
  return RunCommand("gs --version", output) == 0;
}

}  // namespace vplat::testing
