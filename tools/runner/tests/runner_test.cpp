// The print runner from end to end: the sample document printed through the
// recording driver, the job's settings by name, and its refusals.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

#include "package.h"
#include "runner.h"
#include "runner_fixture.h"
#include "temp_machine.h"
#include "vplat/driver_ui.h"
#include "vplat/fault.h"
#include "vplat/machine.h"
#include "vplat/module_services.h"
#include "vplat/windows.h"

namespace {

namespace fs = std::filesystem;

class RunnerTest : public runner_test::RunnerFixture {
 protected:
  // The calls the driver wrote into the job, first words only.
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    std::istringstream in(output());
    for (std::string l; std::getline(in, l);)
      if (!l.empty() && l[0] != ' ' && l.rfind("DrvQuery", 0) != 0) out.push_back(l.substr(0, l.find(' ')));
    return out;
  }
};

TEST_F(RunnerTest, PrintsTheSampleDocumentThroughTheDriver) {
  ASSERT_EQ(0, run()) << err_.str();
  const std::string job = output();
  // The job's settings reached the device in the DEVMODE.
  EXPECT_EQ(0u, job.find("DrvStartDoc doc=\"Vorl sample document\" job=1 paper=9 orientation=1 copies=2 collate=1 "
                         "duplex=2 color=2\n"));
  const auto c = calls();
  EXPECT_EQ(3, std::count(c.begin(), c.end(), "DrvStartPage"));
  EXPECT_EQ(3, std::count(c.begin(), c.end(), "DrvSendPage"));
  EXPECT_EQ("DrvEndDoc", c.back());
  // Text in the fonts asked for, pictures, hatches and the ellipse clip.
  for (const char* piece : {"face=\"DejaVu Serif Bold\"", "face=\"DejaVu Sans Mono\"", "face=\"DejaVu Sans Oblique\"",
                            "text=\"Turned by thirty degrees\"", "src=bitmap:32bpp:96x48", "DrvRealizeBrush hatch=4",
                            "DrvRealizeBrush hatch=5", "fill=winding", "clip=complex", "style=1,1"})
    EXPECT_NE(std::string::npos, job.find(piece)) << piece;
  EXPECT_EQ(0u, out_.str().find("vorl-print: printed 3 pages of \"Vorl sample document\" on \"Vorl Recording Printer\""));
}

TEST_F(RunnerTest, PrintingTwiceIntoOneMachineReusesItsPrinter) {
  ASSERT_EQ(0, run()) << err_.str();
  vplat::close_machine();
  options_.settings = {"copies=1", "duplex=simplex", "orientation=landscape"};
  ASSERT_EQ(0, run()) << err_.str();
  EXPECT_EQ(0u, output().find("DrvStartDoc doc=\"Vorl sample document\" job=2 paper=9 orientation=2 copies=1 collate=1 "
                              "duplex=1 color=2\n"));
}

// A device or a pipe takes the stream as it comes: it cannot be replaced
// or measured as a file.
TEST_F(RunnerTest, TheStreamMayGoToADevice) {
  options_.output = "/dev/null";
  ASSERT_EQ(0, run()) << err_.str();
  EXPECT_NE(std::string::npos, out_.str().find(" bytes written to /dev/null\n")) << out_.str();
  EXPECT_EQ(std::string::npos, out_.str().find(": 0 bytes written")) << out_.str();
}

// Copied out, a job has printed: twenty jobs into one machine leave in its
// folder only the spool files of the jobs the user kept.
TEST_F(RunnerTest, APrintedJobLeavesTheMachineUnlessTheUserKeepsIt) {
  std::ofstream(dir_ / "one.json") << R"({"title": "One", "pages": [{"items": [
      {"type": "rect", "x": 10, "y": 10, "w": 20, "h": 10}]}]})";
  options_.document = dir_ / "one.json";
  const std::set<int> keep = {4, 11};
  for (int i = 0; i < 20; ++i) {
    options_.keep_spool = keep.count(i) != 0;
    ASSERT_EQ(0, run()) << i << ": " << err_.str();
    EXPECT_FALSE(output().empty());
    vplat::close_machine();
  }
  ASSERT_TRUE(vplat::open_machine(options_.machine));
  std::vector<std::string> spooled;
  for (const auto& e : fs::recursive_directory_iterator(options_.machine))
    if (e.is_regular_file() && e.path().extension() == ".SPL") spooled.push_back(e.path().filename().string());
  std::sort(spooled.begin(), spooled.end());
  // Job numbers start at 1.
  EXPECT_EQ(spooled, (std::vector<std::string>{"00005.SPL", "00012.SPL"}));
  const auto jobs = vplat::spool_jobs(u"Vorl Recording Printer");
  ASSERT_EQ(2u, jobs.size());
  EXPECT_EQ(5u, jobs[0].id);
  EXPECT_EQ(12u, jobs[1].id);
  EXPECT_TRUE(err_.str().empty()) << err_.str();
}

