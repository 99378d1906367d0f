// A real SNMP agent for tests: net-snmp's snmpd with a configuration of the
// test's own, on 127.0.0.1 with a free high port (or inside a network
// namespace the test made). Everything it keeps lives in its own temporary
// directory; the host's own resource tables are switched off, so the agent
// answers only what the configuration says. Stopped by its process id.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tlx_testing {

// One object the agent answers: snmpd's `override` line (types "integer",
// "uinteger", "counter", "octet_str" (a value "0x0102" gives bytes),
// "object_id").
struct AgentObject {
  std::string oid;
  std::string type;
  std::string value;
};

struct AgentConfig {
  std::string community = "public";
  std::string sys_object_id;  // empty: the agent's own
  std::string sys_name;       // empty: none set
  std::vector<AgentObject> objects;
};

class SnmpAgent {
 public:
  SnmpAgent() = default;
  ~SnmpAgent();
  SnmpAgent(const SnmpAgent&) = delete;
  SnmpAgent& operator=(const SnmpAgent&) = delete;

  // Starts the agent on 127.0.0.1 and a free port. Empty on success, else
  // what went wrong (with the agent's log).
  std::string start(const AgentConfig& config);
  // Starts the agent inside network namespace `netns`, listening on UDP port
  // 161 of every address there (so that it hears broadcasts).
  std::string start_in_namespace(const AgentConfig& config, const std::string& netns);
  void stop();

  std::uint16_t port() const { return port_; }
  // Transport parameter 2 that reaches this agent: its port in bits 16-31.
  std::uint32_t parameter2(std::uint32_t version_and_retries = 0) const {
    return (static_cast<std::uint32_t>(port_) << 16) | version_and_retries;
  }
  const std::string& directory() const { return dir_; }

 private:
  std::string launch(const AgentConfig& config, const std::string& listen, const std::string& source,
                     const std::string& netns);

  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  std::string dir_;
};

// A UDP port of 127.0.0.1 that nobody uses right now (0 when none was found).
std::uint16_t free_udp_port();

}  // namespace tlx_testing
