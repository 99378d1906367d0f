/*
 * Turns the packed arguments of an init operation into a Target, and moves datagrams through one
 * IPv4 UDP socket. An endpoint is opened once, either connected to one peer or for searching, and
 * the first open decides its mode for life. After that, send passes one datagram to the kernel and
 * receive polls until a datagram arrives or the deadline passes. Sending or receiving before an
 * open answers eNotInitialized.
 */
#include "udp_endpoint.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tlx {
namespace {

constexpr std::uint32_t kDefaultTimeoutMs = 2000;
// Longer requested time-outs are cut to this value, not refused.
constexpr std::uint32_t kMaxTimeoutMs = 60000;

// Strict dotted quad: four decimal parts of 1 to 3 digits, each at most 255.
bool parse_ipv4(const char* text, in_addr& out) {
  std::uint32_t value = 0;
  const char* p = text;
  for (int part = 0; part < 4; ++part) {
    // The dot is consumed by the test itself, so p stands on the first digit of the next part.
    if (part > 0 && *p++ != '.') return false;
    int digits = 0;
    unsigned v = 0;
    // Reading stops after four digits, which keeps v small and still lets the check below refuse a
    // part such as "0001".
    while (*p >= '0' && *p <= '9' && digits < 4) {
      v = v * 10 + static_cast<unsigned>(*p - '0');
      ++p;
      ++digits;
    }
    if (digits == 0 || digits > 3 || v > 255) return false;
    value = (value << 8) | v;
  }
  if (*p != '\0') return false;
  out.s_addr = htonl(value);
  return true;
}

}  // namespace

NTlxResult::ECode make_target(const char* address, std::int32_t protocol, std::uint16_t port,
                              std::uint32_t parameter1, std::uint32_t parameter2, Target& out) {
  if (!address) return NTlxResult::eInvalidArgument;
  if (protocol == ITlxNetworkAddress::eIPX) return NTlxResult::eUnavailable;
  if (protocol != ITlxNetworkAddress::eIP) return NTlxResult::eUnknown;

  Target t;
  t.address.sin_family = AF_INET;
  if (!parse_ipv4(address, t.address.sin_addr)) return NTlxResult::eInvalidArgument;
  const std::uint32_t host = ntohl(t.address.sin_addr.s_addr);
  const bool loopback = (host >> 24) == 127;

  // parameter2 is packed: bits 0 to 7 hold the retries, 8 to 15 the version, 16 to 31 an agent
  // port. 0x27110102 means port 10001, v2c and 2 retries.
  const std::uint32_t wire_version = (parameter2 >> 8) & 0xFF;
  if (wire_version == 0)
    t.version = SnmpVersion::kV1;
  else if (wire_version == 1)
    t.version = SnmpVersion::kV2c;
  else
    return NTlxResult::eInvalidArgument;
  t.retries = parameter2 & 0xFF;

  const std::uint16_t agent_port = static_cast<std::uint16_t>(parameter2 >> 16);
  if (agent_port != 0) {
    // A port of the caller's choice only reaches this machine's own agents.
    if (!loopback) return NTlxResult::eInvalidArgument;
    port = agent_port;
  }
  // Checked after the override, so a zero port argument is accepted when parameter2 supplies one.
  if (port == 0) return NTlxResult::eInvalidArgument;
  t.address.sin_port = htons(port);

  const std::uint32_t ms = parameter1 == 0 ? kDefaultTimeoutMs : std::min(parameter1, kMaxTimeoutMs);
  t.timeout = std::chrono::milliseconds(ms);
  // Written only here, so a refused argument leaves the caller's target as it was.
  out = t;
  return NTlxResult::eSuccess;
}

std::string address_text(const sockaddr_in& a) {
  char buf[INET_ADDRSTRLEN] = {};
  if (!inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf)) return {};
  return buf;
}

UdpEndpoint::~UdpEndpoint() {
  if (fd_ >= 0) ::close(fd_);
}

NTlxResult::ECode UdpEndpoint::open_connected(const sockaddr_in& peer) {
  // An open endpoint keeps its socket and its first peer; a different peer passed here is ignored.
  // Use a new endpoint for another device.
  if (fd_ >= 0) return NTlxResult::eSuccess;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return NTlxResult::eNetwork;
  // On a UDP socket this sends nothing. It fixes the destination, makes the kernel drop datagrams
  // from other senders, and lets a refusal by the peer show up as ECONNREFUSED.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
    ::close(fd);
    return NTlxResult::eNetwork;
  }
  fd_ = fd;
  return NTlxResult::eSuccess;
}

NTlxResult::ECode UdpEndpoint::open_for_search() {
  if (fd_ >= 0) return NTlxResult::eSuccess;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return NTlxResult::eNetwork;
  const int on = 1;
  // Without this option the kernel refuses to send to a broadcast address.
  if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
    ::close(fd);
    return NTlxResult::eNetwork;
  }
  fd_ = fd;
  return NTlxResult::eSuccess;
}

// Leave `to` null on a connected endpoint; a search endpoint has no peer and needs an address each
// time.
NTlxResult::ECode UdpEndpoint::send(std::span<const std::uint8_t> bytes, const sockaddr_in* to) {
  if (fd_ < 0) return NTlxResult::eNotInitialized;
  ssize_t n;
  do {
    n = to ? ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(to), sizeof *to)
           : ::send(fd_, bytes.data(), bytes.size(), 0);
  } while (n < 0 && errno == EINTR);
  // A refusal left over from an earlier request to a silent peer is not a
  // failure of this one.
  if (n < 0 && errno == ECONNREFUSED && !to)
    n = ::send(fd_, bytes.data(), bytes.size(), 0);
  return n == static_cast<ssize_t>(bytes.size()) ? NTlxResult::eSuccess : NTlxResult::eNetwork;
}

NTlxResult::ECode UdpEndpoint::receive(Clock::time_point deadline, std::vector<std::uint8_t>& bytes,
                                       sockaddr_in* from) {
  if (fd_ < 0) return NTlxResult::eNotInitialized;
  // The extra byte makes an oversized datagram show as more than kMaxDatagram instead of being cut
  // to fit. The vector keeps this size on time-out or error, so read it only after eSuccess.
  bytes.resize(kMaxDatagram + 1);
  while (true) {
    const auto now = Clock::now();
    if (now >= deadline) return NTlxResult::eTimeout;
    // The cast drops fractions of a millisecond. With 0.4 ms left it gives 0 and poll would spin;
    // adding 1 makes it wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
    pollfd p{fd_, POLLIN, 0};
    // The cap keeps the value within int; a longer wait simply goes round the loop again.
    const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60000)));
    if (r < 0) {
      if (errno == EINTR) continue;
      return NTlxResult::eNetwork;
    }
    if (r == 0) continue;  // the loop head decides whether the deadline passed
    sockaddr_in sender{};
    socklen_t len = sizeof sender;
    // poll can report a datagram that the kernel then discards, for instance for a bad checksum.
    // MSG_DONTWAIT returns EAGAIN then, instead of blocking past the deadline.
    const ssize_t n = ::recvfrom(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&sender), &len);
    if (n < 0) {
      // None of these ends the wait: even after a refusal the loop goes on until the deadline, so
      // an agent that comes up late can still answer.
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNREFUSED) continue;
      return NTlxResult::eNetwork;
    }
    if (static_cast<std::size_t>(n) > kMaxDatagram) continue;  // cannot be a datagram we read
    // An empty datagram is also a success and leaves bytes empty.
    bytes.resize(static_cast<std::size_t>(n));
    if (from) *from = sender;
    return NTlxResult::eSuccess;
  }
}

}  // namespace tlx
