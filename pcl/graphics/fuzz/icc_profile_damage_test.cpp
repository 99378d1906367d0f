// Deterministic damage of the stored profiles through the reader's fuzz
// entry point: every header and tag-table byte changed, and every cut.
#include <gtest/gtest.h>

#include <filesystem>

#include "colour/icc_profile.h"
#include "fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(IccProfileReplay, DamagedAndCutProfilesAreReadOrRefused) {
  for (const auto& input : vtest::fuzz::stored_inputs(VORL_FUZZ_CORPUS)) {
    SCOPED_TRACE(input.name);
    const vtest::Bytes& p = input.bytes;
    for (std::size_t n = 0; n < p.size(); ++n) ASSERT_EQ(0, LLVMFuzzerTestOneInput(p.data(), n)) << "cut at " << n;
    // The header, the tag table and the first bytes of each tag's data.
    for (std::size_t at = 0; at < std::min<std::size_t>(p.size(), 400); ++at) {
      for (std::uint8_t v : {std::uint8_t{0x00}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(p[at] + 1)}) {
        vtest::Bytes d = p;
        d[at] = v;
        ASSERT_EQ(0, LLVMFuzzerTestOneInput(d.data(), d.size())) << "byte " << at;
      }
    }
  }
}

TEST(IccProfileReplay, AProfileCutInItsTagsIsRefused) {
  const auto p = vtest::fuzz::read_file(std::filesystem::path(VORL_FUZZ_CORPUS) / "cut_in_tags.icc");
  vorlgfx::ColorTable t;
  EXPECT_EQ(vorlgfx::ParseIccProfile(&t, p), vorlgfx::kIccReadFailed);
  EXPECT_EQ(t.kind, vorlgfx::kTableUnusable);
}

}  // namespace