using runner_test::file_bytes;
using runner_test::spool_files;

// The machine's printers keep their printed jobs from now on, set as an
// administrator's tool would set it.
void keep_printed_jobs(const fs::path& machine) {
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open((machine / "machine.db").c_str(), &db));
  sqlite3_busy_timeout(db, 5000);
  const std::string sql =
      "UPDATE spl_printers SET attributes = attributes | " + std::to_string(PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS);
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
  EXPECT_EQ(1, sqlite3_changes(db));
  sqlite3_close(db);
}

// Wherever the output goes, it gets the whole stream, as a file of its own:
// a job that stays in the machine shares no bytes with the output, an
// output that was there is replaced whole and keeps its mode, a link is
// written through, and nothing is left beside the output.
TEST_F(RunnerTest, TheOutputGetsTheWholeStreamWhereverItGoes) {
  const fs::path other_fs = "/dev/shm";
  struct stat here {}, there {};
  const bool have_other_fs = ::stat(other_fs.c_str(), &there) == 0 && ::stat(dir_.c_str(), &here) == 0 &&
                             here.st_dev != there.st_dev && ::access(other_fs.c_str(), W_OK) == 0;
  const fs::path on_other_fs = other_fs / ("vorl_runner_" + std::to_string(::getpid()) + ".out");
  const mode_t mask = ::umask(022);
  ::umask(mask);
  struct Case {
    const char* name;
    fs::path output;
    bool keep;                     // --keep-spool
    std::function<void()> before;  // sets the output's place up
    fs::path written;              // the file that gets the stream; empty: the output
    mode_t mode;
  };
  const fs::path target = dir_ / "target.out";
  const Case cases[] = {
      {"a new file", dir_ / "new.out", false, [] {}, {}, static_cast<mode_t>(0666 & ~mask)},
      {"a longer file there before", dir_ / "old.out", false,
       [&] {
         std::ofstream(dir_ / "old.out") << std::string(1 << 20, 'x');
         fs::permissions(dir_ / "old.out", fs::perms(0600));
       },
       {}, 0600},
      {"a symbolic link", dir_ / "link.out", false,
       [&] {
         std::ofstream(target) << "before";
         fs::create_symlink(target, dir_ / "link.out");
       },
       target, static_cast<mode_t>(0666 & ~mask)},
      {"a file with a second name", dir_ / "first.out", false,
       [&] {
         std::ofstream(dir_ / "first.out") << "before";
         fs::create_hard_link(dir_ / "first.out", dir_ / "second.out");
       },
       dir_ / "second.out", static_cast<mode_t>(0666 & ~mask)},
      {"a file kept in the spool", dir_ / "kept.out", true, [] {}, {}, static_cast<mode_t>(0666 & ~mask)},
      {"another file system", on_other_fs, false, [] {}, {}, static_cast<mode_t>(0666 & ~mask)},
  };
  std::size_t kept = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.output == on_other_fs && !have_other_fs) {
      std::cout << "no second file system at " << other_fs << ": " << c.name << " left out\n";
      continue;
    }
    c.before();
    options_.output = c.output;
    options_.keep_spool = c.keep;
    out_.str("");
    ASSERT_EQ(0, run()) << err_.str();
    vplat::close_machine();
    const fs::path written = c.written.empty() ? c.output : c.written;
    const std::string stream = file_bytes(written);
    EXPECT_EQ(0u, stream.find("DrvStartDoc doc=\"Vorl sample document\""));
    EXPECT_TRUE(stream.ends_with("\nDrvEndDoc fl=0\n"));
    EXPECT_NE(std::string::npos, out_.str().find(": " + std::to_string(stream.size()) + " bytes written to "))
        << out_.str();
    struct stat st {};
    ASSERT_EQ(0, ::lstat(written.c_str(), &st));
    EXPECT_EQ(c.mode, st.st_mode & 07777);
    const auto spooled = spool_files(options_.machine);
    ASSERT_EQ(kept + (c.keep ? 1 : 0), spooled.size());
    if (c.keep) {
      ++kept;
      EXPECT_EQ(stream, file_bytes(spooled.back()));
      EXPECT_EQ(1u, st.st_nlink);
    }
    for (const auto& e : fs::directory_iterator(c.output.parent_path()))
      EXPECT_NE(0u, e.path().filename().string().rfind("." + c.output.filename().string(), 0)) << e.path();
  }
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.out"));
  EXPECT_EQ(file_bytes(dir_ / "first.out"), file_bytes(dir_ / "second.out"));
  fs::remove(on_other_fs);
  EXPECT_TRUE(err_.str().empty()) << err_.str();
}

