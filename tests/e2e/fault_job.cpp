// vorl-fault-job: the print runner with a fault armed, for tests that print
// in processes of their own. It takes vorl-print's command line after its own
// options:
//
//   vorl-fault-job [--fail NAME --skip N] [--calls FILE] [--stops FILE]
//                  [--kill-at-page N] [--kill-at-call NAME N]
//                  [--calls-before-page N FILE] [--install-calls FILE]
//                  -- VORL-PRINT ARGUMENTS...
//
// --fail NAME --skip N  the stand-in call NAME fails once, after N calls of
//                       it have gone through
// --calls FILE          writes every stand-in call the process made, "name
//                       count" a line, when the runner returns
// --stops FILE          writes every stop point the process passed (the
//                       stand-in's places inside its changes of files and
//                       stores), as --calls writes the calls
// --kill-at-page N      the process kills itself (SIGKILL, nothing cleaned
//                       up) as page N starts
// --kill-at-call NAME N the process kills itself as the stand-in call NAME
//                       starts after N calls of it went through, or as it
//                       passes the stop point NAME after N passes; NAME "*"
//                       counts every stand-in call
// --calls-before-page N FILE
//                       writes the stand-in calls made before page N
//                       starts, as --calls writes them
// --install-calls FILE  only installs the package's printer into the
//                       machine, as the job would first, and writes the
//                       calls that made, as --calls writes them
//
// The clock stands still at one instant, so that two runs of one document
// write the same bytes. After the runner's messages it writes, for the fault
// when it fired, "vorl-fault-job: NAME failed with error E" (the error the
// failed call gave). The exit code is the runner's.
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "package.h"
#include "runner.h"
#include "vplat/fault.h"
#include "vplat/kernel.h"
#include "vplat/machine.h"

namespace {

void WriteCounts(const std::string& file, const std::vector<std::pair<std::string, unsigned long>>& counts) {
  std::ofstream out(file);
  for (const auto& [name, count] : counts) out << name << " " << count << "\n";
}

void WriteCalls(const std::string& file) { WriteCounts(file, vplat::call_counts()); }

std::string PageMark(int page) { return "printing page " + std::to_string(page) + " of "; }

// Standard error that watches the runner's word that a page starts: it
// kills the process as page `kill_at` starts, and writes the calls made
// before page `count_at` to `counts`. Other messages go on to standard
// error; the runner's progress lines only when nobody asked for them.
class PageWatch : public std::stringbuf {
 public:
  PageWatch(int kill_at, int count_at, std::string counts, bool show_progress)
      : kill_at_(kill_at), count_at_(count_at), counts_(std::move(counts)), show_progress_(show_progress) {}

 protected:
  int sync() override {
    const std::string text = str();
    str({});
    if (kill_at_ > 0 && text.find(PageMark(kill_at_)) != std::string::npos) ::raise(SIGKILL);
    if (count_at_ > 0 && text.find(PageMark(count_at_)) != std::string::npos) WriteCalls(counts_);
    if (show_progress_ || text.find("printing page ") == std::string::npos) std::cerr << text;
    return 0;
  }

 private:
  int kill_at_, count_at_;
  std::string counts_;
  bool show_progress_;
};

int usage() {
  std::cerr << "usage: vorl-fault-job [--fail NAME --skip N] [--calls FILE] [--stops FILE] [--kill-at-page N] "
               "[--kill-at-call NAME N] [--calls-before-page N FILE] [--install-calls FILE] -- "
               "VORL-PRINT ARGUMENTS...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string fail, calls, stops, calls_before, install_calls, kill_call;
  int skip = 0, kill_at = 0, count_at = 0;
  unsigned long kill_skip = 0;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") break;
    if (i + 1 >= argc) return usage();
    if (a == "--fail") fail = argv[++i];
    else if (a == "--skip") skip = std::atoi(argv[++i]);
    else if (a == "--calls") calls = argv[++i];
    else if (a == "--stops") stops = argv[++i];
    else if (a == "--kill-at-page") kill_at = std::atoi(argv[++i]);
    else if (a == "--install-calls") install_calls = argv[++i];
    else if (a == "--kill-at-call" && i + 2 < argc) {
      kill_call = argv[++i];
      kill_skip = std::strtoul(argv[++i], nullptr, 10);
    }
    else if (a == "--calls-before-page" && i + 2 < argc) {
      count_at = std::atoi(argv[++i]);
      calls_before = argv[++i];
    } else return usage();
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
  const bool watch = kill_at > 0 || count_at > 0;
  PageWatch watcher(kill_at, count_at, calls_before, options.progress || kill_at > 0);
  std::ostream err(&watcher);
  if (watch) options.progress = true;
  if (!fail.empty()) vplat::inject_failure(fail, 0, 1, skip);
  vplat::reset_call_counts();
  if (!kill_call.empty()) vplat::kill_at_call(kill_call == "*" ? "" : kill_call, kill_skip);
  if (!install_calls.empty()) {
    std::string error;
    const auto package = runner::read_package(options.package, error);
    const bool installed = package && vplat::open_machine(options.machine, &error) &&
                           runner::install_package(*package, error);
    WriteCalls(install_calls);
    if (!installed) std::cerr << "vorl-fault-job: " << error << "\n";
    return installed ? 0 : 1;
  }
  const int rc = runner::run(options, std::cout, watch ? err : std::cerr);
  // The runner's last lines end without a flush: the watch passes them on.
  if (watch) err.flush();
  if (!calls.empty()) WriteCalls(calls);
  if (!stops.empty()) WriteCounts(stops, vplat::stop_counts());
  for (const auto& [name, error] : vplat::fired_failures())
    std::cerr << "vorl-fault-job: " << name << " failed with error " << error << "\n";
  return rc;
}
