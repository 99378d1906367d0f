// Device address texts and the protocol their form gives.
#pragma once

#include "qeltlx3/qeltlx3.h"

namespace dsq {

// The protocol of an address text: eIP for "a.b.c.d" (four decimal parts of
// at most three digits, each at most 255), eIPX for "nnnnnnnn:hhhhhhhhhhhh"
// (eight hex digits of the network, a colon, twelve of the node). The text is
// tried as IP first; false for any other text (signs, blanks, extra
// characters), which callers refuse with -2.
bool parse_address(const char* text, ITlxNetworkAddress::EProtocol& protocol);

// The agent port of a protocol: 161 for IP, 36879 for IPX.
unsigned short agent_port(ITlxNetworkAddress::EProtocol protocol);

}  // namespace dsq
