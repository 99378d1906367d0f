// Stored inputs of fuzz entry points: the files of a directory, read whole,
// for the replay programs and for tests that make further inputs from them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "byte_compare.h"

namespace vtest::fuzz {

struct StoredInput {
  std::string name;  // the file's name, for SCOPED_TRACE
  Bytes bytes;
  bool read = false;  // false when the file could not be read whole
};

// Every regular file of `dir`, in name order, so that a replay runs the same
// way on every machine; empty when the directory is missing or has none.
std::vector<StoredInput> stored_inputs(const std::filesystem::path& dir);

// The bytes of one file; empty when it cannot be read.
Bytes read_file(const std::filesystem::path& path);

}  // namespace vtest::fuzz
