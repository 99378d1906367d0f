// A scripted UDP responder on the loopback address: it records the requests
// it gets and answers each with the datagrams a test wrote by hand, from
// 127.0.0.1 or from further loopback addresses (127.0.0.2, ...) on the same
// port, so that a test can play several devices in a fixed order.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tlx_testing {

using Bytes = std::vector<std::uint8_t>;

struct FakeReply {
  Bytes bytes;
  int source = 0;  // 0: 127.0.0.1, n: 127.0.0.(n + 1)
};

class FakeAgent {
 public:
  // Gives the replies to one request.
  using Script = std::function<std::vector<FakeReply>(const Bytes& request)>;

  // Binds 127.0.0.1 and `extra_sources` further loopback addresses to one
  // free port and starts answering with `script`.
  FakeAgent(Script script, int extra_sources = 0);
  ~FakeAgent();
  FakeAgent(const FakeAgent&) = delete;
  FakeAgent& operator=(const FakeAgent&) = delete;

  bool ok() const { return port_ != 0; }
  std::uint16_t port() const { return port_; }
  std::uint32_t parameter2(std::uint32_t version_and_retries = 0) const {
    return (static_cast<std::uint32_t>(port_) << 16) | version_and_retries;
  }
  std::vector<Bytes> requests() const;

 private:
  void serve();

  Script script_;
  std::vector<int> fds_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex m_;
  std::vector<Bytes> requests_;
  std::thread thread_;
};

// The request id of an SNMP request (its fourth INTEGER-bearing field), read
// with a few fixed steps; 0 when the bytes do not have the expected shape.
std::int32_t request_id_of(const Bytes& request);

// The four bytes of a request id as BER content (the transport's ids always
// take four bytes).
Bytes id_bytes(std::int32_t id);

}  // namespace tlx_testing
