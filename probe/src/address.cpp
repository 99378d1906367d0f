/*
 * Classifies an address text by its form alone, trying a dotted decimal scanner before a
 * hexadecimal one, and maps the resulting protocol to the port its agent is addressed on.
 */
#include "address.h"

namespace dsq {
namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_ip(const char* p) {
  for (int part = 0; part < 4; ++part) {
    if (part > 0 && *p++ != '.') return false;
    int digits = 0;
    unsigned v = 0;
    while (*p >= '0' && *p <= '9') {
      // The three-digit limit also keeps v at 999 or less, so the range check below can't meet a
      // wrapped value; "1.2.3.0004" is refused here.
      if (++digits > 3) return false;
      v = v * 10 + static_cast<unsigned>(*p++ - '0');
    }
    if (digits == 0 || v > 255) return false;
  }
  return *p == '\0';
}

bool is_ipx(const char* p) {
  // The terminating zero is not a hex digit, so a short text ends the scan before p passes its
  // end.
  for (int i = 0; i < 8; ++i)
    if (!is_hex(*p++)) return false;
  if (*p++ != ':') return false;
  for (int i = 0; i < 12; ++i)
    if (!is_hex(*p++)) return false;
  return *p == '\0';
}

}  // namespace

bool parse_address(const char* text, ITlxNetworkAddress::EProtocol& protocol) {
  if (!text) return false;
  if (is_ip(text)) {
    protocol = ITlxNetworkAddress::eIP;
    return true;
  }
  if (is_ipx(text)) {
    protocol = ITlxNetworkAddress::eIPX;
    return true;
  }
  return false;
}

unsigned short agent_port(ITlxNetworkAddress::EProtocol protocol) {
  switch (protocol) {
    case ITlxNetworkAddress::eIP:
      return 161;
    case ITlxNetworkAddress::eIPX:
      return 36879;
  }
  return 0;
}

}  // namespace dsq
