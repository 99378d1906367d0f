// Requests as they go on the wire, written out by hand.
#include <gtest/gtest.h>

#include <set>

#include "byte_compare.h"
#include "snmp_request.h"

namespace tlx {
namespace {

using vtest::hex;

// Being a helper that returns a value, it cannot use ASSERT, which needs a void function. A bad
// text is reported and the test goes on with whatever the Oid then holds.
Oid oid(const char* text) {
  Oid o;
  EXPECT_TRUE(parse_oid(text, o)) << text;
  return o;
}

TEST(RequestEncoder, GetOfOneObjectInVersion1) {
  const Oid name = oid("1.3.6.1.2.1.1.2.0");
  std::vector<std::uint8_t> out;
  ASSERT_EQ(encode_request(SnmpVersion::kV1, "public", PduType::kGetRequest, 0x01020304,
                           std::span<const Oid>(&name, 1), out),
            NTlxResult::eSuccess);
  // The lengths add up from the inside: the binding is 10 bytes of OID and 2 of NULL, 12 in all;
  // the PDU is 6 + 3 + 3 + 16 = 28; the message is 3 + 8 + 30 = 41, or 0x29.
  EXPECT_BYTES_EQ(hex(R"(
    30 29                            # message
    02 01 00                         # version 1
    04 06 70 75 62 6C 69 63          # "public"
    A0 1C                            # GetRequest
    02 04 01 02 03 04                # request id
    02 01 00                         # error status
    02 01 00                         # error index
    30 0E 30 0C                      # one binding
    06 08 2B 06 01 02 01 01 02 00    # sysObjectID.0
    05 00                            # NULL
  )"),
                  out);
}

TEST(RequestEncoder, GetNextOfTwoColumnsInVersion2c) {
  // The columns are named without a row index, because GetNext answers with the first instance
  // after the given name.
  const Oid names[] = {oid("1.3.6.1.2.1.43.8.2.1.2"), oid("1.3.6.1.2.1.43.8.2.1.3")};
  std::vector<std::uint8_t> out;
  // 0x7FFFFFFF is the largest request id and still takes four bytes, since its top bit is clear.
  ASSERT_EQ(encode_request(SnmpVersion::kV2c, "private", PduType::kGetNextRequest, 0x7FFFFFFF, names, out),
            NTlxResult::eSuccess);
  EXPECT_BYTES_EQ(hex(R"(
    30 3C
    02 01 01                             # version 2c
    04 07 70 72 69 76 61 74 65           # "private"
    A1 2E                                # GetNextRequest
    02 04 7F FF FF FF
    02 01 00 02 01 00
    30 20
      30 0E 06 0A 2B 06 01 02 01 2B 08 02 01 02 05 00   # prtInputType
      30 0E 06 0A 2B 06 01 02 01 2B 08 02 01 03 05 00   # prtInputDimUnit
  )"),
                  out);
}

TEST(RequestEncoder, OnlyTheTwoRequestTypesAreEncoded) {
  const Oid name = oid("1.3.6.1.2.1.1.2.0");
  const PduType all[] = {PduType::kGetRequest,    PduType::kGetNextRequest, PduType::kResponse,
                         PduType::kSetRequest,    PduType::kTrapV1,         PduType::kGetBulkRequest,
                         PduType::kInformRequest, PduType::kTrapV2,         PduType::kReport};
  for (PduType type : all) {
    SCOPED_TRACE(static_cast<int>(type));
    std::vector<std::uint8_t> out;
    const bool request = type == PduType::kGetRequest || type == PduType::kGetNextRequest;
    EXPECT_EQ(encode_request(SnmpVersion::kV1, "public", type, 0x01020304, std::span<const Oid>(&name, 1), out),
              request ? NTlxResult::eSuccess : NTlxResult::eInvalidArgument);
    if (request) {
      // Stops here if the output is too short, as the next line indexes it.
      ASSERT_GT(out.size(), 13u);
      // The tag's offset is 2 bytes of message header, 3 of version and 8 of community, 13 in all.
      // It holds only for a six-letter community and a short-form message length.
      EXPECT_EQ(out[13], static_cast<std::uint8_t>(type));  // the PDU tag after version and community
    }
  }
}

TEST(RequestEncoder, RefusesAnswersAndEmptyRequests) {
  const Oid name = oid("1.3.6.1.2.1.1.2.0");
  std::vector<std::uint8_t> out;
  EXPECT_EQ(encode_request(SnmpVersion::kV1, "public", PduType::kResponse, 1, std::span<const Oid>(&name, 1), out),
            NTlxResult::eInvalidArgument);
  // A request must name at least one object; the empty span is refused although the PDU type is
  // valid.
  EXPECT_EQ(encode_request(SnmpVersion::kV1, "public", PduType::kGetRequest, 1, {}, out),
            NTlxResult::eInvalidArgument);
}

// An INTEGER drops needless leading bytes, so a small id would shorten the request: 0x007FFFFF
// takes three bytes. From 0x01000000 up, a positive 32-bit id takes exactly four, which keeps the
// request size independent of the id.
TEST(RequestEncoder, RequestIdsAlwaysTakeFourBytes) {
  std::set<std::int32_t> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::int32_t id = next_request_id();
    EXPECT_GE(id, 0x01000000);
    seen.insert(id);
  }
  // The set drops duplicates, so a repeated id would make it smaller than the number of calls.
  EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace tlx
