/*
 * Turns a datagram into an SnmpMessage by walking nested BER values. Each level reads a tag and
 * length, gets a reader confined to that value, and passes it to the next level: message, PDU,
 * binding list, binding, value. Checks that a reader is at its end refuse stray bytes after the
 * message, the PDU, the binding list and each value. Everything is built in a local message that
 * replaces the caller's only when the whole walk succeeds.
 */
#include "snmp_message.h"

#include "vplat/bytes.h"

namespace tlx {
namespace {

using vbytes::ByteReader;

// Reads one tag-length-value; `content` covers exactly the value.
[[nodiscard]] bool read_tlv(ByteReader& r, std::uint8_t& tag, ByteReader& content) {
  if (!r.u8(tag)) return false;
  if ((tag & 0x1F) == 0x1F) return false;  // multi-byte tags never occur in SNMP
  std::uint8_t first;
  if (!r.u8(first)) return false;
  std::size_t len = first;
  // Long form: the low seven bits count the length bytes that follow, high byte first. 82 01 2C
  // gives n = 2 and len = 1 * 256 + 44 = 300.
  if (first & 0x80) {
    const unsigned n = first & 0x7F;
    if (n == 0 || n > 3) return false;  // indefinite, or longer than any datagram
    len = 0;
    for (unsigned i = 0; i < n; ++i) {
      std::uint8_t b;
      if (!r.u8(b)) return false;
      len = (len << 8) | b;
    }
  }
  return r.sub(len, content);
}

// The value is consumed from the reader even when the tag differs, so a mismatch can't be retried
// as another type; callers give up on false.
[[nodiscard]] bool expect_tlv(ByteReader& r, std::uint8_t want, ByteReader& content) {
  std::uint8_t tag;
  return read_tlv(r, tag, content) && tag == want;
}

// Two's complement INTEGER of one to four bytes.
[[nodiscard]] bool decode_int32(ByteReader content, std::int32_t& v) {
  const std::size_t n = content.size();
  if (n < 1 || n > 4) return false;
  std::uint8_t b;
  if (!content.u8(b)) return false;
  // Going through int8_t extends the sign from the first byte, and later bytes are added unsigned:
  // FF 7F gives -1 * 256 + 127 = -129.
  std::int64_t acc = static_cast<std::int8_t>(b);
  for (std::size_t i = 1; i < n; ++i) {
    if (!content.u8(b)) return false;
    acc = acc * 256 + b;
  }
  v = static_cast<std::int32_t>(acc);
  return true;
}

// Unsigned values: up to `max_bytes` bytes, one more when it is a leading zero
// (the sign byte that BER needs when the top bit is set).
[[nodiscard]] bool decode_unsigned(ByteReader content, std::size_t max_bytes, std::uint64_t& v) {
  std::size_t n = content.size();
  if (n < 1 || n > max_bytes + 1) return false;
  std::uint8_t b;
  // With max_bytes = 4, 00 FF FF FF FF is read as 4294967295, while 01 00 00 00 00 is refused
  // because it needs 33 bits.
  if (n == max_bytes + 1) {
    if (!content.u8(b) || b != 0) return false;
    --n;
  }
  std::uint64_t acc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!content.u8(b)) return false;
    acc = (acc << 8) | b;
  }
  v = acc;
  return true;
}

// Each sub-identifier is a run of 7-bit groups, high group first, with the top bit set on all
// bytes but the last: 86 8D 1F gives 6 * 16384 + 13 * 128 + 31 = 99999.
[[nodiscard]] bool decode_oid(ByteReader content, Oid& out) {
  Oid arcs;
  bool first = true;
  if (content.size() == 0) return false;
  while (!content.at_end()) {
    std::uint64_t sub = 0;
    std::uint8_t b;
    unsigned bytes = 0;
    do {
      if (!content.u8(b)) return false;  // last byte still had its continuation bit
      // Five groups hold 35 bits, enough for a 32-bit arc; the cap also stops endless padding with
      // 80 bytes.
      if (++bytes > 5) return false;
      sub = (sub << 7) | (b & 0x7F);
    } while (b & 0x80);
    if (first) {
      first = false;
      // Undoes the packing of the first two arcs: 2B is 43, giving 1 and 3; 1079 gives 2 and 999.
      // Everything from 80 up belongs to first arc 2, so the second arc may be large there.
      std::uint64_t a0 = sub < 40 ? 0 : (sub < 80 ? 1 : 2);
      std::uint64_t a1 = sub - a0 * 40;
      // The limit applies after the subtraction, because under arc 2 the packed number may exceed
      // 32 bits by up to 80 and still hold a valid second arc.
      if (a1 > 0xFFFFFFFFu) return false;
      arcs.push_back(static_cast<std::uint32_t>(a0));
      arcs.push_back(static_cast<std::uint32_t>(a1));
    } else {
      if (sub > 0xFFFFFFFFu || arcs.size() >= kMaxOidArcs) return false;
      arcs.push_back(static_cast<std::uint32_t>(sub));
    }
  }
  out = std::move(arcs);
  return true;
}

