// What the print runner's tests share: a folder of their own with a machine
// in it, the runner's options for printing into it, and reading back what a
// job left in the output and in the machine's spool.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runner.h"
#include "vplat/machine.h"

namespace runner_test {

namespace fs = std::filesystem;

inline std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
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

}  // namespace runner_test
