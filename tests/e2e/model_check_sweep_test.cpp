// Jobs whose settings the printer model refuses, each run again with one of
// the calls through which the runner's model checks open, map and read the
// model database failing, at every one of its calls the refused job makes:
// the job is never printed. It is refused with the model's words, as the
// clean job is, or fails naming the failed call's error. A run that gets
// past the checks to its first page is stopped there: it would print.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "fault_sweep.h"
#include "job_runs.h"

namespace vtest::e2e {
namespace {

constexpr const char* kModelReads[] = {"CreateFileW",       "CreateFileMappingW", "MapViewOfFile",
                                       "GetFileSize",       "GetPrinterDriverW",  "GlobalAlloc",
                                       "MultiByteToWideChar"};

// The sanitizer build, several times slower, fails every fourth call.
#ifdef VORL_SANITIZED_BUILD
constexpr unsigned long kStride = 4;
#else
constexpr unsigned long kStride = 1;
#endif

// The refused jobs: a number outside the model's range, a value outside its
// list, and two choices its rules do not let stand together.
const std::vector<std::string> kRefused[] = {
    {"copies=5000"},
    {"pages_per_sheet=3"},
    {"page_layout=2", "duplex=simplex"},
};

// The runner's lines, without the fault job's own report.
std::string RunnerLines(const std::string& messages) {
  std::string out;
  for (std::size_t at = 0; at < messages.size();) {
    const std::size_t end = std::min(messages.find('\n', at), messages.size());
    if (messages.compare(at, 12, "vorl-print: ") == 0) out += messages.substr(at, end + 1 - at);
    at = end + 1;
  }
  return out;
}

class ModelCheckSweep : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    dir_ = FreshDirectory("model_check_sweep_" + std::to_string(GetParam()));
    document_ = dir_ / "box.json";
    std::ofstream(document_) << R"({"title": "Box", "pages": [{"items": [
        {"type": "rect", "x": 5, "y": 5, "w": 20, "h": 10}]}]})";
  }
  void TearDown() override { fs::remove_all(dir_); }

  JobExit Run(const std::string& fail, unsigned long skip, const fs::path& calls = {}) {
    std::vector<std::string> args = {VORL_FAULT_JOB, "--kill-at-page", "1"};
    if (!fail.empty()) args.insert(args.end(), {"--fail", fail, "--skip", std::to_string(skip)});
    if (!calls.empty()) args.insert(args.end(), {"--calls", calls.string()});
    args.insert(args.end(), {"--", "--package", VORL_PCL_PACKAGE, "--machine", (dir_ / "machine").string(),
                             "--output", (dir_ / "job.prn").string()});
    for (const std::string& s : kRefused[GetParam()]) args.insert(args.end(), {"--set", s});
    args.push_back(document_.string());
    const fs::path messages = dir_ / "messages.txt";
    return Wait(StartProcess(args, fail, messages), messages, 120);
  }

  fs::path dir_, document_;
};

TEST_P(ModelCheckSweep, ARefusedJobIsNeverPrinted) {
  // The first job installs the printer; the clean job after it is refused,
  // and its calls are those the sweep fails.
  const JobExit install = Run("", 0);
  ASSERT_TRUE(install.exited && install.code == 2) << install.Describe();
  const JobExit clean = Run("", 0, dir_ / "calls.txt");
  ASSERT_TRUE(clean.exited && clean.code == 2) << clean.Describe();
  const std::string refused = RunnerLines(clean.messages);
  ASSERT_NE(refused.find("vorl-print: setting "), std::string::npos) << refused;
  std::size_t runs = 0;
  for (const auto& [call, count] : ReadCalls(dir_ / "calls.txt")) {
    if (std::find(std::begin(kModelReads), std::end(kModelReads), call) == std::end(kModelReads)) continue;
    for (unsigned long skip = 0; skip < count; skip += kStride, ++runs) {
      SCOPED_TRACE(call + " failing after " + std::to_string(skip) + " calls");
      fs::remove(dir_ / "job.prn");
      const JobExit run = Run(call, skip);
      ASSERT_TRUE(run.exited) << "printed past the checks, or crashed: " << run.Describe();
      EXPECT_FALSE(fs::exists(dir_ / "job.prn"));
      if (run.code == 2) {
        EXPECT_EQ(RunnerLines(run.messages), refused);
        continue;
      }
      ASSERT_EQ(run.code, 1) << run.Describe();
      const auto injected = InjectedError(run.messages);
      ASSERT_TRUE(injected) << "failed without the fault: " << run.Describe();
      EXPECT_EQ(UnnamedCause(run.messages), "");
      EXPECT_EQ(ForeignCause(run.messages, call, *injected), "");
      EXPECT_NE(run.messages.find("(error " + std::to_string(*injected) + ")"), std::string::npos)
          << run.Describe();
    }
  }
  EXPECT_GT(runs, 20u / kStride);
}

INSTANTIATE_TEST_SUITE_P(Copies, ModelCheckSweep, ::testing::Values(0));
INSTANTIATE_TEST_SUITE_P(PagesPerSheet, ModelCheckSweep, ::testing::Values(1));
INSTANTIATE_TEST_SUITE_P(BookletOneSided, ModelCheckSweep, ::testing::Values(2));

}  // namespace
}  // namespace vtest::e2e
