/*
 * Builds and removes network namespaces by running the ip program, and moves a thread between them
 * with setns. create() notes each namespace in made_ as soon as it exists, so the destructor also
 * cleans up after a create() that failed halfway. Errors travel as text, with an empty string for
 * success.
 */
#include "net_lab.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "process.h"

namespace tlx_testing {
namespace {

// The process id keeps the names of different test processes apart. Two labs in one process would
// ask for the same names, so only one may exist at a time.
std::string base_name() { return "qtlx" + std::to_string(getpid()); }

std::string run(const std::vector<std::string>& argv) {
  const CommandResult r = run_command(argv);
  if (r.exit_code == 0) return {};
  std::string cmd;
  for (const std::string& a : argv) cmd += a + " ";
  return cmd + "failed: " + r.output;
}

}  // namespace

std::string NetLab::unavailable_reason() {
  if (geteuid() != 0) return "network namespaces need root (CAP_NET_ADMIN)";
  if (find_program("ip").empty()) return "the ip program (Debian package iproute2) is missing";
  // Root alone may not be enough, for instance in a restricted container, so a namespace is made
  // and deleted as a trial. Its suffix differs from those create() uses.
  const std::string probe = base_name() + "chk";
  const CommandResult r = run_command({"ip", "netns", "add", probe});
  if (r.exit_code != 0) return "cannot make a network namespace here: " + r.output;
  run_command({"ip", "netns", "del", probe});
  return {};
}

std::string NetLab::create(int hosts) {
  const std::string base = base_name();
  probe_ = base + "p";
  std::string e;
  if (!(e = run({"ip", "netns", "add", probe_})).empty()) return e;
  made_.push_back(probe_);
  const std::vector<std::vector<std::string>> probe_side = {
      {"ip", "-n", probe_, "link", "set", "lo", "up"},
      {"ip", "-n", probe_, "link", "add", "br0", "type", "bridge"},
      {"ip", "-n", probe_, "addr", "add", "198.51.100.1/24", "dev", "br0"},
      {"ip", "-n", probe_, "link", "set", "br0", "up"},
      {"ip", "-n", probe_, "route", "add", "default", "dev", "br0"},
  };
  for (const auto& cmd : probe_side)
    if (!(e = run(cmd)).empty()) return e;

  for (int i = 0; i < hosts; ++i) {
    const std::string host = base + "h" + std::to_string(i);
    const std::string port = "v" + std::to_string(i);
    if (!(e = run({"ip", "netns", "add", host})).empty()) return e;
    made_.push_back(host);
    hosts_.push_back(host);
    const std::vector<std::vector<std::string>> cmds = {
        {"ip", "-n", host, "link", "set", "lo", "up"},
        {"ip", "-n", probe_, "link", "add", port, "type", "veth", "peer", "name", "eth0", "netns", host},
        {"ip", "-n", probe_, "link", "set", port, "master", "br0"},
        {"ip", "-n", probe_, "link", "set", port, "up"},
        {"ip", "-n", host, "addr", "add", host_address(i) + "/24", "dev", "eth0"},
        {"ip", "-n", host, "link", "set", "eth0", "up"},
    };
    for (const auto& cmd : cmds)
      if (!(e = run(cmd)).empty()) return e;
  }
  return {};
}

NetLab::~NetLab() {
  // Hosts go before the probe side. Results are ignored, as a destructor has no way to report
  // them.
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) run_command({"ip", "netns", "del", *it});
}

NetnsScope::NetnsScope(const std::string& name) {
  // This descriptor is the way back to the thread's first namespace. setns moves only the calling
  // thread, so the scope must be destroyed on the thread that made it.
  original_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  const std::string path = "/run/netns/" + name;
  const int target = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (original_ < 0 || target < 0) {
    error_ = "cannot open " + path + ": " + std::strerror(errno);
  } else if (setns(target, CLONE_NEWNET) != 0) {
    error_ = "cannot enter " + name + ": " + std::strerror(errno);
  }
  if (target >= 0) close(target);
}

NetnsScope::~NetnsScope() {
  if (original_ >= 0) {
    // A set error_ means the move never happened, so there is nothing to undo.
    if (error_.empty()) setns(original_, CLONE_NEWNET);
    close(original_);
  }
}

}  // namespace tlx_testing
