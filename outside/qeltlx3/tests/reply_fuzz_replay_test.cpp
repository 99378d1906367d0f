// Replays the stored inputs of the reply decoder's fuzz entry, and a fixed
// series of mutations of them, so that the sanitizer build checks the
// decoder on bytes no agent would send.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::vector<std::uint8_t>> corpus() {
  std::vector<std::vector<std::uint8_t>> out;
  for (const auto& e : std::filesystem::directory_iterator(QELTLX3_FUZZ_CORPUS)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return out;
}

TEST(ReplyFuzzReplay, StoredInputs) {
  const auto inputs = corpus();
  ASSERT_FALSE(inputs.empty()) << "no stored inputs in " << QELTLX3_FUZZ_CORPUS;
  for (const auto& in : inputs) LLVMFuzzerTestOneInput(in.data(), in.size());
}

TEST(ReplyFuzzReplay, MutationsOfStoredInputs) {
  std::mt19937 rng(20240315);  // fixed: the same series on every run
  for (const auto& seed : corpus()) {
    for (int round = 0; round < 3000; ++round) {
      std::vector<std::uint8_t> b = seed;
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
