// The only file that sees net-snmp's headers: their macros stay out of the
// rest of the transport.
#include "snmp_request.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

namespace tlx {
namespace {

// Frees the PDU together with the variables added to it, so the early returns below need no
// cleanup.
struct PduDeleter {
  void operator()(netsnmp_pdu* p) const { snmp_free_pdu(p); }
};
// The encode buffer comes from malloc because snmp_build may reallocate it; it must therefore go
// back through free, not delete.
struct FreeDeleter {
  void operator()(u_char* p) const { std::free(p); }
};

// Maps to the library's command number, or to -1, which encode_request answers with
// eInvalidArgument.
int pdu_command(PduType type) {
  switch (type) {
    case PduType::kGetRequest:
      return SNMP_MSG_GET;
    case PduType::kGetNextRequest:
      return SNMP_MSG_GETNEXT;
    case PduType::kResponse:
    case PduType::kSetRequest:
    case PduType::kTrapV1:
    case PduType::kGetBulkRequest:
    case PduType::kInformRequest:
    case PduType::kTrapV2:
    case PduType::kReport:
      break;
  }
  return -1;  // the transport only asks
}

long wire_version(SnmpVersion v) {
  switch (v) {
    case SnmpVersion::kV1:
      return SNMP_VERSION_1;
    case SnmpVersion::kV2c:
      return SNMP_VERSION_2c;
  }
  return -1;
}

}  // namespace

NTlxResult::ECode encode_request(SnmpVersion version, std::string_view community, PduType type,
                                 std::int32_t request_id, std::span<const Oid> oids,
                                 std::vector<std::uint8_t>& out) {
  const int command = pdu_command(type);
  const long ver = wire_version(version);
  if (command < 0 || ver < 0 || oids.empty() || oids.size() > kMaxVarBinds) return NTlxResult::eInvalidArgument;

  // The session only carries version and community into snmp_build. It is never opened, so there
  // is no socket and nothing to close.
  netsnmp_session session;
  snmp_sess_init(&session);
  // The session takes a mutable pointer and doesn't own the text, so this copy must live until
  // snmp_build has returned.
  std::string community_copy(community);
  session.version = ver;
  session.community = reinterpret_cast<u_char*>(community_copy.data());
  session.community_len = community_copy.size();

  std::unique_ptr<netsnmp_pdu, PduDeleter> pdu(snmp_pdu_create(command));
  if (!pdu) return NTlxResult::eOutOfMemory;
  pdu->version = ver;
  pdu->reqid = request_id;
  pdu->msgid = request_id;
  // The library's oid element type may be wider than 32 bits, so arcs are copied one by one rather
  // than cast. The library keeps its own copy of each name, which lets this vector be reused.
  std::vector<oid> name;
  for (const Oid& o : oids) {
    name.assign(o.begin(), o.end());
    if (!snmp_add_null_var(pdu.get(), name.data(), name.size())) return NTlxResult::eOutOfMemory;
  }

  size_t capacity = 512;
  size_t used = 0;
  std::unique_ptr<u_char, FreeDeleter> buffer(static_cast<u_char*>(std::malloc(capacity)));
  if (!buffer) return NTlxResult::eOutOfMemory;
  // Ownership is given up during the call: if the buffer moves, the old pointer is already freed,
  // and a unique_ptr still holding it would free it again.
  u_char* raw = buffer.release();
  const int rc = snmp_build(&raw, &capacity, &used, &session, pdu.get());
  buffer.reset(raw);  // snmp_build may have grown (moved) the buffer
  if (rc != 0 || used == 0 || used > capacity) return NTlxResult::eInvalidArgument;
  // Encoded back to front (the library's default) the message ends the buffer.
  const bool reversed = netsnmp_ds_get_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_REVERSE_ENCODE);
  // With capacity 512 and used 40, a reversed message starts at raw + 472. The check of used
  // against capacity above keeps this subtraction from wrapping.
  const u_char* begin = reversed ? raw + (capacity - used) : raw;
  out.assign(begin, begin + used);
  return NTlxResult::eSuccess;
}

std::int32_t next_request_id() {
  // Initialised once, even with several threads calling at the same time. The random start makes
  // it unlikely that a restarted process repeats recent ids.
  static std::atomic<std::uint32_t> counter{[] {
    std::random_device rd;
    return static_cast<std::uint32_t>(rd());
  }()};
  const std::uint32_t n = counter.fetch_add(1, std::memory_order_relaxed);
  // Yields 0x01000000 to 0x7FFFFFFE. Such a number is positive and needs exactly four bytes as a
  // BER INTEGER; a smaller one could take fewer.
  return static_cast<std::int32_t>(0x01000000u + n % (0x7FFFFFFFu - 0x01000000u));
}

}  // namespace tlx
