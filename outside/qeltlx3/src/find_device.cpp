// The discovery object: one GET-NEXT request to an address (normally the
// broadcast address), answers collected from every device that replies.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "cells.h"
#include "snmp_request.h"
#include "transport_internal.h"
#include "udp_endpoint.h"

namespace tlx {
namespace {

constexpr std::size_t kMaxObjects = 16;
constexpr std::size_t kMaxResponders = 1024;

// One device's answer. `values_` has one cell per requested object in the order added, so the
// index from add_oid_string also selects the value here.
class Response final : public ITlxResponse {
 public:
  const char* get_address() const override { return address_.c_str(); }
  const ITlxCell* get_value(int index) const override {
    if (index < 0 || static_cast<std::size_t>(index) >= values_.size()) return nullptr;
    return &values_[static_cast<std::size_t>(index)];
  }

  // Kept as received, in network byte order, since it serves just to tell devices apart.
  std::uint32_t raw_address = 0;
  std::string address_;
  std::vector<Cell> values_;
};

// Owns the responses: pointers from get_response, and the address text and cells reached through
// them, end with release().
class ResponseList final : public ITlxResponseList {
 public:
  void release() override { delete this; }
  int get_count() const override { return static_cast<int>(responses_.size()); }
  const ITlxResponse* get_response(int index) const override {
    if (index < 0 || static_cast<std::size_t>(index) >= responses_.size()) return nullptr;
    return &responses_[static_cast<std::size_t>(index)];
  }

  std::vector<Response> responses_;
};

// Needs a successful init and at least one add_oid_string before send_broad_cast. The community
// may be set before or after init, as it is read when the request is built. The objects stay in
// place for later searches.
class FindDevice final : public ITlxFindDeviceSnmp {
 public:
  void release() override { delete this; }

  // The operations: no exception leaves the library.
  NTlxResult::ECode set_community(const char* community) override {
    return guarded([&] { return do_set_community(community); });
  }
  NTlxResult::ECode add_oid_string(const char* oid, std::int32_t* index) override {
    return guarded([&] { return do_add_oid_string(oid, index); });
  }
  NTlxResult::ECode send_broad_cast(ITlxResponseList** responses) override {
    return guarded([&] { return do_send_broad_cast(responses); });
  }

  NTlxResult::ECode do_set_community(const char* community) {
    if (NTlxResult::ECode f = injected("ITlxFindDeviceSnmp::set_community")) return f;
    // The null test has to come first, as strlen needs a string.
    if (!community || std::strlen(community) > 255) return NTlxResult::eInvalidArgument;
    community_ = community;
    return NTlxResult::eSuccess;
  }

  NTlxResult::ECode init(const char* address, ITlxNetworkAddress::EProtocol protocol, std::uint16_t port,
                         std::uint32_t parameter1, std::uint32_t parameter2, std::uint32_t) override {
    if (NTlxResult::ECode f = injected("ITlxFindDeviceSnmp::init")) return f;
    // Filled aside, so a refused address leaves the target of an earlier init in force.
    Target t;
    const NTlxResult::ECode rc = make_target(address, protocol, port, parameter1, parameter2, t);
    if (rc != NTlxResult::eSuccess) return rc;
    target_ = t;
    return NTlxResult::eSuccess;
  }

  NTlxResult::ECode do_add_oid_string(const char* oid, std::int32_t* index) {
    if (NTlxResult::ECode f = injected("ITlxFindDeviceSnmp::add_oid_string")) return f;
    Oid name;
    if (!oid || !parse_oid(oid, name)) return NTlxResult::eInvalidArgument;
    // Tested before the push, so 16 names are accepted and the 17th gives eOutOfRange.
    if (objects_.size() == kMaxObjects) return NTlxResult::eOutOfRange;
    // Before the push the size equals the new object's index: 0 for the first.
    if (index) *index = static_cast<std::int32_t>(objects_.size());
    objects_.push_back(std::move(name));
    return NTlxResult::eSuccess;
  }

