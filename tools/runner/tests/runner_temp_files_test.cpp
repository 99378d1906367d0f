// The temporary files a runner makes for its job (the driver's settings file
// of a box job), as another runner finds them when it cleans up at its
// start: a file whose runner still lives is that runner's, and stays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "job_claim.h"
#include "pclcommon/stores/settings_snapshot.h"
#include "vplat/machine.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The files in `folder` holding `text`.
std::vector<std::string> FilesHolding(const fs::path& folder, const std::string& text) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file() && Bytes(e.path()) == text) out.push_back(e.path().lexically_relative(folder).string());
  return out;
}

TEST(ClaimedTempFile, StaysWhileItsRunnerLivesAndGoesWithIt) {
  const fs::path dir = fs::temp_directory_path() / ("vorl_runner_temp_files_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const fs::path machine = dir / "machine";
  std::string error;
  ASSERT_TRUE(vplat::open_machine(machine, &error)) << error;
  const std::string held = "the job's settings";
  {
    runner::ClaimedTempFile file, second;
    const std::u16string path = file.make(u"KVF", error);
    ASSERT_FALSE(path.empty()) << error;
    // Where and as the driver makes its settings files, which it reads only
    // from there.
    EXPECT_TRUE(std::regex_match(vplat::to_utf8(path), std::regex(R"(c:\\windows\\temp\\KVF[0-9A-F]{1,4}\.TMP)")))
        << vplat::to_utf8(path);
    EXPECT_TRUE(IsDriverSnapshotFile(path.c_str()));
    const fs::path host = *vplat::map_path(path);
    std::ofstream(host, std::ios::binary) << held;

    // Another runner starting meanwhile leaves it.
    ASSERT_TRUE(runner::remove_left_temp_files(error)) << error;
    EXPECT_EQ(Bytes(host), held);
    // A second file has a name of its own.
    const std::u16string other = second.make(u"KVF", error);
    ASSERT_FALSE(other.empty()) << error;
    EXPECT_FALSE(vplat::equal_nocase(other, path));
  }
  // Gone with its runner, under every name.
  EXPECT_EQ(FilesHolding(machine, held), std::vector<std::string>{});
  vplat::close_machine();
  fs::remove_all(dir);
}

}  // namespace
