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
#include <fstream>
#include <sstream>

#include "fault_sweep.h"
#include "job_runs.h"
#include "vplat/devmode.h"
#include "vplat/errors.h"

namespace vtest::e2e {
namespace {

// Each driver's sweep runs in shards, each a suite of its own, so that
// ctest runs them side by side.
constexpr int kShards = 4;

// Each stand-in call fails at its first call, one run each; the sanitizer
// build, which runs several times slower, leaves that spread to the default
// build (kSample 0). The calls where faults were once found fail at their
// first, middle and last call in both builds.
#ifdef VORL_SANITIZED_BUILD
constexpr std::size_t kSample = 0;
#else
constexpr std::size_t kSample = 1;
#endif

struct Driver {
  const char* name;
  const char* package;
  // Calls whose faults once answered IDOK over a DEVMODE the user did not
  // make, or left the user's OK doing nothing without a word.
  std::vector<std::string> found;
  // Failures whose application is rightly told another error than the
  // failed call's own.
  std::vector<OtherCause> other_causes;
};

const Driver kPcl{"pcl",
                  VORL_PCL_PACKAGE,
                  {"GetProcAddress", "GetVersionExW", "OpenPrinterW", "CreatePropertySheetPageW", "SetWindowPos",
                   "GetDlgItemTextW", "GetWindowTextW", "PostMessageW", "GetDlgItem"}};
const Driver kPs{"ps",
                 VORL_PS_PACKAGE,
                 {"HeapCreate", "HeapAlloc", "GetProcessHeap", "GetModuleFileNameW", "GetPrivateProfileStringW",
                  "LoadLibraryExW", "SetWindowLongPtrW", "CreatePropertySheetPageW", "SetWindowPos",
                  "GetWindowTextW", "PostMessageW", "GetDlgItem"},
                 {
                     // A plug-in whose start-up fails is refused by the
                     // loader with the loader's own error, as the
                     // platform's loader refuses it.
                     {"GetProcessHeap", ERROR_DLL_INIT_FAILED},
                     {"HeapCreate", ERROR_DLL_INIT_FAILED},
                     {"HeapAlloc", ERROR_DLL_INIT_FAILED},
                     {"GetModuleFileNameW", ERROR_DLL_INIT_FAILED},
                     // A page that cannot keep itself on its window hears
                     // nothing more of the sheet and never gives its
                     // result: the spooler fails the call for a driver
                     // that gave none, with its own error.
                     {"SetWindowLongPtrW", ERROR_GEN_FAILURE},
                 }};

// The faults of a driver's sweep over the calls of its clean run.
std::vector<Fault> SheetFaults(const Driver& driver, const std::vector<std::pair<std::string, unsigned long>>& calls) {
  std::vector<std::pair<std::string, unsigned long>> sampled, found;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (kSample != 0 && i % kSample == 0) sampled.push_back(calls[i]);
    if (std::find(driver.found.begin(), driver.found.end(), calls[i].first) != driver.found.end())
      found.push_back(calls[i]);
  }
  return Spread(sampled, 1, Spread(found, 3, {}));
}

// What a run reported (vorl-sheet-fault's report).
struct Report {
  std::string failed;  // the application's step that failed, with its error
  std::optional<unsigned long> fault;  // the error the fault gave, when it fired
  int answer = 0;
  bool changed = false;
  std::vector<std::string> messages, wrongs, stored;
  std::vector<std::uint8_t> devmode;
  std::string text;
};

Report ReadReport(const fs::path& file) {
  Report r;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    r.text += line + "\n";
    const auto space = line.find(' ');
    const std::string key = line.substr(0, space), rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "failed") r.failed = rest;
    else if (key == "answer") r.answer = std::stoi(rest);
    else if (key == "changed") r.changed = true;
    else if (key == "message") r.messages.push_back(rest);
    else if (key == "wrong") r.wrongs.push_back(rest);
    else if (key == "stored") r.stored.push_back(rest);
    else if (key == "fault") r.fault = std::stoul(rest.substr(rest.rfind(' ') + 1));
  }
  r.devmode = ReadBytes(file.string() + ".devmode");
  return r;
}

class SheetSweep : public ::testing::TestWithParam<std::tuple<const Driver*, int>> {
 protected:
  void SetUp() override {
    driver_ = std::get<0>(GetParam());
    dir_ = FreshDirectory(std::string("sheet_") + driver_->name + "_" + std::to_string(std::get<1>(GetParam())));
  }
  void TearDown() override { fs::remove_all(dir_); }

  JobExit Run(std::vector<std::string> args, const std::string& fail = {}) const {
    args.insert(args.begin(), {VORL_SHEET_FAULT, "--package", driver_->package});
    const fs::path messages = dir_ / "messages.txt";
    const pid_t pid = StartProcess(std::move(args), fail, messages);
    if (pid < 0) return JobExit{};
    return Wait(pid, messages, 60);
  }

  // A fresh copy of the installed machine.
  fs::path FreshMachine() const {
    const fs::path run = dir_ / "run";
    fs::remove_all(run);
    fs::copy(dir_ / "installed", run, fs::copy_options::recursive);
    return run;
  }

  const Driver* driver_ = nullptr;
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
  ASSERT_GT(faults.size(), kSample != 0 ? 30u : 15u);

  for (std::size_t i = static_cast<std::size_t>(std::get<1>(GetParam())); i < faults.size(); i += kShards) {
    const Fault& f = faults[i];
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
    if (r.answer == 1) {
      EXPECT_TRUE(r.wrongs.empty()) << "IDOK over a DEVMODE that is not whole and valid";
      if (r.messages.empty()) EXPECT_TRUE(users(r.devmode)) << "IDOK over another DEVMODE than the user's";
    } else {
      EXPECT_EQ(r.answer, 2);
      EXPECT_FALSE(r.messages.empty()) << "the user's OK did not end the sheet, and nothing said why";
    }
  }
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

}  // namespace
}  // namespace vtest::e2e
