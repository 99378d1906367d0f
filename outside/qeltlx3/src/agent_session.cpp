/*
 * Sends SNMP requests to one agent and turns its replies into one answer per name. The public
 * calls all lead to request_many, which tracks names by index, calls exchange for each round trip
 * and has check_binding judge the returned bindings. Failures come on two levels: a returned code
 * ends the whole call, while the code in a Lookup concerns one name. Walks and the fallback below
 * a missing name are built on GET-NEXT through the same path.
 */
#include "agent_session.h"

#include <algorithm>
#include <numeric>

#include "snmp_request.h"

namespace tlx {

NTlxResult::ECode AgentSession::exchange(PduType type, std::span<const Oid> names, SnmpMessage& reply) {
  NTlxResult::ECode rc = endpoint_.open_connected(target_.address);
  if (rc != NTlxResult::eSuccess) return rc;
  // One id serves every resend, so an answer to the first send still counts when it arrives during
  // a later try.
  const std::int32_t id = next_request_id();
  std::vector<std::uint8_t> request;
  rc = encode_request(target_.version, community_, type, id, names, request);
  if (rc != NTlxResult::eSuccess) return rc;

  std::vector<std::uint8_t> datagram;
  // The first send is not a retry: with retries at 2 the request goes out up to three times.
  for (unsigned attempt = 0; attempt <= target_.retries; ++attempt) {
    rc = endpoint_.send(request);
    if (rc != NTlxResult::eSuccess) return rc;
    // The deadline is fixed once per send, so stray datagrams skipped below cannot extend the
    // wait.
    const auto deadline = Clock::now() + target_.timeout;
    while (true) {
      rc = endpoint_.receive(deadline, datagram);
      if (rc == NTlxResult::eTimeout) break;
      if (rc != NTlxResult::eSuccess) return rc;
      SnmpMessage m;
      if (decode_message(datagram, m) != NTlxResult::eSuccess) return NTlxResult::eBadReply;
      // A late answer to an earlier request, or one not meant for this one.
      if (m.pdu_type != static_cast<std::uint8_t>(PduType::kResponse) || m.request_id != id) continue;
      // Tested after the id, so a mismatch here concerns a reply to this request and ends it at
      // once.
      if (m.version != static_cast<std::int32_t>(target_.version) || m.community != community_)
        return NTlxResult::eBadReply;
      reply = std::move(m);
      return NTlxResult::eSuccess;
    }
  }
  return NTlxResult::eTimeout;
}

NTlxResult::ECode AgentSession::check_binding(PduType type, const Oid& asked, const VarBind& vb) {
  if (type == PduType::kGetRequest) {
    if (compare_oid(vb.name, asked) != 0) return NTlxResult::eBadReply;
    if (vb.value.is_exception()) return NTlxResult::eNoSuchObject;
  } else {
    // Tested before the order of names, because an agent repeats the asked name with endOfMibView
    // and the comparison below would make that a bad reply.
    if (vb.value.kind == SnmpValue::Kind::kEndOfMibView) return NTlxResult::eNoSuchObject;
    // An agent that does not move forward would walk for ever.
    if (compare_oid(vb.name, asked) <= 0 || vb.value.is_exception()) return NTlxResult::eBadReply;
  }
  return NTlxResult::eSuccess;
}

// Works on `pending`, the indexes into `names` that still lack an answer. Each round either
// removes at least one index or makes the batch smaller than the one just sent, so the loop ends.
// Empty `names` sends nothing and succeeds.
NTlxResult::ECode AgentSession::request_many(PduType type, std::span<const Oid> names, std::vector<Lookup>& out) {
  // Clears what a reused vector held; walk_many passes the same one every round.
  out.assign(names.size(), Lookup{});
  std::vector<std::size_t> pending(names.size());
  std::iota(pending.begin(), pending.end(), std::size_t{0});
  // How many names go in one request: all of them, fewer after the agent
  // answered "too big", one at a time after an error it did not pin on one
  // binding, so that each name gets the answer it would get alone.
  std::size_t batch = pending.size();
  std::vector<Oid> asked;
  while (!pending.empty()) {
    const std::size_t n = std::min(batch, pending.size());
    asked.clear();
    for (std::size_t k = 0; k < n; ++k) asked.push_back(names[pending[k]]);
    SnmpMessage reply;
    const NTlxResult::ECode rc = exchange(type, asked, reply);
    if (rc != NTlxResult::eSuccess) return rc;

    const std::int32_t status = reply.error_status;
    constexpr auto kNoSuchName = static_cast<std::int32_t>(ErrorStatus::kNoSuchName);
    if (status != static_cast<std::int32_t>(ErrorStatus::kNoError)) {
      // v1 agents say "no such name" both for a missing object and for the
      // end of their objects, and name the binding by its place.
      std::size_t refused = n;
      // `refused` stays n when no single name can be blamed. With five names and noSuchName at
      // error_index 2 it becomes 1: the second pending name gets eNoSuchObject and the other four
      // are asked again. A lone name takes the blame for whatever error came, "too big" included,
      // since it cannot be split further.
      if (n == 1) refused = 0;
      else if (status == kNoSuchName && reply.error_index >= 1 && static_cast<std::size_t>(reply.error_index) <= n)
        refused = static_cast<std::size_t>(reply.error_index) - 1;
      if (refused < n) {
        out[pending[refused]].rc = status == kNoSuchName ? NTlxResult::eNoSuchObject : NTlxResult::eAgentError;
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(refused));
      } else {
        // After "too big" on 5 names the batch is 2, and after another on those it is 1; it does
        // not grow back within the call.
        batch = status == static_cast<std::int32_t>(ErrorStatus::kTooBig) ? std::max<std::size_t>(1, n / 2) : 1;
      }
      continue;
    }
    // The loop below pairs bindings with names by position, so the counts must agree.
    if (reply.varbinds.size() != n) return NTlxResult::eBadReply;
    for (std::size_t k = 0; k < n; ++k) {
      Lookup& l = out[pending[k]];
      l.rc = check_binding(type, asked[k], reply.varbinds[k]);
      // A bad binding discredits the whole reply, while eNoSuchObject stays with its own name.
      if (l.rc == NTlxResult::eBadReply) return l.rc;
      if (l.rc == NTlxResult::eSuccess) l.binding = std::move(reply.varbinds[k]);
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return NTlxResult::eSuccess;
}

NTlxResult::ECode AgentSession::get_many(std::span<const Oid> names, std::vector<Lookup>& out) {
  return request_many(PduType::kGetRequest, names, out);
}

NTlxResult::ECode AgentSession::get_next_many(std::span<const Oid> names, std::vector<Lookup>& out) {
  return request_many(PduType::kGetNextRequest, names, out);
}

NTlxResult::ECode AgentSession::get_many_or_first_below(std::span<const Oid> names, const std::vector<bool>& below_too,
                                                        std::vector<Lookup>& out) {
  NTlxResult::ECode rc = get_many(names, out);
  if (rc != NTlxResult::eSuccess) return rc;
  std::vector<std::size_t> missing;
  std::vector<Oid> asked;
  // Names past the end of a shorter `below_too` count as not set. An eAgentError stands as it is
  // and leads to no second request.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (i < below_too.size() && below_too[i] && out[i].rc == NTlxResult::eNoSuchObject) {
      missing.push_back(i);
      asked.push_back(names[i]);
    }
  if (missing.empty()) return NTlxResult::eSuccess;
  std::vector<Lookup> next;
  rc = get_next_many(asked, next);
  if (rc != NTlxResult::eSuccess) return rc;
  // GET-NEXT may land outside the name: for 1.3.6.1.2.1.1.5 the answer 1.3.6.1.2.1.1.5.0 is taken,
  // while 1.3.6.1.2.1.1.6.0 leaves eNoSuchObject.
  for (std::size_t k = 0; k < missing.size(); ++k) {
    Lookup& l = out[missing[k]];
    if (next[k].rc != NTlxResult::eSuccess) l.rc = next[k].rc;
    else if (!oid_is_below(next[k].binding.name, names[missing[k]])) l.rc = NTlxResult::eNoSuchObject;
    else l = std::move(next[k]);
  }
  return NTlxResult::eSuccess;
}

// `open` holds the indexes of the columns still running, `cursors` the last name seen in each.
// Columns of 3 and 5 rows take six rounds: four with both, then two with the second alone, as each
// needs one more answer to show its end. On failure `out` may hold part of the rows.
NTlxResult::ECode AgentSession::walk_many(std::span<const Oid> columns, std::vector<std::vector<VarBind>>& out) {
  out.assign(columns.size(), {});
  std::vector<Oid> cursors(columns.begin(), columns.end());
  std::vector<std::size_t> open(columns.size());
  std::iota(open.begin(), open.end(), std::size_t{0});
  std::vector<Oid> asked;
  std::vector<Lookup> next;
  while (!open.empty()) {
    asked.clear();
    for (std::size_t i : open) asked.push_back(cursors[i]);
    const NTlxResult::ECode rc = get_next_many(asked, next);
    if (rc != NTlxResult::eSuccess) return rc;
    std::vector<std::size_t> still;
    for (std::size_t k = 0; k < open.size(); ++k) {
      const std::size_t i = open[k];
      Lookup& l = next[k];
      if (l.rc == NTlxResult::eNoSuchObject) continue;  // end of the agent's objects
      if (l.rc != NTlxResult::eSuccess) return l.rc;
      if (!oid_is_below(l.binding.name, columns[i])) continue;  // past the column
      // A row beyond the limit fails the walk, so a caller does not mistake a cut-off column for a
      // full one.
      if (out[i].size() == kMaxWalkRows) return NTlxResult::eBadReply;
      // Copied first, because the move on the next line takes the name out of the binding.
      cursors[i] = l.binding.name;
      out[i].push_back(std::move(l.binding));
      still.push_back(i);
    }
    open = std::move(still);
  }
  return NTlxResult::eSuccess;
}

// `out` is written on success alone. The first code tells whether the exchange worked,
// answer[0].rc whether the agent has the object.
NTlxResult::ECode AgentSession::get(const Oid& name, VarBind& out) {
  std::vector<Lookup> answer;
  const NTlxResult::ECode rc = get_many(std::span<const Oid>(&name, 1), answer);
  if (rc != NTlxResult::eSuccess) return rc;
  if (answer[0].rc == NTlxResult::eSuccess) out = std::move(answer[0].binding);
  return answer[0].rc;
}

NTlxResult::ECode AgentSession::get_exact_or_first_below(const Oid& name, VarBind& out) {
  std::vector<Lookup> answer;
  // The braces make a one-element vector that turns the fallback on for this name.
  const NTlxResult::ECode rc = get_many_or_first_below(std::span<const Oid>(&name, 1), {true}, answer);
  if (rc != NTlxResult::eSuccess) return rc;
  if (answer[0].rc == NTlxResult::eSuccess) out = std::move(answer[0].binding);
  return answer[0].rc;
}

}  // namespace tlx
