// Requests to one agent and the checks on its answers: single objects, objects
// named with their instance, and column walks. Several objects go in one
// request where the agent takes them (SNMP allows many variable bindings in a
// GET or GET-NEXT), so that a table costs a request per row, not per cell.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "snmp_message.h"
#include "udp_endpoint.h"

namespace tlx {

// The answer for one object of a request with several: eSuccess with its
// binding, or the code a request for that object alone would have given.
struct Lookup {
  NTlxResult::ECode rc = NTlxResult::eNoSuchObject;
  VarBind binding;
};

class AgentSession {
 public:
  AgentSession(const Target& target, std::string community) : target_(target), community_(std::move(community)) {}

  // GET of one object. eNoSuchObject when the agent has none.
  NTlxResult::ECode get(const Oid& name, VarBind& out);
  // The object of exactly that name, or else the first object below it.
  NTlxResult::ECode get_exact_or_first_below(const Oid& name, VarBind& out);

  // GET and GET-NEXT of several objects, with one answer per name in `out`:
  // the object (GET-NEXT: the one that follows the name), or eNoSuchObject
  // when the agent has none (GET-NEXT: at the end of its objects). The result
  // is eSuccess once every name has its answer, else the failure that ended
  // the exchange (a time-out, a reply that does not answer the request).
  NTlxResult::ECode get_many(std::span<const Oid> names, std::vector<Lookup>& out);
  NTlxResult::ECode get_next_many(std::span<const Oid> names, std::vector<Lookup>& out);
  // get_many, then for each name with `below_too` set that the agent has no
  // object of, the first object below it (get_exact_or_first_below).
  NTlxResult::ECode get_many_or_first_below(std::span<const Oid> names, const std::vector<bool>& below_too,
                                            std::vector<Lookup>& out);
  // Every object below each column, in the agent's order (at most
  // kMaxWalkRows a column): the columns walked side by side, one GET-NEXT a
  // row for all that have not ended.
  NTlxResult::ECode walk_many(std::span<const Oid> columns, std::vector<std::vector<VarBind>>& out);

  static constexpr std::size_t kMaxWalkRows = 10000;

 private:
  // Sends the request and waits for its response (retries included). Replies
  // to other requests are passed over; a datagram that does not decode fails
  // the request with eBadReply.
  NTlxResult::ECode exchange(PduType type, std::span<const Oid> names, SnmpMessage& reply);
  // The answers of one request for `names` (GET or GET-NEXT) into `out`,
  // asking again for the rest where the agent refused one of them.
  NTlxResult::ECode request_many(PduType type, std::span<const Oid> names, std::vector<Lookup>& out);
  // The checks of one binding of a response against the name asked.
  static NTlxResult::ECode check_binding(PduType type, const Oid& asked, const VarBind& vb);

  Target target_;
  std::string community_;
  UdpEndpoint endpoint_;
};

}  // namespace tlx