// A printer that keeps its printed jobs keeps the spool file: the output is
// a copy of its own.
TEST_F(RunnerTest, AJobThePrinterKeepsIsCopiedOut) {
  ASSERT_EQ(0, run()) << err_.str();
  vplat::close_machine();
  keep_printed_jobs(options_.machine);
  options_.output = dir_ / "second.out";
  ASSERT_EQ(0, run()) << err_.str();
  vplat::close_machine();
  const auto spooled = spool_files(options_.machine);
  ASSERT_EQ(1u, spooled.size());
  EXPECT_EQ(file_bytes(spooled[0]), output());
  struct stat st {};
  ASSERT_EQ(0, ::stat(options_.output.c_str(), &st));
  EXPECT_EQ(1u, st.st_nlink);
  EXPECT_TRUE(err_.str().empty()) << err_.str();
}

// A pipe takes the stream as it comes, all of it.
TEST_F(RunnerTest, APipeGetsTheWholeStream) {
  const fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  std::string got;
  std::thread reader([&] { got = file_bytes(fifo); });
  options_.output = fifo;
  options_.keep_spool = true;
  const int code = run();
  // A run that never opened the pipe still lets the reader end.
  if (const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) ::close(fd);
  reader.join();
  ASSERT_EQ(0, code) << err_.str();
  vplat::close_machine();
  const auto spooled = spool_files(options_.machine);
  ASSERT_EQ(1u, spooled.size());
  EXPECT_EQ(file_bytes(spooled[0]), got);
  EXPECT_TRUE(got.ends_with("\nDrvEndDoc fl=0\n"));
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(RunnerTest, TheMachineGetsTheSystemsModulesWithThePrinter) {
  ASSERT_EQ(0, run()) << err_.str();
  for (const char16_t* name : {u"compstui.dll", u"printui.dll"}) {
    SCOPED_TRACE(vplat::to_utf8(name));
    EXPECT_TRUE(fs::is_regular_file(*vplat::map_path(std::u16string(vplat::kSystemDirectory) + u"\\" + name)));
  }
}

TEST_F(RunnerTest, ShowsProgressPerPageWhenAsked) {
  options_.progress = true;
  ASSERT_EQ(0, run());
  EXPECT_EQ("vorl-print: printing page 1 of 3\nvorl-print: printing page 2 of 3\nvorl-print: printing page 3 of 3\n",
            err_.str());
}

TEST_F(RunnerTest, RefusesBadInputWithAMessage) {
  struct Case {
    const char* name;
    std::vector<std::string> settings;
    const char* message;
  };
  const Case cases[] = {
      {"paper", {"paper=A9"}, "setting paper: must be one of Letter, Legal, A3, A4, A5, B4, B5"},
      {"copies", {"copies=0"}, "setting copies: must be a number from 1 to 9999"},
      {"duplex", {"duplex=both"}, "setting duplex: must be simplex, long-edge or short-edge"},
      {"truetype", {"truetype=outline"}, "setting truetype: must be bitmap, download or substitute"},
      {"driver setting", {"nup=2"}, "setting nup: is not known to the driver Vorl Recording Driver"},
      {"syntax", {"copies"}, "a setting is written name=value: 'copies'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options_.settings = c.settings;
    err_.str("");
    EXPECT_EQ(2, run());
    EXPECT_EQ("vorl-print: " + std::string(c.message) + "\n", err_.str());
    EXPECT_FALSE(fs::exists(options_.output));
    vplat::close_machine();
  }
  options_.settings.clear();
  options_.document = dir_ / "missing.json";
  err_.str("");
  EXPECT_EQ(2, run());
  EXPECT_NE(std::string::npos, err_.str().find("cannot read"));
}

// A call of the machine that fails is the machine's failure (exit 1), not
// bad input (exit 2); a printer that OpenPrinterW missed once is still the
// one installed.
TEST_F(RunnerTest, AFailedCallOfTheMachineIsNoBadInput) {
  ASSERT_EQ(0, run()) << err_.str();
  vplat::close_machine();
  struct Case {
    const char* call;
    int skip;
    int exit_code;
  };
  const Case cases[] = {
      {"OpenPrinterW", 0, 0},  // the installed printer is found when adding it again
      {"OpenPrinterW", 1, 1},  // the job's DEVMODE cannot be read
      {"GetPrinterW", 0, 1},
      {"GetPrinterW", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " after " + std::to_string(c.skip) + " calls");
    err_.str("");
    {
      vplat::ScopedFailure failure(c.call, 0, 1, c.skip);
      EXPECT_EQ(c.exit_code, run()) << err_.str();
    }
    vplat::close_machine();
  }
}

// Every GDI call the runner makes counts: a colour, mode, object or path
// step not set would change what prints, so it fails the job like a failed
// drawing call.
TEST_F(RunnerTest, AnyFailedGdiCallFailsTheJob) {
  ASSERT_EQ(0, run()) << err_.str();
  vplat::close_machine();
  for (const char* call : {"GetDeviceCaps", "SelectObject", "SetTextColor", "SetBkMode", "SetTextAlign",
                           "SetPolyFillMode", "GetStockObject", "LineTo", "PolyBezierTo", "SetGraphicsMode",
                           "ModifyWorldTransform"}) {
    SCOPED_TRACE(call);
    err_.str("");
    {
      vplat::ScopedFailure once(call, 0, 1);
      EXPECT_EQ(1, run());
    }
    EXPECT_NE(std::string::npos, err_.str().find("failed")) << err_.str();
    vplat::close_machine();
  }
}

TEST(RunnerCommandLine, AsksForHelpOrRefusesWithAMessage) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    bool help;
    const char* message;  // the start of it
  };
  const Case cases[] = {
      {{"--help"}, true, true, ""},
      {{"-h"}, true, true, ""},
      // Help wins over what else the line holds, right or wrong.
      {{"--package", "p.json", "--bogus", "-h"}, true, true, ""},
      {{"--package", "p.json", "--machine", "m", "-o", "out", "doc.json"}, true, false, ""},
      {{"--package", "p.json", "--machine", "m", "-o", "out", "--keep-spool", "doc.json"}, true, false, ""},
      {{"--bogus"}, false, false, "unknown option --bogus"},
      {{"--package"}, false, false, "--package needs a value"},
      {{"--package", "p.json", "doc.json"}, false, false, "missing --machine DIR, --output FILE (vorl-print --help"},
      {{"--machine", "m", "-o", "-", "doc.json"}, false, false, "missing --package PACKAGE.json (vorl-print --help"},
      {{"--package", "p.json", "--machine", "m", "doc.json"}, false, false, "missing --output FILE (vorl-print"},
      {{"--package", "p.json", "--machine", "m", "-o", "out"}, false, false, "missing DOCUMENT.json (vorl-print"},
      {{"--package", "p.json", "--machine", "m", "-o", "-", "doc.json"}, true, false, ""},
      {{"--fact"}, false, false, "--fact needs NAME=VALUE"},
      {{"--devmode"}, false, false, "--devmode needs a value"},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("vorl-print")};
    std::string line;
    for (const std::string& a : c.args) {
      argv.push_back(const_cast<char*>(a.c_str()));
      line += " " + a;
    }
    SCOPED_TRACE(line);
    runner::Options o;
    std::string message;
    EXPECT_EQ(runner::parse_command_line(static_cast<int>(argv.size()), argv.data(), o, message), c.ok);
    EXPECT_EQ(o.help, c.help);
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
  }
}

