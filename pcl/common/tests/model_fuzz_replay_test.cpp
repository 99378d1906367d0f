// Runs the fuzz entry point over byte-changed copies of the stored sample
// model, so that the sanitizer build checks every read of corrupt files.
#include <gtest/gtest.h>

#include <filesystem>

#include "byte_compare.h"
#include "fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using vtest::Bytes;

// Changes single bytes of the sample model, most of them in its header items,
// directory and kind tables, where one byte moves everything behind it.
TEST(ModelFuzzReplay, ChangedBytesOfTheSampleModel) {
  const Bytes input = vtest::fuzz::read_file(std::filesystem::path(VORL_FUZZ_CORPUS) / "sample-printer.bin");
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
