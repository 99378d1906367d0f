// SNMP v1/v2c messages as they come from an agent, and the decoder that reads
// them from a datagram. A reply is outside data: every length is checked
// against its enclosing value, nothing is read past the datagram.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "oid.h"
#include "qeltlx3/qeltlx3.h"
#include "snmp_wire.h"

namespace tlx {

// One decoded value.
struct SnmpValue {
  enum class Kind : std::uint8_t {
    kNull,
    kInteger,         // signed 32-bit in `integer`
    kUnsigned,        // Counter32, Gauge32, TimeTicks in `number`
    kCounter64,       // in `number`
    kOctets,          // OCTET STRING in `bytes`
    kOpaque,          // in `bytes`
    kObjectId,        // in `oid`
    kIpAddress,       // four bytes in `bytes`
    kNoSuchObject,    // v2c exceptions
    kNoSuchInstance,
    kEndOfMibView,
    kOther,           // a tag the transport does not know; its content in `bytes`
  };
  Kind kind = Kind::kNull;
  std::uint8_t tag = 0;  // the BER tag it came with
  std::int32_t integer = 0;
  std::uint64_t number = 0;
  std::string bytes;
  Oid oid;

  bool is_exception() const {
    return kind == Kind::kNoSuchObject || kind == Kind::kNoSuchInstance || kind == Kind::kEndOfMibView;
  }
};

struct VarBind {
  Oid name;
  SnmpValue value;
};

struct SnmpMessage {
  std::int32_t version = 0;
  std::string community;
  std::uint8_t pdu_type = 0;
  std::int32_t request_id = 0;
  std::int32_t error_status = 0;
  std::int32_t error_index = 0;
  std::vector<VarBind> varbinds;
};

// Decodes one whole datagram. eBadReply for anything that is not exactly one
// well-formed message (truncated, lengths beyond their value, indefinite or
// over-long lengths, integers too wide, bad object ids, trailing bytes, more
// than kMaxVarBinds bindings). `out` is filled only on success.
NTlxResult::ECode decode_message(std::span<const std::uint8_t> datagram, SnmpMessage& out);

}  // namespace tlx
