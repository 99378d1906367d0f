/*
 * Runs snmpd as a child process for a test. Both start functions choose a listen address and go
 * through launch(), which stops any earlier agent, writes a configuration into a new temporary
 * directory, spawns snmpd and polls its log until it is up. pid_ and dir_ describe the one agent
 * an object can run, and stop() clears both. Failures come back as text that includes the agent's
 * log where there is one.
 */
#include "snmp_agent.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "process.h"

namespace tlx_testing {
namespace {

// snmpd's modules that would answer with this machine's own storage,
// devices, processes and software, and the SMUX listener.
constexpr const char* kHostModules =
    "-hrh_storage,hrh_filesys,hrSWInstalledTable,hrSWRunTable,hrSWRunPerfTable,hr_system,hr_device,"
    "hr_other,hr_proc,hr_network,hr_print,hr_disk,hr_partition,smux";

// A file that does not exist yet reads as empty, which launch() relies on while it waits for snmpd
// to create its log.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string write_config(const std::string& dir, const AgentConfig& c, const std::string& listen,
                         const std::string& source) {
  const std::string path = dir + "/snmpd.conf";
  std::ofstream out(path);
  out << "agentaddress " << listen << "\n";
  out << "rocommunity " << c.community << " " << source << "\n";
  out << "dontLogTCPWrappersConnects yes\n";
  if (!c.sys_object_id.empty()) out << "sysobjectid " << c.sys_object_id << "\n";
  if (!c.sys_name.empty()) out << "sysName " << c.sys_name << "\n";
  for (const AgentObject& o : c.objects) {
    out << "override " << o.oid << " " << o.type << " ";
    // Quotes keep a text with spaces together: the value my printer is written as "my printer". A
    // value starting with 0x stays bare so that snmpd reads it as bytes.
    if (o.type == "octet_str" && o.value.rfind("0x", 0) != 0)
      out << '"' << o.value << '"';
    else
      out << o.value;
    out << "\n";
  }
  // A file that could not be opened leaves the stream in a failed state, and the empty path tells
  // launch() so.
  return out ? path : std::string();
}

}  // namespace

std::uint16_t free_udp_port() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::uint16_t port = 0;
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  // The socket is closed so that the agent can bind the same number; the port is not reserved in
  // between.
  close(fd);
  return port;
}

SnmpAgent::~SnmpAgent() { stop(); }

std::string SnmpAgent::start(const AgentConfig& config) {
  std::string why;
  // Another program may take the port between the look-up and the agent's
  // bind: then the agent ends at once and another port is tried.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = free_udp_port();
    if (port_ == 0) return "no free UDP port on 127.0.0.1";
    why = launch(config, "udp:127.0.0.1:" + std::to_string(port_), "127.0.0.1", "");
    if (why.empty()) return why;
    // This text comes from snmpd's log, which launch() puts in its message. Only a taken port is
    // worth another attempt; a missing snmpd, for example, would fail the same way each time.
    if (why.find("Error opening specified endpoint") == std::string::npos) return why;
  }
  return why;
}

std::string SnmpAgent::start_in_namespace(const AgentConfig& config, const std::string& netns) {
  // The port is fixed here, so there is no retry with another one as in start().
  port_ = 161;
  return launch(config, "udp:161", "default", netns);
}

std::string SnmpAgent::launch(const AgentConfig& config, const std::string& listen, const std::string& source,
                              const std::string& netns) {
  stop();
  const std::string snmpd = find_program("snmpd");
  if (snmpd.empty()) return "snmpd is not installed (Debian package snmpd)";
  dir_ = make_temp_dir("qeltlx3-agent");
  if (dir_.empty()) return "cannot make a temporary directory for the agent";
  std::filesystem::create_directory(dir_ + "/persist");
  const std::string conf = write_config(dir_, config, listen, source);
  if (conf.empty()) return "cannot write the agent's configuration in " + dir_;
  const std::string log = dir_ + "/snmpd.log";

  std::vector<std::string> argv;
  // `ip netns exec` replaces itself with the given program, and -f keeps snmpd from going into the
  // background. pid_ is thus snmpd's own id in both cases, and stop() signals the right process.
  if (!netns.empty()) argv = {"ip", "netns", "exec", netns};
  const std::vector<std::string> agent = {snmpd, "-f", "-Lf", log, "-C", "-c", conf, "-p", dir_ + "/snmpd.pid",
                                          "-I", kHostModules};
  argv.insert(argv.end(), agent.begin(), agent.end());
  // No configuration, MIB or persistent state from outside the directory.
  const std::vector<std::string> env = {"SNMP_PERSISTENT_DIR=" + dir_ + "/persist", "SNMPCONFPATH=" + dir_,
                                        "MIBS=", "MIBDIRS=" + dir_};
  pid_ = spawn(argv, env, dir_ + "/stdout.txt");
  if (pid_ < 0) return "cannot start " + snmpd;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = read_file(log);
    // The version line in the log is taken as the sign that the agent is up.
    if (text.find("NET-SNMP version") != std::string::npos) return {};
    if (!still_running(pid_)) {
      // still_running() has already reaped the child, so the id must be forgotten: a later stop()
      // could otherwise signal a process that has since been given the same number.
      pid_ = -1;
      return "snmpd ended at start:\n" + text + read_file(dir_ + "/stdout.txt");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Read before stop(), which deletes the directory with both files.
  const std::string text = read_file(log) + read_file(dir_ + "/stdout.txt");
  stop();
  return "snmpd did not come up within 20 s:\n" + text;
}

void SnmpAgent::stop() {
  // The process goes first, so that it writes nothing into the directory during removal. A second
  // call does nothing, which lets launch() and the destructor call this in any state. The
  // error_code form of remove_all reports a failed removal without throwing.
  if (pid_ > 0) stop_process(pid_);
  pid_ = -1;
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    dir_.clear();
  }
}

}  // namespace tlx_testing
