// A fault of every stand-in call an application's document sheet makes, for
// both drivers: the application asks for the DEVMODE's size and defaults and
// opens the sheet over them, the user changes duplex and presses OK. Each
// run is a process of its own on a fresh copy of one installed machine.
// Whatever fails, the process does not crash or hang, the printer's DEVMODE
// stays as it was, and the application gets a failure (told the failed
// call's own error), a cancel the user was told the reason of, or IDOK with
// a DEVMODE that is whole and valid for the printer: the user's, unless the
// user was told why not.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "fault_sweep.h"
#include "job_runs.h"
#include "vplat/devmode.h"
#include "vplat/errors.h"

namespace vtest::e2e {
namespace {

// Each driver's sweep runs in shards, each a suite of its own, so that
// ctest runs them side by side.
constexpr int kShards = 4;

// Which occurrences of each stand-in call fail: the first kFirst of them,
// then a spread over the rest to its last, of one more for each time kBase
// goes into the call's count (a call made 4,000 times fails at 2 + 5
// occurrences). The sanitizer build, which runs several times slower and
// looks for what a failure does to memory, leaves the first occurrences to
// the default build and spreads more thinly (a call made 4,000 times: 2
// occurrences). The calls where faults were once found fail at their
// first, middle and last call besides. With VORL_SHEET_SWEEP=every in the
// environment every occurrence of every call fails (a run by hand: some
// twenty thousand processes).
#ifdef VORL_SANITIZED_BUILD
constexpr unsigned long kFirst = 0, kBase = 16;
#else
constexpr unsigned long kFirst = 2, kBase = 4;
#endif

// SheetLookupSweep fails every kLookupStride-th call of each lookup (from
// the first), the first made while the user changes duplex and the last,
// within the time the sweep of every call once spent on these calls. The
// sanitizer build, where a run costs as much as a process of its own,
// sweeps only the lookups of controls and of window data, and more
// thinly. With VORL_SHEET_SWEEP=every it fails every call of each lookup
// in both builds (a run by hand: some four hundred runs of both drivers).
#ifdef VORL_SANITIZED_BUILD
constexpr unsigned long kLookupStride = 64;
constexpr bool kEveryLookup = false;
#else
constexpr unsigned long kLookupStride = 8;
constexpr bool kEveryLookup = true;
#endif

bool EveryOccurrence() {
  const char* sweep = std::getenv("VORL_SHEET_SWEEP");
  return sweep && std::string_view(sweep) == "every";
}

struct Driver {
  const char* name;
  const char* package;
  // How the driver's notices name an error: "(error N)", "(erreur N)".
  const char* error_word;
  // Calls whose faults once answered IDOK over a DEVMODE the user did not
  // make, or left the user's OK doing nothing without a word.
  std::vector<std::string> found;
  // Failures whose application is rightly told another error than the
  // failed call's own.
  std::vector<OtherCause> other_causes;
};

const Driver kPcl{"pcl",
                  VORL_PCL_PACKAGE,
                  "error",
                  {"GetProcAddress", "GetVersionExW", "OpenPrinterW", "CreatePropertySheetPageW", "SetWindowPos",
                   "PostMessageW"},
                  {}};
const Driver kPs{"ps",
                 VORL_PS_PACKAGE,
                 "erreur",
                 {"HeapCreate", "HeapAlloc", "GetProcessHeap", "GetModuleFileNameW", "GetPrivateProfileStringW",
                  "LoadLibraryExW", "CreatePropertySheetPageW", "SetWindowPos", "PostMessageW"},
                 {
                     // A plug-in whose start-up fails is refused by the
                     // loader with the loader's own error, as the
                     // platform's loader refuses it.
                     {"GetProcessHeap", ERROR_DLL_INIT_FAILED},
                     {"HeapCreate", ERROR_DLL_INIT_FAILED},
                     {"HeapAlloc", ERROR_DLL_INIT_FAILED},
                     {"GetModuleFileNameW", ERROR_DLL_INIT_FAILED},
                 }};

// The calls that carry the user's change on its way to OK: the lookups of
// the sheet's windows and controls, the texts read from them, and the data
// kept with its windows. SheetLookupSweep fails each at every call the
// sheet makes of it; the sweep of every call leaves them to it.
const std::vector<std::string> kLookupCalls = {"GetDlgItem",        "GetWindow",      "GetDlgItemTextW",
                                               "GetWindowTextW",    "GetWindowLongPtrW", "GetWindowLongW",
                                               "SetWindowLongPtrW", "SetWindowLongW", "SetPropW"};

bool IsLookupCall(const std::string& call) {
  return std::find(kLookupCalls.begin(), kLookupCalls.end(), call) != kLookupCalls.end();
}

// The faults of a driver's sweep over the calls of its clean run.
std::vector<Fault> SheetFaults(const Driver& driver, const std::vector<std::pair<std::string, unsigned long>>& calls) {
  std::vector<Fault> faults;
  std::vector<std::pair<std::string, unsigned long>> found;
  for (const auto& [call, count] : calls) {
    if (IsLookupCall(call)) continue;
    if (std::find(driver.found.begin(), driver.found.end(), call) != driver.found.end()) found.push_back({call, count});
    const unsigned long first = EveryOccurrence() ? count : std::min(kFirst, count);
    for (unsigned long k = 0; k < first; ++k) faults.push_back({call, k});
    // The rest, from the one after the first few to the last.
    const unsigned long rest = count - first;
    unsigned long spread = 0;
    for (unsigned long c = count; c >= kBase; c /= kBase) ++spread;
    spread = std::min(spread, rest);
    for (unsigned long i = 0; i < spread; ++i)
      faults.push_back({call, first + (spread == 1 ? rest - 1 : i * (rest - 1) / (spread - 1))});
  }
  return Spread(found, 3, faults);
}

// What a run reported (vorl-sheet-fault's report).
struct Report {
  std::string failed;  // the application's step that failed, with its error
  std::optional<unsigned long> fault;  // the error the fault gave, when it fired
  int answer = 0;
  bool changed = false, open_after_ok = false;
  std::vector<std::string> messages, wrongs, stored;
  std::vector<std::uint8_t> devmode;
  std::string text;
};

// Takes a line of the report into `r`.
void ReadReportLine(Report& r, const std::string& line) {
  r.text += line + "\n";
  const auto space = line.find(' ');
  const std::string key = line.substr(0, space), rest = space == std::string::npos ? "" : line.substr(space + 1);
  if (key == "failed") r.failed = rest;
  else if (key == "answer") r.answer = std::stoi(rest);
  else if (key == "changed") r.changed = true;
  else if (key == "open") r.open_after_ok = true;
  else if (key == "message") r.messages.push_back(rest);
  else if (key == "wrong") r.wrongs.push_back(rest);
  else if (key == "stored") r.stored.push_back(rest);
  else if (key == "fault") r.fault = std::stoul(rest.substr(rest.rfind(' ') + 1));
}

Report ReadReport(const fs::path& file) {
  Report r;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) ReadReportLine(r, line);
  r.devmode = ReadBytes(file.string() + ".devmode");
  return r;
}

// A run of a sweep in one process (vorl-sheet-fault --sweep): the call
// failed and how many of it went through first (none for the run without a
// fault), and what the run saw.
struct SweepRun {
  std::string call;
  unsigned long skip = 0;
  Report report;
};

// What a sweep's report holds: its runs in order, the counts of each call
// swept ("calls NAME P S K T": before the prompt, before the sheet's first
// wait, before the user's OK, in all), and whether it got to its end.
struct SweepReport {
  std::vector<SweepRun> runs;
  std::map<std::string, std::array<unsigned long, 4>> calls;
  bool done = false;
};

SweepReport ReadSweepReport(const fs::path& file) {
  SweepReport sweep;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "run") {
      SweepRun run;
      words >> run.call >> run.skip;
      sweep.runs.push_back(std::move(run));
    } else if (key == "calls" && sweep.runs.size() == 1) {
      std::string call;
      std::array<unsigned long, 4> counts{};
      words >> call >> counts[0] >> counts[1] >> counts[2] >> counts[3];
      sweep.calls[call] = counts;
    } else if (key == "done") {
      sweep.done = true;
    } else if (!sweep.runs.empty()) {
      ReadReportLine(sweep.runs.back().report, line);
    }
  }
  return sweep;
}

