// The SNMP v1/v2c wire vocabulary: BER tags of the values, PDU types, error
// statuses and version numbers, shared by the request encoder and the reply
// decoder.
#pragma once

#include <cstdint>

namespace tlx {

// Tags of the BER values that SNMP messages carry.
enum class BerTag : std::uint8_t {
  kInteger = 0x02,
  kOctetString = 0x04,
  kNull = 0x05,
  kObjectId = 0x06,
  kSequence = 0x30,
  kIpAddress = 0x40,
  kCounter32 = 0x41,
  kGauge32 = 0x42,
  kTimeTicks = 0x43,
  kOpaque = 0x44,
  kCounter64 = 0x46,
  kNoSuchObject = 0x80,    // v2c exception values
  kNoSuchInstance = 0x81,
  kEndOfMibView = 0x82,
};

// PDU tags.
enum class PduType : std::uint8_t {
  kGetRequest = 0xA0,
  kGetNextRequest = 0xA1,
  kResponse = 0xA2,
  kSetRequest = 0xA3,
  kTrapV1 = 0xA4,
  kGetBulkRequest = 0xA5,
  kInformRequest = 0xA6,
  kTrapV2 = 0xA7,
  kReport = 0xA8,
};

// Error statuses of a response PDU (the ones the transport tells apart).
enum class ErrorStatus : std::int32_t {
  kNoError = 0,
  kTooBig = 1,
  kNoSuchName = 2,
  kBadValue = 3,
  kReadOnly = 4,
  kGenErr = 5,
};

// The version field of a message.
enum class SnmpVersion : std::int32_t {
  kV1 = 0,
  kV2c = 1,
};

// Limits that keep a hostile reply from costing much.
inline constexpr std::size_t kMaxOidArcs = 128;
inline constexpr std::size_t kMaxVarBinds = 256;
inline constexpr std::size_t kMaxDatagram = 65535;

}  // namespace tlx
