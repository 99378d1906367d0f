// Replays the stored inputs of one fuzz entry point (the directory named by
// VPLAT_FUZZ_INPUTS); the sanitizer build catches any fault they reach.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(FuzzReplay, StoredInputs) {
  const std::filesystem::path dir(VPLAT_FUZZ_INPUTS);
  bool any = false;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    any = true;
  }
  EXPECT_TRUE(any) << "no stored inputs in " << dir;
}
