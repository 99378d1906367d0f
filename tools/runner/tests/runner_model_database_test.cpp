// A damaged printer model database, installed with the PCL package: the
// model file or the base file it names zeroed in a block, cut short, cut in
// half. Every job fails (exit 1) naming the damaged file, whether it sets
// anything or not, on a fresh machine or one that printed before, and
// nothing is printed.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "runner_fixture.h"
#include "stream_read.h"

namespace {

using runner_test::spool_files;
namespace fs = std::filesystem;

// Holds the parsed PCL package and the undamaged bytes of its two database files, so that each
// damaged copy is built from the same sound start and written only under dir_.
class RunnerModelDatabaseTest : public runner_test::RunnerFixture {
 protected:
  void SetUp() override {
    RunnerFixture::SetUp();
    options_.package = VORL_PCL_PACKAGE;
    options_.document = dir_ / "box.json";
    std::ofstream(options_.document) << R"({"title": "Box", "pages": [{"items": [
        {"type": "rect", "x": 5, "y": 5, "w": 20, "h": 10}]}]})";
    std::ifstream in(VORL_PCL_PACKAGE);
    package_ = nlohmann::json::parse(in);
    // The bytes are found through the package's own list, matching on "to" and reading from
    // "from". A name the package lacks gets no entry here, and the size checks opening the test
    // then fail on an empty vector.
    for (const char* name : {"VORLC35.DDD", "VORLBASE.DDD"})
      for (const auto& f : package_["files"])
        if (f.value("to", "") == name) {
          std::ifstream bytes(f["from"].get<std::string>(), std::ios::binary);
          sound_[name] = vtest::ReadAllBytes(bytes);
        }
  }

  // The PCL package with its file `name` (the model file or the base file)
  // replaced by `bytes`.
  fs::path PackageWith(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path damaged = dir_ / name;
    // The temporary stream closes at the end of this statement, so the bytes are on disk before a
    // job reads them.
    std::ofstream(damaged, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A copy is edited, so package_ keeps pointing at the sound files and just one file is damaged
    // at a time. Each call overwrites damaged.json, so a path returned earlier then names the
    // newest damage.
    nlohmann::json p = package_;
    for (auto& f : p["files"])
      if (f.value("to", "") == name) f["from"] = damaged.string();
    const fs::path file = dir_ / "damaged.json";
    std::ofstream(file) << p.dump();
    return file;
  }

  nlohmann::json package_;
  std::map<std::string, std::vector<std::uint8_t>> sound_;
};

TEST_F(RunnerModelDatabaseTest, EveryJobNamesTheDamagedDatabase) {
  // These sizes keep the zeroed blocks inside the files: 32768 + 4096 = 36864 here, and 4096 +
  // 4096 = 8192 for the base file.
  ASSERT_GT(sound_["VORLC35.DDD"].size(), 36864u);
  ASSERT_GT(sound_["VORLBASE.DDD"].size(), 8192u);
  struct Damage {
    const char* what;
    std::string file;
    std::vector<std::uint8_t> bytes;
  };
  auto zeroed = [&](const std::string& file, std::size_t at) {
    std::vector<std::uint8_t> b = sound_[file];
    std::fill_n(b.begin() + static_cast<long>(at), 4096, 0);
    return b;
  };
  const std::vector<std::uint8_t>& model = sound_["VORLC35.DDD"];
  const Damage damages[] = {
      {"4 KiB of the header zeroed", "VORLC35.DDD", zeroed("VORLC35.DDD", 0)},
      {"4 KiB of the records zeroed", "VORLC35.DDD", zeroed("VORLC35.DDD", 32768)},
      {"cut to 100 bytes", "VORLC35.DDD", {model.begin(), model.begin() + 100}},
      {"cut in half", "VORLC35.DDD", {model.begin(), model.begin() + static_cast<long>(model.size() / 2)}},
      {"4 KiB of the base file's records zeroed", "VORLBASE.DDD", zeroed("VORLBASE.DDD", 4096)},
  };
  const std::vector<std::string> settings[] = {{}, {"color_mode=1"}, {"copies=2", "collate=true"}};
  const fs::path sound_package = options_.package;
  int machines = 0;
  for (const Damage& d : damages) {
    const fs::path damaged = PackageWith(d.file, d.bytes);
    const std::string named = "the printer model's database " + d.file + " is damaged (error 1392)";
    for (const bool fresh : {true, false}) {
      SCOPED_TRACE(std::string(d.what) + (fresh ? ", a fresh machine" : ", a machine that printed before"));
      // Five damages by two states give machine0 to machine9, none shared between cases.
      options_.machine = dir_ / ("machine" + std::to_string(machines++));
      if (!fresh) {
        options_.package = sound_package;
        // The previous case leaves copies=2 and collate=true behind; the sound job must start
        // without them.
        options_.settings.clear();
        ASSERT_EQ(0, run()) << err_.str();
        vplat::close_machine();
      }
      options_.package = damaged;
      // All three jobs share one machine, so the second and third also follow a failed job.
      for (const auto& s : settings) {
        SCOPED_TRACE(s.empty() ? "no settings" : s.front());
        options_.settings = s;
        // A sound job may have left its output here, which would defeat the check that nothing was
        // printed.
        fs::remove(options_.output);
        EXPECT_EQ(1, run());
        const std::string said = err_.str();
        EXPECT_NE(said.find(named), std::string::npos) << said;
        EXPECT_EQ(said.find("(error 1223)"), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(options_.output));
        EXPECT_TRUE(spool_files(options_.machine).empty());
        vplat::close_machine();
      }
    }
  }
  // The sound database prints again.
  options_.package = sound_package;
  options_.settings.clear();
  EXPECT_EQ(0, run()) << err_.str();
}

}  // namespace
