// vorl-print: prints a document through a driver package into a machine and
// writes the job stream to a file or to standard output; every message goes
// to standard error.
#include <unistd.h>

#include <iostream>

#include "runner.h"
#include "shown_text.h"

int main(int argc, char** argv) {
  runner::Options options;
  std::string message;
  if (!runner::parse_command_line(argc, argv, options, message)) {
    std::cerr << "vorl-print: " << runner::shown(message) << "\n";
    return 2;
  }
  if (options.help) {
    std::cout << runner::kUsage;
    return 0;
  }
  // Progress per page when a person watches.
  if (isatty(STDERR_FILENO)) options.progress = true;
  return runner::run(options, std::cerr, std::cerr);
}
