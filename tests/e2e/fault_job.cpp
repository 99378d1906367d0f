// vorl-fault-job: the print runner with a fault armed, for tests that print
// in processes of their own. It takes vorl-print's command line after its own
// options:
//
//   vorl-fault-job [--fail NAME --skip N] [--calls FILE] [--kill-at-page N]
//                  -- VORL-PRINT ARGUMENTS...
//
// --fail NAME --skip N  the stand-in call NAME fails once, after N calls of
//                       it have gone through
// --calls FILE          writes every stand-in call the process made, "name
//                       count" a line, when the runner returns
// --kill-at-page N      the process kills itself (SIGKILL, nothing cleaned
//                       up) as page N starts
//
// The clock stands still at one instant, so that two runs of one document
// write the same bytes. The exit code is the runner's.
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "runner.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"

namespace {

// Standard error that kills the process when the runner says page N starts.
class KillAtPage : public std::stringbuf {
 public:
  explicit KillAtPage(int page) : mark_("printing page " + std::to_string(page) + " of ") {}

 protected:
  int sync() override {
    if (str().find(mark_) != std::string::npos) ::raise(SIGKILL);
    std::cerr << str();
    str({});
    return 0;
  }

 private:
  std::string mark_;
};

int usage() {
  std::cerr << "usage: vorl-fault-job [--fail NAME --skip N] [--calls FILE] [--kill-at-page N] -- "
               "VORL-PRINT ARGUMENTS...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string fail, calls;
  int skip = 0, kill_at = 0;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") break;
    if (i + 1 >= argc) return usage();
    if (a == "--fail") fail = argv[++i];
    else if (a == "--skip") skip = std::atoi(argv[++i]);
    else if (a == "--calls") calls = argv[++i];
    else if (a == "--kill-at-page") kill_at = std::atoi(argv[++i]);
    else return usage();
  }
  if (i >= argc) return usage();
  // vorl-print's own command line: the program's name, then what follows "--".
  std::vector<char*> args{argv[0]};
  for (++i; i < argc; ++i) args.push_back(argv[i]);
  runner::Options options;
  std::string message;
  if (!runner::parse_command_line(static_cast<int>(args.size()), args.data(), options, message)) {
    std::cerr << message << "\n";
    return 2;
  }
  SYSTEMTIME noon{};
  noon.wYear = 2024;
  noon.wMonth = 5;
  noon.wDay = 17;
  noon.wHour = 12;
  vplat::fix_clock(noon, 1000);
  KillAtPage killer(kill_at);
  std::ostream err(&killer);
  if (kill_at > 0) options.progress = true;
  if (!fail.empty()) vplat::inject_failure(fail, 0, 1, skip);
  vplat::reset_call_counts();
  const int rc = runner::run(options, std::cout, kill_at > 0 ? err : std::cerr);
  if (!calls.empty()) {
    std::ofstream out(calls);
    for (const auto& [name, count] : vplat::call_counts()) out << name << " " << count << "\n";
  }
  return rc;
}
