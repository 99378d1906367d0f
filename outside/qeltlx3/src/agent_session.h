// Requests to one agent and the checks on its answers: single objects, objects
// named with their instance, and column walks.
#pragma once

#include <string>
#include <vector>

#include "snmp_message.h"
#include "udp_endpoint.h"

namespace tlx {

class AgentSession {
 public:
  AgentSession(const Target& target, std::string community) : target_(target), community_(std::move(community)) {}

  // GET of one object. eNoSuchObject when the agent has none.
  NTlxResult::ECode get(const Oid& name, VarBind& out);
  // GET-NEXT: the object that follows `name`. eNoSuchObject at the end of the
  // agent's objects.
  NTlxResult::ECode get_next(const Oid& name, VarBind& out);
  // The object of exactly that name, or else the first object below it.
  NTlxResult::ECode get_exact_or_first_below(const Oid& name, VarBind& out);
  // Every object below `column`, in the agent's order (at most kMaxWalkRows).
  NTlxResult::ECode walk(const Oid& column, std::vector<VarBind>& out);

  static constexpr std::size_t kMaxWalkRows = 10000;

 private:
  // Sends the request and waits for its response (retries included). Replies
  // to other requests are passed over; a datagram that does not decode fails
  // the request with eBadReply.
  NTlxResult::ECode exchange(PduType type, const Oid& name, SnmpMessage& reply);
  // The one binding of a response, checked against the request.
  NTlxResult::ECode single_binding(PduType type, const Oid& asked, SnmpMessage& reply, VarBind& out);

  Target target_;
  std::string community_;
  UdpEndpoint endpoint_;
};

}  // namespace tlx
