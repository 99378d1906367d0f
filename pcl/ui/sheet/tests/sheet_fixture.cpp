/*
 * Installs a printer package for a test, drives the driver's sheets on that printer, prints jobs
 * through it, and compares the DEVMODEs and pages that come out. SetUp has to succeed first, since
 * it fills in the printer name the helpers open. The printing helpers return the job's bytes,
 * which Render hands to an outside tool and DarkBox then measures in pixels. Where a helper
 * returns Bytes, an empty result mostly stands for a failed call, so tests check for it before
 * comparing. SettingDifferences turns two raw DEVMODEs into a list of the settings that differ.
 */
#include "sheet_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <nlohmann/json.hpp>

#include "pclcommon/base/module_setup.h"
#include "pclcommon/settings/settings_access.h"
#include "pclcommon/stores/chunked_printer_data.h"
#include "sheet_steps.h"
#include "runner.h"
#include "system_modules.h"
#include "vorldata/setting_table.h"
#include "vplat/kernel.h"
#include "vplat/driver_ui.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/spooler.h"
#include "vplat/user/driver.h"
#include "stream_read.h"

namespace vorlui_test {

// Reads package_file_ only now, so a derived fixture can put another package there in its
// constructor, as UntouchedOkTest does.
void SheetFixture::SetUp() {
  std::string error;
  auto package = runner::read_package(package_file_, error);
  ASSERT_TRUE(package) << error;
  package_ = *package;
  ASSERT_TRUE(runner::install_package(package_, error)) << error;
  ASSERT_TRUE(vplat::system::install_system_modules(&error)) << error;
  printer_ = vplat::from_utf8(package_.printer);
}

// driver_ is null unless the test called LoadDriverSettings. What was set up from the driver's
// handle is released before the driver itself is freed. The access entry is cleared in either
// case, so that a test's UseWithoutAdministering does not reach the next one.
void SheetFixture::TearDown() {
  if (driver_) {
    UnloadDataAccessLibrary();
    ResetModulePaths();
    FreeLibrary(driver_);
  }
  vplat::clear_printer_access(printer_, vplat::current_user_name());
}

// Loads the driver into the test's own process, for tests that read settings directly. Call it
// once per test: TearDown frees a single reference. A failed assertion leaves only this method,
// and the caller runs on.
void SheetFixture::LoadDriverSettings() {
  driver_ = LoadLibraryW((std::u16string(vplat::kDriverDirectory) + u"\\vorlui.dll").c_str());
  ASSERT_NE(driver_, nullptr);
  InitModulePaths(driver_, nullptr);
  ASSERT_TRUE(LoadDataAccessLibrary(driver_));
}

// Null on failure; otherwise the caller owns the handle and must close it. The name is copied
// because OpenPrinterW takes a writable string.
HANDLE SheetFixture::OpenPrinter(ACCESS_MASK access) const {
  std::u16string name = printer_;
  PRINTER_DEFAULTSW d{nullptr, nullptr, access};
  HANDLE h = nullptr;
  return OpenPrinterW(name.data(), &h, &d) ? h : nullptr;
}

// DM_OUT_BUFFER alone asks for the DEVMODE without showing a sheet. The call is not told the
// buffer's length, so 1532 must cover the driver's public and private parts together. The result
// has either that size or none.
Bytes SheetFixture::DriverDevmode(HANDLE printer) const {
  Bytes dm(1532);
  std::u16string name = printer_;
  if (DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<PDEVMODEW>(dm.data()), nullptr,
                          DM_OUT_BUFFER) != IDOK)
    return {};
  return dm;
}

Bytes SheetFixture::DriverDevmode() const {
  HANDLE printer = OpenPrinter(PRINTER_ACCESS_USE);
  if (!printer) return {};
  Bytes devmode = DriverDevmode(printer);
  ClosePrinter(printer);
  return devmode;
}

