// Print jobs in processes of their own (vorl-fault-job, the print runner
// with a fault armed) and what they leave in their machine.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vplat/spooler.h"

namespace vtest::e2e {

namespace fs = std::filesystem;

// The printer of the PCL package.
inline constexpr std::u16string_view kPrinter = u"Vorl C3550";

// A driver package of the build, the printer it adds, and whether the main
// job sets the README's overlays (driver settings of the PCL package).
struct Package {
  const char* file;
  std::u16string_view printer;
  bool overlays;
};
inline constexpr Package kPclPackage{VORL_PCL_PACKAGE, kPrinter, true};
inline constexpr Package kPsPackage{VORL_PS_PACKAGE, u"Orvo 7400 PS", false};

// How a job's process ended.
struct JobExit {
  bool exited = false;     // it returned from main
  int code = -1;           // its exit code, when it exited
  int signal = 0;          // the signal that ended it, when one did
  bool timed_out = false;  // it was still running at the deadline and was killed
  std::string messages;    // what it wrote to standard error

  std::string Describe() const;
};

// What vorl-fault-job does besides printing.
struct FaultOptions {
  std::string fail;          // a stand-in call to fail once ...
  unsigned long skip = 0;    // ... after this many calls of it went through
  fs::path calls;            // where to write the calls the process made
  fs::path stops;            // ... and the stop points it passed
  fs::path calls_before_page;  // ... and those it made before the first page
  int kill_at_page = 0;      // the process kills itself as this page starts
  fs::path install_calls;    // only install the printer, writing its calls here
  std::string kill_call;     // the process kills itself as this stand-in call ("*": any) starts, or as it
                             // passes the stop point of this name, ...
  unsigned long kill_skip = 0;  // ... after this many went through
  bool keep_spool = true;    // the printed job stays in the spool (--keep-spool)
  std::vector<std::string> settings;  // "name=value" job settings, each given with --set
};

// The main job: the sample document through a package (by default the PCL
// package with the overlays of the README's main job) into `machine`, its
// stream into `output`.
class SampleJob {
 public:
  SampleJob(fs::path machine, fs::path output, const Package& package = kPclPackage)
      : machine_(std::move(machine)), output_(std::move(output)), package_(&package) {}

  // Starts the job's process; its standard error goes to `messages`.
  pid_t Start(const FaultOptions& fault, const fs::path& messages) const;
  // Runs it to its end (killed after `timeout_s` seconds).
  JobExit Run(const FaultOptions& fault = {}, int timeout_s = 120) const;

  const fs::path& machine() const { return machine_; }
  const fs::path& output() const { return output_; }
  const Package& package() const { return *package_; }

 private:
  fs::path machine_, output_;
  const Package* package_;
};

// Starts a program (args[0]) with these arguments, its standard error going
// to `messages`; the environment is this process's, without the leak
// checker when `fail` names a call whose failure keeps what it was to free.
pid_t StartProcess(std::vector<std::string> args, const std::string& fail, const fs::path& messages);

// Waits for a started process (killed after `timeout_s` seconds).
JobExit Wait(pid_t pid, const fs::path& messages, int timeout_s);

// A file's bytes (empty when it cannot be read).
std::vector<std::uint8_t> ReadBytes(const fs::path& file);

// "name count" lines, as vorl-fault-job writes them.
std::vector<std::pair<std::string, unsigned long>> ReadCalls(const fs::path& file);

// The driver's temporary files anywhere on the machine's drive ("KVP"
// names) and files half installed ("*.installing").
std::vector<std::string> LeftoverFiles(const fs::path& machine);

// The spool jobs of a printer of the machine (the machine is opened for the
// question and closed again); a job's spool file by its id.
std::vector<vplat::SpoolJob> SpoolJobs(const fs::path& machine, std::u16string_view printer = kPrinter);
std::vector<std::uint8_t> SpoolBytes(const fs::path& machine, DWORD job);
// A finished job's spool file, as a path below the machine's folder.
std::optional<fs::path> SpoolFile(const fs::path& machine, DWORD job);

// The registrations of the driver's live temporary files.
std::vector<std::u16string> TempFileRegistrations(const fs::path& machine);

// A fresh directory for a test, removed again by the caller.
fs::path FreshDirectory(const std::string& name);

}  // namespace vtest::e2e