// The failures recorded so far in the running test.
int FailureCount() {
  const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int failures = 0;
  for (int i = 0; i < result->total_part_count(); ++i) failures += result->GetTestPartResult(i).failed();
  return failures;
}

// Runs of vorl-sheet-fault for one driver, in a scratch folder of their own.
class SheetRuns {
 public:
  SheetRuns(const Driver& driver, const std::string& name)
      : driver_(&driver), dir_(FreshDirectory(std::string("sheet_") + driver.name + "_" + name)) {}
  ~SheetRuns() { fs::remove_all(dir_); }
  SheetRuns(const SheetRuns&) = delete;
  SheetRuns& operator=(const SheetRuns&) = delete;

  JobExit Run(std::vector<std::string> args, const std::string& fail = {}, int timeout_s = 60) const {
    args.insert(args.begin(), {VORL_SHEET_FAULT, "--package", driver_->package});
    return RunProgram(std::move(args), fail, timeout_s);
  }

  // The print runner with the package's printer.
  JobExit Print(std::vector<std::string> args) const {
    args.insert(args.begin(), {VORL_RUNNER, "--package", driver_->package});
    return RunProgram(std::move(args), {}, 120);
  }

  // A fresh copy of the installed machine.
  fs::path FreshMachine() const {
    const fs::path run = dir_ / "run";
    fs::remove_all(run);
    fs::copy(dir_ / "installed", run, fs::copy_options::recursive);
    return run;
  }