  // Waits out the full time-out of every try, because the number of answers is not known
  // beforehand: 2 retries and a time-out of one second take about three seconds. Silence is no
  // error, so success can come with an empty list.
  NTlxResult::ECode do_send_broad_cast(ITlxResponseList** responses) {
    if (NTlxResult::ECode f = injected("ITlxFindDeviceSnmp::send_broad_cast")) return f;
    if (!responses) return NTlxResult::eInvalidArgument;
    *responses = nullptr;
    if (!target_) return NTlxResult::eNotInitialized;
    if (objects_.empty()) return NTlxResult::eInvalidArgument;

    UdpEndpoint endpoint;
    NTlxResult::ECode rc = endpoint.open_for_search();
    if (rc != NTlxResult::eSuccess) return rc;
    // All tries share this id, so a device may answer several times; take_answer keeps its first
    // usable answer.
    const std::int32_t id = next_request_id();
    std::vector<std::uint8_t> request;
    rc = encode_request(target_->version, community_, PduType::kGetNextRequest, id, objects_, request);
    if (rc != NTlxResult::eSuccess) return rc;

    struct Release {
      void operator()(ResponseList* p) const { p->release(); }
    };
    // Frees the list on each early return below; at the end, ownership passes to the caller.
    std::unique_ptr<ResponseList, Release> list(new (std::nothrow) ResponseList());
    if (!list) return NTlxResult::eOutOfMemory;
    std::vector<std::uint8_t> datagram;
    for (unsigned attempt = 0; attempt <= target_->retries; ++attempt) {
      rc = endpoint.send(request, &target_->address);
      if (rc != NTlxResult::eSuccess) return rc;
      // Every device that hears the request may answer: collect until the
      // time-out of this try.
      const auto deadline = Clock::now() + target_->timeout;
      while (true) {
        sockaddr_in from{};
        rc = endpoint.receive(deadline, datagram, &from);
        if (rc == NTlxResult::eTimeout) break;
        // A receive failure other than the time-out gives up the search, and the answers collected
        // so far go with it.
        if (rc != NTlxResult::eSuccess) return rc;
        take_answer(datagram, from, id, *list);
      }
    }
    *responses = list.release();
    return NTlxResult::eSuccess;
  }

 private:
  // Keeps one answer per device. An answer that does not decode, does not
  // answer this request or comes from another port than the agent port is
  // passed over: one bad device must not spoil the search.
  void take_answer(const std::vector<std::uint8_t>& datagram, const sockaddr_in& from, std::int32_t id,
                   ResponseList& list) {
    // Both ports are in network byte order, so they compare without conversion.
    if (from.sin_port != target_->address.sin_port) return;
    SnmpMessage m;
    if (decode_message(datagram, m) != NTlxResult::eSuccess) return;
    if (m.pdu_type != static_cast<std::uint8_t>(PduType::kResponse) || m.request_id != id) return;
    if (m.version != static_cast<std::int32_t>(target_->version) || m.community != community_) return;
    // Bindings are matched to objects by position, so a reply with another count is unusable. A
    // device that reports an error for one object is left out entirely, since the request is not
    // repeated without that object.
    if (m.error_status != 0 || m.varbinds.size() != objects_.size()) return;
    const std::uint32_t raw = from.sin_addr.s_addr;
    for (const Response& r : list.responses_)
      if (r.raw_address == raw) return;  // an answer to a retry
    // Once the list is full, further devices are dropped without an error, which bounds both the
    // memory and the scan above.
    if (list.responses_.size() == kMaxResponders) return;

    Response r;
    r.raw_address = raw;
    r.address_ = address_text(from);
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      const VarBind& vb = m.varbinds[i];
      // GET-NEXT returns the following object even when it lies outside the one asked. Such a
      // value becomes a null cell instead of being skipped, so later cells keep their index: with
      // the second of three objects missing, the third is still at index 2.
      if (vb.value.is_exception() || !oid_is_below(vb.name, objects_[i]))
        r.values_.emplace_back();
      else
        r.values_.emplace_back(vb.name, vb.value);
    }
    list.responses_.push_back(std::move(r));
  }

  // Used until set_community replaces it.
  std::string community_ = "public";
  // Empty until init succeeds, which is how send_broad_cast recognises a search without a target.
  std::optional<Target> target_;
  std::vector<Oid> objects_;
};

}  // namespace

// Null when memory runs out, which tlx_create_find_device_snmp reports as eOutOfMemory.
ITlxFindDeviceSnmp* create_find_device() { return new (std::nothrow) FindDevice(); }

}  // namespace tlx