// Returns once the sheet is closed, so the steps that close it must be set up beforehand. The
// input is a separate copy, as the driver writes its answer into devmode, which must already have
// room for a whole DEVMODE.
LONG SheetFixture::ApplicationSheet(HANDLE printer, HWND owner, Bytes& devmode) const {
  std::u16string name = printer_;
  Bytes in = devmode;
  return DocumentPropertiesW(owner, printer, name.data(), reinterpret_cast<PDEVMODEW>(devmode.data()),
                             reinterpret_cast<PDEVMODEW>(in.data()), DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
}

Bytes SheetFixture::StoredDevmode() const {
  HANDLE h = OpenPrinter(PRINTER_ACCESS_USE);
  if (!h) return {};
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  // Eight-byte words keep the structure aligned, and the added one covers the remainder: 1001
  // bytes needed give 126 words, or 1008 bytes.
  std::vector<std::uint64_t> buffer(needed / 8 + 1);
  Bytes out;
  if (needed && GetPrinterW(h, 2, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed)) {
    // pDevMode points into the buffer, so the bytes are copied out before it goes. The private
    // part follows the public one, hence the sum of both sizes.
    if (const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pDevMode) {
      const auto* p = reinterpret_cast<const std::uint8_t*>(dm);
      out.assign(p, p + dm->dmSize + dm->dmDriverExtra);
    }
  }
  ClosePrinter(h);
  return out;
}

// Presses a button on the current page of the printer's properties, runs the script in the dialog
// that has the given template, then leaves the sheet with OK. Returns how often that dialog came
// up, so 0 tells the caller that its script never ran.
int SheetFixture::InDeviceDialog(int button, int dialog_template, const std::function<bool(HWND)>& script) {
  int ran = 0;
  vplat::testing::SheetSteps steps({
      [&](HWND frame) {
        HWND page = vplat::testing::current_page(frame);
        // Must be in place before the click below, which is what brings the dialog up.
        vplat::ui::ScopedModalScript in_dialog([&](HWND dialog) {
          if (vplat::ui::dialog_template_id(dialog) != dialog_template) return false;
          ++ran;
          return script(dialog);
        });
        EXPECT_TRUE(vplat::ui::click(GetDlgItem(page, button)));
      },
      vplat::testing::click_button(u"OK"),
  });
  // The steps are queued by now, because PrinterPropertiesW does not return until the sheet is
  // closed.
  HANDLE printer = OpenPrinter(PRINTER_ALL_ACCESS);
  EXPECT_NE(printer, nullptr);
  EXPECT_TRUE(PrinterPropertiesW(nullptr, printer));
  ClosePrinter(printer);
  EXPECT_EQ(steps.done(), 2u);
  return ran;
}

Bytes SheetFixture::Record() const {
  HANDLE printer = OpenPrinter(PRINTER_ALL_ACCESS);
  void* data = nullptr;
  std::int32_t size = 0;
  Bytes out;
  if (ReadChunkedPrinterData(printer, &size, static_cast<std::int32_t>(PrinterDataBlob::kPrinterData), &data, 0)) {
    out.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    // The read hands over a global memory block, which is this method's to free once copied.
    GlobalFree(data);
  }
  ClosePrinter(printer);
  return out;
}

// A value longer than 1024 bytes makes the call fail and comes back empty, just like a missing
// one.
Bytes SheetFixture::PrinterData(const char16_t* name) const {
  HANDLE h = OpenPrinter(PRINTER_ACCESS_USE);
  if (!h) return {};
  DWORD type = 0, needed = 0;
  Bytes out(1024);
  if (GetPrinterDataW(h, const_cast<LPWSTR>(name), &type, out.data(), static_cast<DWORD>(out.size()), &needed) !=
      ERROR_SUCCESS)
    needed = 0;
  // Trims the buffer to the bytes received: a DWORD value leaves 4.
  out.resize(needed);
  ClosePrinter(h);
  return out;
}

void SheetFixture::UseWithoutAdministering() const {
  ASSERT_TRUE(vplat::set_printer_access(printer_, vplat::current_user_name(), PRINTER_ACCESS_USE));
}

// Creates the folder on each call, which does nothing if it exists, so the path can be written to
// at once.
std::filesystem::path SheetFixture::Picture(const std::string& name) {
  std::filesystem::create_directories(VORLUI_TEST_PICTURES);
  return std::filesystem::path(VORLUI_TEST_PICTURES) / name;
}

void SheetFixture::SavePicture(HWND window, const std::string& name) {
  std::string error;
  EXPECT_TRUE(vplat::ui::save_png(window, Picture(name), &error)) << error;
}

namespace {

// The stream of a job that printed as far as `ok` says; empty otherwise.
Bytes SpooledStream(int job, bool ok) {
  // The job number is used only if printing succeeded, since a failed StartDocW gives no valid
  // one.
  const auto file = ok ? vplat::spool_file_of_job(static_cast<DWORD>(job)) : std::nullopt;
  if (!file) return {};
  std::ifstream in(*file, std::ios::binary);
  return vtest::ReadAllBytes(in);
}

}  // namespace

// The printable size is in device pixels and stays untouched if no device context can be created.
Bytes SheetFixture::PrintThreePages(const Bytes& devmode, SIZE& printable) const {
  HDC dc = CreateDCW(nullptr, printer_.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
  if (!dc) return {};
  printable = SIZE{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
  DOCINFOW di{sizeof(DOCINFOW), u"Sheet choices", nullptr, nullptr, 0};
  const int job = StartDocW(dc, &di);
  bool ok = job > 0;
  for (int page = 1; ok && page <= 3; ++page) {
    // Page 2 is left blank on purpose: the test for it comes before Rectangle, which is then not
    // called. The first failure ends the loop and skips EndDoc, and the result is empty.
    ok = StartPage(dc) > 0 && (page == 2 || Rectangle(dc, 100, 100, 900, 500)) && EndPage(dc) > 0;
  }
  ok = ok && EndDoc(dc) > 0;
  DeleteDC(dc);
  return SpooledStream(job, ok);
}

Bytes SheetFixture::PrintOnePage(const Bytes& devmode, const char16_t* name,
                                 const std::function<bool(HDC)>& draw) const {
  return PrintPages(devmode, name, 1, draw);
}

// Calls draw once per page on the same device context; if it returns false, the job is abandoned
// and the result is empty.
Bytes SheetFixture::PrintPages(const Bytes& devmode, const char16_t* name, int pages,
                               const std::function<bool(HDC)>& draw) const {
  HDC dc = CreateDCW(nullptr, printer_.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
  if (!dc) return {};
  DOCINFOW di{sizeof(DOCINFOW), name, nullptr, nullptr, 0};
  const int job = StartDocW(dc, &di);
  bool ok = job > 0;
  for (int i = 0; ok && i < pages; ++i) ok = StartPage(dc) > 0 && draw(dc) && EndPage(dc) > 0;
  ok = ok && EndDoc(dc) > 0;
  DeleteDC(dc);
  return SpooledStream(job, ok);
}

// Returns an empty string on success and the tool's output on failure. The job file and the output
// folder have fixed names, so copy the pages you need before rendering another job.
std::string SheetFixture::Render(const Bytes& stream, int dpi, int pages, std::filesystem::path& out) const {
  out = machine_.root() / "rendered";
  const auto file = machine_.root() / "job.prn";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // tool reads it.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
  const auto log = machine_.root() / "render.log";
  const std::string command = "'" + RenderTool().string() + "' '" + file.string() + "' '" + out.string() + "' " +
                              std::to_string(dpi) + " " + std::to_string(pages) + " > '" + log.string() + "' 2>&1";
  const int rc = std::system(command.c_str());
  std::ifstream in(log);
  const std::string text = vtest::ReadAllText(in);
  return rc == 0 ? std::string() : "render-pclxl failed: " + text;
}

// The name must differ between jobs whose files are to be kept, as it names both the DEVMODE file
// and the output.
Bytes SheetFixture::PrintDocument(const Bytes& devmode, const std::string& name,
                                  const std::filesystem::path& document) const {
  const std::filesystem::path file = machine_.root() / (name + ".devmode"), out = machine_.root() / (name + ".prn");
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(devmode.data()), static_cast<std::streamsize>(devmode.size()));
  runner::Options o;
  o.package = package_file_;
  o.machine = machine_.root();
  o.document = document;
  o.devmode = file;
  o.output = out;
  std::ostringstream report, err;
  {
    // Each run gets the same time, so the stamps in two jobs are alike and the jobs can be
    // compared byte for byte.
    const vplat::ScopedClock clock(SYSTEMTIME{2024, 5, 3, 16, 9, 30, 0, 0}, 0);
    EXPECT_EQ(runner::run(o, report, err), 0) << err.str();
  }
  std::ifstream in(out, std::ios::binary);
  return vtest::ReadAllBytes(in);
}

// Outlines the whole printable area, so the box RenderedFrame finds on the page shows where that
// area lies.
Bytes SheetFixture::PrintFrame(const Bytes& devmode) const {
  return PrintOnePage(devmode, u"Frame", [](HDC dc) {
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    const RECT r{0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
    const bool framed = FrameRect(dc, &r, black) != 0;
    DeleteObject(black);
    return framed;
  });
}

// The box is in pixels at 50 dpi: a margin of half an inch puts its left edge near 25.
Box SheetFixture::RenderedFrame(const Bytes& stream, const std::string& name) const {
  vplat::DibPicture page;
  const std::string failure = RenderOnePage(stream, name, page);
  EXPECT_EQ(failure, "");
  return failure.empty() ? DarkBox(page) : Box{};
}

std::string SheetFixture::RenderOnePage(const Bytes& stream, const std::string& name, vplat::DibPicture& page) const {
  std::filesystem::path out;
  if (std::string failure = Render(stream, 50, 1, out); !failure.empty()) return failure;
  if (!vplat::read_png(out / "page-1.png", page)) return "the rendered page cannot be read";
  // Kept under its own name, because the next Render writes to the same folder.
  std::filesystem::copy_file(out / "page-1.png", Picture(name), std::filesystem::copy_options::overwrite_existing);
  return {};
}

namespace {

// The single bit of a flag setting in its word; 0 for any other setting.
std::uint32_t FlagMask(vorl::DDMID id) {
  for (std::size_t n = 0; n < vorl::kFlagMaskListCount; ++n)
    for (const vorl::FlagMaskRow& row : vorl::FlagMaskList(n))
      if (row.id == id && row.mask) return row.mask;
  return 0;
}

}  // namespace

// Walks the setting tables and lists, in table order, each DEVMODE setting whose bytes differ,
// with both values as text. Settings that do not fit in both buffers are passed over, so an empty
// or short DEVMODE yields few differences or none; compare the sizes first.
std::vector<std::pair<vorl::DDMID, std::string>> SettingDifferences(const Bytes& a, const Bytes& b) {
  std::vector<std::pair<vorl::DDMID, std::string>> out;
  auto hex = [](const Bytes& dm, std::size_t at, std::size_t n) {
    std::string s;
    char byte[4];
    for (std::size_t i = 0; i < n; ++i) {
      std::snprintf(byte, sizeof byte, "%02X", dm[at + i]);
      s += byte;
    }
    return s;
  };
  for (const vorl::SettingRangeEntry& entry : vorl::SettingTypeTable()) {
    // An entry without rows ends the table, as a row with id 0 ends its rows.
    if (!entry.rows) break;
    if (entry.store != vorl::SettingStore::Devmode) continue;
    for (const vorl::SettingTypeRow* row = entry.rows; vorl::to_u16(row->id) != 0; ++row) {
      // Texts and fonts take their length from the row. They are compared over all of it, so bytes
      // after a text's terminator count too.
      std::uint32_t size = 0;
      if (row->type == vorl::SettingValueType::Text || row->type == vorl::SettingValueType::LogFont)
        size = static_cast<std::uint32_t>(row->max_size);
      else if (!vorl::GetDataTypeSize(row->type, size))
        continue;
      if (row->offset + size > a.size() || row->offset + size > b.size()) continue;
      char id[16];
      std::snprintf(id, sizeof id, "0x%04X ", vorl::to_u16(row->id));
      // Several flags can share a word, so only the flag's own bit is compared. With mask 4, the
      // words 5 and 1 give "1 / 0", while 5 and 7 count as equal. A flag without a known mask is
      // compared as whole bytes below.
      if (const std::uint32_t mask = vorl::is_flag_id(vorl::to_u16(row->id)) ? FlagMask(row->id) : 0) {
        std::uint32_t wa = 0, wb = 0;
        std::memcpy(&wa, &a[row->offset], 4);
        std::memcpy(&wb, &b[row->offset], 4);
        if ((wa & mask) != (wb & mask))
          out.emplace_back(row->id, id + std::to_string((wa & mask) != 0) + " / " + std::to_string((wb & mask) != 0));
        continue;
      }
      if (!std::equal(a.begin() + static_cast<long>(row->offset), a.begin() + static_cast<long>(row->offset + size),
                      b.begin() + static_cast<long>(row->offset)))
        out.emplace_back(row->id, id + hex(a, row->offset, size) + " / " + hex(b, row->offset, size));
    }
  }
  return out;
}

std::vector<std::string> DifferingSettings(const Bytes& a, const Bytes& b) {
  std::vector<std::string> out;
  for (const auto& d : SettingDifferences(a, b)) out.push_back(d.second);
  return out;
}

// The order is that of the tables, so a list of expected ids has to follow it.
std::vector<vorl::DDMID> DifferingIds(const Bytes& a, const Bytes& b) {
  std::vector<vorl::DDMID> out;
  for (const auto& d : SettingDifferences(a, b)) out.push_back(d.first);
  return out;
}

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

// Clicks the first row that begins with the name, as a user would, so a short name can match a
// longer row. False if no row matches.
bool ChooseRow(HWND list, std::u16string_view name) {
  const auto n = SendMessageW(list, LB_GETCOUNT, 0, 0);
  // A failed count is negative and is taken as an empty list.
  for (WPARAM i = 0; i < static_cast<WPARAM>(n > 0 ? n : 0); ++i) {
    // LB_GETTEXT is given no length, so a row may hold at most 127 characters.
    char16_t text[128] = {};
    SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    if (std::u16string_view(text).substr(0, name.size()) != name) continue;
    RECT r{};
    SendMessageW(list, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    return vplat::ui::click_at(list, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  return false;
}

// Puts the black-and-white model's file in place of the colour one, under the colour one's name,
// beside the second file it comes with. WriteMonochromePackage makes the same exchange in a
// package, before the printer is installed.
void UseMonochromeModel() {
  std::string error;
  const std::u16string dir(vplat::kDriverDirectory);
  ASSERT_TRUE(vplat::install_module(std::filesystem::path(VORLUI_TEST_MODEL_DIR) / "VORLMONB.DDD",
                                    dir + u"\\VORLMONB.DDD", &error))
      << error;
  ASSERT_TRUE(vplat::install_module(std::filesystem::path(VORLUI_TEST_MODEL_DIR) / "VORLC35M.DDD",
                                    dir + u"\\VORLC35.DDD", &error))
      << error;
}

// Must run before SetUp reads the package. Only the source of VORLC35.DDD changes; its installed
// name stays, so whatever refers to it still finds it.
std::filesystem::path WriteMonochromePackage(const std::filesystem::path& dir) {
  std::ifstream in(VORLUI_TEST_PACKAGE);
  nlohmann::json package = nlohmann::json::parse(in);
  const std::filesystem::path models(VORLUI_TEST_MODEL_DIR);
  for (auto& file : package["files"])
    if (file["to"] == "VORLC35.DDD") file["from"] = (models / "VORLC35M.DDD").string();
  package["files"].push_back({{"from", (models / "VORLMONB.DDD").string()}, {"to", "VORLMONB.DDD"}});
  package["dependent"].push_back("VORLMONB.DDD");
  const std::filesystem::path out = dir / "pcl-mono.json";
  std::ofstream(out) << package.dump(2);
  return out;
}

Box DarkBox(const vplat::DibPicture& page) {
  // Starts inside out so that the first dark pixel sets all four edges. Right and bottom are
  // exclusive: a single dark pixel at (10, 20) gives {10, 20, 11, 21}. A page without one keeps
  // left greater than right.
  Box box{page.width(), page.height(), 0, 0};
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const std::uint8_t* p = &page.bits[(static_cast<std::size_t>(y) * page.width() + x) * 4];
      if (p[0] > 128 || p[1] > 128 || p[2] > 128) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    }
  return box;
}

// Builds just enough of an ICC header to be told by its class, colour space and signature; all
// else, the size field included, stays zero. Each tag needs four characters. A small size cuts the
// header short: with 18 bytes, only two characters of the colour space fit.
Bytes ProfileHeader(const char* device_class, const char* space, std::size_t size) {
  Bytes b(size, 0);
  auto put = [&](std::size_t at, const char* tag) {
    for (std::size_t i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = static_cast<std::uint8_t>(tag[i]);
  };
  put(12, device_class);
  put(16, space);
  put(20, "XYZ ");
  put(36, "acsp");
  return b;
}

}  // namespace vorlui_test