  const fs::path& dir() const { return dir_; }
  const Driver& driver() const { return *driver_; }

 private:
  JobExit RunProgram(std::vector<std::string> args, const std::string& fail, int timeout_s) const {
    const fs::path messages = dir_ / "messages.txt";
    const pid_t pid = StartProcess(std::move(args), fail, messages);
    if (pid < 0) return JobExit{};
    return Wait(pid, messages, timeout_s);
  }

  const Driver* driver_;
  fs::path dir_;
};

class SheetSweep : public ::testing::TestWithParam<std::tuple<const Driver*, int>> {
 protected:
  void SetUp() override {
    driver_ = std::get<0>(GetParam());
    runs_.emplace(*driver_, std::to_string(std::get<1>(GetParam())));
    dir_ = runs_->dir();
  }

  JobExit Run(std::vector<std::string> args, const std::string& fail = {}) const {
    return runs_->Run(std::move(args), fail);
  }
  fs::path FreshMachine() const { return runs_->FreshMachine(); }

  const Driver* driver_ = nullptr;
  std::optional<SheetRuns> runs_;
  fs::path dir_;
};

TEST_P(SheetSweep, AFaultNeverAnswersOkOverAWrongOrUnwrittenDevmode) {
  const JobExit install = Run({"--machine", (dir_ / "installed").string(), "--install"});
  ASSERT_TRUE(install.exited && install.code == 0) << install.Describe();
  const fs::path report = dir_ / "report.txt";
  const JobExit clean_run =
      Run({"--machine", FreshMachine().string(), "--report", report.string(), "--calls", (dir_ / "calls.txt").string()});
  ASSERT_TRUE(clean_run.exited && clean_run.code == 0) << clean_run.Describe();
  const Report clean = ReadReport(report);
  ASSERT_EQ(clean.answer, 1) << clean.text;
  ASSERT_TRUE(clean.changed && clean.wrongs.empty() && clean.messages.empty() && clean.stored.empty()) << clean.text;
  // The user's DEVMODE, as far as it is the same in every run: its public
  // part (the driver's own part may name a temporary file of the run's; the
  // report's checks look at that part).
  ASSERT_GE(clean.devmode.size(), sizeof(DEVMODEW));
  const std::size_t public_size = reinterpret_cast<const DEVMODEW*>(clean.devmode.data())->dmSize;
  const auto users = [&](const std::vector<std::uint8_t>& dm) {
    return dm.size() == clean.devmode.size() && std::equal(dm.begin(), dm.begin() + public_size, clean.devmode.begin());
  };
  const auto faults = SheetFaults(*driver_, ReadCalls(dir_ / "calls.txt"));
  ASSERT_GT(faults.size(), kFirst != 0 ? 200u : 60u);

  std::size_t runs = 0, failed_runs = 0;
  for (std::size_t i = static_cast<std::size_t>(std::get<1>(GetParam())); i < faults.size(); i += kShards) {
    const Fault& f = faults[i];
    ++runs;
    // Counted as the run ends, whichever check fails it.
    struct Count {
      std::size_t& failed;
      const int before = FailureCount();
      ~Count() { failed += FailureCount() > before; }
    } count{failed_runs};
    SCOPED_TRACE(f.call + " failing after " + std::to_string(f.skip) + " calls");
    fs::remove(report);
    fs::remove(report.string() + ".devmode");
    const JobExit run = Run({"--machine", FreshMachine().string(), "--report", report.string(), "--fail", f.call,
                             "--skip", std::to_string(f.skip)},
                            f.call);
    if (!run.exited || run.code != 0) {
      ADD_FAILURE() << run.Describe();
      continue;
    }
    const Report r = ReadReport(report);
    SCOPED_TRACE(r.text);
    EXPECT_TRUE(r.stored.empty()) << "the printer's DEVMODE changed";
    if (!r.failed.empty()) {
      // The application is told the cause: the failed call's own error.
      const unsigned long told = std::stoul(r.failed.substr(r.failed.rfind(' ') + 1));
      if (r.fault && told != *r.fault)
        EXPECT_TRUE(Excused(driver_->other_causes, f.call, told))
            << "the application is told error " << told << ", the failed call gave " << *r.fault;
      continue;
    }
    if (r.open_after_ok) EXPECT_FALSE(r.messages.empty()) << "the user's OK left the sheet open, and nothing said why";
    if (r.answer == 1) {
      EXPECT_TRUE(r.wrongs.empty()) << "IDOK over a DEVMODE that is not whole and valid";
      if (r.messages.empty()) EXPECT_TRUE(users(r.devmode)) << "IDOK over another DEVMODE than the user's";
    } else {
      EXPECT_EQ(r.answer, 2);
      EXPECT_FALSE(r.messages.empty()) << "the user's OK did not end the sheet, and nothing said why";
    }
  }
  std::cout << "[ sweep    ] " << driver_->name << " shard " << std::get<1>(GetParam()) << ": " << failed_runs
            << " of " << runs << " runs failed\n";
}

