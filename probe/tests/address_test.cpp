/*
 * Checks that parse_address takes the protocol from the form of the text, dotted decimal for IP
 * and hex network:node for IPX, and refuses near misses of both. One table holds the good and bad
 * texts; the null text and the agent ports are checked after its loop.
 */
#include "address.h"

#include <gtest/gtest.h>

namespace dsq {
namespace {

TEST(ProbeAddress, FormGivesTheProtocol) {
  struct Case {
    const char* text;
    bool ok;
    ITlxNetworkAddress::EProtocol protocol;
  };
  const Case cases[] = {
      {"192.0.2.10", true, ITlxNetworkAddress::eIP},
      {"255.255.255.255", true, ITlxNetworkAddress::eIP},
      {"0.0.0.0", true, ITlxNetworkAddress::eIP},
      {"010.001.002.003", true, ITlxNetworkAddress::eIP},
      {"00000001:0000c0a8000A", true, ITlxNetworkAddress::eIPX},
      {"FFFFFFFF:FFFFFFFFFFFF", true, ITlxNetworkAddress::eIPX},
      {"192.0.2.256", false, {}},
      {"192.0.2.300", false, {}},
      {"192.0.2", false, {}},
      {"192.0.2.1.", false, {}},
      {"192.0.2.1x", false, {}},
      {"1920.0.2.1", false, {}},
      {"+1.0.2.1", false, {}},
      {"", false, {}},
      {"0000001:0000c0a8000a", false, {}},
      {"00000001-0000c0a8000a", false, {}},
      {"00000001:0000c0a8000g", false, {}},
      {"00000001:0000c0a8000a0", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ITlxNetworkAddress::EProtocol p{};
    EXPECT_EQ(parse_address(c.text, p), c.ok);
    // p is compared for accepted texts only, as the protocol in a refused row is a mere filler.
    if (c.ok) {
      EXPECT_EQ(p, c.protocol);
    }
  }
  ITlxNetworkAddress::EProtocol p{};
  EXPECT_FALSE(parse_address(nullptr, p));
  EXPECT_EQ(agent_port(ITlxNetworkAddress::eIP), 161);
  EXPECT_EQ(agent_port(ITlxNetworkAddress::eIPX), 36879);
}

}  // namespace
}  // namespace dsq
