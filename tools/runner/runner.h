// The print runner: installs a driver package into a machine, adds its
// printer, prints a document through the application-side GDI and copies the
// finished spool job to the output file.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace runner {

struct Options {
  std::filesystem::path package;
  std::filesystem::path machine;
  std::filesystem::path output;       // "-": standard output
  std::filesystem::path document;
  std::filesystem::path devmode;      // a DEVMODE file to print with instead of the printer's and the document's settings
  std::vector<std::string> settings;  // name=value, over the document's
  std::vector<std::string> facts;     // NAME=VALUE, machine facts set before the job
  bool progress = false;              // a line per page on `err`
  bool keep_spool = false;            // the printed job stays in the machine's spool
  bool help = false;                  // -h or --help: print kUsage, nothing else
};

// What the command line takes, for --help and for a command line that lacks
// something.
extern const char* const kUsage;

// Exit codes: 0 printed, 1 the job or a call of the machine failed, 2 bad input (options, document,
// package, settings or an output that cannot be written). Every line the
// runner writes begins with "vorl-print: "; the line saying what was printed
// goes to `report`, every other message to `err`. The command line gives
// standard error for both, so that standard output carries nothing but a job
// stream.
int run(const Options& options, std::ostream& report, std::ostream& err);

// Reads the command line; false with a message for a bad one. With -h or
// --help anywhere it sets `help` and asks for nothing else.
bool parse_command_line(int argc, char** argv, Options& options, std::string& message);

}  // namespace runner
