/*
 * Runs a device search in stages: the request is checked, a find object is created and bound to
 * the address, one request for the sysObjectID goes out, and the answers are matched against a
 * table of supported models and the caller's prefix filters. Accepted devices go to the front of a
 * list that keeps a count and a read position, and are copied out one at a time. Binding a new
 * find object drops the earlier list. Filters outlast a search and act while answers are
 * collected, so they must be set before it starts.
 */
#include "device_search.h"

#include <cstring>
#include <new>

#include "address.h"
#include "fixed_text.h"
#include "get_data_step.h"
#include "probe_oids.h"

namespace dsq {
namespace {

constexpr char kBroadcastAddress[] = "255.255.255.255";

struct ListRelease {
  void operator()(ITlxResponseList* p) const { p->release(); }
};

// The text of a cell, cut to 255 characters as the search takes it.
bool cell_value(const ITlxCell* cell, char (&out)[256]) {
  const char* text = nullptr;
  std::size_t len = 0;
  if (!cell || cell->get_text(&text, &len) != NTlxResult::eSuccess) return false;
  copy_text(out, sizeof out, text, len);
  return true;
}

}  // namespace

CDSQDeviceSearch::~CDSQDeviceSearch() = default;

NTlxResult::ECode CDSQDeviceSearch::find_device_snmp(const char* find_community, const char* address, LONG protocol,
                                                     ULONG parameter1, ULONG parameter2, LONG* count) {
  // The protocol is replaced along with the missing address, because the broadcast text has the IP
  // form and would fail the check below under any other protocol.
  if (!address) {
    address = kBroadcastAddress;
    protocol = ITlxNetworkAddress::eIP;
  }
  if (protocol != ITlxNetworkAddress::eIP && protocol != ITlxNetworkAddress::eIPX) return NTlxResult::eUnknown;
  ITlxNetworkAddress::EProtocol form;
  if (!parse_address(address, form) || form != protocol) return NTlxResult::eInvalidArgument;
  if (find_community && *find_community) set_community(find_community);
  const NTlxResult::ECode rc = init(protocol, address, parameter1, parameter2, 0);
  if (rc != NTlxResult::eSuccess) return rc;
  return find_devices(kSupportedDevices.data(), count);
}

void CDSQDeviceSearch::set_community(const char* text) {
  if (!fits(text, sizeof community_)) return;
  copy_text(community_, text);
}

NTlxResult::ECode CDSQDeviceSearch::init(LONG protocol, const char* address, ULONG parameter1, ULONG parameter2,
                                         ULONG parameter3) {
  // Both are dropped first, so if a later step here fails, get_next_device() finds no list and
  // can't hand out devices of an earlier search.
  discovery_.reset();
  found_.reset();

  NTlxResult::ECode rc = NTlxResult::eFailure;
  discovery_.reset(tlx_create_find_device_snmp(&rc));
  if (rc != NTlxResult::eSuccess || !discovery_) {
    // Success without an object must still reach the caller as a failure.
    if (rc == NTlxResult::eSuccess) rc = NTlxResult::eOutOfMemory;
    discovery_.reset();
    log_failure("tlx_create_find_device_snmp()", rc);
    return rc;
  }
  // Without a stored community the find object is left with its own default.
  if (community_[0]) {
    rc = discovery_->set_community(community_);
    if (rc != NTlxResult::eSuccess) {
      log_failure("m_pFindDeviceSnmp->set_community()", rc);
      return rc;
    }
  }
  const auto proto = static_cast<ITlxNetworkAddress::EProtocol>(protocol);
  rc = discovery_->init(address, proto, agent_port(proto), parameter1, parameter2, parameter3);
  if (rc != NTlxResult::eSuccess) {
    log_failure("m_pFindDeviceSnmp->init()", rc);
    return rc;
  }
  // Created last, so its presence tells find_devices() that every earlier step succeeded;
  // discovery_ alone doesn't, as it remains after a refused community or address.
  found_.reset(new (std::nothrow) FoundList());
  if (!found_) return NTlxResult::eOutOfMemory;
  return NTlxResult::eSuccess;
}

NTlxResult::ECode CDSQDeviceSearch::find_devices(const SupportedDevice* table, LONG* count) {
  // Set before the first return, so a search that fails here reports 0 devices.
  if (count) *count = 0;
  table_ = table;
  if (!discovery_ || !found_) return NTlxResult::eNotInitialized;

  NTlxResult::ECode rc = discovery_->add_oid_string(oid::kSysObjectId, nullptr);
  if (rc != NTlxResult::eSuccess) {
    log_failure("m_pFindDeviceSnmp->add_oid_string()", rc);
    return rc;
  }
  ITlxResponseList* raw = nullptr;
  rc = discovery_->send_broad_cast(&raw);
  // Takes ownership before rc is looked at, so a list that comes along with a failure is released
  // as well.
  std::unique_ptr<ITlxResponseList, ListRelease> responses(raw);
  if (rc != NTlxResult::eSuccess || !responses) {
    if (rc == NTlxResult::eSuccess) rc = NTlxResult::eFailure;
    log_failure("m_pFindDeviceSnmp->send_broad_cast()", rc);
    return rc;
  }

  try {
    for (int i = 0; i < responses->get_count(); ++i) {
      const ITlxResponse* r = responses->get_response(i);
      char address[256], value[256];
      // An answer without a readable value is skipped and does not end the search.
      if (!r || !cell_value(r->get_value(0), value)) continue;
      copy_text(address, sizeof address, r->get_address());
      const SupportedDevice* row = nullptr;
      // A row with a null sys_object_id ends the table. The whole text has to match here, while
      // the filters compare only a prefix.
      for (const SupportedDevice* d = table; d && d->sys_object_id; ++d) {
        if (std::strcmp(d->sys_object_id, value) == 0) {
          row = d;
          break;
        }
      }
      if (!row || !passes_filters(value)) continue;
      FoundNode node{};
      copy_text(node.sys_object_id, value);
      copy_text(node.model_name, row->model_name);
      copy_text(node.address, address);
      // Answers A, B, C are handed out as C, B, A. The count goes up only after the node is in, so
      // both still agree if the allocation throws.
      found_->nodes.push_front(node);
      ++found_->count;
    }
  } catch (const std::bad_alloc&) {
    return NTlxResult::eOutOfMemory;
  }
  if (count) *count = found_->count;
  return NTlxResult::eSuccess;
}

bool CDSQDeviceSearch::passes_filters(const char* sys_object_id) const {
  if (!filters_[0][0]) return true;  // no filter set
  for (const auto& f : filters_) {
    if (f[0] && std::strncmp(sys_object_id, f, std::strlen(f)) == 0) return true;
  }
  return false;
}

int CDSQDeviceSearch::add_filter(const char* text) {
  // A filter cut to fit its slot would let more devices through.
  if (!fits(text, sizeof filters_[0])) return 1;
  for (auto& f : filters_) {
    if (f[0]) continue;
    copy_text(f, text);
    return 0;
  }
  return 1;
}

void CDSQDeviceSearch::clear_filters() {
  for (auto& f : filters_) f[0] = '\0';
}

void CDSQDeviceSearch::reset_position() {
  if (found_) found_->position = 0;
}

// The position is kept as a number, so each call steps from the head of the list to it, and
// reset_position() can start over at any time. The buffers are written only when this returns
// true.
bool CDSQDeviceSearch::get_next_device(char* address, char* model_name, char* text, char* sys_object_id) {
  if (!found_ || found_->count <= 0 || found_->position < 0 || found_->position >= found_->count) return false;
  auto it = found_->nodes.begin();
  for (LONG i = 0; i < found_->position && it != found_->nodes.end(); ++i) ++it;
  if (it == found_->nodes.end()) return false;
  copy_text(address, sizeof it->address, it->address);
  copy_text(model_name, sizeof it->model_name, it->model_name);
  // Gives the caller an empty string; one byte is enough for it.
  copy_text(text, 1, "");
  copy_text(sys_object_id, sizeof it->sys_object_id, it->sys_object_id);
  ++found_->position;
  return true;
}

}  // namespace dsq
