// Replays stored inputs through the model database fuzz entry point:
// model-fuzz-replay FILE-OR-DIRECTORY...
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  std::size_t runs = 0;
  for (int i = 1; i < argc; ++i) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(argv[i])) {
      // Only regular files directly inside the directory are taken; subdirectories are not
      // entered.
      for (const auto& e : std::filesystem::directory_iterator(argv[i]))
        if (e.is_regular_file()) files.push_back(e.path());
    } else {
      files.emplace_back(argv[i]);
    }
    for (const auto& f : files) {
      std::ifstream in(f, std::ios::binary);
      // The first file that cannot be opened ends the whole run with status 1, so later files are
      // not replayed and no count is printed.
      if (!in) {
        std::cerr << "cannot read " << f << "\n";
        return 1;
      }
      const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      ++runs;
    }
  }
  std::cout << "replayed " << runs << " inputs\n";
  // Zero runs counts as a failure, so an empty directory or a call without arguments cannot pass
  // as a successful replay.
  return runs > 0 ? 0 : 1;
}
