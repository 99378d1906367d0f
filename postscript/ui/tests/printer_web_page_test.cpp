// The printer web page button: the address the device gives becomes a web
// page only when it is a plain IPv4 address or host name.
#include <gtest/gtest.h>

#include <string>

#include "core/device_query.h"

namespace {

TEST(PrinterWebPageTest, OnlyAPlainAddressOrHostNameBecomesAWebPage) {
  const struct {
    const char* address;
    const char* url;  // null: refused
  } cases[] = {
      {"192.0.2.7", "http://192.0.2.7"},
      {"0.0.0.0", "http://0.0.0.0"},
      {"printer-7400", "http://printer-7400"},
      {"p7400.office.example", "http://p7400.office.example"},
      {"", nullptr},
      {"192.0.2.256", nullptr},
      {"192.0.2", nullptr},
      {"192.0.2.7.9", nullptr},
      {"192.0.02.7", nullptr},
      {"192.0.2.7\" onclick=\"x", nullptr},
      {"192.0.2.7'", nullptr},
      {"192.0.2.7 /c calc", nullptr},
      {"printer 7400", nullptr},
      {"192.0.2.7 http://evil.example", nullptr},
      {"http://evil.example", nullptr},
      {"evil.example/path", nullptr},
      {"user@evil.example", nullptr},
      {"192.0.2.7:8080", nullptr},
      {"-printer", nullptr},
      {"printer-", nullptr},
      {"printer..example", nullptr},
      {"printer.example.", nullptr},
      {"pr\xc3\xa9nom", nullptr},
      {"a\tb", nullptr},
      {"%USERPROFILE%", nullptr},
      {"a&b", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // A refusal must leave the caller's string as it was, so the string starts with a text that no
    // case expects as a result.
    std::string url = "unchanged";
    EXPECT_EQ(tamsui::PrinterWebPageUrl(c.address, &url), c.url != nullptr);
    EXPECT_EQ(url, c.url ? c.url : "unchanged");
  }
  std::string url;
  // A DNS label holds at most 63 characters, so 64 is the first length refused and 63 the last
  // accepted. The temporary string lives until the call has returned.
  EXPECT_FALSE(tamsui::PrinterWebPageUrl(std::string(64, 'a').c_str(), &url)) << "a label of 64";
  EXPECT_TRUE(tamsui::PrinterWebPageUrl(std::string(63, 'a').c_str(), &url));
  std::string long_name;
  // Sixty-four times four characters and the final "d" make 257. Each label is at most three
  // characters long, so only the length of the whole name can be the cause of the refusal.
  for (int i = 0; i < 64; ++i) long_name += "abc.";
  long_name += "d";
  EXPECT_FALSE(tamsui::PrinterWebPageUrl(long_name.c_str(), &url)) << "a name of 257";
  // A null address is refused like an empty one, not read.
  EXPECT_FALSE(tamsui::PrinterWebPageUrl(nullptr, &url));
}

}  // namespace
