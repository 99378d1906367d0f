/*
 * Starts programs with fork and execve and reaps them with waitpid. spawn() resolves the program
 * through find_program() and returns at once; run_command() adds the waiting and collects the
 * output from a temporary file. Whoever calls spawn() directly owns the process id and has to reap
 * it through still_running() or stop_process().
 */
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tlx_testing {
namespace {

// The pointers refer into v's strings, so v must stay alive and unchanged until execve has used
// them. The closing null pointer ends the list.
std::vector<char*> as_argv(const std::vector<std::string>& v) {
  std::vector<char*> out;
  for (const std::string& s : v) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::string find_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // Added last, so PATH wins, yet programs in the sbin directories are found when an ordinary
  // user's PATH lacks them.
  path += ":/usr/sbin:/sbin:/usr/bin:/bin";
  std::stringstream ss(path);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    if (dir.empty()) continue;
    const std::string full = dir + "/" + name;
    if (access(full.c_str(), X_OK) == 0) return full;
  }
  return {};
}

std::string make_temp_dir(const std::string& prefix) {
  std::string base = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  std::string templ = base + "/" + prefix + "-XXXXXX";
  // mkdtemp writes the final name over the X characters, so it needs a writable, null-terminated
  // copy.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return {};
  return buf.data();
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& output_file) {
  const std::string program = find_program(argv.at(0));
  if (program.empty()) return -1;
  std::vector<std::string> args = argv;
  args[0] = program;
  auto cargv = as_argv(args);
  // The whole environment is built before fork: the child only execs.
  std::vector<std::string> environment = env;
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    const std::string key(*e, eq ? static_cast<std::size_t>(eq - *e) : std::strlen(*e));
    bool overridden = false;
    // The "=" is part of the comparison, so an inherited MIB is not taken for MIBS: "MIBS" differs
    // from "MIB=". An entry given in env replaces the inherited one.
    for (const std::string& o : env)
      if (o.compare(0, key.size() + 1, key + "=") == 0) overridden = true;
    if (!overridden) environment.push_back(*e);
  }
  auto cenv = as_argv(environment);
  const std::string out_path = output_file.empty() ? "/dev/null" : output_file;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  // Another thread may have held a lock, such as the allocator's, at the fork, and it would stay
  // locked here. The child therefore keeps to async-signal-safe calls.
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in >= 0) dup2(in, 0);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    execve(cargv[0], cargv.data(), cenv.data());
    // _exit leaves the parent's copied stdio buffers and exit handlers alone; run_command()
    // reports this case as exit code 127.
    _exit(127);
  }
  return pid;
}

CommandResult run_command(const std::vector<std::string>& argv) {
  CommandResult result;
  // A file, unlike a pipe, cannot fill up and block the child while the parent sits in waitpid.
  char name[] = "/tmp/qeltlx3-cmd-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return result;
  close(fd);
  const pid_t pid = spawn(argv, {}, name);
  if (pid > 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  }
  std::ifstream in(name);
  std::stringstream ss;
  ss << in.rdbuf();
  result.output = ss.str();
  unlink(name);
  return result;
}

bool still_running(pid_t pid) {
  if (pid <= 0) return false;
  int status = 0;
  // 0 means the child has not ended. Once this has returned false the id is reaped and may be
  // reused, so the caller should drop it.
  const pid_t r = waitpid(pid, &status, WNOHANG);
  return r == 0;
}

void stop_process(pid_t pid) {
  if (pid <= 0) return;
  if (!still_running(pid)) return;
  kill(pid, SIGTERM);
  // 250 rounds of 20 ms give the process about 5 s to end by itself. SIGKILL cannot be caught, so
  // the blocking wait after it is for a process that is bound to end.
  for (int i = 0; i < 250; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

}  // namespace tlx_testing