// An allocation failing while the sheet builds its pages, before the user
// could choose anything, fails the prompt (the application told the
// allocation's error), is made good (the user's choice and OK go through,
// IDOK over the user's DEVMODE) or leaves a page that cannot be built: the user is told why, with the failed call's error, and the sheet
// closes as its Cancel closes it, the application getting Cancel. Never is
// the user's choice lost without a word, and the printer's DEVMODE stays.
// The allocation fails at points spread over the sheet's building; the
// first notice is kept as a picture under the build's sheet_notices folder,
// to be looked at.
TEST(SheetNotices, APageThatCannotBeBuiltSaysWhyAndTheSheetCancels) {
  constexpr unsigned long kPoints = 8;
  struct Row {
    const Driver* driver;
    const char* call;   // an allocation the sheet makes as it builds its pages
    const char* cause;  // how the notice names the error
  } rows[] = {
      {&kPcl, "GlobalAlloc", "(error 8)"},
      {&kPs, "HeapAlloc", "(erreur 8)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.driver->name) + ": " + row.call);
    const SheetRuns runs(*row.driver, "notice");
    const JobExit install = runs.Run({"--machine", (runs.dir() / "installed").string(), "--install"});
    ASSERT_TRUE(install.exited && install.code == 0) << install.Describe();
    const fs::path report = runs.dir() / "report.txt";
    // The calls made between the prompt's start and the sheet's first wait
    // for the user: while its pages are built.
    const fs::path sheet_calls = runs.dir() / "sheet_calls.txt";
    const JobExit clean_run = runs.Run({"--machine", runs.FreshMachine().string(), "--report", report.string(),
                                        "--sheet-calls", sheet_calls.string()});
    ASSERT_TRUE(clean_run.exited && clean_run.code == 0) << clean_run.Describe();
    const Report clean = ReadReport(report);
    ASSERT_TRUE(clean.answer == 1 && clean.changed) << clean.text;
    const std::size_t public_size = reinterpret_cast<const DEVMODEW*>(clean.devmode.data())->dmSize;
    unsigned long before = 0, after = 0;
    {
      std::ifstream in(sheet_calls);
      std::string call;
      for (unsigned long b = 0, a = 0; in >> call >> b >> a;)
        if (call == row.call) before = b, after = a;
    }
    ASSERT_GT(after, before + kPoints) << "the sheet makes few " << row.call << " calls";

    const fs::path pictures = fs::path(VORL_SHEET_NOTICES_DIR) / row.driver->name;
    fs::remove_all(pictures);
    int notices = 0;
    for (unsigned long i = 0; i < kPoints; ++i) {
      const unsigned long skip = before + i * (after - 1 - before) / (kPoints - 1);
      SCOPED_TRACE("failing after " + std::to_string(skip) + " calls");
      // Only the first notice's picture is kept.
      const fs::path shots = notices == 0 ? pictures : runs.dir() / "pictures";
      fs::create_directories(shots);
      const JobExit run = runs.Run({"--machine", runs.FreshMachine().string(), "--report", report.string(), "--fail",
                                    row.call, "--skip", std::to_string(skip), "--pictures", shots.string()},
                                   row.call);
      ASSERT_TRUE(run.exited && run.code == 0) << run.Describe();
      const Report r = ReadReport(report);
      SCOPED_TRACE(r.text);
      ASSERT_TRUE(r.fault) << "the fault did not fire";
      EXPECT_FALSE(r.open_after_ok);
      EXPECT_TRUE(r.stored.empty()) << "the printer's DEVMODE changed";
      if (!r.failed.empty()) {
        // The prompt failed before the sheet showed: the application is told.
        const unsigned long told = std::stoul(r.failed.substr(r.failed.rfind(' ') + 1));
        EXPECT_TRUE(told == *r.fault || Excused(row.driver->other_causes, row.call, told))
            << "the application is told error " << told << ", the failed call gave " << *r.fault;
        continue;
      }
      if (r.messages.empty()) {
        EXPECT_EQ(r.answer, 1) << "the sheet ended without a word";
        EXPECT_TRUE(r.changed && r.devmode.size() == clean.devmode.size() &&
                    std::equal(r.devmode.begin(), r.devmode.begin() + public_size, clean.devmode.begin()))
            << "the user's choice was lost without a word";
        continue;
      }
      ++notices;
      EXPECT_EQ(r.answer, 2) << "the application is not told Cancel";
      EXPECT_FALSE(r.changed) << "the user could choose on a page that was not built";
      ASSERT_EQ(r.messages.size(), 1u);
      EXPECT_NE(r.messages[0].find(row.cause), std::string::npos) << r.messages[0];
      EXPECT_TRUE(fs::exists(shots / "message-1.png"));
    }
    EXPECT_GT(notices, 0) << "no page failed to be built: choose another call";
  }
}


// Every call of the lookups of kLookupCalls that an application's document
// sheet makes (the application asks for the DEVMODE's size and defaults and
// opens the sheet over them, the user changes duplex and presses OK) fails
// once, one run after the other in one process, each run on a fresh copy
// of the installed machine. Whatever lookup fails, the user's change is
// kept (IDOK over the user's DEVMODE, without a word) or the user is told
// why, with the failed call's error, and the application gets Cancel or
// the failed call's error: nothing is answered as changed without the
// change, no notice speaks of anything but the failure, the printer's
// DEVMODE stays. Then the DEVMODE of the run without a fault, and of the
// first run of each call failed while the user changed duplex that was
// answered IDOK (of the first such call only, but with
// VORL_SHEET_SWEEP=every), is printed on its run's machine: the job's
// header says the duplex the DEVMODE holds.
class SheetLookupSweep : public ::testing::TestWithParam<const Driver*> {};

// What a job says of each duplex a DEVMODE may hold: the PCL driver's PJL
// header, the PostScript driver's page device.
std::string DuplexInJob(const Driver& driver, SHORT duplex) {
  const bool pcl = &driver == &kPcl;
  switch (duplex) {
    case DMDUP_SIMPLEX:
      return pcl ? "@PJL SET DUPLEX=OFF\n" : "<</Duplex false /Tumble false>>";
    case DMDUP_VERTICAL:
      return pcl ? "@PJL SET DUPLEX=ON\n@PJL SET BINDING=LONGEDGE\n" : "<</Duplex true /Tumble false>>";
    case DMDUP_HORIZONTAL:
      return pcl ? "@PJL SET DUPLEX=ON\n@PJL SET BINDING=SHORTEDGE\n" : "<</Duplex true /Tumble true>>";
    default:
      return "duplex " + std::to_string(duplex);
  }
}

TEST_P(SheetLookupSweep, AFailedLookupKeepsTheUsersChangeOrTellsTheUser) {
  const Driver& driver = *GetParam();
  const SheetRuns runs(driver, "lookups");
  const fs::path installed = runs.dir() / "installed", report = runs.dir() / "report.txt",
                 devmodes = runs.dir() / "devmodes", kept = runs.dir() / "kept";
  const JobExit install = runs.Run({"--machine", installed.string(), "--install"});
  ASSERT_TRUE(install.exited && install.code == 0) << install.Describe();
  fs::create_directories(devmodes);
  std::string calls;
  for (const std::string& call : kLookupCalls)
    if (kEveryLookup || EveryOccurrence() || call == "GetDlgItem" || call == "GetWindowLongPtrW")
      calls += (calls.empty() ? "" : ",") + call;
  const unsigned long stride = EveryOccurrence() ? 1 : kLookupStride;
  const JobExit run = runs.Run({"--machine", installed.string(), "--report", report.string(), "--sweep", calls,
                                "--stride", std::to_string(stride), "--devmodes", devmodes.string(), "--keep",
                                kept.string()},
                               {}, 3600);
  const SweepReport sweep = ReadSweepReport(report);
  ASSERT_TRUE(run.exited && run.code == 0 && sweep.done)
      << run.Describe() << (sweep.runs.empty() ? "" : "\nthe last run: " + sweep.runs.back().call + " " +
                                                            std::to_string(sweep.runs.back().skip));
  ASSERT_FALSE(sweep.runs.empty());
  const Report& clean = sweep.runs.front().report;
  ASSERT_TRUE(clean.answer == 1 && clean.changed && clean.messages.empty() && clean.wrongs.empty()) << clean.text;
  const std::vector<std::uint8_t> users = ReadBytes(report.string() + ".devmode");
  ASSERT_GE(users.size(), sizeof(DEVMODEW));
  const std::size_t public_size = reinterpret_cast<const DEVMODEW*>(users.data())->dmSize;

  // Each call is failed at each of its calls the stride names, the first it
  // makes while the user changes duplex, and the last.
  std::map<std::string, std::vector<unsigned long>> swept;
  for (std::size_t i = 1; i < sweep.runs.size(); ++i) swept[sweep.runs[i].call].push_back(sweep.runs[i].skip);
  for (const auto& [call, counts] : sweep.calls) {
    std::vector<unsigned long> expected;
    for (unsigned long k = 0; k < counts[3]; ++k)
      if (k % stride == 0 || k + 1 == counts[3] || (k == counts[1] && counts[1] < counts[2])) expected.push_back(k);
    EXPECT_EQ(swept[call], expected) << call;
  }
  const auto made = [&](const std::string& call) {
    const auto it = sweep.calls.find(call);
    return it == sweep.calls.end() ? 0 : it->second[3];
  };
  EXPECT_GT(made("GetDlgItem"), 0u) << "the sheet looks up no control";
  EXPECT_GT(made("GetWindowLongPtrW"), 0u) << "the sheet reads no window's data";

  std::size_t failed_runs = 0;
  for (std::size_t i = 1; i < sweep.runs.size(); ++i) {
    const SweepRun& r = sweep.runs[i];
    const int before = FailureCount();
    SCOPED_TRACE(r.call + " failing after " + std::to_string(r.skip) + " calls");
    SCOPED_TRACE(r.report.text);
    EXPECT_TRUE(r.report.fault) << "the fault did not fire";
    EXPECT_TRUE(r.report.stored.empty()) << "the printer's DEVMODE changed";
    EXPECT_FALSE(r.report.open_after_ok) << "the user's OK left the sheet open";
    const std::string cause = "(" + std::string(driver.error_word) + " " + std::to_string(r.report.fault.value_or(0)) + ")";
    for (const std::string& m : r.report.messages)
      EXPECT_NE(m.find(cause), std::string::npos) << "the user is told of something else than the failure: " << m;
    if (!r.report.failed.empty()) {
      // The prompt failed: the application is told the failed call's error.
      EXPECT_EQ(r.report.failed.substr(r.report.failed.rfind(' ') + 1), std::to_string(r.report.fault.value_or(0)));
    } else if (r.report.answer == 1) {
      EXPECT_TRUE(r.report.messages.empty()) << "IDOK after the user was told nothing would change";
      EXPECT_TRUE(r.report.wrongs.empty()) << "IDOK over a DEVMODE that is not whole and valid";
      const std::vector<std::uint8_t> dm = ReadBytes(devmodes / (r.call + "-" + std::to_string(r.skip) + ".devmode"));
      EXPECT_TRUE(dm.size() == users.size() && std::equal(dm.begin(), dm.begin() + public_size, users.begin()))
          << "IDOK over another DEVMODE than the user's";
    } else {
      EXPECT_EQ(r.report.answer, 2);
      EXPECT_FALSE(r.report.messages.empty()) << "the application gets Cancel, and the user was told nothing";
    }
    failed_runs += FailureCount() > before;
  }
  std::cout << "[ sweep    ] " << driver.name << " lookups: " << failed_runs << " of " << sweep.runs.size() - 1
            << " runs failed\n";

  // The DEVMODEs answered IDOK, printed where their runs made them.
  const fs::path document = runs.dir() / "duplex.json";
  std::ofstream(document) << R"({"title": "Duplex", "units": "mm", "pages": [{"items": [)"
                          << R"({"type": "text", "x": 10, "y": 10, "text": "Duplex",)"
                          << R"( "font": {"face": "DejaVu Sans", "size": 12}}]}]})";
  std::vector<std::string> machines;
  for (const auto& machine : fs::directory_iterator(kept)) machines.push_back(machine.path().filename().string());
  std::sort(machines.begin(), machines.end(), [](const std::string& a, const std::string& b) {
    return (a == "clean") != (b == "clean") ? a == "clean" : a < b;
  });
  std::size_t printed_faulted = 0;
  for (const std::string& name : machines) {
    if (printed_faulted > 0 && !EveryOccurrence()) break;
    const fs::path machine = kept / name;
    SCOPED_TRACE("the DEVMODE of " + name);
    const fs::path devmode = name == "clean" ? fs::path(report.string() + ".devmode") : devmodes / (name + ".devmode");
    const std::vector<std::uint8_t> dm = ReadBytes(devmode);
    ASSERT_GE(dm.size(), sizeof(DEVMODEW));
    const SHORT duplex = reinterpret_cast<const DEVMODEW*>(dm.data())->dmDuplex;
    EXPECT_EQ(duplex, reinterpret_cast<const DEVMODEW*>(users.data())->dmDuplex) << "not the user's duplex";
    const fs::path job = runs.dir() / (name + ".job");
    const JobExit print = runs.Print({"--machine", machine.string(), "--devmode", devmode.string(), "--output",
                                      job.string(), document.string()});
    ASSERT_TRUE(print.exited && print.code == 0) << print.Describe();
    const std::vector<std::uint8_t> bytes = ReadBytes(job);
    const std::string stream(bytes.begin(), bytes.end());
    EXPECT_NE(stream.find(DuplexInJob(driver, duplex)), std::string::npos)
        << "the job does not say the DEVMODE's duplex: " << DuplexInJob(driver, duplex);
    printed_faulted += name != "clean";
  }
  EXPECT_GT(printed_faulted, 0u) << "no run failed while the user changed duplex was answered IDOK";
}

std::string ShardName(const ::testing::TestParamInfo<SheetSweep::ParamType>& info) {
  return std::string(std::get<0>(info.param)->name) + "_" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(PclShard0, SheetSweep, ::testing::Values(std::make_tuple(&kPcl, 0)), ShardName);
INSTANTIATE_TEST_SUITE_P(PclShard1, SheetSweep, ::testing::Values(std::make_tuple(&kPcl, 1)), ShardName);
INSTANTIATE_TEST_SUITE_P(PclShard2, SheetSweep, ::testing::Values(std::make_tuple(&kPcl, 2)), ShardName);
INSTANTIATE_TEST_SUITE_P(PclShard3, SheetSweep, ::testing::Values(std::make_tuple(&kPcl, 3)), ShardName);
INSTANTIATE_TEST_SUITE_P(PsShard0, SheetSweep, ::testing::Values(std::make_tuple(&kPs, 0)), ShardName);
INSTANTIATE_TEST_SUITE_P(PsShard1, SheetSweep, ::testing::Values(std::make_tuple(&kPs, 1)), ShardName);
INSTANTIATE_TEST_SUITE_P(PsShard2, SheetSweep, ::testing::Values(std::make_tuple(&kPs, 2)), ShardName);
INSTANTIATE_TEST_SUITE_P(PsShard3, SheetSweep, ::testing::Values(std::make_tuple(&kPs, 3)), ShardName);
static_assert(kShards == 4, "one instantiation a shard and driver");

std::string DriverName(const ::testing::TestParamInfo<SheetLookupSweep::ParamType>& info) { return info.param->name; }

INSTANTIATE_TEST_SUITE_P(PclLookups, SheetLookupSweep, ::testing::Values(&kPcl), DriverName);
INSTANTIATE_TEST_SUITE_P(PsLookups, SheetLookupSweep, ::testing::Values(&kPs), DriverName);

}  // namespace
}  // namespace vtest::e2e
