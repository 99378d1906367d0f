// vorl-modelc: the model database compiler. It reads the readable description
// of a printer model (JSON with comments) and writes the two "DDD" files of its
// model database: the model file, whose header names a base file, and that
// base file. It is written from the file format alone, as a writer; it shares
// nothing with the driver's reader, so that each checks the other.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace modelc {

using json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// Every fault in a source ends the compilation with one of these; the text
// names the record or item at fault.
struct CompileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads a source file. Comments are allowed. A source with "extends" is laid
// over the source it names (a path relative to itself): objects merge key by
// key, any other value replaces, and a key written "name+" appends its array
// to the array "name" of the base; an appended record with the key of a record
// of the base (a number, or its "0x" text) takes that record's place.
json load_source(const std::filesystem::path& path);

// The merge that "extends" uses, for sources already in memory.
json merge_over(json base, const json& patch);

struct OutputFile {
  std::string name;  // file name without a directory
  Bytes bytes;
};

// The files of one model database; the base file is absent when the model
// names none.
struct Compiled {
  OutputFile model;
  std::optional<OutputFile> base;
};

// Compiles a merged source. Throws CompileError.
Compiled compile(const json& source);

}  // namespace modelc
