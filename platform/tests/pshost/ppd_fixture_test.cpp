// The sample printer's PPD as CUPS's own checker sees it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "pshost_test_util.h"

namespace {

// Runs CUPS's cupstestppd, looked up along PATH, over the fixture PPD and passes when the tool
// exits with 0 and reports PASS; without the tool the test is skipped.
TEST(PpdFixture, CupsAcceptsIt) {
  std::string checker;
  std::istringstream dirs(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::error_code ec;
    if (!dir.empty() && std::filesystem::is_regular_file(std::filesystem::path(dir) / "cupstestppd", ec))
      checker = (std::filesystem::path(dir) / "cupstestppd").string();
  }
  if (checker.empty()) GTEST_SKIP() << "cupstestppd (Debian's cups-client) is not installed";
  FILE* pipe = popen((checker + " '" + VPSHOST_PPD_FIXTURE + "' 2>&1").c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  std::string output;
  char buf[1024];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) output.append(buf, n);
  // pclose hands back a wait status, so WEXITSTATUS means something just when WIFEXITED has shown
  // a normal exit.
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_NE(std::string::npos, output.find(": PASS")) << output;
}

}  // namespace
