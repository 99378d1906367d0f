// Printer addresses as both drivers check them before the shell opens the
// printer's web page.
#include <gtest/gtest.h>

#include <string>

#include "drivershared/network_address.h"

namespace {

// A table of addresses with their expected verdicts runs through IsPlainNetworkAddress, followed
// by built names at the length limits. The refused entries include malformed numbers and labels,
// and texts that carry a quote, blank, port, path or scheme along with a host that would pass
// alone. A new rule in the check needs a row for either verdict.
TEST(NetworkAddressTest, OnlyAPlainIpv4AddressOrHostNameIsTaken) {
  const struct {
    const char* address;
    bool taken;
  } cases[] = {
      {"192.0.2.7", true},
      {"0.0.0.0", true},
      {"printer-7400", true},
      {"p7400.office.example", true},
      {"", false},
      {"192.0.2.256", false},
      {"192.0.2", false},
      {"192.0.2.7.9", false},
      {"192..2.7", false},
      {"192.0.02.7", false},  // octal to some readers: another host
      {"192.0.2.7\" onclick=\"x", false},
      {"192.0.2.7'", false},
      {"192.0.2.7 /c calc", false},
      {"printer 7400", false},
      {"192.0.2.7 http://evil.example", false},
      {"http://evil.example", false},
      {"evil.example/path", false},
      {"user@evil.example", false},
      {"192.0.2.7:8080", false},
      {"-printer", false},
      {"printer-", false},
      {"printer..example", false},
      {"printer.example.", false},
      {"pr\xc3\xa9nom", false},
      {"a\tb", false},
      {"%USERPROFILE%", false},
      {"a&b", false},
      {"c:\\windows\\system32\\calc.exe", false},
  };
  for (const auto& c : cases) {
    // Names the address in a failure's message, as the loop shares one expectation.
    SCOPED_TRACE(c.address);
    EXPECT_EQ(IsPlainNetworkAddress(c.address), c.taken);
  }
  EXPECT_TRUE(IsPlainNetworkAddress(std::string(63, 'a')));
  EXPECT_FALSE(IsPlainNetworkAddress(std::string(64, 'a'))) << "a label of 64";
  std::string name;
  // 63 times four characters make 252, ending in a point, so one more letter completes a name of
  // exactly the longest length taken.
  for (int i = 0; i < 63; ++i) name += "abc.";
  EXPECT_TRUE(IsPlainNetworkAddress(name + "a"));                // 253
  EXPECT_FALSE(IsPlainNetworkAddress(name + "abcd.e")) << "257";
}

}  // namespace
