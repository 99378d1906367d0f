// Print jobs in processes of their own and what they leave in their machine.
#include "job_runs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <thread>

#include "registry_keys.h"
#include "vplat/machine.h"
#include "vplat/windows.h"
#include "stream_read.h"

// Runs print jobs in child processes and reads what they leave behind. SampleJob::Run has Start
// turn the fault options into arguments, StartProcess spawns the program with its standard error
// sent to a messages file, and Wait reaps it, kills it if it outlives the deadline, and reads that
// same file into the JobExit. The remaining functions look into a machine's directory afterwards,
// either straight through the file system or with OpenMachine holding the machine open for one
// question. The environment declared here is what RunEnvironment copies for each child.
extern char** environ;

namespace vtest::e2e {
namespace {

// Calls whose failure keeps something unreleased, as the platform's would:
// a release that fails keeps what it was to free, and a failed lookup of a
// driver's disable entry leaves its globals to the process. The leak checker
// is off for those runs alone; every other run is checked for leaks.
constexpr std::string_view kReleaseCalls[] = {
    "GlobalFree",  "LocalFree",   "HeapFree",         "DeleteDC",          "DeleteObject",    "FreeLibrary",
    "ClosePrinter", "RegCloseKey", "EngFreeMem",      "EngDeleteSurface",  "EngDeletePalette", "EngDeletePath",
    "EngDeleteClip", "ReleaseDC",  "DestroyWindow",   "EngUnlockSurface", "HeapDestroy", "GetProcAddress",
};

// Names must match exactly. An empty name, as in a run without a fault, matches none, so such a
// run keeps its leak check.
bool ReleasesSomething(const std::string& call) {
  return std::find(std::begin(kReleaseCalls), std::end(kReleaseCalls), call) != std::end(kReleaseCalls);
}

// The environment of a run: this process's, without the leak checker for a
// failed release.
std::vector<std::string> RunEnvironment(const std::string& fail) {
  std::vector<std::string> env;
  bool asan_set = false;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (ReleasesSomething(fail) && entry.rfind("ASAN_OPTIONS=", 0) == 0) {
      // Appended to the inherited options, so the others stay in force and this one, coming last,
      // overrides an earlier detect_leaks.
      entry += ":detect_leaks=0";
      asan_set = true;
    }
    env.push_back(std::move(entry));
  }
  // Nothing was inherited to append to, so the variable is added whole.
  if (ReleasesSomething(fail) && !asan_set) env.push_back("ASAN_OPTIONS=detect_leaks=0");
  return env;
}

// The sample model's registry path, where the driver registers its live
// temporary files.
constexpr const WCHAR* kRegistrations = u"Software\\Hako Vimla\\KV RMQ Printer Driver\\TempFile";

// The README's main job: its overlays as --set arguments.
std::vector<std::string> OverlaySettings() {
  std::vector<std::string> out;
  // A file that cannot be opened gives no lines, and so an empty list rather than an error.
  std::ifstream in(VORL_SAMPLE_OVERLAYS);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    out.push_back("--set");
    out.push_back(line);
  }
  return out;
}

