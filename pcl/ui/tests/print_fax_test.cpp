// A direct-fax printer: the PJL header table holds one header per fax
// destination, or one for all of them.
#include <gtest/gtest.h>

#include "print_fixture.h"
#include "vplat/bytes.h"

namespace vorlui_test {
namespace {

class FaxPrintTest : public PrintFixture {
 protected:
  // Called by SetUp after the package is read and its DLLs are swapped, but before it is
  // installed, so the printer opened later is "Vorl Fax".
  void AdjustPackage(runner::Package& p) override {
    p.driver = "Vorl C3550 FAX";
    p.printer = "Vorl Fax";
    p.data = "VORLC35F.DDD";
    p.dependent.push_back("VORLFAXB.DDD");
    const std::string dir = VORL_MODEL_DIR;
    p.files.push_back({dir + "/VORLC35F.DDD", "", "VORLC35F.DDD"});
    p.files.push_back({dir + "/VORLFAXB.DDD", "", "VORLFAXB.DDD"});
    // JobDevmode takes driver settings by the package's names, so the tests can set these two only
    // once they are entered here.
    p.settings["fax_one_header"] = 379;
    p.settings["fax_destinations"] = 380;
  }

  // The headers of the table sent with 0x5025.
  std::vector<std::string> Headers() const {
    std::vector<std::string> out;
    const auto tables = CallsOf(Calls(), 0x5025);
    // Anything but exactly one table gives an empty list, which the tests' size checks then
    // report.
    if (tables.size() != 1) return out;
    const Bytes& t = tables[0].in;
    const std::uint32_t count = vbytes::load_u32(t.data()), entry = vbytes::load_u32(t.data() + 4);
    for (std::uint32_t i = 0; i < count; ++i) {
      // Entries start at byte 16 and lie `entry` bytes apart; each is a 32-bit text length
      // followed by the text. Widening `entry` first keeps the product out of 32-bit arithmetic.
      const std::uint8_t* e = t.data() + 16 + std::size_t{entry} * i;
      out.emplace_back(reinterpret_cast<const char*>(e + 4), vbytes::load_u32(e));
    }
    return out;
  }
};

TEST_F(FaxPrintTest, OneHeaderPerDestination) {
  StoreFaxDestinations({"111", "222", "333"});
  receiver_.direct_fax = 1;
  ASSERT_TRUE(MakeDc(JobDevmode({{"job_headers_from_ui", 1L}, {"fax_destinations", 3L}, {"fax_one_header", 0L}})));
  ASSERT_GT(PrintPages(1), 0);
  const auto headers = Headers();
  ASSERT_EQ(headers.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    for (std::size_t j = 0; j < 3; ++j) {
      const std::string line = "@FAEN='" + std::string(3, static_cast<char>('1' + j)) + "'";
      // For j = 1 the line is "@FAEN='222'". Comparing with i == j demands the header's own number
      // and also forbids the other two.
      EXPECT_EQ(headers[i].find(line) != std::string::npos, i == j) << headers[i];
    }
  }
}

TEST_F(FaxPrintTest, OneHeaderForAllDestinations) {
  StoreFaxDestinations({"111", "222", "333"});
  receiver_.direct_fax = 1;
  ASSERT_TRUE(MakeDc(JobDevmode({{"job_headers_from_ui", 1L}, {"fax_destinations", 3L}, {"fax_one_header", 1L}})));
  ASSERT_GT(PrintPages(1), 0);
  const auto headers = Headers();
  ASSERT_EQ(headers.size(), 1u);
  for (const char* line : {"@FAEN='111'", "@FAEN='222'", "@FAEN='333'"})
    EXPECT_NE(headers[0].find(line), std::string::npos) << headers[0];
}

}  // namespace
}  // namespace vorlui_test