// A picture that cannot be read is a fault of the document, found when its
// page is reached: the job is abandoned there and leaves no spool job.
TEST_F(RunnerTest, APictureThatCannotBeReadIsAFaultOfTheDocument) {
  std::ofstream(dir_ / "doc.json") << R"({"pages": [{}, {"items": [
      {"type": "text", "x": 1, "y": 1, "text": "a"},
      {"type": "image", "file": "nothing.png", "x": 0, "y": 0}]}]})";
  options_.document = dir_ / "doc.json";
  EXPECT_EQ(2, run());
  EXPECT_EQ(0u, err_.str().find("vorl-print: " + options_.document.string() +
                                ": page 2, item 2 (image nothing.png: cannot open"))
      << err_.str();
  EXPECT_EQ(std::string::npos, err_.str().find("(error ")) << err_.str();
  EXPECT_FALSE(fs::exists(options_.output));
  EXPECT_TRUE(vplat::spool_jobs(u"Vorl Recording Printer").empty());
}

// A page that cannot be read is found when the job reaches it: the job is
// abandoned there, as bad input, and leaves neither output nor spool job.
TEST_F(RunnerTest, ABadPageAbandonsTheJobWhenItIsReached) {
  struct Case {
    const char* name;
    const char* third_page;
    const char* message;
  };
  const Case cases[] = {
      {"a field", R"({"items": [{"type": "text", "x": 1, "y": 1, "text": "c", "font": {"size": 0}}]})",
       "pages[2].items[0].font.size: must be a positive number"},
      {"its JSON", R"({"items": [{"type": "rect", "x": 01, "y": 0, "w": 1, "h": 1}]})",
       "document: not valid JSON at line 1, column 196"},
  };
  const std::string good = R"({"items": [{"type": "rect", "x": 10, "y": 10, "w": 20, "h": 10}]})";
  options_.progress = true;
  options_.document = dir_ / "bad.json";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(options_.document) << "{\"title\": \"Bad\", \"pages\": [" << good << ", " << good << ", "
                                     << c.third_page << ", " << good << "]}";
    err_.str("");
    out_.str("");
    EXPECT_EQ(2, run());
    EXPECT_EQ("vorl-print: printing page 1 of 4\nvorl-print: printing page 2 of 4\nvorl-print: printing page 3 of 4\n"
              "vorl-print: " + options_.document.string() + ": " + c.message + "\n",
              err_.str());
    EXPECT_EQ("", out_.str());
    EXPECT_FALSE(fs::exists(options_.output));
    EXPECT_TRUE(vplat::spool_jobs(u"Vorl Recording Printer").empty());
    vplat::close_machine();
    EXPECT_TRUE(spool_files(options_.machine).empty());
  }
}