// The machine opened for a question and closed again.
class OpenMachine {
 public:
  explicit OpenMachine(const fs::path& root) { ok_ = vplat::open_machine(root); }
  ~OpenMachine() { vplat::close_machine(); }
  // A copy would close the machine a second time when it is destroyed.
  OpenMachine(const OpenMachine&) = delete;
  OpenMachine& operator=(const OpenMachine&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

}  // namespace

std::string JobExit::Describe() const {
  std::ostringstream s;
  // The deadline is asked about first, because Wait leaves `signal` at 0 for a process it killed
  // itself.
  if (timed_out) s << "still running at its deadline";
  else if (signal) s << "ended by signal " << signal;
  else s << "exit code " << code;
  if (!messages.empty()) s << "; its messages: " << messages;
  return s.str();
}

pid_t SampleJob::Start(const FaultOptions& fault, const fs::path& messages) const {
  // The program comes first, since StartProcess takes argv[0] as the path to run.
  std::vector<std::string> args = {VORL_FAULT_JOB};
  // The skip is passed only along with a call to fail: "--fail ReadFile --skip 2" lets two calls
  // through and fails the third.
  if (!fault.fail.empty()) args.insert(args.end(), {"--fail", fault.fail, "--skip", std::to_string(fault.skip)});
  if (!fault.calls.empty()) args.insert(args.end(), {"--calls", fault.calls.string()});
  if (!fault.stops.empty()) args.insert(args.end(), {"--stops", fault.stops.string()});
  if (!fault.calls_before_page.empty())
    args.insert(args.end(), {"--calls-before-page", "1", fault.calls_before_page.string()});
  if (fault.kill_at_page > 0) args.insert(args.end(), {"--kill-at-page", std::to_string(fault.kill_at_page)});
  if (!fault.install_calls.empty()) args.insert(args.end(), {"--install-calls", fault.install_calls.string()});
  if (!fault.kill_call.empty())
    args.insert(args.end(), {"--kill-at-call", fault.kill_call, std::to_string(fault.kill_skip)});
  // "--" parts the options of the fault program from those of the print job, so everything about
  // the fault must be added above it.
  args.insert(args.end(), {"--", "--package", package_->file, "--machine", machine_.string(), "--output",
                           output_.string()});
  // Printed jobs stay in the spool unless asked: most runs are judged by
  // what it holds.
  if (fault.keep_spool) args.push_back("--keep-spool");
  if (package_->overlays) {
    const auto overlays = OverlaySettings();
    args.insert(args.end(), overlays.begin(), overlays.end());
  }
  // The run's own settings follow the overlays, and the document comes after all options.
  for (const std::string& s : fault.settings) args.insert(args.end(), {"--set", s});
  args.push_back(VORL_SAMPLE_DOCUMENT);
  return StartProcess(args, fault.fail, messages);
}

// The arguments are taken by value because posix_spawn wants pointers to writable characters. The
// pointers in `argv` point into these strings, so `args` must not change once they are gathered.
pid_t StartProcess(std::vector<std::string> args, const std::string& fail, const fs::path& messages) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // The file is emptied at each start, so messages of an earlier run with the same output path do
  // not mix with the new ones.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> env = RunEnvironment(fail);
  std::vector<char*> envp;
  // Gathered only once `env` is complete, as a vector that grows may move its strings and leave
  // the pointers dangling.
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns an error number instead of setting errno, and `pid` is unspecified after a
  // failure; it is set back to -1, which Run tests for.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

JobExit SampleJob::Run(const FaultOptions& fault, int timeout_s) const {
  // Named after the output, as in "job.prn.messages", so jobs with different outputs do not share
  // a messages file.
  const fs::path messages = output_.string() + ".messages";
  const pid_t pid = Start(fault, messages);
  if (pid < 0) {
    JobExit e;
    e.messages = "could not be started";
    return e;
  }
  return Wait(pid, messages, timeout_s);
}

JobExit Wait(pid_t pid, const fs::path& messages, int timeout_s) {
  JobExit e;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  int status = 0;
  // Blocks on the process's descriptor rather than polling: thousands of
  // short runs would otherwise each idle for part of a polling pause.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  for (auto pause = std::chrono::milliseconds(1);;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    // waitpid fails when the process is not a child of this one or was already reaped. There is no
    // status to read then, so the result goes back without exit code or messages.
    if (r < 0) {
      if (pidfd >= 0) ::close(pidfd);
      return e;
    }
    const auto now = std::chrono::steady_clock::now();
    // Tested after waitpid, so a process that has already ended counts as finished even when the
    // deadline has passed.
    if (now >= deadline) {
      e.timed_out = true;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    // A negative descriptor means the system call failed, for instance on a kernel that lacks it;
    // the loop then sleeps between looks instead.
    if (pidfd >= 0) {
      // The descriptor becomes readable when the process ends. The time left is cut to whole
      // milliseconds, so 1 is added to keep the last fraction from becoming a poll of 0 that
      // spins. The cap of 60 seconds keeps the value within an int; a longer wait goes round the
      // loop again.
      pollfd p{pidfd, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
      ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60'000)));
    } else {
      std::this_thread::sleep_for(pause);
      // The pauses run 1, 2, 4, 8, 16 and then 20 milliseconds, so short jobs are noticed soon and
      // long ones cost little.
      pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  if (WIFEXITED(status)) {
    // A process may still exit by itself between the deadline and the kill; it counts as timed out
    // all the same.
    e.exited = !e.timed_out;
    e.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // After a timeout the signal is this function's own SIGKILL, so it is not reported as the
    // job's.
    e.signal = e.timed_out ? 0 : WTERMSIG(status);
  }
  // Read only after the process was reaped, when all it wrote is in the file.
  const auto bytes = ReadBytes(messages);
  e.messages.assign(bytes.begin(), bytes.end());
  return e;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return vtest::ReadAllBytes(in);
}

std::vector<std::pair<std::string, unsigned long>> ReadCalls(const fs::path& file) {
  // Pairs are split at white space, and reading stops at the first one that does not parse. A
  // missing file gives an empty list.
  std::vector<std::pair<std::string, unsigned long>> out;
  std::ifstream in(file);
  std::string name;
  unsigned long count = 0;
  while (in >> name >> count) out.emplace_back(name, count);
  return out;
}

std::vector<std::string> LeftoverFiles(const fs::path& machine) {
  std::vector<std::string> out;
  std::error_code ec;
  // The error code keeps the walk from throwing: a machine without drive_c gives an empty list,
  // and an error midway ends the walk with what was found so far.
  for (fs::recursive_directory_iterator it(machine / "drive_c", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const bool driver_temp = name.size() >= 3 && (name.compare(0, 3, "KVP") == 0 || name.compare(0, 3, "kvp") == 0);
    // The suffix has 11 characters. Asking for more than that requires a name before it and keeps
    // the subtraction from wrapping below zero.
    const bool half_installed = name.size() > 11 && name.compare(name.size() - 11, 11, ".installing") == 0;
    // The kind of entry is not tested, so directories with such names are listed too.
    if (driver_temp || half_installed) out.push_back(it->path().lexically_relative(machine).string());
  }
  return out;
}

std::vector<vplat::SpoolJob> SpoolJobs(const fs::path& machine, std::u16string_view printer) {
  OpenMachine open(machine);
  // A machine that cannot be opened gives the same empty list as one without jobs.
  return open.ok() ? vplat::spool_jobs(printer) : std::vector<vplat::SpoolJob>{};
}

std::vector<std::uint8_t> SpoolBytes(const fs::path& machine, DWORD job) {
  // SpoolFile has closed the machine again by the time it returns, so the bytes are read straight
  // from the disk.
  const auto file = SpoolFile(machine, job);
  return file ? ReadBytes(machine / *file) : std::vector<std::uint8_t>{};
}

std::optional<fs::path> SpoolFile(const fs::path& machine, DWORD job) {
  OpenMachine open(machine);
  const auto file = open.ok() ? vplat::spool_file_of_job(job) : std::nullopt;
  if (!file) return std::nullopt;
  return fs::relative(*file, machine);
}

std::vector<std::u16string> TempFileRegistrations(const fs::path& machine) {
  OpenMachine open(machine);
  if (!open.ok()) return {};
  return vplat::testing::SubkeyNames(HKEY_LOCAL_MACHINE, kRegistrations);
}

fs::path FreshDirectory(const std::string& name) {
  // The process id keeps test programs that run side by side apart, and `name` does so for the
  // tests within one.
  const fs::path dir = fs::temp_directory_path() / ("vorl_e2e_" + std::to_string(::getpid()) + "_" + name);
  std::error_code ec;
  // An error here is ignored, since usually there is nothing to remove; create_directories below
  // throws if the directory cannot be made.
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  return dir;
}

}  // namespace vtest::e2e
