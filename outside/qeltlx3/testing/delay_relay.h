// A UDP relay between the transport and an agent that holds every request
// back for a fixed time, as a slow network would, and counts the requests
// that pass. It listens on 127.0.0.1 with a free port of the network
// namespace it is made in (a test makes it inside a namespace of its own)
// and sends on to the agent's address; answers go back at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace tlx_testing {

class DelayRelay {
 public:
  DelayRelay(const std::string& agent_address, std::uint16_t agent_port, std::chrono::milliseconds delay);
  ~DelayRelay();
  DelayRelay(const DelayRelay&) = delete;
  DelayRelay& operator=(const DelayRelay&) = delete;

  bool ok() const { return port_ != 0; }
  std::uint16_t port() const { return port_; }
  // Transport parameter 2 that reaches the agent through the relay.
  std::uint32_t parameter2(std::uint32_t version_and_retries = 0) const {
    return (static_cast<std::uint32_t>(port_) << 16) | version_and_retries;
  }
  // Requests passed on so far.
  int requests() const { return requests_; }
  void reset_count() { requests_ = 0; }

 private:
  void serve();

  int listen_fd_ = -1;
  int agent_fd_ = -1;
  std::uint16_t port_ = 0;
  std::chrono::milliseconds delay_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace tlx_testing
