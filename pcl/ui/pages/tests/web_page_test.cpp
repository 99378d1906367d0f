// The printer's web page opens only at an address the device gave that is
// an IPv4 address or a host name: nothing else may reach the shell.
#include <gtest/gtest.h>

#include <string>

#include "pages/shared/web_page.h"

namespace vorlui {
namespace {

TEST(WebPage, OnlyAnIpv4AddressOrAHostNameMakesTheUrl) {
  struct Case {
    const char* address;
    const char16_t* url;  // empty: refused
  };
  const Case cases[] = {
      {"192.168.1.20", u"http://192.168.1.20/"},
      {"0.0.0.0", u"http://0.0.0.0/"},
      {"printer-3.floor2.example", u"http://printer-3.floor2.example/"},
      {"KV-C3550", u"http://KV-C3550/"},
      {"", u""},
      {"256.1.1.1", u""},
      {"1.2.3", u""},
      {"1.2.3.4.5", u""},
      {"1..3.4", u""},
      {"1.2.3.4:8080", u""},                  // a port is not the device's address
      {"evil.example/x?y", u""},              // a path and a query
      {"user@host", u""},
      {"-host", u""},
      {"host-", u""},
      {"host..example", u""},
      {"host.example.", u""},
      {"a b", u""},
      {"\"quoted\"", u""},
      {"c:\\windows\\system32\\calc.exe", u""},  // would have the shell open a program
      {"file", u"http://file/"},                   // a bare host name stays a host
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(PrinterWebPageUrl(c.address), std::u16string(c.url));
  }
  EXPECT_EQ(PrinterWebPageUrl(std::string(63, 'a') + ".example"), u"http://" + std::u16string(63, u'a') + u".example/");
  EXPECT_EQ(PrinterWebPageUrl(std::string(64, 'a')), u"");
  std::string long_name;
  for (int i = 0; i < 51; ++i) long_name += "abcd.";
  EXPECT_EQ(PrinterWebPageUrl(long_name + "ab"), u"");  // 257 characters
}

}  // namespace
}  // namespace vorlui
