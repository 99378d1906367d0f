// The reply decoder against replies written out by hand.
#include <gtest/gtest.h>

#include "byte_compare.h"
#include "cells.h"
#include "snmp_message.h"

namespace tlx {
namespace {

using vtest::hex;

// A v1 response carrying one value of every type the probe reads.
const vtest::Bytes kEveryType = hex(R"(
  30 81 C8                       # message, 200 bytes
  02 01 00                       # version 1
  04 06 70 75 62 6C 69 63        # "public"
  A2 81 BA                       # response PDU, 186 bytes
  02 04 01 02 03 04              # request id 0x01020304
  02 01 00                       # error status
  02 01 00                       # error index
  30 81 AB                       # 171 bytes of bindings
    30 0F 06 08 2B 06 01 02 01 01 05 00          # sysName.0
          04 03 6C 61 62                         # "lab"
    30 0E 06 09 2B 06 01 02 01 19 02 02 00       # hrMemorySize.0
          02 01 FE                               # INTEGER -2
    30 18 06 0F 2B 06 01 04 01 83 DF 41 08 3B 10 01 01 05 01
          41 05 00 FF FF FF FF                   # Counter32 4294967295
    30 18 06 08 2B 06 01 02 01 01 02 00          # sysObjectID.0
          06 0C 2B 06 01 04 01 83 BE 7D D5 12 0A 02   # 1.3.6.1.4.1.57213.10898.10.2
    30 11 06 0C 2B 06 01 02 01 2B 08 02 01 09 01 01
          42 01 4E                               # Gauge32 78
    30 1B 06 0F 2B 06 01 04 01 83 DF 41 08 3B 0A 01 01 0A 01
          04 08 07 E8 03 0F 0A 1E 2D 00          # DateAndTime 2024-03-15 10:30:45.0
    30 11 06 09 2B 06 01 02 01 04 14 01 01
          40 04 C6 33 64 02                      # IpAddress 198.51.100.2
    30 11 06 08 2B 06 01 02 01 01 03 00
          43 05 00 80 00 00 00                   # TimeTicks 2^31
)");

// The smallest useful response: sysName.0 = "lab".
const vtest::Bytes kSmall = hex(R"(
  30 29 02 01 00 04 06 70 75 62 6C 69 63
  A2 1C 02 01 01 02 01 00 02 01 00
  30 11 30 0F 06 08 2B 06 01 02 01 01 05 00 04 03 6C 61 62
)");

// Decodes the hand-written reply once, then reads each binding through a Cell, so both the wire
// decoding and the conversion rules of the getters are checked. The bindings are addressed by
// position, so a new one in kEveryType belongs at the end, with the enclosing lengths raised to
// match.
TEST(ReplyDecoder, ReadsEveryValueType) {
  SnmpMessage m;
  ASSERT_EQ(decode_message(kEveryType, m), NTlxResult::eSuccess);
  // The version is kept as the number on the wire, where 0 stands for SNMPv1 and 1 for SNMPv2c.
  EXPECT_EQ(m.version, 0);
  EXPECT_EQ(m.community, "public");
  EXPECT_EQ(m.pdu_type, 0xA2);
  EXPECT_EQ(m.request_id, 0x01020304);
  // This must stop the test on a mismatch, since the cells are indexed up to 7 below.
  ASSERT_EQ(m.varbinds.size(), 8u);

  std::vector<Cell> cells;
  for (const VarBind& vb : m.varbinds) cells.emplace_back(vb.name, vb.value);
  const char* text = nullptr;
  std::size_t len = 0;
  std::int32_t i = 0;
  std::uint32_t u = 0;

  EXPECT_STREQ(cells[0].get_oid_string(), "1.3.6.1.2.1.1.5.0");
  ASSERT_EQ(cells[0].get_text(&text, &len), NTlxResult::eSuccess);
  EXPECT_EQ(std::string(text, len), "lab");

  ASSERT_EQ(cells[1].get_integer(&i), NTlxResult::eSuccess);
  // The single content byte FE is sign-extended: 0xFE is 254 unsigned and -2 as a signed byte.
  EXPECT_EQ(i, -2);
  EXPECT_EQ(cells[1].get_unsigned(&u), NTlxResult::eWrongType);  // negative

  // Arcs above 127 are spread over several bytes of seven bits each. 83 DF 41 gives 3 * 16384 + 95
  // * 128 + 65 = 61377.
  EXPECT_STREQ(cells[2].get_oid_string(), "1.3.6.1.4.1.61377.8.59.16.1.1.5.1");
  ASSERT_EQ(cells[2].get_unsigned(&u), NTlxResult::eSuccess);
  // The content is 00 FF FF FF FF. The leading zero only keeps the number from reading as
  // negative, so five bytes are accepted for a 32-bit value.
  EXPECT_EQ(u, 4294967295u);
  EXPECT_EQ(cells[2].get_integer(&i), NTlxResult::eWrongType);  // does not fit

  ASSERT_EQ(cells[3].get_text(&text, &len), NTlxResult::eSuccess);
  // An object id value is offered as dotted text. D5 12 decodes as 85 * 128 + 18 = 10898.
  EXPECT_STREQ(text, "1.3.6.1.4.1.57213.10898.10.2");
  EXPECT_EQ(cells[3].get_type(), ITlxCell::eObjectId);

  // A Gauge32 is unsigned, yet get_integer accepts it as long as the number fits a signed 32-bit
  // integer, as 78 does.
  ASSERT_EQ(cells[4].get_integer(&i), NTlxResult::eSuccess);
  EXPECT_EQ(i, 78);

  ASSERT_EQ(cells[5].get_text(&text, &len), NTlxResult::eSuccess);
  // The value is binary and ends in a zero byte, so it is compared by length; a C string
  // comparison would not see that last byte. The year is 07 E8, 7 * 256 + 232 = 2024.
  EXPECT_BYTES_EQ(hex("07 E8 03 0F 0A 1E 2D 00"),
                  std::span(reinterpret_cast<const std::uint8_t*>(text), len));

  ASSERT_EQ(cells[6].get_text(&text, &len), NTlxResult::eSuccess);
  // The four address bytes C6 33 64 02 come out as dotted decimal text, not as raw bytes.
  EXPECT_STREQ(text, "198.51.100.2");

  ASSERT_EQ(cells[7].get_unsigned(&u), NTlxResult::eSuccess);
  // 2^31 is one more than the largest signed 32-bit integer, so only an unsigned read can return
  // it.
  EXPECT_EQ(u, 0x80000000u);
  // Numbers are not turned into text on request; the getter reports the type mismatch instead.
  EXPECT_EQ(cells[7].get_text(&text, &len), NTlxResult::eWrongType);
}

// Exceptions stand in the place of a value in SNMPv2c replies. The message as a whole still
// decodes successfully, and each binding carries its own exception kind.
TEST(ReplyDecoder, ReadsExceptionsAsNullCells) {
  const auto reply = hex(R"(
    30 2E 02 01 01 04 06 70 75 62 6C 69 63
    A2 21 02 01 07 02 01 00 02 01 00
    30 16
      30 0C 06 08 2B 06 01 02 01 01 05 00 80 00   # noSuchObject
      30 06 06 02 2B 06 82 00                      # endOfMibView
  )");
  SnmpMessage m;
  ASSERT_EQ(decode_message(reply, m), NTlxResult::eSuccess);
  EXPECT_EQ(m.version, 1);
  ASSERT_EQ(m.varbinds.size(), 2u);
  EXPECT_EQ(m.varbinds[0].value.kind, SnmpValue::Kind::kNoSuchObject);
  EXPECT_EQ(m.varbinds[1].value.kind, SnmpValue::Kind::kEndOfMibView);
  const Cell cell(m.varbinds[0].name, m.varbinds[0].value);
  std::int32_t i;
  // The getter passes the exception on as its result, so a caller can tell a missing object from
  // one of another type. The integer is not read afterwards, as nothing is promised about it.
  EXPECT_EQ(cell.get_integer(&i), NTlxResult::eNoSuchObject);
}

TEST(ReplyDecoder, RefusesMalformedReplies) {
  struct Case {
    const char* what;
    const char* bytes;
  };
  // Apart from the first few short entries, these are variants of the small reply with a single
  // defect, and the enclosing lengths are adjusted where needed so that the decoder gets as far as
  // that defect. The arc 90 80 80 80 00, for example, is 16 * 2^28 = 4294967296, one more than an
  // arc can hold. Anyone changing a case must recount its outer lengths, or it will be refused for
  // another reason.
  const Case cases[] = {
      {"empty", ""},
      {"indefinite length", "30 80 02 01 00 04 00 A2 00 00 00"},
      {"length beyond the datagram", "30 2A 02 01 00 04 06 70 75 62 6C 69 63 A2 1C 02 01 01 02 01 00 02 01 00"
                                     " 30 11 30 0F 06 08 2B 06 01 02 01 01 05 00 04 03 6C 61 62"},
      {"four length bytes", "30 84 00 00 00 29 02 01 00"},
      {"version of five bytes", "30 0B 02 05 00 00 00 00 01 04 00 A2 00"},
      {"trailing byte", "30 29 02 01 00 04 06 70 75 62 6C 69 63 A2 1C 02 01 01 02 01 00 02 01 00"
                        " 30 11 30 0F 06 08 2B 06 01 02 01 01 05 00 04 03 6C 61 62 00"},
      {"universal tag where the PDU stands", "30 0E 02 01 00 04 00 30 07 02 01 01 02 01 00 02"},
      {"OID whose last byte continues", "30 25 02 01 00 04 06 70 75 62 6C 69 63 A2 18 02 01 01 02 01 00"
                                        " 02 01 00 30 0D 30 0B 06 07 2B 06 01 02 01 01 85 05 00"},
      {"OID arc above 2^32", "30 26 02 01 00 04 06 70 75 62 6C 69 63 A2 19 02 01 01 02 01 00 02 01 00"
                             " 30 0E 30 0C 06 08 2B 06 01 90 80 80 80 00 05 00"},
      {"IpAddress of three bytes", "30 28 02 01 00 04 06 70 75 62 6C 69 63 A2 1B 02 01 01 02 01 00 02 01 00"
                                   " 30 10 30 0E 06 07 2B 06 01 02 01 01 05 40 03 C6 33 64"},
      {"NULL with content", "30 26 02 01 00 04 06 70 75 62 6C 69 63 A2 19 02 01 01 02 01 00 02 01 00"
                            " 30 0E 30 0C 06 07 2B 06 01 02 01 01 05 05 01 00"},
      {"binding with a third element", "30 27 02 01 00 04 06 70 75 62 6C 69 63 A2 1A 02 01 01 02 01 00"
                                       " 02 01 00 30 0F 30 0D 06 07 2B 06 01 02 01 01 05 05 00 05 00"},
      {"binding longer than its list", "30 29 02 01 00 04 06 70 75 62 6C 69 63 A2 1C 02 01 01 02 01 00"
                                       " 02 01 00 30 11 30 12 06 08 2B 06 01 02 01 01 05 00 04 03 6C 61 62"},
      {"Counter32 of five bytes without a leading zero",
       "30 2B 02 01 00 04 06 70 75 62 6C 69 63 A2 1E 02 01 01 02 01 00 02 01 00"
       " 30 13 30 11 06 08 2B 06 01 02 01 01 05 00 41 05 01 FF FF FF FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SnmpMessage m;
    // Most of the cases carry request id 1, so a decoder that filled in the message while still
    // parsing would overwrite this 99 before it met the defect.
    m.request_id = 99;
    EXPECT_EQ(decode_message(hex(c.bytes), m), NTlxResult::eBadReply);
    EXPECT_EQ(m.request_id, 99);  // untouched
  }
}

// The outermost length covers the whole message, so every proper prefix, from no bytes to all but
// the last, has to be refused. The larger reply brings in long-form lengths and all the value
// types, so cuts fall inside those too.
TEST(ReplyDecoder, RefusesEveryTruncation) {
  for (const vtest::Bytes* whole : {&kSmall, &kEveryType}) {
    // The full reply must decode first; otherwise the refusals below would prove nothing about the
    // cut.
    SnmpMessage m;
    ASSERT_EQ(decode_message(*whole, m), NTlxResult::eSuccess);
    for (std::size_t n = 0; n < whole->size(); ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(decode_message(std::span(whole->data(), n), m), NTlxResult::eBadReply);
    }
  }
}

// BER allows a length to take more bytes than it needs, even with leading zeros, as in 82 00 1D
// for 29. The extra length bytes add one to the community, two to the PDU and one to the binding
// list, so the outer length grows from 41 to 45.
TEST(ReplyDecoder, ReadsLongFormLengths) {
  // The same small reply with every length written in the long form.
  const auto reply = hex(R"(
    30 81 2D 02 01 00 04 81 06 70 75 62 6C 69 63
    A2 82 00 1D 02 01 01 02 01 00 02 01 00
    30 81 11 30 0F 06 08 2B 06 01 02 01 01 05 00 04 03 6C 61 62
  )");
  SnmpMessage m;
  ASSERT_EQ(decode_message(reply, m), NTlxResult::eSuccess);
  ASSERT_EQ(m.varbinds.size(), 1u);
  EXPECT_EQ(m.varbinds[0].value.bytes, "lab");
}

}  // namespace
}  // namespace tlx