TEST(RunnerPackages, FileNamesStayInTheDriverDirectory) {
  const fs::path file = fs::temp_directory_path() / ("vorl_runner_package_" + std::to_string(::getpid()) + ".json");
  struct Case {
    const char* name;
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {"file up a level",
       R"({"driver": "D", "printer": "P", "graphics": "g.dll", "data": "d.dat",
           "files": [{"text": "x", "to": "..\\evil.dll"}]})",
       ": file name '..\\evil.dll' must be a plain name in the driver directory"},
      {"file with a drive",
       R"({"driver": "D", "printer": "P", "graphics": "g.dll", "data": "d.dat",
           "files": [{"text": "x", "to": "c:evil.dll"}]})",
       ": file name 'c:evil.dll' must be a plain name in the driver directory"},
      {"graphics DLL in another folder",
       R"({"driver": "D", "printer": "P", "graphics": "sub/g.dll", "data": "d.dat"})",
       ": 'sub/g.dll' must be a plain file name"},
      {"no graphics DLL", R"({"driver": "D", "printer": "P", "data": "d.dat"})", ": graphics is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(file) << c.json;
    std::string error;
    EXPECT_FALSE(runner::read_package(file, error));
    EXPECT_EQ(file.string() + c.error, error);
  }
  fs::remove(file);
}

