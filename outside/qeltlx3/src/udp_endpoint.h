// UDP over IPv4: the target of an init operation (address, port, time-out,
// retries, SNMP version) and a socket that sends requests and waits for
// datagrams until a deadline.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "qeltlx3/qeltlx3.h"
#include "snmp_wire.h"

namespace tlx {

using Clock = std::chrono::steady_clock;

// Where and how requests go, from the arguments of an init operation.
struct Target {
  sockaddr_in address{};
  SnmpVersion version = SnmpVersion::kV1;
  std::chrono::milliseconds timeout{2000};
  unsigned retries = 0;
};

// Checks and reads the arguments of an init operation (see qeltlx3.h for the
// parameters). eUnavailable for IPX, eUnknown for another protocol,
// eInvalidArgument for a bad address, port or parameter.
NTlxResult::ECode make_target(const char* address, std::int32_t protocol, std::uint16_t port,
                              std::uint32_t parameter1, std::uint32_t parameter2, Target& out);

// Dotted text of an IPv4 address.
std::string address_text(const sockaddr_in& a);

// One UDP socket, closed with the object.
class UdpEndpoint {
 public:
  UdpEndpoint() = default;
  ~UdpEndpoint();
  UdpEndpoint(const UdpEndpoint&) = delete;
  UdpEndpoint& operator=(const UdpEndpoint&) = delete;

  // A socket that takes datagrams only from `peer` (a device read).
  NTlxResult::ECode open_connected(const sockaddr_in& peer);
  // A socket that may send to a broadcast address and takes datagrams from
  // any sender (a search).
  NTlxResult::ECode open_for_search();

  NTlxResult::ECode send(std::span<const std::uint8_t> bytes, const sockaddr_in* to = nullptr);

  // Waits for one datagram until `deadline`: eSuccess with its bytes (and
  // sender), eTimeout when none came. Refusals of a connected peer (nobody
  // listening) count as no answer.
  NTlxResult::ECode receive(Clock::time_point deadline, std::vector<std::uint8_t>& bytes,
                            sockaddr_in* from = nullptr);

 private:
  int fd_ = -1;
};

}  // namespace tlx
