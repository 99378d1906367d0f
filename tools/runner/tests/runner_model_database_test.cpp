// A damaged printer model database, installed with the PCL package: zeroed
// in a block, cut short, cut in half. Every job fails (exit 1) naming the
// database's file as damaged, whether it sets anything or not, on a fresh
// machine or one that printed before, and nothing is printed.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "runner_fixture.h"
#include "stream_read.h"

namespace {

using runner_test::spool_files;
namespace fs = std::filesystem;

constexpr const char* kDamaged = "the printer model's database VORLC35.DDD is damaged (error 1392)";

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
    for (const auto& f : package_["files"])
      if (f.value("to", "") == "VORLC35.DDD") model_ = f["from"].get<std::string>();
    std::ifstream bytes(model_, std::ios::binary);
    sound_ = vtest::ReadAllBytes(bytes);
  }

  // The PCL package with its model database replaced by `bytes`.
  fs::path PackageWith(const std::vector<std::uint8_t>& bytes) {
    const fs::path damaged = dir_ / "VORLC35.DDD";
    std::ofstream(damaged, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    nlohmann::json p = package_;
    for (auto& f : p["files"])
      if (f.value("to", "") == "VORLC35.DDD") f["from"] = damaged.string();
    const fs::path file = dir_ / "damaged.json";
    std::ofstream(file) << p.dump();
    return file;
  }

  nlohmann::json package_;
  std::string model_;
  std::vector<std::uint8_t> sound_;
};

TEST_F(RunnerModelDatabaseTest, EveryJobNamesTheDamagedDatabase) {
  ASSERT_GT(sound_.size(), 36864u);
  struct Damage {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  auto zeroed = [&](std::size_t at) {
    std::vector<std::uint8_t> b = sound_;
    std::fill_n(b.begin() + static_cast<long>(at), 4096, 0);
    return b;
  };
  const Damage damages[] = {
      {"4 KiB of the header zeroed", zeroed(0)},
      {"4 KiB of the records zeroed", zeroed(32768)},
      {"cut to 100 bytes", {sound_.begin(), sound_.begin() + 100}},
      {"cut in half", {sound_.begin(), sound_.begin() + static_cast<long>(sound_.size() / 2)}},
  };
  const std::vector<std::string> settings[] = {{}, {"color_mode=1"}, {"copies=2", "collate=true"}};
  const fs::path sound_package = options_.package;
  int machines = 0;
  for (const Damage& d : damages) {
    const fs::path damaged = PackageWith(d.bytes);
    for (const bool fresh : {true, false}) {
      SCOPED_TRACE(std::string(d.what) + (fresh ? ", a fresh machine" : ", a machine that printed before"));
      options_.machine = dir_ / ("machine" + std::to_string(machines++));
      if (!fresh) {
        options_.package = sound_package;
        options_.settings.clear();
        ASSERT_EQ(0, run()) << err_.str();
        vplat::close_machine();
      }
      options_.package = damaged;
      for (const auto& s : settings) {
        SCOPED_TRACE(s.empty() ? "no settings" : s.front());
        options_.settings = s;
        fs::remove(options_.output);
        EXPECT_EQ(1, run());
        const std::string said = err_.str();
        EXPECT_NE(said.find(kDamaged), std::string::npos) << said;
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