TEST(RunnerSettings, DriverSettingsGoThroughTheDataAccessDll) {
  vplat::testing::TempMachine machine;
  std::string error;
  ASSERT_TRUE(vplat::install_module(VORL_RUNNER_TEST_DMA,
                                    std::u16string(vplat::kDriverDirectory) + u"\\testdma.dll", &error));
  auto p = runner::read_package(VORL_RECORDER_PACKAGE, error);
  ASSERT_TRUE(p) << error;
  p->data_access = "testdma.dll";
  p->settings = {{"booklet", 0x0101}, {"stamp", 0x0701}};
  ASSERT_TRUE(runner::install_package(*p, error)) << error;
  // The printer added by the package has a public DEVMODE only: a driver
  // setting has nowhere to go in it.
  auto dm = runner::job_devmode(*p, {{"booklet", 3L}}, error);
  EXPECT_FALSE(dm);
  EXPECT_EQ("setting booklet: is not kept in the DEVMODE and cannot travel with the job", error);
  // On a printer whose DEVMODE has a driver part of 16 bytes the setting lands in it.
  std::vector<BYTE> bigger(sizeof(DEVMODEW) + 16, 0);
  auto* d = reinterpret_cast<DEVMODEW*>(bigger.data());
  d->dmSpecVersion = DM_SPECVERSION;
  d->dmSize = sizeof(DEVMODEW);
  d->dmDriverExtra = 16;
  d->dmCopies = 1;
  std::u16string name = u"Printer With Driver Part", port = u"FILE:", driver = vplat::from_utf8(p->driver);
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = name.data();
  pi.pPortName = port.data();
  pi.pDriverName = driver.data();
  pi.pDevMode = d;
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  ASSERT_NE(nullptr, h) << GetLastError();
  ClosePrinter(h);
  p->printer = "Printer With Driver Part";
  dm = runner::job_devmode(*p, {{"booklet", 3L}, {"copies", 2L}}, error);
  ASSERT_TRUE(dm) << error;
  EXPECT_EQ(3, (*dm)[220]);
  EXPECT_EQ(2, reinterpret_cast<const DEVMODEW*>(dm->data())->dmCopies);
  // A setting the DLL keeps outside the DEVMODE is refused, not lost.
  EXPECT_FALSE(runner::job_devmode(*p, {{"stamp", 1L}}, error));
  EXPECT_EQ("setting stamp: is not kept in the DEVMODE and cannot travel with the job", error);
  // A text goes through the string function, with its terminator.
  p->settings["title"] = 0x0103;
  dm = runner::job_devmode(*p, {{"title", std::string("Hi!")}}, error);
  ASSERT_TRUE(dm) << error;
  EXPECT_EQ(std::vector<std::uint8_t>(dm->begin() + 222, dm->begin() + 230),
            (std::vector<std::uint8_t>{'H', 0, 'i', 0, '!', 0, 0, 0}));
  EXPECT_FALSE(runner::job_devmode(*p, {{"title", std::string("Too long!")}}, error));
  EXPECT_EQ("setting title: the driver refused the value \"Too long!\" (answer -1)", error);
  // A secret of the encoded texts comes from a file or standard input, never
  // from the command line, and is never shown.
  p->settings["pin"] = 0x9001;
  EXPECT_FALSE(runner::job_devmode(*p, {{"pin", 1234L}}, error));
  EXPECT_EQ(0u, error.find("setting pin: a secret on the command line is seen by every user of the machine")) << error;
  const fs::path pin = fs::temp_directory_path() / ("vorl_runner_pin_" + std::to_string(::getpid()));
  std::ofstream(pin) << "4711\n";
  dm = runner::job_devmode(*p, {{"pin", "@" + pin.string()}}, error);
  ASSERT_TRUE(dm) << error;
  EXPECT_EQ(std::vector<std::uint8_t>(dm->begin() + 222, dm->begin() + 232),
            (std::vector<std::uint8_t>{'4', 0, '7', 0, '1', 0, '1', 0, 0, 0}));
  std::ofstream(pin) << "123456789\n";
  EXPECT_FALSE(runner::job_devmode(*p, {{"pin", "@" + pin.string()}}, error));
  EXPECT_EQ("setting pin: the driver refused the value given (answer -1)", error);
  fs::remove(pin);
}

}  // namespace

// The paper a DEVMODE names: its number (0 when its field is not given),
// the form name and the sizes it holds, and the form of that name as the
// spooler knows it.
struct NamedPaper {
  int number = 0;
  std::string form;
  int form_number = 0;  // the named form's place in the spooler's list
  int length = 0, width = 0;
  int form_length = 0, form_width = 0;  // the named form's, in tenths of a millimetre
};

