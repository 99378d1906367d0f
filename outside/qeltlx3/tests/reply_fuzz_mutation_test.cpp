// A fixed series of mutations of the reply decoder's stored fuzz inputs, run
// through its fuzz entry, so that the sanitizer build checks the decoder on
// bytes no agent would send.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(ReplyFuzzReplay, MutationsOfStoredInputs) {
  const auto inputs = vtest::fuzz::stored_inputs(VORL_FUZZ_CORPUS);
  ASSERT_FALSE(inputs.empty()) << "no stored inputs in " << VORL_FUZZ_CORPUS;
  std::mt19937 rng(20240315);  // fixed: the same series on every run
  for (const auto& seed : inputs) {
    for (int round = 0; round < 3000; ++round) {
      std::vector<std::uint8_t> b = seed.bytes;
      const int edits = 1 + static_cast<int>(rng() % 4);
      for (int e = 0; e < edits && !b.empty(); ++e) {
        const std::size_t at = rng() % b.size();
        switch (rng() % 5) {
          case 0:
            b[at] = static_cast<std::uint8_t>(rng());
            break;
          case 1:
            b[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
            break;
          case 2:
            b.resize(at);
            break;
          case 3:
            b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(rng()));
            break;
          default:
            b[at] = (rng() % 2) ? 0x80 : 0xFF;  // length and continuation bytes
            break;
        }
      }
      LLVMFuzzerTestOneInput(b.data(), b.size());
    }
  }
}

}  // namespace
