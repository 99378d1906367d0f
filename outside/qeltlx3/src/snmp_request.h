// Request messages (GET and GET-NEXT with null values), encoded by the
// net-snmp library.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "oid.h"
#include "qeltlx3/qeltlx3.h"
#include "snmp_wire.h"

namespace tlx {

// Encodes one request message into `out`. eInvalidArgument when the library
// refuses it (for example an id that cannot be encoded).
NTlxResult::ECode encode_request(SnmpVersion version, std::string_view community, PduType type,
                                 std::int32_t request_id, std::span<const Oid> oids,
                                 std::vector<std::uint8_t>& out);

// A new request id for every request of the process. Ids are kept between
// 2^24 and 2^31 - 1 so that every request has the same length on the wire.
std::int32_t next_request_id();

}  // namespace tlx