NamedPaper PaperOf(HANDLE printer, const DEVMODEW& dm) {
  NamedPaper p;
  if (dm.dmFields & DM_PAPERSIZE) p.number = dm.dmPaperSize;
  p.length = dm.dmPaperLength;
  p.width = dm.dmPaperWidth;
  const std::u16string name(dm.dmFormName, std::find(std::begin(dm.dmFormName), std::end(dm.dmFormName), u'\0'));
  p.form = vplat::to_utf8(name);
  if (name.empty()) return p;
  DWORD needed = 0, count = 0;
  EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
  std::vector<std::uint64_t> buffer(needed / 8 + 1);
  if (!EnumFormsW(printer, 1, reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed, &count)) return p;
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i)
    if (forms[i].pName && name == forms[i].pName) {
      p.form_number = static_cast<int>(i) + 1;
      p.form_width = static_cast<int>((forms[i].Size.cx + 50) / 100);
      p.form_length = static_cast<int>((forms[i].Size.cy + 50) / 100);
    }
  return p;
}

// A new printer of the PCL package holds the driver's default DEVMODE, as
// the spooler gives it: one paper by its number, its form's name and its
// sizes; a job's paper is named by its number alone, for the driver to
// complete.
TEST(RunnerPrinter, ThePrintersAndTheJobsDevmodeNameOnePaper) {
  if (!fs::exists(VORL_PCL_PACKAGE)) GTEST_SKIP() << "no PCL package in this build: " << VORL_PCL_PACKAGE;
  vplat::testing::TempMachine machine;
  std::string error;
  const auto p = runner::read_package(VORL_PCL_PACKAGE, error);
  ASSERT_TRUE(p) << error;
  ASSERT_TRUE(runner::install_package(*p, error)) << error;
  std::u16string name = vplat::from_utf8(p->printer);
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<std::uint64_t> info(needed / 8 + 1);
  ASSERT_TRUE(GetPrinterW(h, 2, reinterpret_cast<LPBYTE>(info.data()), needed, &needed));
  const DEVMODEW* stored = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
  ASSERT_NE(stored, nullptr);

  // The spooler's answer for a new printer: the driver's default.
  HMODULE ui = LoadLibraryW((std::u16string(vplat::kDriverDirectory) + u"\\" + vplat::from_utf8(p->ui)).c_str());
  ASSERT_NE(ui, nullptr);
  auto convert = reinterpret_cast<PFN_DrvConvertDevMode>(GetProcAddress(ui, "DrvConvertDevMode"));
  ASSERT_NE(convert, nullptr);
  LONG size = 0;
  convert(name.data(), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT);
  std::vector<std::uint8_t> driver_default(static_cast<std::size_t>(size));
  ASSERT_TRUE(convert(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(driver_default.data()), &size,
                      CDM_DRIVER_DEFAULT));
  FreeLibrary(ui);
  const auto* stored_bytes = reinterpret_cast<const std::uint8_t*>(stored);
  EXPECT_EQ(std::vector<std::uint8_t>(stored_bytes, stored_bytes + stored->dmSize + stored->dmDriverExtra),
            driver_default);

  // The sample printer's paper in a letter-paper country.
  const NamedPaper printer_paper = PaperOf(h, *stored);
  EXPECT_EQ(printer_paper.number, DMPAPER_LETTER);
  EXPECT_EQ(printer_paper.form, "Letter");
  EXPECT_EQ(printer_paper.form_number, printer_paper.number);
  EXPECT_EQ(printer_paper.length, printer_paper.form_length);
  EXPECT_EQ(printer_paper.width, printer_paper.form_width);

  for (const std::string paper : {"A4", "A5", "Letter"}) {
    SCOPED_TRACE(paper);
    const auto dm = runner::job_devmode(*p, {{"paper", paper}}, error);
    ASSERT_TRUE(dm) << error;
    const NamedPaper job = PaperOf(h, *reinterpret_cast<const DEVMODEW*>(dm->data()));
    EXPECT_NE(job.number, 0);
    EXPECT_EQ(job.form, "");
    EXPECT_EQ(job.length, 0);
    EXPECT_EQ(job.width, 0);
  }
  ClosePrinter(h);
}
