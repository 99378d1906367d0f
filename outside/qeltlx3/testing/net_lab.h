// A small network of the test's own, for broadcast searches: network
// namespaces joined by veth pairs to a bridge, so that a broadcast never
// reaches the machine's real interfaces.
//
//   probe side (namespace "<base>p"): bridge br0 198.51.100.1/24, default route
//   host i     (namespace "<base>h<i>"): eth0 198.51.100.(2 + i)/24
//
// Needs root with CAP_NET_ADMIN and the ip program; `unavailable_reason` says
// why a test has to be skipped.
#pragma once

#include <string>
#include <vector>

namespace tlx_testing {

class NetLab {
 public:
  NetLab() = default;
  ~NetLab();
  NetLab(const NetLab&) = delete;
  NetLab& operator=(const NetLab&) = delete;

  // Empty when namespaces can be made here, else why not.
  static std::string unavailable_reason();

  // Makes the probe side and `hosts` hosts. Empty on success, else the
  // command that failed with its output.
  std::string create(int hosts);

  const std::string& probe_namespace() const { return probe_; }
  const std::string& host_namespace(int i) const { return hosts_.at(static_cast<std::size_t>(i)); }
  static std::string host_address(int i) { return "198.51.100." + std::to_string(2 + i); }

 private:
  std::string probe_;
  std::vector<std::string> hosts_;
  std::vector<std::string> made_;  // namespaces to delete
};

// Moves the calling thread into a network namespace until destroyed. Sockets
// made meanwhile stay in that namespace.
class NetnsScope {
 public:
  explicit NetnsScope(const std::string& name);
  ~NetnsScope();
  NetnsScope(const NetnsScope&) = delete;
  NetnsScope& operator=(const NetnsScope&) = delete;

  const std::string& error() const { return error_; }

 private:
  int original_ = -1;
  std::string error_;
};

}  // namespace tlx_testing
