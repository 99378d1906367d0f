// Small process helpers for test fixtures: run a program and wait for it, or
// start one in the background and stop it by its process id.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tlx_testing {

struct CommandResult {
  int exit_code = -1;  // -1 when it could not run or did not exit normally
  std::string output;  // standard output and error together
};

// Runs argv[0] (looked up in PATH and /usr/sbin, /sbin) with no shell, waits.
CommandResult run_command(const std::vector<std::string>& argv);

// Starts a program in the background with extra environment entries
// ("NAME=value") and its output in `output_file`. The process id, or -1.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& output_file);

// True while the child runs (reaps it once it has ended).
bool still_running(pid_t pid);

// SIGTERM, then SIGKILL when it has not ended after a few seconds; reaps it.
void stop_process(pid_t pid);

// Full path of a program, or empty.
std::string find_program(const std::string& name);

// A new directory under the temporary directory.
std::string make_temp_dir(const std::string& prefix);

}  // namespace tlx_testing