[[nodiscard]] bool decode_value(std::uint8_t tag, ByteReader content, SnmpValue& v) {
  using K = SnmpValue::Kind;
  // Clears whatever an earlier decode left, so fields that the new kind doesn't use hold their
  // defaults.
  v = SnmpValue{};
  v.tag = tag;
  auto take_bytes = [&](K kind) {
    v.kind = kind;
    v.bytes.assign(reinterpret_cast<const char*>(content.data().data()), content.size());
    return true;
  };
  // The tag comes from the datagram and may match no enumerator. Such a tag matches no case and
  // reaches the kOther return below the switch.
  switch (static_cast<BerTag>(tag)) {
    case BerTag::kInteger:
      v.kind = K::kInteger;
      return decode_int32(content, v.integer);
    case BerTag::kCounter32:
    case BerTag::kGauge32:
    case BerTag::kTimeTicks:
      v.kind = K::kUnsigned;
      return decode_unsigned(content, 4, v.number);
    case BerTag::kCounter64:
      v.kind = K::kCounter64;
      return decode_unsigned(content, 8, v.number);
    case BerTag::kOctetString:
      return take_bytes(K::kOctets);
    case BerTag::kOpaque:
      return take_bytes(K::kOpaque);
    case BerTag::kIpAddress:
      return content.size() == 4 && take_bytes(K::kIpAddress);
    case BerTag::kObjectId:
      v.kind = K::kObjectId;
      return decode_oid(content, v.oid);
    case BerTag::kNull:
      v.kind = K::kNull;
      return content.size() == 0;
    case BerTag::kNoSuchObject:
      v.kind = K::kNoSuchObject;
      return content.size() == 0;
    case BerTag::kNoSuchInstance:
      v.kind = K::kNoSuchInstance;
      return content.size() == 0;
    case BerTag::kEndOfMibView:
      v.kind = K::kEndOfMibView;
      return content.size() == 0;
    case BerTag::kSequence:
      return false;  // never a value
  }
  // Application types the transport does not read stay as their bytes.
  return take_bytes(K::kOther);
}

[[nodiscard]] bool decode_varbinds(ByteReader list, std::vector<VarBind>& out) {
  while (!list.at_end()) {
    // Tested before another binding is read, so exactly kMaxVarBinds bindings pass and one more
    // fails the whole message.
    if (out.size() == kMaxVarBinds) return false;
    ByteReader vb, name;
    if (!expect_tlv(list, static_cast<std::uint8_t>(BerTag::kSequence), vb)) return false;
    VarBind bind;
    if (!expect_tlv(vb, static_cast<std::uint8_t>(BerTag::kObjectId), name) || !decode_oid(name, bind.name))
      return false;
    std::uint8_t tag;
    ByteReader value;
    if (!read_tlv(vb, tag, value) || !vb.at_end() || !decode_value(tag, value, bind.value)) return false;
    out.push_back(std::move(bind));
  }
  return true;
}

// The reads follow the wire order, since each one moves its reader forward. Version, PDU type and
// error fields are stored without being judged, so a caller must check them itself. A v1 trap
// fails here, because its PDU starts with an object id where the request id is expected.
bool decode(ByteReader r, SnmpMessage& m) {
  ByteReader msg, field, pdu, varbinds;
  if (!expect_tlv(r, static_cast<std::uint8_t>(BerTag::kSequence), msg) || !r.at_end()) return false;
  if (!expect_tlv(msg, static_cast<std::uint8_t>(BerTag::kInteger), field) || !decode_int32(field, m.version))
    return false;
  if (!expect_tlv(msg, static_cast<std::uint8_t>(BerTag::kOctetString), field)) return false;
  m.community.assign(reinterpret_cast<const char*>(field.data().data()), field.size());
  if (!read_tlv(msg, m.pdu_type, pdu) || !msg.at_end()) return false;
  if ((m.pdu_type & 0xE0) != 0xA0) return false;  // PDUs are constructed, context-specific
  if (!expect_tlv(pdu, static_cast<std::uint8_t>(BerTag::kInteger), field) || !decode_int32(field, m.request_id))
    return false;
  if (!expect_tlv(pdu, static_cast<std::uint8_t>(BerTag::kInteger), field) || !decode_int32(field, m.error_status))
    return false;
  if (!expect_tlv(pdu, static_cast<std::uint8_t>(BerTag::kInteger), field) || !decode_int32(field, m.error_index))
    return false;
  if (!expect_tlv(pdu, static_cast<std::uint8_t>(BerTag::kSequence), varbinds) || !pdu.at_end()) return false;
  return decode_varbinds(varbinds, m.varbinds);
}

}  // namespace

NTlxResult::ECode decode_message(std::span<const std::uint8_t> datagram, SnmpMessage& out) {
  if (datagram.size() > kMaxDatagram) return NTlxResult::eBadReply;
  // Decoding fills fields as it goes, so a failure halfway leaves a partial message; the local
  // copy keeps that from the caller.
  SnmpMessage m;
  if (!decode(ByteReader(datagram), m)) return NTlxResult::eBadReply;
  out = std::move(m);
  return NTlxResult::eSuccess;
}

}  // namespace tlx
