// Fuzz entry of the SNMP reply decoder: any bytes go through the decoder and,
// when they decode, through every cell accessor, as a reply from an agent
// would.
#include <cstddef>
#include <cstdint>
#include <span>

#include "cells.h"
#include "snmp_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tlx::SnmpMessage m;
  if (tlx::decode_message(std::span<const std::uint8_t>(data, size), m) != NTlxResult::eSuccess) return 0;
  for (const tlx::VarBind& vb : m.varbinds) {
    const tlx::Cell cell(vb.name, vb.value);
    std::int32_t i;
    std::uint32_t u;
    const char* text = nullptr;
    std::size_t len = 0;
    (void)cell.get_integer(&i);
    (void)cell.get_unsigned(&u);
    if (cell.get_text(&text, &len) == NTlxResult::eSuccess && len > 0) {
      volatile char last = text[len - 1];
      (void)last;
    }
    (void)cell.get_oid_string();
  }
  return 0;
}
