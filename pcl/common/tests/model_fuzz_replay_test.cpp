// Replays the fuzz entry point over the stored inputs and over byte-changed
// copies of the sample model, so that the sanitizer build checks every read
// of corrupt files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "byte_compare.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using vtest::Bytes;

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ModelFuzzReplay, StoredInputs) {
  std::size_t runs = 0;
  for (const auto& e : std::filesystem::directory_iterator(VORL_MODEL_FUZZ_CORPUS)) {
    SCOPED_TRACE(e.path().string());
    const Bytes input = ReadFile(e.path());
    ASSERT_FALSE(input.empty());
    LLVMFuzzerTestOneInput(input.data(), input.size());
    ++runs;
  }
  EXPECT_GT(runs, 0u);
}

// Changes single bytes of the sample model, most of them in its header items,
// directory and kind tables, where one byte moves everything behind it.
TEST(ModelFuzzReplay, ChangedBytesOfTheSampleModel) {
  const Bytes input = ReadFile(std::filesystem::path(VORL_MODEL_FUZZ_CORPUS) / "sample-printer.bin");
  ASSERT_GT(input.size(), 2000u);
  std::uint32_t state = 0x2545F491;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  for (int i = 0; i < 400; ++i) {
    Bytes changed = input;
    const std::size_t span = i % 2 == 0 ? 1500 : changed.size() - 4;
    const std::size_t at = 4 + next() % span;
    changed[at] = static_cast<std::uint8_t>(next());
    SCOPED_TRACE(at);
    LLVMFuzzerTestOneInput(changed.data(), changed.size());
  }
}

}  // namespace
