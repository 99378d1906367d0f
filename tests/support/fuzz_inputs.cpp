/*
 * Loads fuzz inputs from disk through ReadAllBytes, either a whole directory in sorted order or a
 * single file by path.
 */
#include "fuzz_inputs.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include "stream_read.h"

namespace vtest::fuzz {

std::vector<StoredInput> stored_inputs(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // The error_code overloads keep a missing directory from throwing; an error sets ec, which ends
  // the loop with the files gathered so far.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  std::vector<StoredInput> out;
  out.reserve(files.size());
  for (const auto& path : files) {
    StoredInput input{path.filename().string(), {}, false};
    std::ifstream in(path, std::ios::binary);
    input.bytes = ReadAllBytes(in);
    input.read = !in.fail();
    out.push_back(std::move(input));
  }
  return out;
}

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return vtest::ReadAllBytes(in);
}

}  // namespace vtest::fuzz
