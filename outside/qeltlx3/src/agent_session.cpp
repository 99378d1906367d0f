#include "agent_session.h"

#include "snmp_request.h"

namespace tlx {

NTlxResult::ECode AgentSession::exchange(PduType type, const Oid& name, SnmpMessage& reply) {
  NTlxResult::ECode rc = endpoint_.open_connected(target_.address);
  if (rc != NTlxResult::eSuccess) return rc;
  const std::int32_t id = next_request_id();
  std::vector<std::uint8_t> request;
  rc = encode_request(target_.version, community_, type, id, std::span<const Oid>(&name, 1), request);
  if (rc != NTlxResult::eSuccess) return rc;

  std::vector<std::uint8_t> datagram;
  for (unsigned attempt = 0; attempt <= target_.retries; ++attempt) {
    rc = endpoint_.send(request);
    if (rc != NTlxResult::eSuccess) return rc;
    const auto deadline = Clock::now() + target_.timeout;
    while (true) {
      rc = endpoint_.receive(deadline, datagram);
      if (rc == NTlxResult::eTimeout) break;
      if (rc != NTlxResult::eSuccess) return rc;
      SnmpMessage m;
      if (decode_message(datagram, m) != NTlxResult::eSuccess) return NTlxResult::eBadReply;
      // A late answer to an earlier request, or one not meant for this one.
      if (m.pdu_type != static_cast<std::uint8_t>(PduType::kResponse) || m.request_id != id) continue;
      if (m.version != static_cast<std::int32_t>(target_.version) || m.community != community_)
        return NTlxResult::eBadReply;
      reply = std::move(m);
      return NTlxResult::eSuccess;
    }
  }
  return NTlxResult::eTimeout;
}

NTlxResult::ECode AgentSession::single_binding(PduType type, const Oid& asked, SnmpMessage& reply,
                                               VarBind& out) {
  if (reply.error_status != static_cast<std::int32_t>(ErrorStatus::kNoError)) {
    // v1 agents say "no such name" both for a missing object and for the end
    // of their objects.
    if (reply.error_status == static_cast<std::int32_t>(ErrorStatus::kNoSuchName)) return NTlxResult::eNoSuchObject;
    return NTlxResult::eAgentError;
  }
  if (reply.varbinds.size() != 1) return NTlxResult::eBadReply;
  VarBind& vb = reply.varbinds.front();
  if (type == PduType::kGetRequest) {
    if (compare_oid(vb.name, asked) != 0) return NTlxResult::eBadReply;
    if (vb.value.is_exception()) return NTlxResult::eNoSuchObject;
  } else {
    if (vb.value.kind == SnmpValue::Kind::kEndOfMibView) return NTlxResult::eNoSuchObject;
    // An agent that does not move forward would walk for ever.
    if (compare_oid(vb.name, asked) <= 0 || vb.value.is_exception()) return NTlxResult::eBadReply;
  }
  out = std::move(vb);
  return NTlxResult::eSuccess;
}

NTlxResult::ECode AgentSession::get(const Oid& name, VarBind& out) {
  SnmpMessage reply;
  const NTlxResult::ECode rc = exchange(PduType::kGetRequest, name, reply);
  if (rc != NTlxResult::eSuccess) return rc;
  return single_binding(PduType::kGetRequest, name, reply, out);
}

NTlxResult::ECode AgentSession::get_next(const Oid& name, VarBind& out) {
  SnmpMessage reply;
  const NTlxResult::ECode rc = exchange(PduType::kGetNextRequest, name, reply);
  if (rc != NTlxResult::eSuccess) return rc;
  return single_binding(PduType::kGetNextRequest, name, reply, out);
}

NTlxResult::ECode AgentSession::get_exact_or_first_below(const Oid& name, VarBind& out) {
  NTlxResult::ECode rc = get(name, out);
  if (rc != NTlxResult::eNoSuchObject) return rc;
  VarBind next;
  rc = get_next(name, next);
  if (rc != NTlxResult::eSuccess) return rc;
  if (!oid_is_below(next.name, name)) return NTlxResult::eNoSuchObject;
  out = std::move(next);
  return NTlxResult::eSuccess;
}

NTlxResult::ECode AgentSession::walk(const Oid& column, std::vector<VarBind>& out) {
  out.clear();
  Oid cursor = column;
  while (true) {
    VarBind vb;
    const NTlxResult::ECode rc = get_next(cursor, vb);
    if (rc == NTlxResult::eNoSuchObject) return NTlxResult::eSuccess;  // end of the agent's objects
    if (rc != NTlxResult::eSuccess) return rc;
    if (!oid_is_below(vb.name, column)) return NTlxResult::eSuccess;  // past the column
    if (out.size() == kMaxWalkRows) return NTlxResult::eBadReply;
    cursor = vb.name;
    out.push_back(std::move(vb));
  }
}

}  // namespace tlx
