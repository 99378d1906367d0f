/*
 * Passes UDP datagrams between a local client and a connected agent socket, with one background
 * thread doing all the forwarding in serve(). The constructor sets up both sockets and port_
 * before it starts that thread, and the destructor raises stop_ and joins the thread before it
 * closes the sockets it uses. Held requests and the client's address are local to the thread, so
 * the atomics stop_ and requests_ are all that changes on both sides.
 */
#include "delay_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace tlx_testing {

DelayRelay::DelayRelay(const std::string& agent_address, std::uint16_t agent_port, std::chrono::milliseconds delay)
    : delay_(delay) {
  listen_fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  agent_fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // Each early return leaves port_ at 0, which ok() reports, and starts no thread; the destructor
  // still closes whatever was opened.
  if (listen_fd_ < 0 || agent_fd_ < 0) return;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof local;
  sockaddr_in agent{};
  agent.sin_family = AF_INET;
  agent.sin_port = htons(agent_port);
  // Port 0 in `local` lets the kernel choose, and getsockname reads the choice back. Connecting
  // agent_fd_ lets serve() use plain send and recv, and the kernel then drops datagrams from other
  // senders.
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&local), &len) != 0 ||
      inet_pton(AF_INET, agent_address.c_str(), &agent.sin_addr) != 1 ||
      connect(agent_fd_, reinterpret_cast<sockaddr*>(&agent), sizeof agent) != 0)
    return;
  port_ = ntohs(local.sin_port);
  thread_ = std::thread([this] { serve(); });
}

DelayRelay::~DelayRelay() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listen_fd_ >= 0) close(listen_fd_);
  if (agent_fd_ >= 0) close(agent_fd_);
}

void DelayRelay::serve() {
  using Clock = std::chrono::steady_clock;
  struct Held {
    Clock::time_point due;
    std::vector<std::uint8_t> bytes;
  };
  // The delay is the same for each request, so due times follow arrival order and the front is the
  // next one due.
  std::deque<Held> held;
  sockaddr_in client{};
  bool have_client = false;
  std::vector<std::uint8_t> buf(65536);
  while (!stop_) {
    const auto now = Clock::now();
    while (!held.empty() && held.front().due <= now) {
      send(agent_fd_, held.front().bytes.data(), held.front().bytes.size(), 0);
      held.pop_front();
    }
    int wait_ms = 20;
    if (!held.empty()) {
      // Rounded up, so 0.4 ms left waits 1 ms; cut down to 0 it would make the loop spin. The 20
      // ms cap bounds how long stop_ goes unnoticed.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(held.front().due - now).count();
      wait_ms = static_cast<int>(std::max<long long>(0, std::min<long long>(left, wait_ms)));
    }
    pollfd p[2] = {{listen_fd_, POLLIN, 0}, {agent_fd_, POLLIN, 0}};
    if (poll(p, 2, wait_ms) <= 0) continue;
    if (p[0].revents & POLLIN) {
      socklen_t len = sizeof client;
      const ssize_t n = recvfrom(listen_fd_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&client), &len);
      if (n >= 0) {
        have_client = true;
        ++requests_;
        held.push_back({Clock::now() + delay_, std::vector<std::uint8_t>(buf.begin(), buf.begin() + n)});
      }
    }
    if (p[1].revents & POLLIN) {
      const ssize_t n = recv(agent_fd_, buf.data(), buf.size(), 0);
      // `client` holds the sender of the latest request; before the first one there is nobody to
      // answer.
      if (n >= 0 && have_client)
        sendto(listen_fd_, buf.data(), static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&client),
               sizeof client);
    }
  }
}

}  // namespace tlx_testing
