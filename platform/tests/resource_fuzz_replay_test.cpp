// Replays the stored inputs of the resource image fuzz entry point; the
// sanitizer build catches any read past a buffer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(ResourceImageFuzz, ReplaysStoredInputs) {
  const std::filesystem::path dir = std::filesystem::path(VPLAT_FUZZ_CORPUS_DIR) / "resource_image";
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
