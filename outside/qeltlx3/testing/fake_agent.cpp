/*
 * Plays an agent from a background thread: serve() takes a datagram on the first socket, records
 * it, hands it to the script and sends the replies the script returns. The sockets are all bound
 * before the thread starts and closed after it is joined, so fds_ needs no lock. The mutex guards
 * requests_, which the test's thread reads while serve() appends. Two free functions read and
 * write the request id so that a script can echo it.
 */
#include "fake_agent.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tlx_testing {
namespace {

// Takes host and port in host byte order. Port 0 lets the kernel choose, and `bound`, when given,
// receives the number. Returns -1 on failure with the socket closed.
int bind_loopback(std::uint32_t host, std::uint16_t port, std::uint16_t* bound) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(host);
  a.sin_port = htons(port);
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  if (bound) *bound = ntohs(a.sin_port);
  return fd;
}

}  // namespace

FakeAgent::FakeAgent(Script script, int extra_sources) : script_(std::move(script)) {
  std::uint16_t port = 0;
  const int main_fd = bind_loopback(INADDR_LOOPBACK, 0, &port);
  if (main_fd < 0) return;
  fds_.push_back(main_fd);
  for (int i = 0; i < extra_sources; ++i) {
    const int fd = bind_loopback(INADDR_LOOPBACK + 1 + static_cast<std::uint32_t>(i), port, nullptr);
    if (fd < 0) {
      for (int f : fds_) close(f);
      fds_.clear();
      return;
    }
    fds_.push_back(fd);
  }
  port_ = port;
  thread_ = std::thread([this] { serve(); });
}

FakeAgent::~FakeAgent() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  for (int f : fds_) close(f);
}

std::vector<Bytes> FakeAgent::requests() const {
  std::lock_guard g(m_);
  return requests_;
}

void FakeAgent::serve() {
  Bytes buf(65536);
  while (!stop_) {
    pollfd p{fds_[0], POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = recvfrom(fds_[0], buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) continue;
    Bytes request(buf.begin(), buf.begin() + n);
    {
      // The lock ends before the script runs, so a script may itself call requests() and will find
      // the current request in it.
      std::lock_guard g(m_);
      requests_.push_back(request);
    }
    for (const FakeReply& r : script_(request)) {
      // With one extra source, 0 and 1 are valid; a reply naming another source is skipped.
      if (r.source < 0 || static_cast<std::size_t>(r.source) >= fds_.size()) continue;
      sendto(fds_[static_cast<std::size_t>(r.source)], r.bytes.data(), r.bytes.size(), 0,
             reinterpret_cast<sockaddr*>(&from), sizeof from);
    }
  }
}

std::int32_t request_id_of(const Bytes& q) {
  // 30 L | 02 01 v | 04 n community | Ax L | 02 04 id
  std::size_t i = 0;
  // Steps over a tag and its length field, not the content: 30 29 moves 2 bytes, while 30 82 01 0A
  // moves 2 + 2 = 4. The bounds check keeps i within q.
  auto skip_header = [&](std::uint8_t tag) -> bool {
    if (i + 2 > q.size() || q[i] != tag) return false;
    i += (q[i + 1] & 0x80) ? 2 + (q[i + 1] & 0x7F) : 2;
    return i <= q.size();
  };
  if (!skip_header(0x30)) return 0;
  if (i + 3 > q.size() || q[i] != 0x02) return 0;
  i += 2 + q[i + 1];
  if (i + 2 > q.size() || q[i] != 0x04) return 0;
  i += 2 + q[i + 1];
  // Accepts the tags A0 to AF, so the kind of request does not matter.
  if (i + 2 > q.size() || (q[i] & 0xF0) != 0xA0) return 0;
  if (!skip_header(q[i])) return 0;
  if (i + 6 > q.size() || q[i] != 0x02 || q[i + 1] != 0x04) return 0;
  // 00 00 01 02 gives 258. Building the value unsigned keeps the shifts defined when the top bit
  // is set: FF FF FF FE gives -2.
  return static_cast<std::int32_t>((std::uint32_t{q[i + 2]} << 24) | (std::uint32_t{q[i + 3]} << 16) |
                                   (std::uint32_t{q[i + 4]} << 8) | q[i + 5]);
}

// The inverse of the last step of request_id_of(), high byte first: 258 becomes 00 00 01 02.
Bytes id_bytes(std::int32_t id) {
  const auto u = static_cast<std::uint32_t>(id);
  return {static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 8),
          static_cast<std::uint8_t>(u)};
}

}  // namespace tlx_testing
