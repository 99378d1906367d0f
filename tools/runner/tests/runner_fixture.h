// What the print runner's tests share: a folder of their own with a machine
// in it, the runner's options for printing into it, and reading back what a
// job left in the output and in the machine's spool.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "package.h"
#include "ppd_table.h"
#include "pshost/core/features.h"
#include "pshost/core/settings.h"
#include "runner.h"
#include "vplat/machine.h"
#include "vplat/spooler.h"
#include "vplat/windows.h"

namespace runner_test {

namespace fs = std::filesystem;

#ifdef VORL_SANITIZED_BUILD
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// Two pages, each a red square and a line of text in a font the driver
// downloads; no settings of their own: what the sheet tables print through
// the runner and through the driver's sheet.
inline constexpr const char* kSheetTablePages = R"({
  "title": "Sheet table",
  "pages": [
    {"items": [{"type": "rect", "x": 10, "y": 10, "w": 40, "h": 40, "fill": {"color": "#E61414"}},
               {"type": "text", "x": 10, "y": 60, "text": "Page one"}]},
    {"items": [{"type": "rect", "x": 10, "y": 10, "w": 40, "h": 40, "fill": {"color": "#E61414"}},
               {"type": "text", "x": 10, "y": 60, "text": "Page two"}]}
  ]
})";

inline std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The PostScript of a PostScript job, its PJL cut off: what Ghostscript
// reads. Empty when the job has none.
inline std::string postscript_of(const std::string& job) {
  const std::size_t begin = job.find("%!PS");
  const std::size_t end = job.find("%%EOF");
  if (begin == std::string::npos || end == std::string::npos) return {};
  // A Ctrl-D the host sends after the end is the job's too.
  const std::size_t stop = end + 6 < job.size() && job[end + 6] == '\x04' ? end + 7 : end + 6;
  return job.substr(begin, stop - begin);
}

// The spool files a machine holds (none when it was never made).
inline std::vector<fs::path> spool_files(const fs::path& machine) {
  std::vector<fs::path> out;
  std::error_code ec;
  if (!fs::exists(machine, ec)) return out;
  for (const auto& e : fs::recursive_directory_iterator(machine))
    if (e.is_regular_file() && e.path().extension() == ".SPL") out.push_back(e.path());
  return out;
}

// The PostScript package over a model of the sample printer that makes no
// booklets itself: its PPD without the printer's own booklet (ORSignature),
// so that its sheet offers the host driver's booklet in its place. Written
// into `dir`; the driver and printer keep their names, for a machine of the
// package's own.
inline fs::path host_booklet_package(const fs::path& dir) {
  return vorl_test::package_without_feature(VORL_PS_PACKAGE, VORL_PS_PPD, "ORSignature", dir);
}

// The DEVMODE an application gets from the printer of the package of `o`
// in the machine of `o` (installed first), with the host driver's feature
// `feature` set to `option` in it, as a program other than the printer's
// sheet may set it: written to `file`, which it answers (empty when it
// could not be made).
inline fs::path host_option_devmode(const runner::Options& o, const std::string& feature, const std::string& option,
                                    const fs::path& file) {
  std::string error;
  const auto package = runner::read_package(o.package, error);
  if (!package || !vplat::open_machine(o.machine, &error) || !runner::install_package(*package, error)) {
    ADD_FAILURE() << error;
    return {};
  }
  std::u16string name = vplat::from_utf8(package->printer);
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE printer = nullptr;
  std::vector<std::uint8_t> dm;
  if (OpenPrinterW(name.data(), &printer, &use)) {
    const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    dm.resize(static_cast<std::size_t>(std::max<LONG>(size, 0)));
    if (dm.size() < sizeof(DEVMODEW) ||
        DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(dm.data()), nullptr,
                            DM_OUT_BUFFER) != IDOK)
      dm.clear();
    ClosePrinter(printer);
  }
  const auto features = vplat::pshost::load_feature_set(std::u16string(vplat::kDriverDirectory) + u"\\" +
                                                        vplat::from_utf8(package->data));
  const vplat::pshost::HostFeature* f = features ? features->find(feature) : nullptr;
  bool made = false;
  if (f && !dm.empty()) {
    vplat::pshost::Settings settings(features, name);
    settings.merge(dm);
    made = settings.set_option(*f, option);
    // The public fields the option stands for, and the host's part.
    const std::vector<std::uint8_t> host = settings.devmode();
    const std::size_t from = offsetof(DEVMODEW, dmFields);
    std::memcpy(dm.data() + from, host.data() + from, sizeof(DEVMODEW) - from);
    std::memcpy(dm.data() + reinterpret_cast<const DEVMODEW*>(dm.data())->dmSize, host.data() + sizeof(DEVMODEW),
                vplat::pshost::kHostPartSize);
  }
  vplat::close_machine();
  EXPECT_TRUE(made) << feature << "=" << option;
  if (!made) return {};
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(dm.data()), static_cast<std::streamsize>(dm.size()));
  return file;
}

// A test's own folder, with the sample document printed into its machine by
// the recording driver unless the test says otherwise.
class RunnerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vorl_runner_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    options_.package = VORL_RECORDER_PACKAGE;
    options_.machine = dir_ / "machine";
    options_.output = dir_ / "job.out";
    options_.document = VORL_SAMPLE_DOCUMENT;
  }
  void TearDown() override {
    vplat::close_machine();
    fs::remove_all(dir_);
  }

  // Prints with the options, its messages in out_ and err_ (emptied first).
  int run() {
    out_.str("");
    err_.str("");
    return runner::run(options_, out_, err_);
  }
  std::string output() const { return file_bytes(options_.output); }

  fs::path dir_;
  runner::Options options_;
  std::ostringstream out_, err_;
};

// A fixture whose test also installs a package's printer into the machine
// itself and asks it for DEVMODEs, as an application does.
class InstalledPrinterFixture : public RunnerFixture {
 protected:
  using Bytes = std::vector<std::uint8_t>;

  // The printer of the package installed into the test's machine, opened
  // for use (closed by the caller).
  HANDLE InstalledPrinter(const char* package_file) {
    std::string error;
    auto package = runner::read_package(package_file, error);
    EXPECT_TRUE(package) << error;
    if (!package) return nullptr;
    package_ = *package;
    EXPECT_TRUE(vplat::open_machine(options_.machine, &error)) << error;
    EXPECT_TRUE(runner::install_package(package_, error)) << error;
    std::u16string name = vplat::from_utf8(package_.printer);
    PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &h, &use)) << GetLastError();
    return h;
  }

  // The DEVMODE the application gets: the driver's size asked first.
  Bytes ApplicationDevmode(HANDLE printer) {
    std::u16string name = vplat::from_utf8(package_.printer);
    const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    EXPECT_GE(size, static_cast<LONG>(sizeof(DEVMODEW)));
    Bytes dm(static_cast<std::size_t>(std::max<LONG>(size, 0)));
    EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(dm.data()),
                                        nullptr, DM_OUT_BUFFER));
    return dm;
  }

  static void WriteFile(const fs::path& file, const Bytes& bytes) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }

  runner::Package package_;
};

}  // namespace runner_test
