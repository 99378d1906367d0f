// Where the print runner puts a printed job's stream: a file, a device, a
// pipe, or standard output ("-"). The output is checked before the job
// prints; afterwards the spool file is handed over as the output or copied.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "vplat/types.h"

namespace runner {

// The name that stands for standard output.
inline constexpr const char* kStandardOutput = "-";

// How an output is named in messages: its path, or "standard output".
std::string output_name(const std::filesystem::path& output);

// Why the output cannot be written (the system's reason), checked before a
// job prints without creating or changing anything; empty when it can.
std::string output_problem(const std::filesystem::path& output);

struct Delivery {
  bool ok = false;
  std::uintmax_t size = 0;     // bytes the output got
  std::optional<bool> left;    // the job left the spool once asked to
  std::string error;           // why it failed
};

// Puts the finished job's stream `spool` at `output`: the spool file itself
// when the job leaves the spool and a rename can put it in place (a new or
// plain file on the spool's file system), else a copy, which a file gets
// whole, renamed over it from beside it. A runner killed at any moment
// leaves an output file as it was or with the whole job, and nothing of its
// own beside it that the next job does not remove. Unless `keep`, the job
// leaves the spool, also when the output failed: a job the user did not ask
// to keep never stays behind.
Delivery deliver(const std::filesystem::path& spool, const std::filesystem::path& output, DWORD job, bool keep);

}  // namespace runner
