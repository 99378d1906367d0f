// Replays one fuzz entry point over its stored inputs (the directory
// VORL_FUZZ_CORPUS), so that every build, the sanitizer build too, runs them
// as a test. vorl_add_fuzz_replay builds it once per entry point, as a
// program holds one LLVMFuzzerTestOneInput. With VORL_FUZZ_INPUT_SCOPE an
// object of that type lives around each input (a fresh machine, say), from
// the header VORL_FUZZ_INPUT_SCOPE_HEADER.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "fuzz_inputs.h"
#ifdef VORL_FUZZ_INPUT_SCOPE_HEADER
#include VORL_FUZZ_INPUT_SCOPE_HEADER
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(FuzzReplay, StoredInputs) {
  const auto inputs = vtest::fuzz::stored_inputs(VORL_FUZZ_CORPUS);
  ASSERT_FALSE(inputs.empty()) << "no stored inputs in " << VORL_FUZZ_CORPUS;
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.name);
    ASSERT_TRUE(input.read) << "cannot read the stored input";
#ifdef VORL_FUZZ_INPUT_SCOPE
    [[maybe_unused]] VORL_FUZZ_INPUT_SCOPE scope;
#endif
    // An entry point answers 0 for every input; a fault stops the program.
    EXPECT_EQ(LLVMFuzzerTestOneInput(input.bytes.data(), input.bytes.size()), 0);
  }
}

}  // namespace
