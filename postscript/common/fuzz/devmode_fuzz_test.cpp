// The DEVMODE fuzz entry point reaches every reader it names: once it has
// run, the module is started, so a packed job-information block is unpacked
// and a configuration section gets its entries; and its stored inputs hold
// some that reach both.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_inputs.h"
#include "pscommon/devmode/config_overrides.h"
#include "pscommon/job/job_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The reader the entry's first byte picks.
constexpr std::uint8_t kConfigReader = 3;
constexpr std::uint8_t kJobInfoReader = 6;

bool Unpacks(std::span<const std::uint8_t> block) {
  pscommon::JobInfo info;
  return info.Unpack(block);
}

bool HasEntries(std::vector<std::uint8_t> lines) {
  lines.insert(lines.end(), {0, 0});
  const auto config = pscommon::ConfigOverrides::FromSection(reinterpret_cast<const char*>(lines.data()));
  const pscommon::StringList& keywords = config->GetKeywords();
  for (int i = 0; i < keywords.Count(); ++i)
    if (config->Find(keywords.At(i))) return true;
  return false;
}

TEST(DevmodeFuzzEntry, StartsTheModuleItsReadersNeed) {
  const std::uint8_t any[] = {kJobInfoReader};
  ASSERT_EQ(LLVMFuzzerTestOneInput(any, sizeof any), 0);
  const std::uint8_t block[] = {
      'I', 'J', 'v', 'K',  // tag
      1, 0, 0, 0,          // version
      1, 0, 0, 0,          // one item
      16, 0, 0, 0,         // of 16 bytes
      2, 0, 0, 0,          // item 2, the document name
      4, 0, 0, 0,          // a text
      4, 0, 0, 0,          // of 4 bytes
      'D', 'o', 'c', 0,
  };
  EXPECT_TRUE(Unpacks(block));
  const char lines[] = "$JobType=Secure";
  EXPECT_TRUE(HasEntries(std::vector<std::uint8_t>(lines, lines + sizeof lines - 1)));
}

TEST(DevmodeFuzzEntry, StoredInputsReachTheBlockAndTheEntries) {
  const std::uint8_t any[] = {kJobInfoReader};
  ASSERT_EQ(LLVMFuzzerTestOneInput(any, sizeof any), 0);
  int blocks = 0;
  int sections = 0;
  for (const auto& input : vtest::fuzz::stored_inputs(VORL_FUZZ_CORPUS)) {
    if (input.bytes.empty()) continue;
    const std::vector<std::uint8_t> rest(input.bytes.begin() + 1, input.bytes.end());
    if (input.bytes[0] % 7 == kJobInfoReader && Unpacks(rest)) ++blocks;
    if (input.bytes[0] % 7 == kConfigReader && HasEntries(rest)) ++sections;
  }
  EXPECT_GT(blocks, 0);
  EXPECT_GT(sections, 0);
}

}  // namespace
